// The ".plot" stream reader and writer on their own: what they accept, and an output left
// untouched by a failed read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "PlotFile.h"

namespace
{

using testutil::P;
using Channel = std::vector<PlotPoint>;

const Channel& RAMP = testutil::Ramp();
const char* const DEFAULT_FILE = testutil::DEFAULT_PLOT_FILE;

}  // namespace

void PrintTo(const PlotPoint& point, std::ostream* out)
{
    *out << "(" << static_cast<int>(point.dataValue) << ", " << point.value << ")";
}

TEST(PlotReader, StreamReaderLeavesTheOutputUntouchedOnFailure)
{
    // The window-free reader that LoadPlot and the fuzzer share.
    Channel r = {P(0, 0.1f), P(255, 0.2f)}, g = r, b = r, a = r;
    std::istringstream bad("r 2\n0 0\n255 1\ng 2\n0 0\n255 1\nb 2\n0 0\n255 1\n");
    EXPECT_FALSE(ReadPlotChannels(bad, r, g, b, a));
    EXPECT_EQ(r, (Channel{P(0, 0.1f), P(255, 0.2f)}));
    EXPECT_EQ(a, r);

    std::istringstream good(DEFAULT_FILE);
    EXPECT_TRUE(ReadPlotChannels(good, r, g, b, a));
    EXPECT_EQ(r, RAMP);
    EXPECT_EQ(a, RAMP);

    // ReadChannel appends the points read before a failure and reports it.
    Channel points = {P(9, 0.9f)};
    std::istringstream partial("0 0.5\n255 1\ng 2\n");
    EXPECT_FALSE(ReadPlotChannel(partial, points, 3));
    EXPECT_EQ(points, (Channel{P(9, 0.9f), P(0, 0.5f), P(255, 1.0f)}));
}
