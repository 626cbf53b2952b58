// The options of a batch render as parsed, the camera they turn, and remembered settings as text.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Camera.h"
#include "CommandLine.h"
#include "RenderOptions.h"
#include "SettingsText.h"

// Runs the batch render's argument parser, the camera turn and the text forms of colours and
// directions directly, without a window or an image. Arguments go in as a list of strings and come
// out as a RenderOptions, or as an error text that names the option. The azimuth, elevation and
// zoom it holds are the values TurnCamera takes, which is tested on its own with a known starting
// eye. The settings texts are checked by reading back what was formatted and by feeding in
// malformed text.
TEST(RenderOptions, DefaultsAreTheInteractiveFirstLoadAndEveryOptionIsTaken)
{
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(ParseRenderArguments({"--render", "out.png", "head.vt"}, &options, &error));
    EXPECT_EQ(options.output, "out.png");
    EXPECT_EQ(options.dataSet, "head.vt");
    EXPECT_EQ(options.plot, "");
    EXPECT_EQ(options.settings.planes, 256);
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 480);
    EXPECT_EQ(options.azimuth, 0.0);
    EXPECT_EQ(options.elevation, 0.0);
    EXPECT_EQ(options.zoom, 1.0);
    // Colour components are not negative, so a sum of 0 means black.
    EXPECT_EQ(options.settings.background.r + options.settings.background.g +
                  options.settings.background.b,
              0.0f);
    EXPECT_FALSE(options.settings.showOrientation) << "the overlay is left out unless asked for";
    EXPECT_FALSE(options.settings.showScaleBar);
    EXPECT_TRUE(options.settings.drawOutline);
    // Compared with the default of RenderSettings rather than a fixed value, so that the two
    // cannot drift apart.
    EXPECT_EQ(options.settings.jitter, RenderSettings().jitter);
    // Lists the settings the command line switched itself, which sets an explicit choice apart
    // from a default that happens to be equal.
    EXPECT_TRUE(options.switched.empty());

    // The last of "--jitter" and "--no-jitter" wins, and either overrides a scene's setting.
    for (const bool last : {false, true})
    {
        ASSERT_TRUE(ParseRenderArguments({"--render", "o.png", "a.vt", last ? "--no-jitter" : "--jitter",
                                          last ? "--jitter" : "--no-jitter"},
                                         &options, &error));
        EXPECT_EQ(options.settings.jitter, last);
        // One entry although the setting is switched twice in the arguments and the same options
        // object is parsed into on both passes.
        EXPECT_EQ(options.switched,
                  std::vector<const SettingRow*>{FindSetting("jitter")});
    }

    // Any order, "--" before a name that starts with '-', the edges of every range.
    ASSERT_TRUE(
        ParseRenderArguments({"--size", "16X16384", "--planes", "512", "--turn", "-360,360",
                              "--zoom", "0.1", "--background", "255,0,7", "--plot", "a.plot",
                              "--no-outline", "--render", "o.png", "--scale-bar", "--orientation", "--", "-odd.vt"},
                             &options, &error))
        << error;
    // Without the "--" before it, this name would be read as an option.
    EXPECT_EQ(options.dataSet, "-odd.vt");
    EXPECT_EQ(options.plot, "a.plot");
    EXPECT_EQ(options.output, "o.png");
    EXPECT_EQ(options.settings.planes, 512);
    // The size was given with a capital X, which separates width and height as well.
    EXPECT_EQ(options.width, 16);
    EXPECT_EQ(options.height, 16384);
    // A value may itself start with '-': "-360,360" belongs to --turn and is not taken for an
    // option.
    EXPECT_EQ(options.azimuth, -360.0);
    EXPECT_EQ(options.elevation, 360.0);
    EXPECT_EQ(options.zoom, 0.1);
    // Components are given as bytes and stored as shares of 255, so 7 becomes 7 / 255.
    EXPECT_EQ(options.settings.background.r, 255 / 255.0f);
    EXPECT_EQ(options.settings.background.b, 7 / 255.0f);
    EXPECT_TRUE(options.settings.showOrientation);
    EXPECT_TRUE(options.settings.showScaleBar);
    EXPECT_FALSE(options.settings.drawOutline);
}

