// Fuzz target for the ".plot" reader: whatever the bytes, reading stays in bounds, and a file
// that is accepted gives four channels that sample into exactly 256 entries and read back
// the same after writing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "PlotFile.h"
#include "TransferFunction.h"

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckChannel(const std::vector<PlotPoint>& points)
{
    Check(!points.empty());
    Check(points.front().dataValue == 0 && points.back().dataValue == 255);
    for (size_t i = 1; i < points.size(); ++i)
        Check(points[i - 1].dataValue <= points[i].dataValue);
    // Exactly 256 entries at stride 4: the guard entries must stay untouched.
    std::vector<float> table(256 * 4 + 4, -1.0f);
    Check(SampleChannel(points, table.data(), 4));
    for (size_t i = 256 * 4; i < table.size(); ++i)
        Check(table[i] == -1.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<PlotPoint> channels[4];
    if (!ReadPlotChannels(in, channels[0], channels[1], channels[2], channels[3]))
    {
        for (const std::vector<PlotPoint>& channel : channels)
            Check(channel.empty());
        return 0;
    }
    for (const std::vector<PlotPoint>& channel : channels)
        CheckChannel(channel);

    // What the writer makes of an accepted file is accepted again, point for point.
    std::ostringstream out;
    WritePlotChannels(out, channels[0], channels[1], channels[2], channels[3]);
    std::istringstream again(out.str());
    std::vector<PlotPoint> reread[4];
    Check(ReadPlotChannels(again, reread[0], reread[1], reread[2], reread[3]));
    for (int c = 0; c < 4; ++c)
    {
        Check(reread[c].size() == channels[c].size());
        for (size_t i = 0; i < channels[c].size(); ++i)
            Check(reread[c][i].dataValue == channels[c][i].dataValue);
    }
    return 0;
}
