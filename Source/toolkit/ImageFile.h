// Writing a drawn image as a PNG file, whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes w x h pixels of rgb (3 bytes a pixel, top row first) as an 8-bit RGB PNG at path,
// through WriteFileAtomically: a failed write leaves any file at path as it was. False with
// the user's text in *message naming the file ("Could not save the file 'PATH': ...").
bool WritePngFile(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb,
                  std::string* message);
