// The geometry of the transfer-function plot's area and the texts of its data values, needing no
// window.
#pragma once

#include <string>
#include <vector>

#include "TransferFunction.h"

// The plot area, in pixels: data value d lies at x = 2d and value v at y = 128(1 - v), y growing
// downwards; (0, 0) is the area's top left corner.
constexpr int PLOT_AREA_WIDTH = 510;
constexpr int PLOT_AREA_HEIGHT = 128;
// The histogram's bars fill at most this height.
constexpr int PLOT_HISTOGRAM_HEIGHT = 126;

int PlotDataValueToX(int dataValue);
// Truncated toward zero; values far outside 0..1 are held within the 16-bit drawing range.
int PlotValueToY(float value);
void ToPlotArea(const PlotPoint& point, int& x, int& y);
// dataValue = low 8 bits of x / 2, value = 1 - y / 128 (not clamped).
void FromPlotArea(int x, int y, PlotPoint& point);
// Index of the first point whose marker centre lies within 4 pixels of (x, y) on both axes, -1
// for none.
int HitTestPlotPoints(int x, int y, const std::vector<PlotPoint>& points);

// The height in pixels (0..PLOT_HISTOGRAM_HEIGHT) of a bar of `count` when the tallest bar has
// `maxCount`, linear or on the log scale (log(1 + count), the tallest again filling the height,
// so that bins far smaller than the tallest stay visible); 0 when maxCount is 0.
int HistogramBarHeight(unsigned int count, unsigned int maxCount, bool logScale);

// The text for data value d: the value itself, or for data whose values minimum..maximum were
// mapped linearly onto 0..255 (`mapped`) the original value, rounded for integer data.
std::string FormatDataValue(int dataValue, bool mapped, double minimum, double maximum,
                            bool integer);

// Left edge of the plot's "Data Value" readout whose text is textWidth pixels wide: at x = 447
// while it fits there, else moved left so that it ends at the plot area's right edge (window
// x = margin + PLOT_AREA_WIDTH), never left of the window.
int PlotReadoutX(int textWidth, int margin);
