// Camera: look-at axes, view matrix, yaw, pitch, the bounded zoom and the views along the axes.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Camera.h"
#include "CoreTestUtil.h"

namespace
{

using testutil::ExpectNear;

const float PI = 3.14159265358979f;
const float SQRT26 = std::sqrt(26.0f);

float Distance(const Camera& camera)
{
    return Length(camera.GetPosition() - camera.GetTarget());
}

// Unit length, mutually perpendicular, right-handed (forward x up = right, so the eye looks
// down its negative z axis), forward towards the target.
void ExpectOrthonormalTowardsTarget(const Camera& camera, const char* what)
{
    const Vector3& r = camera.GetRight();
    const Vector3& u = camera.GetUp();
    const Vector3& f = camera.GetForward();
    EXPECT_NEAR(Length(r), 1.0f, 1e-5f) << what;
    EXPECT_NEAR(Length(u), 1.0f, 1e-5f) << what;
    EXPECT_NEAR(Length(f), 1.0f, 1e-5f) << what;
    EXPECT_NEAR(Dot(r, u), 0.0f, 1e-5f) << what;
    EXPECT_NEAR(Dot(r, f), 0.0f, 1e-5f) << what;
    EXPECT_NEAR(Dot(u, f), 0.0f, 1e-5f) << what;
    ExpectNear(Cross(f, u), r, 1e-5f, what);
    ExpectNear(f, Normalize(camera.GetTarget() - camera.GetPosition()), 1e-5f, what);
}

}  // namespace

TEST(Camera, NewCameraLooksAtTheOriginFromAbove)
{
    const Camera camera;
    ExpectNear(camera.GetPosition(), Point3(0, 1, 5), 0, "position");
    ExpectNear(camera.GetTarget(), Point3(0, 0, 0), 0, "target");
    ExpectNear(camera.GetForward(), Vector3(0, -1 / SQRT26, -5 / SQRT26), 1e-7f, "forward");
    ExpectNear(camera.GetRight(), Vector3(1, 0, 0), 1e-7f, "right");
    ExpectNear(camera.GetUp(), Vector3(0, 5 / SQRT26, -1 / SQRT26), 1e-7f, "up");
    ExpectNear(camera.GetViewDirection(), camera.GetForward(), 0, "view direction");
    EXPECT_EQ(camera.GetMinDistance(), 0.0f);
    ExpectOrthonormalTowardsTarget(camera, "new camera");
}

TEST(Camera, ViewMatrixPutsTheEyeAtTheOriginLookingDownMinusZ)
{
    Camera camera;
    const struct
    {
        const char* name;
        Point3 eye;
    } rows[] = {
        {"initial", Point3(0, 1, 5)}, {"off axis", Point3(3, -2, 4)}, {"far", Point3(-40, 10, 7)}};
    for (const auto& row : rows)
    {
        camera.LookAt(row.eye, Point3(0, 0, 0), Vector3(0, 1, 0));
        const Matrix4 view = camera.GetViewMatrix();
        ExpectNear(view * row.eye, Point3(0, 0, 0), 1e-5f, row.name);
        const float distance = Length(row.eye - Point3(0, 0, 0));
        ExpectNear(view * Point3(0, 0, 0), Point3(0, 0, -distance), 1e-5f, row.name);
        // Eye-space x is right, y is up.
        ExpectNear(view * (row.eye + camera.GetRight()), Point3(1, 0, 0), 1e-5f, row.name);
        ExpectNear(view * (row.eye + camera.GetUp()), Point3(0, 1, 0), 1e-5f, row.name);
        EXPECT_EQ(view.m[12], 0.0f);
        EXPECT_EQ(view.m[13], 0.0f);
        EXPECT_EQ(view.m[14], 0.0f);
        EXPECT_EQ(view.m[15], 1.0f);
    }

    const Camera fresh;
    ExpectNear(fresh.GetViewMatrix() * Point3(0, 0, 0), Point3(0, 0, -SQRT26), 1e-6f, "new camera");
}

TEST(Camera, ZoomStopsOnTheMinimumDistance)
{
    Camera camera;
    camera.SetMinDistance(1);
    camera.Zoom(4);
    EXPECT_NEAR(Distance(camera), SQRT26 - 4, 1e-5f);
    camera.Zoom(0.5f);  // would land about 0.60 away
    EXPECT_FLOAT_EQ(Distance(camera), 1.0f);
    ExpectNear(camera.GetPosition(), Point3(0, 1 / SQRT26, 5 / SQRT26), 1e-6f, "on the same line");
    ExpectNear(camera.GetForward(), Vector3(0, -1 / SQRT26, -5 / SQRT26), 0, "zoom keeps forward");

    // Already on the sphere: further zooming in stays there.
    camera.Zoom(0.25f);
    EXPECT_FLOAT_EQ(Distance(camera), 1.0f);
}

