// PNG files written without a window system: 8-bit grey and RGB pictures, written whole or not
// at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height grey pixels (row 0 at the top, rows width bytes apart) to path. The
// picture goes to a temporary file beside the target that replaces it only once complete, so
// a failed write leaves any old file as it was. False with one sentence for the user in *error
// naming the file.
bool WriteGreyPng(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height,
                  std::string* error);

// Writes w x h pixels of rgb (3 bytes a pixel, top row first) as an 8-bit RGB PNG at path,
// through WriteFileAtomically: a failed write leaves any file at path as it was. False with
// the user's text in *message naming the file ("Could not save the file 'PATH': ...").
bool WriteRgbPng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb,
                 std::string* message);
