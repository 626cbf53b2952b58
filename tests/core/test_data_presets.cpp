// Presets placed on the data: the ".preset" reader, the histogram's landmarks, and points in
// Hounsfield units or histogram landmarks landing on the data values they stand for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "DataPresets.h"

namespace
{

// Three plain colour channels, each a letter with its point count followed by "position value"
// lines. They are the same in all presets built here, so a test varies just the scale and the
// alpha channel.
const char* const RAMPS = "r 2\n0 0\n1 1\ng 2\n0 0\n1 1\nb 2\n0 0\n1 1\n";

// Builds a preset's text in the order the reader needs: scale, then r, g, b and a. The leading
// comment line means every text made here also checks that comments are skipped. `alpha` brings
// its own header line and line ends.
std::string Preset(const std::string& scale, const std::string& alpha)
{
    return "# a comment\nscale " + scale + "\n" + RAMPS + alpha;
}

// A histogram of a background bump at 5 and two tissue bumps, the taller one at `peak`.
std::vector<unsigned int> HeadHistogram(int shift)
{
    // One count for each byte value. The bins filled run from 2 to 180 before shifting, so `shift`
    // must lie between -2 and 75 to stay inside the vector.
    std::vector<unsigned int> counts(256, 0);
    // Adds a triangle 13 bins wide that falls to a quarter of its height at the ends: for 5000 at
    // centre 120, bins 114 and 126 get 5000 - 6 * 5000 / 8 = 1250.
    const auto bump = [&](int centre, unsigned int height)
    {
        for (int d = centre - 6; d <= centre + 6; ++d)
            counts[d + shift] += height - static_cast<unsigned>(std::abs(d - centre)) * height / 8;
    };
    bump(8, 50000);
    bump(80, 3000);
    bump(120, 5000);
    // A thin plateau of 40 per bin above the tallest tissue bump gives the data a bright end,
    // which should be found near 180.
    for (int d = 130; d <= 180; ++d)
        counts[d + shift] += 40;
    return counts;
}

}  // namespace

TEST(PresetReader, ReadsTheScaleAndFourChannelsAndRefusesTheRest)
{
    PresetDefinition preset;
    std::istringstream good(Preset("hounsfield", "a 3\n-1024 0\n300.5 0.25\n300.5 1\n"));
    ASSERT_TRUE(ReadPresetDefinition(good, &preset));
    EXPECT_EQ(preset.scale, PresetScale::Hounsfield);
    ASSERT_EQ(preset.channels[3].size(), 3u);
    EXPECT_EQ(preset.channels[3][1].position, 300.5);
    EXPECT_EQ(preset.channels[3][2].value, 1.0f);
    EXPECT_TRUE(preset.gradient.empty()) << "no gradient curve: 1 everywhere";
    std::istringstream withGradient(
        Preset("data", "a 2\n0 0\n255 1\n\n# the inside of regions hidden\ngradient 3\n"
                       "0 0\n30 0\n255 1\n"));
    ASSERT_TRUE(ReadPresetDefinition(withGradient, &preset));
    ASSERT_EQ(preset.gradient.size(), 3u);
    EXPECT_EQ(preset.gradient[1], (PlotPoint{0.0f, 30}));

    const struct
    {
        const char* name;
        std::string text;
    } bad[] = {
        {"no scale line", std::string(RAMPS) + "a 2\n0 0\n1 1\n"},
        {"unknown scale", Preset("kelvin", "a 2\n0 0\n1 1\n")},
        {"positions decrease", Preset("data", "a 2\n10 0\n5 1\n")},
        {"value above 1", Preset("data", "a 2\n0 0\n255 1.5\n")},
        {"fewer points than counted", Preset("data", "a 3\n0 0\n255 1\n")},
        {"channel missing", "scale data\nr 2\n0 0\n1 1\n"},
        {"channels out of order", "scale data\ng 2\n0 0\n1 1\nr 2\n0 0\n1 1\nb 2\n0 0\n1 1\n"
                                  "a 2\n0 0\n1 1\n"},
        {"no points", Preset("data", "a 0\n")},
        {"not a number", Preset("data", "a 2\n0 0\nnan 1\n")},
        {"gradient magnitude not whole", Preset("data", "a 2\n0 0\n1 1\ngradient 2\n0 0\n"
                                                        "254.5 1\n")},
        {"gradient not reaching 255", Preset("data", "a 2\n0 0\n1 1\ngradient 2\n0 0\n200 1\n")},
        {"lines after the gradient", Preset("data", "a 2\n0 0\n1 1\ngradient 2\n0 0\n255 1\n"
                                                    "r 2\n")},
        {"another section after the channels", Preset("data", "a 2\n0 0\n1 1\nshine 2\n")},
    };
    for (const auto& row : bad)
    {
        SCOPED_TRACE(row.name);
        std::istringstream in(row.text);
        EXPECT_FALSE(ReadPresetDefinition(in, &preset));
    }
}