TEST(RenderOptions, TurnMovesTheEyeRightThenUpThenNearer)
{
    // The camera starts at (0, 1, 5) looking at the origin, at a distance of sqrt(0 + 1 + 25).
    const float distance = std::sqrt(26.0f);
    const struct
    {
        double azimuth, elevation, zoom;
        float x, y, z, distance;
    } rows[] = {
        {0.0, 0.0, 1.0, 0.0f, 1.0f, 5.0f, distance},
        {90.0, 0.0, 1.0, 5.0f, 1.0f, 0.0f, distance},  // to the eye's right: +x
        {-90.0, 0.0, 1.0, -5.0f, 1.0f, 0.0f, distance},
        {0.0, 0.0, 2.0, 0.0f, 0.5f, 2.5f, distance / 2},  // half the distance
        {0.0, 0.0, 5.0, 0.0f, 0.2f, 1.0f, distance / 5},  // the nearest, outside the minimum
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.azimuth) + " " + std::to_string(row.zoom));
        // A new camera for each row, because TurnCamera moves the camera from where it stands.
        Camera camera;
        // Zoom divides the distance: at 5 it leaves sqrt(26) / 5, about 1.02, which just clears
        // this minimum.
        camera.SetMinDistance(1.0f);
        TurnCamera(&camera, row.azimuth, row.elevation, row.zoom);
        EXPECT_NEAR(camera.GetPosition().x, row.x, 1e-3f);
        EXPECT_NEAR(camera.GetPosition().y, row.y, 1e-3f);
        EXPECT_NEAR(camera.GetPosition().z, row.z, 1e-3f);
        // Turning alone must keep the distance to the target; the three coordinates and this check
        // together tell a turn from a zoom.
        EXPECT_NEAR(Length(camera.GetPosition() - camera.GetTarget()), row.distance, 1e-3f);
    }
    // Elevation raises the eye: 30 degrees more above the horizon than at the start.
    Camera camera;
    TurnCamera(&camera, 0.0, 30.0, 1.0);
    // The starting angle above the horizon, about 11.3 degrees, so the turned eye should stand at
    // about 41.3.
    const float start = std::atan2(1.0f, 5.0f);
    // Height over distance is the sine of that angle, since the target is the origin and elevation
    // leaves the distance as it was.
    EXPECT_NEAR(std::asin(camera.GetPosition().y / distance), start + 3.14159265f / 6, 1e-4f);
}

TEST(SettingsText, ColoursAndDirectionsReadBackExactlyAndAnythingElseIsRefused)
{
    // Fractions of 255 have no short decimal form and 1e-7 needs an exponent or many digits, so
    // rounding while formatting would show.
    const Color colors[] = {Color(0.5f, 0.5f, 0.5f), Color(30 / 255.0f, 60 / 255.0f, 1.0f),
                            Color(0.0f, 1e-7f, 0.999999f)};
    for (const Color& c : colors)
    {
        // Starts from a value none of the colours holds, so a component left unread is noticed.
        Color read(0.3f, 0.3f, 0.3f);
        ASSERT_TRUE(ParseColorText(FormatColorText(c), &read)) << FormatColorText(c);
        EXPECT_TRUE(read.r == c.r && read.g == c.g && read.b == c.b) << FormatColorText(c);
    }
    // Has to be of length 1, since the parser refuses other lengths, as "0,0,2" below shows.
    const Vector3 direction = Normalize(Vector3(1.0f, -2.0f, 3.0f));
    Vector3 read;
    ASSERT_TRUE(ParseDirectionText(FormatDirectionText(direction), &read));
    EXPECT_TRUE(read.x == direction.x && read.y == direction.y && read.z == direction.z);

    for (const char* text : {"", "0,0", "0,0,0,0", "1.5,0,0", "-0.1,0,0", "nan,0,0", "inf,0,0",
                             "0,0,1e999", " 0,0,0", "0,0,0 ", "0;0;0", "0,,0", "red", "0x1,0,0"})
    {
        Color color(0.25f, 0.25f, 0.25f);
        EXPECT_FALSE(ParseColorText(text, &color)) << text;
        // A refused text must leave the caller's colour alone, even where its first component was
        // readable.
        EXPECT_EQ(color.r, 0.25f) << text;
    }
    for (const char* text : {"0,0,0", "1,1,1", "0,0,2", "nan,0,1", "0,0,1,0", "0,0,-inf"})
    {
        Vector3 v(7.0f, 7.0f, 7.0f);
        EXPECT_FALSE(ParseDirectionText(text, &v)) << text;
        EXPECT_EQ(v.x, 7.0f) << text;
    }
}

