// The program's command line as parsed: the window's files and switches, the choice of a batch
// render, and every mistake's message.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommandLine.h"
#include "SettingsTable.h"

namespace
{

// Labels a failing row with its arguments. The brackets show where each one begins and ends, so an
// empty argument appears as [] and one with spaces stays distinct from two.
std::string Joined(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
        text += "[" + argument + "]";
    return text;
}

}  // namespace

TEST(CommandLine, WindowFilesAndSwitchesAreTakenInAnyOrder)
{
    const struct
    {
        std::vector<std::string> arguments;
        // A file whose extension is .plot, in any case, is the transfer function; any other file
        // is the data set. That is why the two may come in either order.
        std::string dataSet, plot;
        bool help, verbose;
    } rows[] = {
        {{}, "", "", false, false},
        {{"head.vt"}, "head.vt", "", false, false},
        {{"a.plot", "head.nii.gz"}, "head.nii.gz", "a.plot", false, false},
        {{"head.vt", "A.PLOT"}, "head.vt", "A.PLOT", false, false},  // any case
        {{"-v", "head.vt", "--verbose"}, "head.vt", "", false, true},
        {{"-h"}, "", "", true, false},
        {{"--help", "head.vt"}, "head.vt", "", true, false},
        // After "--" everything is a file, a lone "-" always is one.
        {{"--", "-odd.vt", "--help.plot"}, "-odd.vt", "--help.plot", false, false},
        {{"-"}, "-", "", false, false},
        // The extension is the name's: a folder's dot and a hidden file's leading dot do not count.
        {{"x.plot/head"}, "x.plot/head", "", false, false},
        {{".plot"}, ".plot", "", false, false},
        // A name that is not UTF-8 stays the bytes it was.
        {{"\xff\xfe.vt"}, "\xff\xfe.vt", "", false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Joined(row.arguments));
        // Each row starts from a fresh line and error, so nothing carries over from the row
        // before.
        CommandLine line;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(row.arguments, &line, &error)) << error;
        // No row here asks for a batch render, so the files must land in the line's own fields and
        // not in renderOptions.
        EXPECT_FALSE(line.render);
        EXPECT_EQ(line.dataSet, row.dataSet);
        EXPECT_EQ(line.plot, row.plot);
        EXPECT_EQ(line.help, row.help);
        EXPECT_EQ(line.verbose, row.verbose);
    }
}

