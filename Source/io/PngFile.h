// PNG files written without a window system: 8-bit grey pictures, written whole or not at all.
#pragma once

#include <cstdint>
#include <string>

// Writes width x height grey pixels (row 0 at the top, rows width bytes apart) to path. The
// picture goes to a temporary file beside the target that replaces it only once complete, so
// a failed write leaves any old file as it was. False with one sentence for the user in *error
// naming the file.
bool WriteGreyPng(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height,
                  std::string* error);
