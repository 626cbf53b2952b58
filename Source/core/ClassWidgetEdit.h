// The two-dimensional editor's arithmetic, needing no window: widgets kept valid, a new widget,
// the drag of a widget's inside or edges, and the joint histogram's grey picture.
#pragma once

#include <cstdint>
#include <vector>

#include "Classification.h"

// The smallest width and height of a widget (max - min), in values and magnitudes.
constexpr float WIDGET_MIN_SIZE = 8.0f;
// A new widget is this wide and high.
constexpr float WIDGET_NEW_SIZE = 48.0f;

// The widget as the editor keeps it: the rectangle inside 0..255 on both axes with min <= max
// and at least WIDGET_MIN_SIZE wide and high, colour, opacity and soft edge in 0..1; NaN becomes
// the lowest allowed value.
ClassWidget ClampedWidget(ClassWidget widget);
// A widget of WIDGET_NEW_SIZE centred as near (value, gradient) as the range 0..255 allows, its
// sides on whole values.
ClassWidget NewWidgetAt(double value, double gradient);

// Which parts of a widget a drag moves: its inside or some of its edges.
enum WidgetGrab
{
    GRAB_NONE = 0,
    GRAB_LEFT = 1,
    GRAB_RIGHT = 2,
    GRAB_BOTTOM = 4,
    GRAB_TOP = 8,
    GRAB_INSIDE = 16
};

// The widget `start` dragged by dv values and dg magnitudes (whole steps) by the parts `grab`
// (WidgetGrab bits): the inside moves the whole rectangle, held inside 0..255; an edge moves
// alone, held inside 0..255 and WIDGET_MIN_SIZE from the opposite edge.
ClassWidget DraggedWidget(const ClassWidget& start, int grab, float dv, float dg);

// The opacity factor (0..1) of the widget at (value, gradient) as the editor shows it: 1 inside
// its soft border, falling linearly to 0 at its edges across softness of the half-width and
// half-height, over the whole bins it covers (valueMin..valueMax + 1), 0 outside.
float WidgetWeight(const ClassWidget& widget, double value, double gradient);

// The joint histogram (256 x 256 counts, counts[gradient * 256 + value]) as a grey picture of
// width x height pixels, 3 bytes a pixel, rows from the highest magnitude down: each pixel the
// largest of the bins it covers, log scaled, the largest count outside the value columns 0 and
// 255 white (those two columns, empty space and saturation in most data, are clamped to white).
// Leaves rgb as it is (the caller's black) when every count is 0.
void JointHistogramPicture(const std::vector<uint32_t>& counts, int width, int height,
                           unsigned char* rgb);
