// Fixtures of the slice-view tests: small ".vt" phantoms and where a slice pixel is on screen.
#pragma once

#include <cstdint>
#include <string>

#include <wx/gdicmn.h>

class SliceView;

namespace harness
{

// Writes NAME.vt and NAME.raw of w x h x d samples, sample (x, y, z) = value(x, y, z), into the
// test's folder; the description's path.
std::string WriteVolumeTexture(const std::string& name, uint32_t w, uint32_t h, uint32_t d,
                               uint8_t (*value)(uint32_t x, uint32_t y, uint32_t z));

// The screen position of the centre of a slice pixel of a view, as it shows the slice now.
wxPoint SlicePixelOnScreen(SliceView* view, uint32_t column, uint32_t row);

}  // namespace harness