// A step longer than the way through the sphere would carry the eye past the target, leaving
// it looking away from the volume; it stops on the near side instead.
TEST(Camera, ZoomNeverJumpsOverTheTarget)
{
    const struct
    {
        const char* name;
        float amount;
    } rows[] = {{"lands beyond the sphere", 8},
                {"lands just beyond the target", 5.2f},
                {"far beyond", 1000}};
    for (const auto& row : rows)
    {
        Camera camera;
        camera.SetMinDistance(1);
        camera.Zoom(row.amount);
        EXPECT_FLOAT_EQ(Distance(camera), 1.0f) << row.name;
        EXPECT_GT(camera.GetPosition().z, 0.0f) << row.name << ": still in front of the target";
        ExpectOrthonormalTowardsTarget(camera, row.name);
    }
}

TEST(Camera, ZoomOutAndWithoutMinimumMovesTheFullAmount)
{
    const struct
    {
        const char* name;
        float minDistance;
        float amount;
        float distance;
    } rows[] = {
        {"away", 1, -3, SQRT26 + 3},
        {"far away", 1, -200, SQRT26 + 200},
        {"nearer, outside the sphere", 1, 2, SQRT26 - 2},
        {"no minimum: close in", 0, SQRT26 - 0.01f, 0.01f},
    };
    for (const auto& row : rows)
    {
        Camera camera;
        camera.SetMinDistance(row.minDistance);
        camera.Zoom(row.amount);
        EXPECT_NEAR(Distance(camera), row.distance, 1e-4f) << row.name;
        ExpectNear(camera.GetForward(), Vector3(0, -1 / SQRT26, -5 / SQRT26), 0, row.name);
    }
}

TEST(Camera, YawTurnsAboutTheVerticalAxis)
{
    Camera camera;
    camera.Yaw(2 * PI);
    ExpectNear(camera.GetPosition(), Point3(0, 1, 5), 1e-5f, "full turn");

    camera.Yaw(PI / 2);
    // A right-handed quarter turn about +y carries +z to +x.
    ExpectNear(camera.GetPosition(), Point3(5, 1, 0), 1e-5f, "quarter turn");
    ExpectOrthonormalTowardsTarget(camera, "after yaw");
    EXPECT_NEAR(camera.GetRight().y, 0.0f, 1e-6f) << "right stays horizontal";
    EXPECT_GT(camera.GetUp().y, 0.0f);

    for (int i = 0; i < 50; ++i)
    {
        camera.Yaw(0.37f);
        EXPECT_NEAR(camera.GetPosition().y, 1.0f, 1e-5f) << "height after step " << i;
        EXPECT_NEAR(Distance(camera), SQRT26, 1e-4f) << "distance after step " << i;
    }
}

TEST(Camera, PitchTurnsAboutTheRightAxis)
{
    Camera camera;
    const Vector3 right = camera.GetRight();
    const struct
    {
        float angle;
    } steps[] = {{0.3f}, {-0.8f}, {1.2f}, {0.05f}};
    for (const auto& step : steps)
    {
        camera.Pitch(step.angle);
        ExpectNear(camera.GetRight(), right, 0, "pitch keeps right");
        EXPECT_NEAR(Distance(camera), SQRT26, 1e-5f) << step.angle;
        ExpectOrthonormalTowardsTarget(camera, "after pitch");
    }

    // From (0, 0, 5) a negative pitch about +x lifts the eye.
    camera.LookAt(Point3(0, 0, 5), Point3(0, 0, 0), Vector3(0, 1, 0));
    camera.Pitch(-PI / 2);
    ExpectNear(camera.GetPosition(), Point3(0, 5, 0), 1e-5f, "lifted");
}

TEST(Camera, PitchOverTheTopIsUprightAgainAfterAYaw)
{
    Camera camera;
    // The eye starts 11.3 degrees above the horizon; 120 more take it over the top.
    camera.Pitch(-120 * PI / 180);
    EXPECT_LT(camera.GetPosition().z, 0.0f) << "over the top";
    EXPECT_LT(camera.GetUp().y, 0.0f) << "upside down";
    ExpectOrthonormalTowardsTarget(camera, "upside down");

    camera.Yaw(1e-4f);
    EXPECT_GT(camera.GetUp().y, 0.0f) << "upright again";
    EXPECT_LT(camera.GetRight().x, -0.99f) << "right flipped";
    ExpectOrthonormalTowardsTarget(camera, "after the yaw");
}

