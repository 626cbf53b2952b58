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

float ChannelValueAt(const std::vector<PlotPoint>& points, int dataValue)
{
    if (points.empty())
        return 0.0f;
    // The last point at or before the data value starts the segment that covers it.
    size_t i = points.size();
    while (i > 0 && points[i - 1].dataValue > dataValue)
        --i;
    if (i == 0)
        return points.front().value;
    const PlotPoint& p0 = points[i - 1];
    if (i == points.size() || p0.dataValue == dataValue)
        return p0.value;
    const PlotPoint& p1 = points[i];
    // The same arithmetic as SampleChannel, so that the readout and the table agree exactly.
    const int span = p1.dataValue - p0.dataValue;
    const float t = static_cast<float>(dataValue - p0.dataValue) / static_cast<float>(span);
    return (p1.value - p0.value) * t + p0.value;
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

void BuildPreIntegratedTable(const float table[TRANSFER_TABLE_SIZE * 4], float exponent,
                             float* destination)
{
    if (!(exponent > 0.0f) || !std::isfinite(exponent))
        exponent = 1.0f;
    constexpr int N = TRANSFER_TABLE_SIZE;
    // Running sums from entry 0 up to (not including) i, in double so that the differences of
    // the large sums stay exact enough: extinction and extinction-weighted colour of the
    // entries that let light through, plain colour, and the count and colour of the opaque
    // entries, whose extinction is infinite.
    double extinction[N + 1];
    double weighted[N + 1][3];
    double plain[N + 1][3];
    int opaque[N + 1];
    double opaqueColour[N + 1][3];
    extinction[0] = 0.0;
    opaque[0] = 0;
    for (int c = 0; c < 3; ++c)
        weighted[0][c] = plain[0][c] = opaqueColour[0][c] = 0.0;
    for (int i = 0; i < N; ++i)
    {
        const float alpha = table[4 * i + 3];
        const bool isOpaque = alpha >= 1.0f;
        // NaN fails the test and counts as 0.
        const double a = alpha > 0.0f && !isOpaque ? static_cast<double>(alpha) : 0.0;
        const double tau = -std::log1p(-a);
        extinction[i + 1] = extinction[i] + tau;
        opaque[i + 1] = opaque[i] + (isOpaque ? 1 : 0);
        for (int c = 0; c < 3; ++c)
        {
            const double colour = table[4 * i + c];
            weighted[i + 1][c] = weighted[i][c] + tau * colour;
            plain[i + 1][c] = plain[i][c] + colour;
            opaqueColour[i + 1][c] = opaqueColour[i][c] + (isOpaque ? colour : 0.0);
        }
    }
    for (int back = 0; back < N; ++back)
        for (int front = 0; front < N; ++front)
        {
            const int low = std::min(front, back);
            const int high = std::max(front, back) + 1;
            const double count = high - low;
            const int opaqueCount = opaque[high] - opaque[low];
            const double tau = extinction[high] - extinction[low];
            float* entry = destination + 4 * (back * N + front);
            for (int c = 0; c < 3; ++c)
            {
                double colour;
                if (opaqueCount > 0)
                    colour = (opaqueColour[high][c] - opaqueColour[low][c]) / opaqueCount;
                else if (tau > 0.0)
                    colour = (weighted[high][c] - weighted[low][c]) / tau;
                else
                    colour = (plain[high][c] - plain[low][c]) / count;
                entry[c] = static_cast<float>(colour);
            }
            entry[3] =
                opaqueCount > 0 ? 1.0f : static_cast<float>(-std::expm1(-exponent * tau / count));
        }
}
