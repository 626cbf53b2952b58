// Remembered settings as text, read back with checks, and where a frame goes on the screen;
// needing no window.
#pragma once

#include <string>

#include "MathCommon.h"

// The whole text as a finite decimal number: no spaces, no hexadecimal, no "nan" or "inf".
// False (and *value untouched) for anything else.
bool ParseDecimal(const std::string& text, double* value);

// "r,g,b" with each number written so that it reads back as the same float ("%.9g").
std::string FormatColorText(const Color& color);
// Reads FormatColorText's form: three finite numbers from 0 to 1 separated by commas, nothing
// else. False (and *color untouched) for anything else. Alpha is not touched.
bool ParseColorText(const std::string& text, Color* color);

// "x,y,z" as for colours.
std::string FormatDirectionText(const Vector3& direction);
// Three finite numbers whose vector has a length within 0.001 of 1 (a stored light direction
// is normalised). False (and *direction untouched) for anything else.
bool ParseDirectionText(const std::string& text, Vector3* direction);

// What the main window's view area shows (the View menu's "Layout").
enum class WindowLayout
{
    ThreeDOnly,       // "3D Only": the 3D view alone, at the Resolution's size
    ThreeDAndSlices,  // "3D + Slices": the 3D view and the three slice views in a 2 x 2 grid
    AxialOnly,        // one slice view alone, large
    CoronalOnly,
    SagittalOnly,
};
constexpr int WINDOW_LAYOUT_COUNT = 5;

// The menu's label of a layout ("3D Only", "3D + Slices", "Axial Only", ...), which is also
// how the settings store it.
const char* LayoutLabel(WindowLayout layout);
// Reads LayoutLabel's text; false (and *layout untouched) for anything else.
bool ParseLayoutLabel(const std::string& text, WindowLayout* layout);

// A rectangle of screen pixels: top-left corner and size.
struct FrameRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// True when frame lies entirely within area.
bool LiesWithin(const FrameRect& frame, const FrameRect& area);

// Where a frame of this size and place should go so that it stays on the screen whose client
// area (the screen less panels and docks) is `area`: unchanged when it lies within it;
// otherwise centred on the area, with its top (or left) side at the area's top (or left) when
// it is taller (or wider) than the area. Returns the new top-left corner in x, y; the size
// stays.
FrameRect KeepOnScreen(const FrameRect& frame, const FrameRect& area);
