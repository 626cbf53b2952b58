// What the image reader hands back to the program: texts in the shared report, samples in the
// shared memory file after it, and the libraries' complaints caught on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "PosixHandles.h"
#include "ReaderProtocol.h"

// Copies text into a report's field of `size` bytes, cut to fit, always with its end.
void CopyText(char* destination, size_t size, const std::string& text);

// The report and the shared memory file of one reading; owns the mapping of the samples.
class ReaderOutput
{
public:
    ReaderOutput(ReaderReport* sharedReport, int sharedMemory);
    ReaderOutput(const ReaderOutput&) = delete;
    ReaderOutput& operator=(const ReaderOutput&) = delete;

    ReaderReport* Report() const { return report; }

    // Sets the sentence for the user and returns false.
    bool Fail(const std::string& message);
    // What the reader is doing now, for the program to show.
    void Stage(const std::string& text);

    // Zeroed memory for `bytes` bytes of samples in the shared memory file, after the report,
    // replacing any earlier one; null when the file cannot grow or be mapped.
    uint8_t* MapData(uint64_t bytes);

    // Where the libraries' complaints go while the reader works (std::cerr and GDCM's trace).
    std::ostream& Captured() { return captured; }
    // What the libraries said about short data since the last call, as the end of a message.
    bool CapturedTruncation(std::string* reason);
    // Drops what the libraries said so far.
    void ForgetCaptured() { captured.str(std::string()); }

private:
    ReaderReport* report;
    int memory;
    MemoryMapping samples;
    std::ostringstream captured;
};
