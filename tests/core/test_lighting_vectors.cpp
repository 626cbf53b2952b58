// The light's vectors for a camera and its settings kept in range.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Camera.h"
#include "Lighting.h"
#include "RenderOptions.h"

namespace
{

// Each component is compared on its own with an absolute tolerance of 1e-5, enough for expected
// values written to six decimals. A NaN component fails too, because NaN is never within a
// tolerance.
void ExpectNear(const Vector3& a, const Vector3& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

}  // namespace

// The view's axes in the volume: x is the camera's right, y its up, z its backward axis (towards
// the eye). Fixed to the volume, the direction is passed on exactly as given.
TEST(LightVectors, FollowingTheViewTurnsTheDirectionWithTheCamera)
{
    // The turned rows follow from the start camera's backward axis, (0, 1, 5) / sqrt(26) = (0,
    // 0.196116, 0.980581). Half a turn negates its z, and a direction of length 2 doubles it to
    // (0, 0.392232, 1.961161).
    const struct
    {
        const char* name;
        double azimuth;
        Vector3 direction;
        bool follows;
        Vector3 expected;
    } rows[] = {
        {"fixed, any camera", 180.0, Vector3(3, -4, 12), false, Vector3(3, -4, 12)},
        {"towards the eye, turned half round", 180.0, Vector3(0, 0, 1), true,
         Vector3(0, 0.196116f, -0.980581f)},
        {"the view's right, turned a quarter", 90.0, Vector3(1, 0, 0), true, Vector3(0, 0, -1)},
        {"length kept", 0.0, Vector3(0, 0, 2), true, Vector3(0, 0.392232f, 1.961161f)},
    };
    for (const auto& row : rows)
    {
        // TurnCamera changes the camera in place, so each row needs a fresh one or the turns would
        // add up.
        Camera camera = StartCamera();
        TurnCamera(&camera, row.azimuth, 0.0, 1.0);
        LightSettings light;
        light.direction = row.direction;
        light.followsView = row.follows;
        ExpectNear(LightInVolume(light, camera), row.expected, row.name);
    }
}

TEST(LightVectors, HalfVectorIsUnitAndNeverNaN)
{
    const Camera camera = StartCamera();
    const Vector3 eye = -camera.GetForward();
    // The second and third rows are the degenerate ones: the opposite light cancels the eye
    // direction and a zero light has no direction at all. Both must fall back to the eye direction
    // instead of dividing by a zero length.
    const struct
    {
        const char* name;
        Vector3 light;
        Vector3 expected;
    } rows[] = {
        {"light from the eye", eye * 3.0f, eye},
        {"light from behind the volume", -eye, eye},
        {"no light", Vector3(0, 0, 0), eye},
        {"light across the view", camera.GetRight(),
         Normalize(Vector3(camera.GetRight().x + eye.x, camera.GetRight().y + eye.y,
                           camera.GetRight().z + eye.z))},
    };
    for (const auto& row : rows)
        ExpectNear(HalfVector(row.light, camera), row.expected, row.name);
}

TEST(LightVectors, ClampKeepsStrengthsAndShininessInRange)
{
    // One field for each way out of range: below the minimum, NaN, above the maximum, and a
    // shininess under its own lower limit. NaN has no nearer bound, so the default stands in.
    LightSettings light;
    light.ambient = -1.0f;
    light.diffuse = std::numeric_limits<float>::quiet_NaN();
    light.specular = 100.0f;
    light.shininess = 0.0f;
    const LightSettings clamped = ClampLight(light);
    EXPECT_EQ(clamped.ambient, 0.0f);
    EXPECT_EQ(clamped.diffuse, LightSettings().diffuse) << "NaN takes the default";
    EXPECT_EQ(clamped.specular, MAX_LIGHT_STRENGTH);
    EXPECT_EQ(clamped.shininess, MIN_SHININESS);
    EXPECT_TRUE(ClampLight(LightSettings()) == LightSettings());
}
