// Text drawn without the toolkit: Pango and Cairo, the libraries the toolkit draws text with.
#pragma once

#include <string>
#include <vector>

// Draws the UTF-8 text in the font of the Pango description (such as "Sans Bold 10", what
// wxFont::GetNativeFontInfoDesc gives), white on black, at the size Pango lays it out in. The
// pixels are the toolkit's own for the same font: its memory DC lays text out and draws it with
// the same calls. *rgba gets *width x *height pixels of 4 bytes, rows bottom first as
// glDrawPixels takes them: white, alpha the ink's brightness. Needs no display; the libraries
// are opened at run time (the toolkit links them, so they are there wherever the program runs).
// False, with nothing drawn (0 x 0), when they are missing or the text has no extent.
bool DrawTextOffscreen(const std::string& text, const std::string& font, int* width, int* height,
                       std::vector<unsigned char>* rgba);
