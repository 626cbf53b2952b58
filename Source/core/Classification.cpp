// The two-dimensional classification: neutrality, the widgets' opacity and the table.
#include "Classification.h"

#include <algorithm>
#include <cmath>

namespace
{

// Combines a one-dimensional colour and opacity table with a gradient curve and a list of
// rectangles into one table over value and magnitude. The curve is sampled once and scales the
// opacity of each row; the rectangles are then blended over every entry in list order, so
// reordering them can change the result. WidgetOpacityAt supplies each rectangle's weight from two
// independent axis factors, and HighestOpacityByValue reduces the finished table to one opacity
// per value.
float Clamp01(float value)
{
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;  // NaN to 0
}

// The factor along one axis: 1 inside, falling to 0 over `softness` of the half-size.
float AxisFactor(float position, float low, float high, float softness)
{
    const float centre = 0.5f * (low + high);
    const float half = 0.5f * (high - low);
    const float distance = std::fabs(position - centre);
    // Handles a zero-width range apart, as the division below would be by zero; the negated test
    // also catches NaN.
    if (!(half > 0.0f))
        return distance == 0.0f ? 1.0f : 0.0f;
    if (distance > half)
        return 0.0f;
    const float soft = Clamp01(softness);
    if (soft == 0.0f)
        return 1.0f;
    // For 0..100 with softness 0.5, half is 50 and the fall-off spans 25: position 75 gives 1,
    // position 90 gives 10 / 25 = 0.4.
    return Clamp01((half - distance) / (soft * half));
}

}  // namespace

bool IsNeutral(const Classification& classification)
{
    if (!classification.widgets.empty() || !IsUsableChannel(classification.gradient))
        return false;
    float factors[TRANSFER_TABLE_SIZE];
    SampleChannel(classification.gradient, factors, 1);
    // Factors above 1 count as neutral too, since the table holds them to 1.
    return std::all_of(factors, factors + TRANSFER_TABLE_SIZE,
                       [](float f) { return f >= 1.0f; });
}

float WidgetOpacityAt(const ClassWidget& widget, float value, float magnitude)
{
    // Corners given in reverse order still describe the same rectangle.
    const float low = std::min(widget.valueMin, widget.valueMax);
    const float high = std::max(widget.valueMin, widget.valueMax);
    const float bottom = std::min(widget.gradientMin, widget.gradientMax);
    const float top = std::max(widget.gradientMin, widget.gradientMax);
    return Clamp01(widget.opacity) * AxisFactor(value, low, high, widget.softness) *
           AxisFactor(magnitude, bottom, top, widget.softness);
}

bool BuildClassificationTable(const float table[TRANSFER_TABLE_SIZE * 4],
                              const Classification& classification, float* destination)
{
    float factors[TRANSFER_TABLE_SIZE];
    if (!SampleChannel(classification.gradient, factors, 1))
        return false;
    for (int m = 0; m < TRANSFER_TABLE_SIZE; ++m)
    {
        const float factor = Clamp01(factors[m]);
        float* row = destination + 4 * m * TRANSFER_TABLE_SIZE;
        for (int v = 0; v < TRANSFER_TABLE_SIZE; ++v)
        {
            float* entry = row + 4 * v;
            const float* base = table + 4 * v;
            entry[0] = base[0];
            entry[1] = base[1];
            entry[2] = base[2];
            entry[3] = Clamp01(base[3]) * factor;
            for (const ClassWidget& widget : classification.widgets)
            {
                const float w = WidgetOpacityAt(widget, float(v), float(m));
                // Besides saving work, this keeps a above 0 for the division below, even where the
                // entry is fully transparent.
                if (w == 0.0f)
                    continue;
                // With w = 0.5 over an entry of opacity 0.4, b is 0.2 and a is 0.7, so the
                // widget's colour weighs 5/7 and the entry's 2/7.
                const float b = entry[3] * (1.0f - w);
                const float a = w + b;
                const float colour[3] = {widget.red, widget.green, widget.blue};
                for (int c = 0; c < 3; ++c)
                    entry[c] = (colour[c] * w + entry[c] * b) / a;
                entry[3] = a;
            }
        }
    }
    return true;
}

void HighestOpacityByValue(const float* classified, float opacity[TRANSFER_TABLE_SIZE])
{
    std::fill(opacity, opacity + TRANSFER_TABLE_SIZE, 0.0f);
    for (int m = 0; m < TRANSFER_TABLE_SIZE; ++m)
        for (int v = 0; v < TRANSFER_TABLE_SIZE; ++v)
            opacity[v] = std::max(opacity[v], classified[4 * (m * TRANSFER_TABLE_SIZE + v) + 3]);
}
