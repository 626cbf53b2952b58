// File names: base name, folder, case and endings, and the data file of a NIfTI header.
#pragma once

#include <string>

// The part after the last '/'.
std::string BaseName(const std::string& path);
// The part before the last '/': "." when there is none, "/" for a file at the root.
std::string Folder(const std::string& path);
std::string Lower(std::string text);
bool EndsWith(const std::string& text, const std::string& end);
// The file that holds a NIfTI file's samples: itself, or the ".img" of a ".hdr" (".img" when
// none of its spellings exists).
std::string NiftiDataFile(const std::string& path);