TEST(CommandLine, MistakesNameTheirCause)
{
    // Two parsers answer here. The window's says just "more than one data set given", while a
    // batch render's adds both names, so the wording also shows which of them was chosen. Help
    // among the arguments chooses the window's, even next to "--render".
    const struct
    {
        std::vector<std::string> arguments;
        // When two outputs are given together, the message names them in a fixed order, render,
        // movie, ParaView export, whichever came first on the command line. Option values are
        // matched by case, so "Vertical" and "High" are refused, unlike the extension .PLOT.
        std::string error;
    } rows[] = {
        {{"--fast"}, "unknown option '--fast'"},
        {{"-x", "head.vt"}, "unknown option '-x'"},
        {{"a.vt", "b.vt"}, "more than one data set given"},
        {{"a.plot", "head.vt", "b.plot"}, "more than one transfer function given"},
        // With help asked for, "--render" is the window's unknown option.
        {{"--render", "o.png", "head.vt", "--help"}, "unknown option '--render'"},
        // A batch render's own mistakes.
        {{"--render"}, "--render needs a value"},
        {{"--render", "o.png"}, "--render needs a data set to draw"},
        {{"head.vt", "--render", "o.png", "--render", "p.png"}, "--render given more than once"},
        {{"--render", "o.png", "a.vt", "b.vt"}, "more than one data set given ('a.vt' and 'b.vt')"},
        {{"--render", "o.png", "a.vt", "--planes", "0"},
         "--planes '0': expected a whole number from 1 to 512"},
        {{"--render", "o.png", "a.vt", "--fast"}, "unknown option '--fast'"},
        // A batch movie's.
        {{"--movie", "o.mp4"}, "--movie needs a data set to draw"},
        {{"--movie", "o.mp4", "a.vt", "--render", "o.png"}, "--render and --movie given together"},
        {{"--render", "o.png", "a.vt", "--movie", "o.mp4"}, "--render and --movie given together"},
        {{"--movie", "o.mp4", "a.vt", "--movie", "p.mp4"}, "--movie given more than once"},
        {{"--render", "o.png", "a.vt", "--frames", "10"},
         "--frames and --axis are for --movie only"},
        {{"--movie", "o.mp4", "a.vt", "--frames", "0"},
         "--frames '0': expected a whole number from 1 to 10000"},
        {{"--movie", "o.mp4", "a.vt", "--frames", "10001"},
         "--frames '10001': expected a whole number from 1 to 10000"},
        {{"--movie", "o.mp4", "a.vt", "--axis", "Vertical"},
         "--axis 'Vertical': expected vertical or horizontal"},
        {{"--movie", "o.mp4", "a.vt", "--axis"}, "--axis needs a value"},
        {{"--render", "o.png", "--scene", "a.hscene", "--scene", "b.hscene"},
         "--scene given more than once"},
        {{"--render", "o.png", "--scene"}, "--scene needs a value"},
        // A ParaView export's.
        {{"--export-paraview", "o.py"}, "--export-paraview needs a data set to draw"},
        {{"--export-paraview", "o.py", "a.vt", "--render", "o.png"},
         "--render and --export-paraview given together"},
        {{"--movie", "o.mp4", "a.vt", "--export-paraview", "o.py"},
         "--movie and --export-paraview given together"},
        {{"--export-paraview", "o.py", "a.vt", "--export-paraview", "p.py"},
         "--export-paraview given more than once"},
        {{"--export-paraview", "o.py", "a.vt", "--frames", "10"},
         "--frames and --axis are for --movie only"},
        {{"--export-paraview", "o.py", "a.vt", "--slice", "axial"},
         "--slice and --window are for --render only"},
        {{"--render", "o.png", "a.vt", "--shadow-quality", "High"},
         "--shadow-quality 'High': expected half or full"},
        {{"--render", "o.png", "a.vt", "--shadow-quality"}, "--shadow-quality needs a value"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Joined(row.arguments));
        CommandLine line;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(row.arguments, &line, &error));
        // The whole message is compared, so a change of wording, or of a limit such as 512 planes
        // or 10000 frames, must be made in the rows too.
        EXPECT_EQ(error, row.error);
    }
}

TEST(CommandLine, RenderAmongTheOptionsAsksForABatchRender)
{
    // One CommandLine serves all the parses of this test, so each must begin again from the
    // defaults and not add to the last result.
    CommandLine line;
    std::string error;
    ASSERT_TRUE(
        ParseCommandLine({"-v", "\xff.vt", "--planes", "12", "--render", "o.png"}, &line, &error))
        << error;
    // `render` chooses where the results go: a batch render's file is in renderOptions.dataSet,
    // byte for byte even when it is not UTF-8, and the window's own dataSet stays empty.
    EXPECT_TRUE(line.render);
    EXPECT_EQ(line.renderOptions.output, "o.png");
    EXPECT_EQ(line.renderOptions.dataSet, "\xff.vt");
    EXPECT_EQ(line.renderOptions.settings.planes, 12);
    EXPECT_EQ(line.dataSet, "");
    EXPECT_FALSE(line.renderOptions.settings.shadows);

    // Shadows are off unless asked for; their quality half unless given.
    ASSERT_TRUE(ParseCommandLine({"--render", "o.png", "a.vt", "--shadows", "--soft-shadows",
                                  "--shadow-quality", "full"},
                                 &line, &error))
        << error;
    EXPECT_TRUE(line.renderOptions.settings.shadows);
    EXPECT_TRUE(line.renderOptions.settings.softShadows);
    EXPECT_EQ(line.renderOptions.settings.shadowQuality, ShadowQuality::Full);
    // The parse before this one set soft shadows and full quality in the same object. Finding them
    // off and half again shows that they were reset.
    ASSERT_TRUE(ParseCommandLine({"--render", "o.png", "a.vt", "--shadows"}, &line, &error));
    EXPECT_FALSE(line.renderOptions.settings.softShadows);
    EXPECT_EQ(line.renderOptions.settings.shadowQuality, ShadowQuality::Half);

    // After "--" it is a file name, and the window's command line takes just one data set.
    EXPECT_FALSE(ParseCommandLine({"a.vt", "--", "--render"}, &line, &error));
    // The message without names is the window's: "--render" after "--" did not choose a batch
    // render, and it counts as the second data set after a.vt.
    EXPECT_EQ(error, "more than one data set given");
    // With "--" first and no other file, "--render" is the single data set.
    ASSERT_TRUE(ParseCommandLine({"--", "--render"}, &line, &error)) << error;
    EXPECT_FALSE(line.render);
    EXPECT_EQ(line.dataSet, "--render");
}

