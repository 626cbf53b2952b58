// Transfer-function channels: the control point, the four channels and their sampling into
// the 256-entry RGBA table that the renderer uploads.
#pragma once

#include <cstdint>
#include <vector>

// One control point of a transfer-function channel.
struct PlotPoint
{
    float value;        // output of the channel at this point, nominally 0..1
    uint8_t dataValue;  // data value 0..255 at which the point sits
};

inline bool operator==(const PlotPoint& a, const PlotPoint& b)
{
    return a.value == b.value && a.dataValue == b.dataValue;
}

inline bool operator!=(const PlotPoint& a, const PlotPoint& b)
{
    return !(a == b);
}

// The four channels of a transfer function, always in the order red, green, blue, alpha.
struct TransferChannels
{
    std::vector<PlotPoint> red;
    std::vector<PlotPoint> green;
    std::vector<PlotPoint> blue;
    std::vector<PlotPoint> alpha;
};

// Entries of the table: one per data value.
constexpr int TRANSFER_TABLE_SIZE = 256;

// A channel that can be sampled and edited: non-empty, first point at data value 0, last at
// 255, data values never decreasing. Then the spans of its segments add up to exactly 255 and
// sampling fills entries 0..255, no more.
bool IsUsableChannel(const std::vector<PlotPoint>& points);

// Writes the channel's 256 samples (entry i = data value i) to destination[0],
// destination[stride], ..., destination[255 * stride]. Returns false and writes nothing unless
// the channel is usable (IsUsableChannel), which keeps every write inside the 256 entries.
bool SampleChannel(const std::vector<PlotPoint>& points, float* destination, int stride);

// Samples the four channels into table, interleaved R, G, B, A per entry. Returns false when a
// channel is unusable; channels after the failing one are not sampled.
bool BuildTransferTable(const std::vector<PlotPoint>& red, const std::vector<PlotPoint>& green,
                        const std::vector<PlotPoint>& blue, const std::vector<PlotPoint>& alpha,
                        float table[TRANSFER_TABLE_SIZE * 4]);
