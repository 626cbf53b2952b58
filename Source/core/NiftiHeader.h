// The NIfTI-1 and NIfTI-2 headers of ParseImageHeader.
#pragma once

#include <cstdint>
#include <string>

#include "ImageHeaderTypes.h"

// The NIfTI-1 header (348 bytes) and the NIfTI-2 header (540 bytes) at the start of bytes;
// swap: the file's byte order is not the machine's. ParseNifti1 leaves the header as it is
// for a file that only looks like one.
void ParseNifti1(const uint8_t* bytes, bool swap, const std::string& lowerName,
                 ImageHeader* header);
void ParseNifti2(const uint8_t* bytes, bool swap, ImageHeader* header);
