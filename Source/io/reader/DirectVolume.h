// The reader program's direct reading (DirectRead.h): a volume read straight from its file, a
// slice at a time, halved on the way to stay within the load's memory budget, into the shared
// memory file and its report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ImageHeader.h"
#include "ReaderProtocol.h"

enum class DirectOutcome
{
    NotTaken,  // the header does not allow it, or there is no need (read the usual way)
    Done,
    Failed,  // *error says why
};

// Reads the first volume of the file that `header` describes (its spacing and direction as
// the volume's) when the header allows it and `always` is set, the file holds more than one
// volume, the load would pass `budget` (0: none) otherwise, or the samples need no rescale
// (then they are what the image library gives, with one copy fewer: straight from the file
// into the shared memory). The samples go to the memory
// `map` gives for their size; the report gets the volume's description, the halvings made and
// the file's own size.
DirectOutcome ReadVolumeDirectly(const std::string& path, const ImageHeader& header,
                                 uint64_t volumes, uint64_t budget, bool always,
                                 ReaderReport* report,
                                 const std::function<uint8_t*(uint64_t bytes)>& map,
                                 std::string* error);

// A NIfTI-2 file, which the image library cannot read, read whole from its own header (see
// ReadVolumeDirectly); false with *error set when it is refused.
bool ReadNifti2Volume(const std::string& path, const ImageHeader& header, uint64_t budget,
                      ReaderReport* report, const std::function<uint8_t*(uint64_t bytes)>& map,
                      std::string* error);