TEST(CommandLine, MovieTakesTheRenderOptionsAndItsOwn)
{
    CommandLine line;
    std::string error;
    // The data set may stand before the option that makes this a batch, so the choice depends on
    // all the arguments and not on the first.
    ASSERT_TRUE(ParseCommandLine(
        {"a.vt", "--movie", "o.gif", "--turn", "30,10", "--axis", "horizontal", "--frames", "5"},
        &line, &error))
        << error;
    // `render` is true for every kind of batch output; `movie` tells a movie from a still picture.
    EXPECT_TRUE(line.render);
    EXPECT_TRUE(line.renderOptions.movie);
    EXPECT_EQ(line.renderOptions.output, "o.gif");
    EXPECT_EQ(line.renderOptions.frames, 5);
    EXPECT_EQ(line.renderOptions.axis, MovieAxis::Horizontal);
    // The first number of "--turn 30,10" is the azimuth.
    EXPECT_EQ(line.renderOptions.azimuth, 30.0);
    // The defaults: 72 frames about the vertical axis; "--render" is no movie.
    ASSERT_TRUE(ParseCommandLine({"--movie", "o.mp4", "a.vt"}, &line, &error)) << error;
    EXPECT_EQ(line.renderOptions.frames, 72);
    EXPECT_EQ(line.renderOptions.axis, MovieAxis::Vertical);
    // The two parses before set `movie` in this same object, so this also checks that it is
    // cleared.
    ASSERT_TRUE(ParseCommandLine({"--render", "o.png", "a.vt"}, &line, &error)) << error;
    EXPECT_FALSE(line.renderOptions.movie);
}

TEST(CommandLine, ParaViewExportTakesTheViewOptions)
{
    CommandLine line;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"a.nii", "--export-paraview", "o.py", "--plot", "p.plot",
                                  "--turn", "30,10", "--size", "320x240"},
                                 &line, &error))
        << error;
    // An export is a batch too, so `render` is set along with `paraView`, and it shares the
    // output, plot, turn and size fields with the other kinds.
    EXPECT_TRUE(line.render);
    EXPECT_TRUE(line.renderOptions.paraView);
    EXPECT_FALSE(line.renderOptions.movie);
    EXPECT_EQ(line.renderOptions.output, "o.py");
    EXPECT_EQ(line.renderOptions.dataSet, "a.nii");
    EXPECT_EQ(line.renderOptions.plot, "p.plot");
    EXPECT_EQ(line.renderOptions.azimuth, 30.0);
    EXPECT_EQ(line.renderOptions.width, 320);
    // A scene takes the place of the data set here; without either, the parse fails with
    // "--export-paraview needs a data set to draw".
    ASSERT_TRUE(ParseCommandLine({"--export-paraview", "o.py", "--scene", "s.hscene", "--zoom",
                                  "2"},
                                 &line, &error))
        << error;
    EXPECT_EQ(line.renderOptions.scene, "s.hscene");
    // The zoom comes after the scene, so its bit is set, and it must be the only one. The cast
    // gives both sides of the comparison the same unsigned type.
    EXPECT_EQ(line.renderOptions.overrides, unsigned(OVERRIDE_ZOOM));
    ASSERT_TRUE(ParseCommandLine({"--render", "o.png", "a.vt"}, &line, &error)) << error;
    EXPECT_FALSE(line.renderOptions.paraView);
}