TEST(RenderOptions, LightOptionsSetTheLightAndMistakesNameTheOption)
{
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(ParseRenderArguments({"--render", "o.png", "a.vt"}, &options, &error));
    EXPECT_TRUE(options.settings.light == LightSettings()) << "the view's light unless told";
    EXPECT_FALSE(options.settings.smoothGradients);

    // The direction has length 5, so (0, -3, 4) is stored as (0, -0.6, 0.8). The command line
    // takes other lengths than 1, unlike ParseDirectionText.
    ASSERT_TRUE(
        ParseRenderArguments({"--render", "o.png", "a.vt", "--light", "0,-3,4",
                              "--light-follows-view", "--specular", "0.5", "--smooth-gradients"},
                             &options, &error))
        << error;
    EXPECT_FLOAT_EQ(options.settings.light.direction.x, 0.0f);
    EXPECT_FLOAT_EQ(options.settings.light.direction.y, -0.6f) << "normalised as the settings box does";
    EXPECT_FLOAT_EQ(options.settings.light.direction.z, 0.8f);
    EXPECT_TRUE(options.settings.light.followsView);
    EXPECT_EQ(options.settings.light.specular, 0.5f);
    EXPECT_TRUE(options.settings.smoothGradients);
    // Components beyond single precision keep their direction.
    ASSERT_TRUE(ParseRenderArguments({"--render", "o.png", "a.vt", "--light", "1e300,0,1e300"},
                                     &options, &error));
    // 1e300 does not fit a float and its square does not fit a double, so the components must be
    // scaled down before the length is taken. Two equal ones then give sqrt(0.5) each.
    EXPECT_FLOAT_EQ(options.settings.light.direction.x, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(options.settings.light.direction.z, std::sqrt(0.5f));

    const struct
    {
        std::vector<std::string> arguments;
        const char* error;
    } mistakes[] = {
        {{"--light", "0,0,0"}, "--light '0,0,0': expected X,Y,Z, three numbers not all 0"},
        {{"--light", "1,2"}, "--light '1,2': expected X,Y,Z, three numbers not all 0"},
        {{"--light", "1,nan,2"}, "--light '1,nan,2': expected X,Y,Z, three numbers not all 0"},
        {{"--specular", "-0.1"}, "--specular '-0.1': expected a number from 0 to 4"},
        {{"--specular", "5"}, "--specular '5': expected a number from 0 to 4"},
        {{"--specular"}, "--specular needs a value"},
        {{"--light-follows-view=1"}, "unknown option '--light-follows-view=1'"},
    };
    for (const auto& row : mistakes)
    {
        // A complete and valid command line, so the error can come only from what is appended. As
        // the addition stands last, a lone "--specular" really has no value after it.
        std::vector<std::string> arguments = {"--render", "o.png", "a.vt"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        SCOPED_TRACE(row.error);
        EXPECT_FALSE(ParseRenderArguments(arguments, &options, &error));
        // The whole message is compared, not a part of it, so a change of wording has to be made
        // here too.
        EXPECT_EQ(error, row.error);
    }
}
