// Half-angle slicing: the slicing direction between the view and the light, the compositing
// order, the light buffer's projection and sizes.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "HalfAngle.h"
#include "SliceGeometry.h"

namespace
{

void ExpectNear(const Vector3& a, const Vector3& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

// The matrix (column-major) applied to a point.
Vector3 Project(const float m[16], const Vector3& p)
{
    return Vector3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                   m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                   m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

const float ROOT_HALF = std::sqrt(0.5f);
const float NAN_F = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// The view looks along -z; the light is given towards the light, as the panel's fields are.
TEST(HalfAngle, SlicesHalfwayBetweenTheViewAndTheLightInTheLightsOrder)
{
    const Vector3 view(0, 0, -1);
    const struct
    {
        const char* name;
        Vector3 light;
        Vector3 slice;
        bool frontToBack;
        float stretch;
    } rows[] = {
        {"from the eye: the view's slicing", Vector3(0, 0, 5), view, true, 1.0f},
        {"from behind the volume: reversed", Vector3(0, 0, -1), Vector3(0, 0, 1), false, 1.0f},
        {"from the right, a little towards the eye", Vector3(1, 0, 0.001f),
         Normalize(Vector3(-1, 0, -1.001f)), true, std::sqrt(2.0f)},
        {"from the right, a little behind", Vector3(1, 0, -0.001f),
         Normalize(Vector3(-1, 0, 1.001f)), false, std::sqrt(2.0f)},
        {"from the side at a right angle: towards the eye's side", Vector3(0, 1, 0),
         Vector3(0, -ROOT_HALF, -ROOT_HALF), true, std::sqrt(2.0f)},
        {"60 degrees off the view", Vector3(std::sqrt(0.75f), 0, 0.5f),
         Vector3(-0.5f, 0, -std::sqrt(0.75f)), true, 1.0f / std::sqrt(0.75f)},
        {"no direction: the view's", Vector3(0, 0, 0), view, true, 1.0f},
        {"NaN: the view's", Vector3(NAN_F, 0, 1), view, true, 1.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const HalfAngleSlicing s = HalfAngle(view, row.light);
        ExpectNear(s.sliceDirection, row.slice, "slice direction");
        EXPECT_EQ(s.frontToBack, row.frontToBack);
        EXPECT_NEAR(s.rayStretch, row.stretch, 1e-3f);
        // Drawn in rising depth along the slicing direction, the slices meet the light in the
        // order it passes through them, and the eye front to back exactly when it says so.
        EXPECT_GE(Dot(s.sliceDirection, s.lightTravel), -1e-6f);
        EXPECT_EQ(Dot(s.sliceDirection, view) > 0.0f, s.frontToBack);
    }
}

// Halfway: the slicing direction makes the same angle with the view (or its opposite) as with
// the light's way, for views that are not along an axis.
TEST(HalfAngle, TheSliceDirectionBisectsTheAngle)
{
    const Vector3 views[] = {Normalize(Vector3(0.3f, -0.2f, -1.0f)), Normalize(Vector3(1, 2, 3))};
    const Vector3 lights[] = {Vector3(1, 1, 1), Vector3(-2, 0.5f, 0.1f), Vector3(0, -1, 4)};
    for (const Vector3& view : views)
        for (const Vector3& light : lights)
        {
            const HalfAngleSlicing s = HalfAngle(view, light);
            const Vector3 eye = s.frontToBack ? view : -view;
            EXPECT_NEAR(Length(s.sliceDirection), 1.0f, 1e-5f);
            EXPECT_NEAR(Dot(s.sliceDirection, eye), Dot(s.sliceDirection, s.lightTravel), 1e-5f);
            ExpectNear(s.lightTravel, -Normalize(light), "light's way");
        }
}

TEST(HalfAngle, LightProjectionFillsTheSquareAlongTheLight)
{
    const Vector3 ways[] = {Vector3(0, 0, -1), Vector3(0, -1, 0), Normalize(Vector3(1, -2, 0.5f))};
    for (const Vector3& way : ways)
    {
        float m[16];
        const float radius = std::sqrt(3.0f);
        LightProjection(way, radius, m);
        // Every corner of the cube lies within the square and within the depth range.
        for (int c = 0; c < 8; ++c)
        {
            const Vector3 corner(c & 1 ? 1.0f : -1.0f, c & 2 ? 1.0f : -1.0f,
                                 c & 4 ? 1.0f : -1.0f);
            const Vector3 p = Project(m, corner);
            EXPECT_LE(std::fabs(p.x), 1.0f + 1e-5f);
            EXPECT_LE(std::fabs(p.y), 1.0f + 1e-5f);
            EXPECT_LE(std::fabs(p.z), 1.0f + 1e-5f);
        }
        // A point and the same point further along the light share x and y; depth grows.
        const Vector3 p = Project(m, Vector3(0.2f, -0.4f, 0.3f));
        const Vector3 q = Project(m, Vector3(0.2f + 0.5f * way.x, -0.4f + 0.5f * way.y, 0.3f + 0.5f * way.z));
        EXPECT_NEAR(p.x, q.x, 1e-5f);
        EXPECT_NEAR(p.y, q.y, 1e-5f);
        EXPECT_NEAR(q.z - p.z, 0.5f / radius, 1e-5f);
        // The radius's sphere touches the square's sides: no texel is wasted.
        float r2 = 0.0f;
        for (int i = 0; i < 3; ++i)
            r2 += m[4 * i] * m[4 * i];
        EXPECT_NEAR(std::sqrt(r2) * radius, 1.0f, 1e-5f);
    }
}

TEST(HalfAngle, LightBufferSidesAndBlurOffsets)
{
    EXPECT_EQ(LightBufferSide(ShadowQuality::Full, 640, 480, 8192), 640);
    EXPECT_EQ(LightBufferSide(ShadowQuality::Half, 640, 480, 8192), 320);
    EXPECT_EQ(LightBufferSide(ShadowQuality::Half, 300, 1001, 8192), 500);
    EXPECT_EQ(LightBufferSide(ShadowQuality::Full, 9000, 100, 4096), 4096);
    EXPECT_EQ(LightBufferSide(ShadowQuality::Half, 1, 1, 4096), 1);
    EXPECT_EQ(LightBufferSide(ShadowQuality::Full, 0, -5, 4096), 1);
    // The spread over all the planes is the same at any plane count.
    for (const int planes : {1, 64, 256, MAX_PLANES})
        EXPECT_NEAR(SoftShadowOffset(planes) * std::sqrt(float(planes)), SOFT_SHADOW_SPREAD,
                    1e-6f);
    EXPECT_EQ(SoftShadowOffset(0), SOFT_SHADOW_SPREAD);
}

TEST(HalfAngle, TheLightBufferLagsByATexelAndIsUpdatedInBatches)
{
    // A half-size buffer of a 640 x 480 view: 320 texels over 2 sqrt 3.
    const float radius = std::sqrt(3.0f);
    EXPECT_EQ(ShadowLagSlices(radius, 320, 0.0135f), 2);  // 256 planes
    EXPECT_EQ(ShadowLagSlices(radius, 640, 0.0135f), 1);
    EXPECT_EQ(ShadowLagSlices(radius, 320, 0.0068f), 3);  // 512 planes
    EXPECT_EQ(ShadowLagSlices(radius, 1, 0.0001f), MAX_SHADOW_LAG);
    EXPECT_EQ(ShadowLagSlices(radius, 320, 0.0f), 1);
    EXPECT_EQ(ShadowLagSlices(radius, 320, NAN_F), 1);
    EXPECT_EQ(ShadowBatchPlanes(512, 3), 32);
    EXPECT_EQ(ShadowBatchPlanes(256, 2), 16);
    EXPECT_EQ(ShadowBatchPlanes(256, 17), 17);
    EXPECT_EQ(ShadowBatchPlanes(40, 1), 3);
    EXPECT_EQ(ShadowBatchPlanes(1, 1), 1);
    EXPECT_EQ(ShadowBatchPlanes(0, 0), 1);
    EXPECT_EQ(ShadowBatchPlanes(64, 1, MAX_INTERACTIVE_SHADOW_BATCHES), 8);
    EXPECT_EQ(ShadowBatchPlanes(5, 1, 0), 5);
}
