// Presets placed on the loaded data: the ".preset" format, the histogram's landmarks and the
// placement of a preset's points onto data values 0..255.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "TransferFunction.h"

// What a preset's positions are measured in.
enum class PresetScale
{
    // Data values 0..255, as in a ".plot" file.
    DataValues,
    // Hounsfield units, placed through the data's value range (CT).
    Hounsfield,
    // Landmarks of the data's histogram (MRI and data of unknown units): 0 is where the
    // background ends, 1 the main tissue peak, 2 the bright end; -1 and 3 data values 0 and 255.
    Histogram,
};

// One point of a preset's channel: a position on the preset's scale and the channel's value.
struct PresetPoint
{
    double position;
    float value;
};

// A preset as its file gives it: the scale and the four channels (red, green, blue, alpha),
// each non-empty with positions that never decrease.
struct PresetDefinition
{
    PresetScale scale = PresetScale::DataValues;
    std::vector<PresetPoint> channels[4];
    // The gradient curve (see Classification::gradient): magnitudes 0..255, which are already
    // scaled to each data set's robust maximum and so are not placed. Empty: 1 everywhere.
    std::vector<PlotPoint> gradient;
};

// Reads a ".preset" file: "#" comment lines, the line "scale data", "scale hounsfield" or
// "scale histogram", then the four sections of a ".plot" file ("r <count>" and count lines
// "<position> <value>", then g, b and a), the positions decimal numbers that never decrease
// within a section and the values in 0..1, and last, optionally, "gradient <count>" with count
// lines "<magnitude> <factor>", the magnitudes whole numbers from 0 to 255 making a usable
// curve (IsUsableChannel). Reads with the classic locale. False on anything else (also lines
// after the gradient curve); *definition is then unspecified.
bool ReadPresetDefinition(std::istream& in, PresetDefinition* definition);

// What the data values 0..255 of the loaded data stand for, and how many samples have each.
struct DataValueScale
{
    // The values minimum..maximum were mapped linearly onto 0..255; otherwise data value d
    // is the value d itself.
    bool mapped = false;
    double minimum = 0.0;
    double maximum = 255.0;
};

// The histogram's landmarks, data values with 0 <= background < peak < bright <= 255 wherever
// the histogram allows it (a histogram of one or two values gives what fits).
struct HistogramLandmarks
{
    // The last data value of the background: the threshold that best splits the histogram in
    // two classes (Otsu's), the background being the darker one.
    int background = 0;
    // The most frequent data value above the background, on the counts smoothed over 5 bins.
    int peak = 128;
    // The data value below which 99.5 % of the samples above the background lie.
    int bright = 255;
};

// Landmarks of 256 counts (index = data value). An empty histogram gives 64, 128 and 255.
HistogramLandmarks FindLandmarks(const unsigned int* counts);

// The data value (0..255, held there) at which a position on the preset's scale lies.
// Hounsfield units of data without a mapped range are taken as the bytes of the usual 12-bit
// CT range -1024..3071. A range of zero width puts every position at 0.
double DataValueOf(PresetScale scale, double position, const DataValueScale& range,
                   const HistogramLandmarks& landmarks);

// The preset as four usable channels (IsUsableChannel) for the data: each channel's value at
// data values 0 and 255 and at the data values of its points in between, positions outside
// the data's range taking the value the preset gives at the range's end.
TransferChannels PlacePreset(const PresetDefinition& preset, const DataValueScale& range,
                             const unsigned int* counts);
