// The cameras of a movie's turn: where the eye is in each frame about either axis, the first
// frame the start itself, and the axis names.
#include <string>

#include <gtest/gtest.h>

#include "MovieTurn.h"
#include "RenderOptions.h"

namespace
{

// The eye's position and the camera's axes equal to the last bit.
void ExpectSameBits(const Camera& camera, const Camera& expected)
{
    const Vector3 pairs[][2] = {
        {camera.GetPosition() - Point3(), expected.GetPosition() - Point3()},
        {camera.GetRight(), expected.GetRight()},
        {camera.GetUp(), expected.GetUp()},
        {camera.GetForward(), expected.GetForward()}};
    for (const auto& pair : pairs)
    {
        EXPECT_EQ(pair[0].x, pair[1].x);
        EXPECT_EQ(pair[0].y, pair[1].y);
        EXPECT_EQ(pair[0].z, pair[1].z);
    }
}

}  // namespace

TEST(MovieTurn, EachFrameTurnsItsShareOfTheCircleFromTheStart)
{
    // The start camera: eye (0, 1, 5) looking at the origin, turned 30 degrees to the right of
    // the eye from there for the rows that say so.
    const struct
    {
        const char* name;
        bool turnedStart;
        MovieAxis axis;
        int frame, frames;
        float x, y, z;
    } rows[] = {
        {"vertical, a quarter: to the eye's right", false, MovieAxis::Vertical, 1, 4, 5, 1, 0},
        {"vertical, a half", false, MovieAxis::Vertical, 36, 72, 0, 1, -5},
        {"vertical, the last of three", false, MovieAxis::Vertical, 2, 3, -4.3301f, 1, -2.5f},
        {"horizontal, a half: over the top", false, MovieAxis::Horizontal, 2, 4, 0, -1, -5},
        {"horizontal, a quarter: up", false, MovieAxis::Horizontal, 18, 72, 0, 5, -1},
        {"vertical from a turned start", true, MovieAxis::Vertical, 1, 4, 4.3301f, 1, -2.5f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Camera start;
        if (row.turnedStart)
            TurnCamera(&start, 30.0, 0.0, 1.0);
        const Camera camera = MovieFrameCamera(start, row.axis, row.frame, row.frames);
        EXPECT_NEAR(camera.GetPosition().x, row.x, 1e-3f);
        EXPECT_NEAR(camera.GetPosition().y, row.y, 1e-3f);
        EXPECT_NEAR(camera.GetPosition().z, row.z, 1e-3f);
    }
}

TEST(MovieTurn, TheFirstFrameIsTheStartToTheLastBit)
{
    // A start looking nearly straight down, where rebuilding the axes would change them.
    Camera start;
    TurnCamera(&start, 17.0, 88.5, 1.7);
    for (MovieAxis axis : {MovieAxis::Vertical, MovieAxis::Horizontal})
    {
        ExpectSameBits(MovieFrameCamera(start, axis, 0, 72), start);
    }
}

TEST(MovieTurn, EachFrameIsTheOptionsTurnToTheLastBit)
{
    // A frame must draw the pixels of a single frame whose camera the options turned as far, so
    // the turn matches TurnCamera's bit for bit: from a plain start, from one looking nearly
    // straight down, and from one whose eye sits inside the minimum distance, which the turn
    // puts back on its sphere.
    const struct
    {
        const char* name;
        double azimuth, elevation, zoom;
        float minDistance;
        MovieAxis axis;
        int frame, frames;
    } rows[] = {
        {"plain start, vertical", 0.0, 0.0, 1.0, 0.0f, MovieAxis::Vertical, 7, 72},
        {"plain start, horizontal", 0.0, 0.0, 1.0, 0.0f, MovieAxis::Horizontal, 50, 72},
        {"looking down, vertical", 17.0, 88.5, 1.7, 0.0f, MovieAxis::Vertical, 1, 3},
        {"looking down, horizontal", 17.0, 88.5, 1.7, 0.0f, MovieAxis::Horizontal, 9999, 10000},
        {"eye inside the minimum distance", 30.0, -20.0, 1.0, 20.0f, MovieAxis::Vertical, 5, 12},
        {"eye inside, horizontal", 30.0, -20.0, 1.0, 20.0f, MovieAxis::Horizontal, 1, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Camera start;
        TurnCamera(&start, row.azimuth, row.elevation, row.zoom);
        start.SetMinDistance(row.minDistance);
        Camera expected = start;
        const double degrees = 360.0 * row.frame / row.frames;
        if (row.axis == MovieAxis::Vertical)
            TurnCamera(&expected, degrees, 0.0, 1.0);
        else
            TurnCamera(&expected, 0.0, degrees, 1.0);
        ExpectSameBits(MovieFrameCamera(start, row.axis, row.frame, row.frames), expected);
    }
}

TEST(MovieTurn, AxisNames)
{
    MovieAxis axis = MovieAxis::Vertical;
    EXPECT_TRUE(MovieAxisFromName("horizontal", &axis));
    EXPECT_EQ(axis, MovieAxis::Horizontal);
    EXPECT_TRUE(MovieAxisFromName("vertical", &axis));
    EXPECT_EQ(axis, MovieAxis::Vertical);
    for (const char* name : {"", "Vertical", "diagonal", "vertical "})
        EXPECT_FALSE(MovieAxisFromName(name, &axis)) << name;
}
