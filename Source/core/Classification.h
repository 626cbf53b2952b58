// Classification beyond the data value: an opacity factor by gradient magnitude and rectangular
// widgets over (data value, gradient magnitude), combined with the one-dimensional transfer
// function into one two-dimensional table.
#pragma once

#include <vector>

#include "TransferFunction.h"

// Gradient magnitudes are stored as 0..255, where 255 is the data set's robust maximum
// magnitude (larger magnitudes are clamped to it).

// One classified region: a rectangle in (data value, gradient magnitude) with a colour that is
// composited over the one-dimensional transfer function there.
struct ClassWidget
{
    // The rectangle, in data values 0..255 (x) and gradient magnitudes 0..255 (y); min <= max.
    float valueMin = 0.0f;
    float valueMax = 255.0f;
    float gradientMin = 0.0f;
    float gradientMax = 255.0f;
    // Colour, 0..1 each, and the opacity at the rectangle's centre, 0..1.
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float opacity = 0.5f;
    // 0..1: the share of the half-width (and half-height) over which the opacity falls from
    // full to 0 at the rectangle's edge; 0 is a hard edge.
    float softness = 0.0f;
};

inline bool operator==(const ClassWidget& a, const ClassWidget& b)
{
    return a.valueMin == b.valueMin && a.valueMax == b.valueMax &&
           a.gradientMin == b.gradientMin && a.gradientMax == b.gradientMax && a.red == b.red &&
           a.green == b.green && a.blue == b.blue && a.opacity == b.opacity &&
           a.softness == b.softness;
}

inline bool operator!=(const ClassWidget& a, const ClassWidget& b)
{
    return !(a == b);
}

// What classifies a sample besides its data value's transfer function.
struct Classification
{
    // Opacity factor by gradient magnitude, as a channel's points (value = factor 0..1,
    // dataValue = magnitude 0..255). The default is 1 everywhere: no change.
    std::vector<PlotPoint> gradient = {{1.0f, 0}, {1.0f, 255}};
    // Composited over the one-dimensional function in this order.
    std::vector<ClassWidget> widgets;
};

inline bool operator==(const Classification& a, const Classification& b)
{
    return a.gradient == b.gradient && a.widgets == b.widgets;
}

inline bool operator!=(const Classification& a, const Classification& b)
{
    return !(a == b);
}

// Entries of the two-dimensional table: one per (data value, gradient magnitude).
constexpr int CLASSIFICATION_TABLE_SIZE = TRANSFER_TABLE_SIZE * TRANSFER_TABLE_SIZE;

// Whether the classification changes nothing: the gradient curve is 1 at every magnitude and
// there are no widgets. An unusable gradient curve (see IsUsableChannel) is not neutral.
bool IsNeutral(const Classification& classification);

// The widget's opacity at (value, magnitude): its opacity inside the rectangle, falling
// linearly to 0 across `softness` of the half-size at each edge (the two axes' factors
// multiplied), 0 outside. A rectangle of no width (or height) covers only its one column (row).
float WidgetOpacityAt(const ClassWidget& widget, float value, float magnitude);

// The 256 x 256 RGBA table, entry (value v, magnitude m) at destination[4 * (m * 256 + v)]:
// the one-dimensional table's entry v (`table`, R, G, B, A per entry, as BuildTransferTable
// gives it) with its opacity times the gradient curve at m (held to 0..1), then every widget
// composited over it with `over` in order: opacity a = w + b (1 - w) for the widget's w and
// the entry's b, colour the opacity-weighted mean. Opacities of the one-dimensional table are
// first held to 0..1. False, writing nothing, when the gradient curve is unusable.
bool BuildClassificationTable(const float table[TRANSFER_TABLE_SIZE * 4],
                              const Classification& classification, float* destination);

// For each data value, the highest opacity of the two-dimensional table over all magnitudes
// (`classified`, as BuildClassificationTable writes it): a brick whose values all have 0 here
// shows nothing at any magnitude.
void HighestOpacityByValue(const float* classified, float opacity[TRANSFER_TABLE_SIZE]);
