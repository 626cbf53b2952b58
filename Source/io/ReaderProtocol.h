// What the image reader program (HalcosaReader) and the program that starts it share: how it
// is called, and the report at the start of the shared memory file it writes into.
//
//     HalcosaReader PARENT_PID PATH [MEMORY_BUDGET]
//
// (the budget in bytes, see ReadVolumeImage; none when left out or 0)
// with the shared memory file as descriptor READER_MEMORY_FD, sized to ReaderDataOffset()
// bytes by the parent, and the write end of a pipe as READER_DONE_FD, which the reader never
// writes: the parent sees its end of file once the reader has ended, however it ended. The
// reader writes the Report at offset 0 (the stage as it goes, the outcome last) and, on
// success, grows the file to ReaderDataOffset() + the samples' bytes and writes the samples
// there, where the parent maps them when the reader is done.
//
// A PATH that ends in a separator names a folder whose DICOM series are asked for instead (no
// budget). On success the data hold one line ('\n') per series, its fields separated by tabs
// (tabs and line breaks within a field replaced by spaces): the series' key, its first file's
// path, Series Description, Modality, columns, rows, slices and the number of files; the file
// is sized to ReaderDataOffset() + the text's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include <unistd.h>

constexpr int READER_MEMORY_FD = 3;
constexpr int READER_DONE_FD = 4;

struct ReaderReport
{
    uint32_t finished;  // READER_FINISHED once the outcome below is complete
    uint32_t ok;
    uint32_t type;  // a ComponentType
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t sliceFiles;
    uint32_t readHalvings;
    uint32_t fullSize[3];
    uint64_t volumeCount;
    double spacing[3];
    double direction[3][3];
    double origin[3];
    double fileSlope;
    double fileIntercept;
    double slope;
    double intercept;
    char format[16];
    char note[256];   // what the reading had to assume, for the user (empty: nothing)
    char stage[512];  // what the reader is doing, for the message when it dies
    char message[1024];
};

constexpr uint32_t READER_FINISHED = 0x56494d47;

// Where the samples start in the shared memory file: the first page boundary after the report.
inline size_t ReaderDataOffset()
{
    const long page = sysconf(_SC_PAGESIZE);
    const size_t pageSize = page > 0 ? size_t(page) : 4096;
    return (sizeof(ReaderReport) + pageSize - 1) / pageSize * pageSize;
}