TEST(Camera, YawStraightDownKeepsFiniteAxes)
{
    Camera camera;
    camera.LookAt(Point3(0, 5, 0), Point3(0, 0, 0), Vector3(0, 0, -1));
    camera.Yaw(0.1f);
    EXPECT_TRUE(std::isfinite(camera.GetRight().x) && std::isfinite(camera.GetUp().z));
    ExpectOrthonormalTowardsTarget(camera, "looking straight down");
}

// From the start camera, one turned and zoomed, and one aimed off the origin: each view keeps
// the target, the eye's distance and the minimum distance, and looks along its axis with its
// up; right says which way round the picture is (Left shows the front on the left).
TEST(Camera, AxisViewsLookAlongTheAxesFromThePresentDistance)
{
    Camera turned = StartCamera();
    turned.Yaw(2.1f);
    turned.Pitch(-0.7f);
    turned.Zoom(2.5f);
    Camera offOrigin;
    offOrigin.LookAt(Point3(3, -2, 4), Point3(0.5f, 0.25f, -1), Vector3(0, 1, 0));
    offOrigin.SetMinDistance(1.5f);
    const struct
    {
        const char* name;
        Camera camera;
    } cameras[] = {
        {"start", StartCamera()}, {"turned and zoomed", turned}, {"aimed off", offOrigin}};
    const struct
    {
        AxisView view;
        const char* name;
        Vector3 eye;  // from the target
        Vector3 up;
        Vector3 right;
    } views[] = {
        {AxisView::Front, "front", {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {AxisView::Back, "back", {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
        {AxisView::Left, "left", {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {AxisView::Right, "right", {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {AxisView::Top, "top", {0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
        {AxisView::Bottom, "bottom", {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const auto& from : cameras)
        for (const auto& row : views)
        {
            const std::string what = std::string(from.name) + ", " + row.name;
            const Camera camera = AxisViewCamera(from.camera, row.view);
            const Point3& target = from.camera.GetTarget();
            ExpectNear(camera.GetTarget(), target, 0, what);
            EXPECT_NEAR(Distance(camera), Distance(from.camera), 1e-5f) << what;
            EXPECT_EQ(camera.GetMinDistance(), from.camera.GetMinDistance()) << what;
            ExpectNear(Normalize(camera.GetPosition() - target), row.eye, 1e-6f, what);
            ExpectNear(camera.GetUp(), row.up, 1e-6f, what);
            ExpectNear(camera.GetRight(), row.right, 1e-6f, what);
            ExpectOrthonormalTowardsTarget(camera, what.c_str());
        }
}

// Top and Bottom put the eye on the world's y axis, where Yaw finds no right to rebuild. The
// keys after them keep the axes finite, and A and D spin the picture as they do with the eye
// just off the axis on the front side (where the view is upright).
TEST(Camera, TurnsAfterTopAndBottomSpinThePictureAndStayFinite)
{
    for (AxisView view : {AxisView::Top, AxisView::Bottom})
    {
        const Camera onAxis = AxisViewCamera(StartCamera(), view);
        const float y = onAxis.GetPosition().y;
        Camera nearAxis = onAxis;
        nearAxis.LookAt(Point3(0, y, 0.001f), Point3(0, 0, 0), Vector3(0, 1, 0));
        for (float angle : {0.1667f, -0.5f, 2.0f})
        {
            const std::string what = (y > 0 ? "top, yaw " : "bottom, yaw ") + std::to_string(angle);
            Camera camera = onAxis;
            camera.Yaw(angle);
            ExpectOrthonormalTowardsTarget(camera, what.c_str());
            ExpectNear(camera.GetPosition(), onAxis.GetPosition(), 1e-5f, what);
            ExpectNear(camera.GetRight(), Vector3(std::cos(angle), 0, -std::sin(angle)), 1e-5f,
                       what);
            Camera offAxis = nearAxis;
            offAxis.Yaw(angle);
            ExpectNear(camera.GetRight(), offAxis.GetRight(), 1e-3f, what + ", as just off");

            // W or S from there leaves the axis and turns on as ever.
            for (float pitch : {0.1667f, -0.1667f})
            {
                Camera turned = camera;
                turned.Pitch(pitch);
                turned.Yaw(angle);
                ExpectOrthonormalTowardsTarget(turned, (what + ", then pitch and yaw").c_str());
                EXPECT_NEAR(Distance(turned), Distance(onAxis), 1e-4f) << what;
                EXPECT_GT(std::fabs(turned.GetForward().y), 0.9f) << what;
            }
        }
    }
}

// Framing a data set's box: every corner lies in the view however the box is turned, the box
// fills most of the narrower direction, and only the eye's distance changes.
TEST(Camera, FrameBoxFitsEveryTurnOfTheBoxAndFillsMostOfTheView)
{
    const struct
    {
        const char* name;
        VolumeBox box;
        float aspect;
    } rows[] = {
        {"whole cube, 4:3", VolumeBox(), 4.0f / 3.0f},
        {"whole cube, tall view", VolumeBox(), 0.5f},
        {"flat slab, wide view", CentredBox(128, 128, 40), 3.0f},
        {"long box", PhysicalBox(181, 217, 181, 1.0, 1.0, 1.0), 1.0f},
        {"tiny box", {{-0.05f, -0.05f, -0.05f}, {0.05f, 0.05f, 0.05f}}, 4.0f / 3.0f},
    };
    Camera turnedAway = StartCamera();
    turnedAway.Yaw(2.0f);
    turnedAway.Pitch(0.4f);
    for (const auto& row : rows)
        for (const Camera& from : {StartCamera(), turnedAway})
        {
            const std::string what = row.name;
            const Camera framed = FrameBox(from, row.box, row.aspect);
            ExpectNear(framed.GetForward(), from.GetForward(), 1e-5f, what);
            ExpectNear(framed.GetUp(), from.GetUp(), 1e-5f, what);
            ExpectNear(framed.GetTarget(), from.GetTarget(), 0.0f, what);
            EXPECT_EQ(framed.GetMinDistance(), from.GetMinDistance()) << what;
            EXPECT_GE(Distance(framed), framed.GetMinDistance()) << what;
            // The corners in normalised device coordinates, for the view and turns of it.
            float largest = 0.0f;
            for (float yaw : {0.0f, 0.7f, 1.9f})
                for (float pitch : {0.0f, -0.5f, 1.1f})
                {
                    Camera camera = framed;
                    camera.Yaw(yaw);
                    camera.Pitch(pitch);
                    const Matrix4 view = camera.GetViewMatrix();
                    for (int corner = 0; corner < 8; ++corner)
                    {
                        const Point3 p((corner & 1) ? row.box.max[0] : row.box.min[0],
                                       (corner & 2) ? row.box.max[1] : row.box.min[1],
                                       (corner & 4) ? row.box.max[2] : row.box.min[2]);
                        const Point3 eye = view * p;
                        ASSERT_LE(eye.z, -1.0f + 1e-5f) << what << ": beyond the near plane";
                        const float x = eye.x / -eye.z / (0.5f * row.aspect);
                        const float y = eye.y / -eye.z / 0.5f;
                        EXPECT_LE(std::fabs(x), 1.0f) << what << ", yaw " << yaw;
                        EXPECT_LE(std::fabs(y), 1.0f) << what << ", yaw " << yaw;
                        if (yaw == 0.0f && pitch == 0.0f)
                            largest = std::max(largest, std::max(std::fabs(x), std::fabs(y)));
                    }
                }
            if (std::string(row.name) != "tiny box")
                EXPECT_GT(largest, 0.6f) << what << ": fills most of the view";
        }
}

// The tiny box would want the eye inside the minimum distance and its sphere across the near
// plane: the eye stops where the sphere lies just beyond the near plane.
TEST(Camera, FrameBoxKeepsTheBoxBeyondTheNearPlaneAndResetFramesFromTheStart)
{
    const VolumeBox tiny{{-0.05f, -0.05f, -0.05f}, {0.05f, 0.05f, 0.05f}};
    EXPECT_NEAR(Distance(FrameBox(StartCamera(), tiny, 1.0f)), 1.0f + 0.05f * std::sqrt(3.0f),
                1e-5f);
    const Camera reset = FramedStartCamera(VolumeBox(), 1.0f);
    ExpectNear(reset.GetForward(), StartCamera().GetForward(), 1e-6f, "start direction");
    // Sphere of radius sqrt(3) in a half-angle of atan(1/2): sqrt(3) * sqrt(5).
    EXPECT_NEAR(Distance(reset), std::sqrt(15.0f), 1e-4f);
    EXPECT_LT(Distance(reset), SQRT26) << "nearer than the start camera";
}
