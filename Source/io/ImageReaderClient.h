// The image reader program (HalcosaReader) started for one file: ITK runs there, never in this
// process, and the samples come back through shared memory without a copy.
#pragma once

#include <atomic>
#include <string>

#include "VolumeImageFile.h"

// The reader program: $HALCOSA_READER when set, otherwise HalcosaReader in the folder of the
// running executable (the build folder for the program, its tests and benchmarks; bin/ when
// installed).
std::string ImageReaderProgram();

// ReadVolumeImage without the value range: checks the path, starts the reader on it and takes
// over its samples (mapped from the shared memory file the reader wrote) and description.
// The reader ends with this process, however it ends; a cancelled read kills and reaps it. A
// reader that crashes or aborts gives one sentence saying where it stopped.
// memoryBudget goes to the reader (see ReadVolumeImage).
bool ReadThroughReader(const std::string& path, ScalarVolume* volume, std::string* error,
                       const std::atomic<bool>* cancel, uint64_t memoryBudget = 0);
