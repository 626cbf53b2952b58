// The transfer-function plot's area geometry, histogram bars and data-value texts.
#include "PlotArea.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "MathCommon.h"

namespace
{

const int HIT_RADIUS = 4;

}  // namespace

int PlotDataValueToX(int dataValue)
{
    return 2 * dataValue;
}

int PlotValueToY(float value)
{
    const float y = static_cast<float>(PLOT_AREA_HEIGHT) * (1.0f - value);
    // Loaded files may give any finite value; keep the conversion to int
    // defined and the coordinates inside what the drawing system takes.
    const float limit = 30000.0f;
    if (!(y > -limit))
        return -static_cast<int>(limit);
    if (y > limit)
        return static_cast<int>(limit);
    return static_cast<int>(y);
}

void ToPlotArea(const PlotPoint& point, int& x, int& y)
{
    x = PlotDataValueToX(point.dataValue);
    y = PlotValueToY(point.value);
}

void FromPlotArea(int x, int y, PlotPoint& point)
{
    point.dataValue = static_cast<uint8_t>((x / 2) & 0xFF);
    point.value = 1.0f - static_cast<float>(y) / static_cast<float>(PLOT_AREA_HEIGHT);
}

int HitTestPlotPoints(int x, int y, const std::vector<PlotPoint>& points)
{
    for (size_t i = 0; i < points.size(); ++i)
    {
        int px = 0, py = 0;
        ToPlotArea(points[i], px, py);
        const ScreenRect box = {px - HIT_RADIUS, py + HIT_RADIUS, px + HIT_RADIUS, py - HIT_RADIUS};
        if (Inside(x, y, box))
            return static_cast<int>(i);
    }
    return -1;
}

int HistogramBarHeight(unsigned int count, unsigned int maxCount, bool logScale)
{
    if (maxCount == 0)
        return 0;
    // In double: log1p keeps the small counts exact, and 2^32 - 1 stays far from overflow.
    double ratio =
        logScale
            ? std::log1p(static_cast<double>(count)) / std::log1p(static_cast<double>(maxCount))
            : static_cast<double>(static_cast<float>(count) / static_cast<float>(maxCount));
    if (ratio > 1.0)
        ratio = 1.0;
    if (logScale)
        return static_cast<int>(static_cast<double>(PLOT_HISTOGRAM_HEIGHT) * ratio);
    // The linear bars as they have always been computed, in single precision.
    const float scaled = static_cast<float>(PLOT_HISTOGRAM_HEIGHT) * static_cast<float>(ratio);
    return scaled > 0.0f ? static_cast<int>(scaled) : 0;
}

std::string FormatDataValue(int dataValue, bool mapped, double minimum, double maximum,
                            bool integer)
{
    // Room for the 309 digits of the largest double written whole.
    char text[400];
    if (!mapped)
        std::snprintf(text, sizeof text, "%d", dataValue);
    else
    {
        // Byte d stands for the values around minimum + d (maximum - minimum) / 255.
        const double value = minimum + dataValue * (maximum - minimum) / 255.0;
        if (integer)
            std::snprintf(text, sizeof text, "%.0f", std::round(value));
        else
            // Six significant digits: "3071.5" of a float CT stays whole.
            std::snprintf(text, sizeof text, "%.6g", value);
    }
    return text;
}

int PlotReadoutX(int textWidth, int margin)
{
    // Measured, not assumed: original values of mapped data ("-1024", "3071.5") and the
    // fonts of other systems are wider than the three digits the usual place leaves room for.
    return std::max(0, std::min(447, margin + PLOT_AREA_WIDTH - textWidth));
}
