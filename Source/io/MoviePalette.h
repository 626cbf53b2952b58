// The 256 colours of a GIF frame: median cut over the picture's own colours.
#pragma once

#include <cstdint>

// Chooses up to 256 colours for an RGB picture (width * height pixels, 3 bytes each, rows packed
// top to bottom) and maps each pixel to one. The colours are cut from a histogram of 5 bits a
// channel, each one the mean of the pixels it stands for, so a smooth gradient keeps its shape
// within a few levels. indices: rows indexStride bytes apart; palette: 0xFFRRGGBB, entries past
// the colours used are black.
void QuantizeToPalette(const uint8_t* rgb, int width, int height, uint8_t* indices, int indexStride,
                       uint32_t palette[256]);
