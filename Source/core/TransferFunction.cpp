// Transfer-function channels: the validity check and the sampling into the RGBA table.
#include "TransferFunction.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

bool IsUsableChannel(const std::vector<PlotPoint>& points)
{
    if (points.empty() || points.front().dataValue != 0 || points.back().dataValue != 255)
        return false;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].dataValue < points[i - 1].dataValue)
            return false;
    return true;
}

bool SampleChannel(const std::vector<PlotPoint>& points, float* destination, int stride)
{
    if (!IsUsableChannel(points))
        return false;

    int k = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const PlotPoint& p0 = points[i];
        const PlotPoint& p1 = points[i + 1];
        // Each segment covers its start data value up to, not including, its end data value;
        // a zero span (two points at one data value) is a step and writes nothing.
        const int span = p1.dataValue - p0.dataValue;
        for (int j = 0; j < span; ++j)
        {
            const float t = static_cast<float>(j) / static_cast<float>(span);
            destination[k] = (p1.value - p0.value) * t + p0.value;
            k += stride;
        }
    }
    destination[k] = points.back().value;
    return true;
}

bool BuildTransferTable(const std::vector<PlotPoint>& red, const std::vector<PlotPoint>& green,
                        const std::vector<PlotPoint>& blue, const std::vector<PlotPoint>& alpha,
                        float table[TRANSFER_TABLE_SIZE * 4])
{
    return SampleChannel(red, table + 0, 4) && SampleChannel(green, table + 1, 4) &&
           SampleChannel(blue, table + 2, 4) && SampleChannel(alpha, table + 3, 4);
}

float OpacityExponent(int meantFor, int drawnPlanes)
{
    return static_cast<float>(std::max(meantFor, 1)) / static_cast<float>(std::max(drawnPlanes, 1));
}

void CorrectOpacity(float table[TRANSFER_TABLE_SIZE * 4], float exponent)
{
    if (exponent == 1.0f || !(exponent > 0.0f) || !std::isfinite(exponent))
        return;
    for (int i = 0; i < TRANSFER_TABLE_SIZE; ++i)
    {
        float& alpha = table[4 * i + 3];
        // NaN fails the test and is held to 0 as well.
        const double a = alpha > 0.0f ? std::min(static_cast<double>(alpha), 1.0) : 0.0;
        // 1 - (1 - a)^e as -expm1(e log(1 - a)): exact for small opacities, 1 for a = 1
        // (log1p(-1) is minus infinity).
        alpha = static_cast<float>(-std::expm1(exponent * std::log1p(-a)));
    }
}
