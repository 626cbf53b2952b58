// Transfer-function channels: the validity check and the sampling into the RGBA table.
#include "TransferFunction.h"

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
