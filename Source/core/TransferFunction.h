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

// The channel's value at a data value, as SampleChannel writes it for a usable channel: the
// straight line between the points around it, and at a step (points sharing the data value) the
// last of them. Data values before the first point take its value, after the last point the last
// one's; 0 for an empty channel.
float ChannelValueAt(const std::vector<PlotPoint>& points, int dataValue);

// Samples the four channels into table, interleaved R, G, B, A per entry. Returns false when a
// channel is unusable; channels after the failing one are not sampled.
bool BuildTransferTable(const std::vector<PlotPoint>& red, const std::vector<PlotPoint>& green,
                        const std::vector<PlotPoint>& blue, const std::vector<PlotPoint>& alpha,
                        float table[TRANSFER_TABLE_SIZE * 4]);

// The plane count that the opacities of a transfer function are meant for: the sample data
// sets' transfer functions were made at 256 planes.
constexpr int OPACITY_REFERENCE_PLANES = 256;

// The exponent that opacity correction raises (1 - alpha) to when `drawnPlanes` planes are
// drawn: the opacities are meant for `meantFor` planes, so each of the drawn planes stands for
// meantFor / drawnPlanes of them. Both counts below 1 count as 1.
float OpacityExponent(int meantFor, int drawnPlanes);

// Opacity correction of the table's alpha column (every fourth entry from table[3]):
// alpha' = 1 - (1 - alpha)^exponent, with alpha first held to 0..1. Opacity 0 stays exactly 0
// and 1 stays 1, so the transparent values are the same before and after. An exponent of
// exactly 1 leaves the table untouched (values outside 0..1 included); an exponent that is not
// positive and finite is taken as 1.
void CorrectOpacity(float table[TRANSFER_TABLE_SIZE * 4], float exponent);

// Entries of the pre-integrated table: one per pair of data values (front, back).
constexpr int PRE_INTEGRATED_TABLE_SIZE = TRANSFER_TABLE_SIZE * TRANSFER_TABLE_SIZE;

// The pre-integrated transfer function of a table (TRANSFER_TABLE_SIZE entries of R, G, B, A, the
// opacities as made for one plane of OPACITY_REFERENCE_PLANES) for slabs `exponent` times as
// thick (the exponent of CorrectOpacity). Entry (front, back), at destination[4 * (back *
// TRANSFER_TABLE_SIZE + front)], is what a slab contributes whose data value runs linearly from
// `front` at its face to `back` at its far side: the extinction -log(1 - alpha) of the entries
// from front to back (both included), averaged and times the exponent, gives its opacity
// 1 - exp(-extinction); its colour is the entries' colours weighted by their extinction (their
// plain mean where none is opaque at all; where some are wholly opaque, opacity 1 in their mean
// colour). So the entries front = back are the table itself corrected by the exponent, a slab
// over only transparent values stays exactly transparent, and a thin opaque layer between two
// samples is no longer missed. Opacities are held to 0..1 (NaN to 0); an exponent that is not
// positive and finite is taken as 1. Writes 4 * PRE_INTEGRATED_TABLE_SIZE floats; allocates
// nothing.
void BuildPreIntegratedTable(const float table[TRANSFER_TABLE_SIZE * 4], float exponent,
                             float* destination);