TEST(CommandLine, WhatFollowsASceneOverridesIt)
{
    const struct
    {
        std::vector<std::string> arguments;
        // One bit for each thing given after "--scene", joined with |. The place on the command
        // line decides: "--planes 9" before the scene sets no bit, the same option after it sets
        // OVERRIDE_PLANES.
        unsigned overrides;
        // A data set named before the scene is still recorded, as a.vt is in the second row,
        // though it sets no override bit. In the third row b.vt follows the scene and sets
        // OVERRIDE_DATA_SET, while "--frames" there sets none.
        const char* dataSet;
    } rows[] = {
        {{"--render", "o.png", "--scene", "s.hscene"}, 0u, ""},
        {{"--planes", "9", "a.vt", "--render", "o.png", "--scene", "s.hscene"}, 0u, "a.vt"},
        {{"--scene", "s.hscene", "--movie", "o.gif", "--turn", "1,2", "b.vt", "--frames", "3"},
         OVERRIDE_TURN | OVERRIDE_DATA_SET,
         "b.vt"},
        {{"--render", "o.png", "--scene", "s.hscene", "--plot", "p.plot", "--size", "20x20",
          "--zoom", "2", "--background", "1,2,3", "--planes", "5"},
         OVERRIDE_PLOT | OVERRIDE_SIZE | OVERRIDE_ZOOM | OVERRIDE_BACKGROUND | OVERRIDE_PLANES,
         ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(Joined(row.arguments));
        CommandLine line;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(row.arguments, &line, &error)) << error;
        EXPECT_EQ(line.renderOptions.scene, "s.hscene");
        // Compared as a whole, so a bit too many fails as well as one missing.
        EXPECT_EQ(line.renderOptions.overrides, row.overrides);
        EXPECT_EQ(line.renderOptions.dataSet, row.dataSet);
    }
}

TEST(CommandLine, UsageNamesEveryOption)
{
    const std::string usage = CommandLineUsage();
    // Searching backwards from position 0 can match only at the very start, so the result is 0 if
    // the text begins with this line and npos otherwise.
    EXPECT_EQ(usage.rfind("Usage: HalcosaRendering [-v] [FILE [PLOT]]\n", 0), 0u);
    // The short options are looked up with their comma, as they stand in the option list. A bare
    // "-h" would be found inside "--help", and a bare "-v" in the first line.
    for (const char* option :
         {"--verbose", "--help", "--render", "--plot", "--planes", "--size", "--turn", "--zoom",
          "--background", "--light", "--light-follows-view", "--specular", "--smooth-gradients",
          "--orientation", "--scale-bar", "--slice", "--window", "--movie", "--frames", "--axis",
           "--scene", "--no-outline", "--export-paraview", "--jitter", "--no-jitter",
           "--shadows", "--soft-shadows", "--shadow-quality", "-v,", "-h,"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    EXPECT_EQ(usage.back(), '\n');
}

// Walks the settings table in its own order, which may differ from the order of the help text, and
// compares each row's place in the text with that of the row before it.
TEST(CommandLine, UsageHoldsEverySettingsOptionInItsPlace)
{
    const std::string usage = CommandLineUsage();
    // Starting at 0 makes a first row with an order above 0 lie beyond the start of the text,
    // where the "Usage:" line stands.
    size_t last = 0;
    int lastOrder = 0;
    for (const SettingRow& row : SettingsTable())
    {
        // A row may have no usage text. It must be passed over before the search, which cannot
        // take a null pointer, and it leaves `last` and `lastOrder` as they were.
        if (!row.usage)
            continue;
        SCOPED_TRACE(row.name);
        const size_t at = usage.find(row.usage);
        // This ends the test at a missing text, because npos kept in `last` would make the
        // comparisons after it meaningless.
        ASSERT_NE(at, std::string::npos);
        // The rows' lines come in the order of their usageOrder.
        if (row.usageOrder > lastOrder)
            EXPECT_GT(at, last);
        else
            EXPECT_LT(at, last);
        // Both are updated together, since they describe the same row. With orders 1, 3, 2, the
        // third row is measured against order 3 and so must be found earlier in the text than the
        // second.
        last = at;
        lastOrder = row.usageOrder;
    }
}
