// Conversions between the program's float colours and the toolkit's 8-bit colours.
#pragma once

#include <wx/colour.h>

#include "MathCommon.h"

// 255 x c truncated for r, g and b (0.5 gives 127, 1.0 gives 255); alpha always 255.
inline wxColour ToColour(const Color& color)
{
    uint8_t r = 0, g = 0, b = 0;
    color.ToBytes(r, g, b);
    return wxColour(r, g, b, 255);
}

// r, g and b become byte / 255; alpha is not touched. Every byte survives the round trip.
inline void FromColour(const wxColour& chosen, Color& color)
{
    color.Set(chosen.Red() / 255.0f, chosen.Green() / 255.0f, chosen.Blue() / 255.0f);
}
