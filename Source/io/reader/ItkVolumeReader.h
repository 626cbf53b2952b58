// The image reader program's work: a volume image file read through ITK into shared memory.
#pragma once

#include <string>

#include "ReaderProtocol.h"

// Reads the volume image file at `path` (see ReadVolumeImage) through ITK. Writes what it is
// doing into report->stage as it goes; on success the samples into the shared memory file
// `memory` at ReaderDataOffset() (the file grown to hold them) and the volume's description
// into *report; on a refusal or a failure the sentence for the user into report->message.
// Sets report->finished last. A volume beyond `budget` (bytes the load may hold at its peak,
// 0: none) whose samples can be read directly is halved while it is read; only the first
// volume of a 4D file is read from disk.
void ReadIntoSharedMemory(const std::string& path, ReaderReport* report, int memory,
                          uint64_t budget);
