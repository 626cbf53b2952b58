// The image reader program (HalcosaReader) started for one file: ITK runs there, never in this
// process, and the samples come back through shared memory without a copy.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "ScalarVolume.h"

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

// One DICOM series of a folder, as the reader lists it.
struct DicomSeriesEntry
{
    // The series' key: its Series Instance UID, with the details that split one UID into
    // series of one kind of slice each (number, sequence, thickness, rows, columns).
    std::string uid;
    // Its first slice file by position: loading this file loads the series (the reader groups
    // a file's folder the same way).
    std::string file;
    std::string description;  // Series Description (0008,103E); may be empty
    std::string modality;     // Modality (0008,0060); may be empty
    uint32_t width = 0;       // columns, rows and slices (frames of a single file)
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t files = 0;
};

// Asks the reader for the DICOM series in `folder` (not its subfolders), in the order of their
// keys. False with the sentence in *error (to follow the folder's name) when the folder cannot
// be read or the reader fails; true with an empty list for a folder without DICOM files.
bool ListDicomSeries(const std::string& folder, std::vector<DicomSeriesEntry>* series,
                     std::string* error, const std::atomic<bool>* cancel = nullptr);
