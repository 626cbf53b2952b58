// The cameras of a movie's turn: where the eye is in each frame about either axis, the first
// frame the start itself, and the axis names.
#include <string>

#include <gtest/gtest.h>

#include "MovieTurn.h"
#include "RenderOptions.h"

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
        const Camera first = MovieFrameCamera(start, axis, 0, 72);
        const Vector3 pairs[][2] = {
            {first.GetPosition() - Point3(), start.GetPosition() - Point3()},
            {first.GetRight(), start.GetRight()},
            {first.GetUp(), start.GetUp()},
            {first.GetForward(), start.GetForward()}};
        for (const auto& pair : pairs)
        {
            EXPECT_EQ(pair[0].x, pair[1].x);
            EXPECT_EQ(pair[0].y, pair[1].y);
            EXPECT_EQ(pair[0].z, pair[1].z);
        }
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