TEST(PresetLandmarks, BackgroundPeakAndBrightEndOfAHeadLikeHistogram)
{
    const HistogramLandmarks head = FindLandmarks(HeadHistogram(0).data());
    // The background bump ends at bin 14 and the first tissue bump starts at 74; any border from
    // 14 to 73 parts them, so the exact bin is left open.
    EXPECT_GE(head.background, 14);
    EXPECT_LT(head.background, 74);
    // The background is ten times as tall as this bump, so the peak has to be sought above the
    // background and not over the whole histogram.
    EXPECT_EQ(head.peak, 120);
    EXPECT_GT(head.bright, 170);
    EXPECT_LE(head.bright, 180);

    // Data of brighter values: the landmarks move with them.
    const HistogramLandmarks shifted = FindLandmarks(HeadHistogram(40).data());
    // Shifting all bins by 40 changes no count, so the landmarks must move by exactly 40.
    EXPECT_EQ(shifted.background, head.background + 40);
    EXPECT_EQ(shifted.peak, head.peak + 40);
    EXPECT_EQ(shifted.bright, head.bright + 40);

    // Histograms with too little in them still give landmarks in order.
    std::vector<unsigned int> empty(256, 0), single(256, 0), saturated(256, 0);
    // These cases have no second bump to find: no samples at all, one filled bin, and samples only
    // at the two ends, 0 and 255.
    single[77] = 1000;
    saturated[0] = 1000;
    saturated[255] = 1000;
    for (const std::vector<unsigned int>* counts : {&empty, &single, &saturated})
    {
        const HistogramLandmarks l = FindLandmarks(counts->data());
        EXPECT_LE(0, l.background);
        // The order is strict, so three distinct landmarks must come out even when the counts do
        // not suggest them.
        EXPECT_LT(l.background, l.peak);
        EXPECT_LT(l.peak, l.bright);
        EXPECT_LE(l.bright, 255);
    }
}

TEST(PresetPlacement, HounsfieldUnitsLandThroughTheDataRange)
{
    PresetDefinition preset;
    // Four points go in, but 0 and 255 must be covered after placing: in the 12-bit case 3000
    // lands at 251 and its value is repeated at 255, giving five.
    std::istringstream in(Preset("hounsfield", "a 4\n-1024 0\n200 0\n1000 0.5\n3000 1\n"));
    ASSERT_TRUE(ReadPresetDefinition(in, &preset));
    // A flat histogram has no landmarks of its own, so the expected positions follow from the
    // range alone.
    const std::vector<unsigned int> counts(256, 1);
    const struct
    {
        const char* name;
        DataValueScale range;
        // A PlotPoint lists its value first and the data value second, the reverse of a preset's
        // text: {0.5f, 126} is opacity 0.5 at 126.
        std::vector<PlotPoint> alpha;
    } rows[] = {
        // -1024..3071: 200 HU at 76.2, 1000 HU at 126, 3000 HU at 250.7.
        {"12-bit CT", {true, -1024, 3071}, {{0, 0}, {0, 76}, {0.5f, 126}, {1, 251}, {1, 255}}},
        // -1000..1000: 200 HU at 153, 1000 HU at 255, the rest beyond the data's range.
        {"CT of a smaller range", {true, -1000, 1000}, {{0, 0}, {0, 153}, {0.5f, 255}}},
        // Plain bytes are taken as the 12-bit range.
        {"bytes", {false, 0, 255}, {{0, 0}, {0, 76}, {0.5f, 126}, {1, 251}, {1, 255}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const TransferChannels placed = PlacePreset(preset, row.range, counts.data());
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(placed.alpha.size(), row.alpha.size());
        for (size_t i = 0; i < row.alpha.size(); ++i)
        {
            EXPECT_EQ(placed.alpha[i].dataValue, row.alpha[i].dataValue) << i;
            EXPECT_NEAR(placed.alpha[i].value, row.alpha[i].value, 1e-6f) << i;
        }
        // The colour ramps span only 0 to 1 Hounsfield units, less than one data value in these
        // ranges, and must still make usable channels.
        for (const auto* channel : {&placed.red, &placed.green, &placed.blue, &placed.alpha})
            EXPECT_TRUE(IsUsableChannel(*channel));
    }
}

TEST(PresetPlacement, HistogramPositionsFollowTheLandmarks)
{
    PresetDefinition preset;
    // Hidden up to the background's end, a step of 0.5 at the peak, opaque at the bright end.
    std::istringstream in(Preset("histogram", "a 5\n-1 0\n0 0\n1 0.2\n1 0.5\n2 1\n"));
    // Position 0 stands for the background's end, 1 for the peak and 2 for the bright end, with
    // positions between them spread evenly.
    ASSERT_TRUE(ReadPresetDefinition(in, &preset));
    for (const int shift : {0, 40})
    {
        SCOPED_TRACE(shift);
        const std::vector<unsigned int> counts = HeadHistogram(shift);
        const HistogramLandmarks l = FindLandmarks(counts.data());
        const TransferChannels placed = PlacePreset(preset, DataValueScale(), counts.data());
        ASSERT_TRUE(IsUsableChannel(placed.alpha));
        // Sampling to one entry per data value lets the checks look up opacity at a landmark
        // directly.
        std::vector<float> table(256);
        ASSERT_TRUE(SampleChannel(placed.alpha, table.data(), 1));
        EXPECT_EQ(table[l.background], 0.0f);
        // Two points share the peak, 0.2 and 0.5; at that data value the later one counts.
        EXPECT_EQ(table[l.peak], 0.5f);
        // One value below the peak the table is still on the ramp from 0 to 0.2. With a background
        // ending at 20 and a peak at 120 it would be 0.2 * 99 / 100 = 0.198, so the step does not
        // leak downwards.
        EXPECT_GT(table[l.peak - 1], 0.15f);
        EXPECT_LT(table[l.peak - 1], 0.2f);
        EXPECT_EQ(table[l.bright], 1.0f);
        // Beyond the last point its value holds to the end of the table.
        EXPECT_EQ(table[255], 1.0f);
    }
}
