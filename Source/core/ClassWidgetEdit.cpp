// The two-dimensional editor's arithmetic: clamping, new widgets, drags and the histogram picture.
#include "ClassWidgetEdit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

// Keeps classification rectangles valid on a plane of 0..255 by 0..255 while they are created and
// dragged, and paints the joint histogram behind such an editor as grey levels. Nothing is stored
// between calls: the widget functions return a changed copy, and the picture goes into the
// caller's buffer. A drag is worked out from the widget it started with, so its offsets are totals
// since that start, not steps to add up.
const int BINS = 256;

float ClampUnit(float value)
{
    // NaN fails both comparisons and becomes 0.
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// The range of a widget's axis kept inside 0..255, ordered and at least WIDGET_MIN_SIZE long.
void ClampRange(float& low, float& high)
{
    const float size = WIDGET_MIN_SIZE;
    // Written so that NaN fails the comparison and becomes 0; both ends must be in range before
    // they are ordered and measured.
    low = low > 0.0f ? std::min(low, 255.0f) : 0.0f;
    high = high > 0.0f ? std::min(high, 255.0f) : 0.0f;
    if (low > high)
        std::swap(low, high);
    if (high - low < size)
    {
        // Growth goes upwards first and is pushed back at the top: 10..12 becomes 10..18, while
        // 252..254 becomes 247..255.
        high = std::min(low + size, 255.0f);
        low = high - size;
    }
}

}  // namespace

ClassWidget ClampedWidget(ClassWidget widget)
{
    ClampRange(widget.valueMin, widget.valueMax);
    ClampRange(widget.gradientMin, widget.gradientMax);
    widget.red = ClampUnit(widget.red);
    widget.green = ClampUnit(widget.green);
    widget.blue = ClampUnit(widget.blue);
    widget.opacity = ClampUnit(widget.opacity);
    widget.softness = ClampUnit(widget.softness);
    return widget;
}

ClassWidget NewWidgetAt(double value, double gradient)
{
    const float size = WIDGET_NEW_SIZE;
    ClassWidget widget;
    // Value 100 gives 76..124; value 250 would start at 226 and is held to 207, giving 207..255.
    widget.valueMin =
        std::clamp(std::round(static_cast<float>(value) - size / 2.0f), 0.0f, 255.0f - size);
    widget.valueMax = widget.valueMin + size;
    widget.gradientMin =
        std::clamp(std::round(static_cast<float>(gradient) - size / 2.0f), 0.0f, 255.0f - size);
    widget.gradientMax = widget.gradientMin + size;
    return widget;
}

ClassWidget DraggedWidget(const ClassWidget& s, int grab, float dv, float dg)
{
    ClassWidget w = s;
    if (grab == GRAB_INSIDE)
    {
        // The shift is limited, not the edges, so the size survives: 10..60 dragged by -20 moves
        // by -10 to 0..50. The start widget must already lie inside 0..255, or the clamp's bounds
        // would cross.
        const float shiftV = std::clamp(dv, -s.valueMin, 255.0f - s.valueMax);
        const float shiftG = std::clamp(dg, -s.gradientMin, 255.0f - s.gradientMax);
        w.valueMin += shiftV;
        w.valueMax += shiftV;
        w.gradientMin += shiftG;
        w.gradientMax += shiftG;
    }
    // The edge bits are tested independently, so a corner such as GRAB_LEFT | GRAB_BOTTOM moves
    // two edges at once. The bounds hold only if the start widget is at least WIDGET_MIN_SIZE in
    // size.
    if (grab & GRAB_LEFT)
        w.valueMin = std::clamp(s.valueMin + dv, 0.0f, s.valueMax - WIDGET_MIN_SIZE);
    if (grab & GRAB_RIGHT)
        w.valueMax = std::clamp(s.valueMax + dv, s.valueMin + WIDGET_MIN_SIZE, 255.0f);
    if (grab & GRAB_BOTTOM)
        w.gradientMin = std::clamp(s.gradientMin + dg, 0.0f, s.gradientMax - WIDGET_MIN_SIZE);
    if (grab & GRAB_TOP)
        w.gradientMax = std::clamp(s.gradientMax + dg, s.gradientMin + WIDGET_MIN_SIZE, 255.0f);
    return w;
}

float WidgetWeight(const ClassWidget& widget, double value, double gradient)
{
    // The table's own fall-off (WidgetOpacityAt), over the whole bins the widget covers.
    ClassWidget shown = widget;
    // A widget of 10..20 is measured as 10..21, so that bin 20 counts in full. With opacity set to
    // 1, the result is the fall-off alone.
    shown.valueMax += 1.0f;
    shown.gradientMax += 1.0f;
    shown.opacity = 1.0f;
    return WidgetOpacityAt(shown, static_cast<float>(value), static_cast<float>(gradient));
}

void JointHistogramPicture(const std::vector<uint32_t>& histogram, int width, int height,
                           unsigned char* rgb)
{
    if (histogram.size() != static_cast<size_t>(BINS * BINS))
        return;
    // The columns of values 0 and 255 (empty space and saturation in most data sets) would
    // dwarf the rest.
    uint32_t maxCount = 0;
    for (int g = 0; g < BINS; ++g)
        for (int v = 1; v < BINS - 1; ++v)
            maxCount = std::max(maxCount, histogram[g * BINS + v]);
    // Only when the inner columns are all empty do columns 0 and 255 set the scale.
    if (maxCount == 0)
        maxCount = *std::max_element(histogram.begin(), histogram.end());
    if (maxCount == 0)
        return;
    const double logMax = std::log1p(static_cast<double>(maxCount));

    // Each pixel shows the largest of the bins it covers, so that a thin arch stays visible.
    for (int py = 0; py < height; ++py)
    {
        // Rows are flipped, and g1 is inclusive: at height 128, py = 0 covers bins 254 and 255. At
        // heights above 256 the range still holds at least one bin.
        const int g0 = (height - 1 - py) * BINS / height;
        const int g1 = ((height - py) * BINS - 1) / height;
        for (int px = 0; px < width; ++px)
        {
            const int v0 = px * BINS / width;
            const int v1 = ((px + 1) * BINS - 1) / width;
            uint32_t count = 0;
            for (int g = g0; g <= g1; ++g)
                for (int v = v0; v <= v1; ++v)
                    count = std::max(count, histogram[g * BINS + v]);
            // Counts in columns 0 and 255 may exceed maxCount and give levels above 255, hence the
            // limit before the conversion to a byte.
            const double level = 255.0 * std::log1p(static_cast<double>(count)) / logMax;
            const unsigned char grey =
                static_cast<unsigned char>(std::min(255.0, std::round(level)));
            unsigned char* pixel = rgb + 3 * (py * width + px);
            pixel[0] = pixel[1] = pixel[2] = grey;
        }
    }
}
