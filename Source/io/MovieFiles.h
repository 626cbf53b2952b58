// The file side of movies shared by the writer's sources: paths and temporary files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// strerror's text with a small first letter, to sit inside a sentence.
std::string SystemReason(int code);

// The folder part of a path with its slash ("" for a bare name) and the name after it.
void SplitPath(const std::string& path, std::string* folder, std::string* name);

// A new file (its descriptor in fd, open for reading and writing) or folder (fd -1) named
// ".NAME.partial-XXXXXX" in `folder`, created exclusively so that nothing already there, a
// symlink least of all, is ever opened. Returns 0, or the errno of the failure.
int CreateTemporary(const std::string& folder, const std::string& name, bool isFolder,
                    std::string* created, int* fd);

// Writes all of data, retrying short writes; false with errno set on failure.
bool WriteAll(int fd, const uint8_t* data, size_t size);
