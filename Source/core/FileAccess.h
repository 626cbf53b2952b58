// Checks on the files that the program opens, needing no window.
#pragma once

#include <string>

// True when the path names an existing folder.
bool IsDirectory(const std::string& path);
