// The image reader's report texts, shared memory for samples and the libraries' complaints.
#include "ReaderOutput.h"

#include <cstdio>
#include <limits>

#include <sys/mman.h>
#include <unistd.h>

void CopyText(char* destination, size_t size, const std::string& text)
{
    std::snprintf(destination, size, "%s", text.c_str());
}

ReaderOutput::ReaderOutput(ReaderReport* sharedReport, int sharedMemory)
    : report(sharedReport),
      memory(sharedMemory)
{
}

bool ReaderOutput::Fail(const std::string& message)
{
    CopyText(report->message, sizeof report->message, message);
    return false;
}

void ReaderOutput::Stage(const std::string& text)
{
    CopyText(report->stage, sizeof report->stage, text);
}

uint8_t* ReaderOutput::MapData(uint64_t bytes)
{
    samples.Reset();
    const size_t offset = ReaderDataOffset();
    if (bytes > uint64_t(std::numeric_limits<off_t>::max()) - offset ||
        ftruncate(memory, off_t(offset)) != 0 || ftruncate(memory, off_t(offset + bytes)) != 0)
        return nullptr;
    if (bytes == 0)
        return nullptr;
    samples = MemoryMapping(
        mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, memory, off_t(offset)),
        size_t(bytes));
    if (!samples.Valid())
        return nullptr;
    // Large pages where the system gives them for shared memory: fewer page faults here
    // and in the program that maps the samples afterwards.
    madvise(samples.Data(), samples.Size(), MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    // All pages at once rather than a fault for each page as ITK writes them.
    madvise(samples.Data(), samples.Size(), MADV_POPULATE_WRITE);
#endif
    return samples.Data();
}

bool ReaderOutput::CapturedTruncation(std::string* reason)
{
    const std::string text = captured.str();
    captured.str(std::string());
    if (text.find("Incomplete Pixel Data") != std::string::npos)
    {
        *reason = "its pixel data are incomplete";
        return true;
    }
    const size_t incomplete = text.find("data not read completely");
    if (incomplete == std::string::npos)
        return false;
    unsigned long long ideal = 0, actual = 0;
    const size_t numbers = text.find("ideal =", incomplete);
    if (numbers != std::string::npos &&
        std::sscanf(text.c_str() + numbers, "ideal = %llu : actual = %llu", &ideal, &actual) ==
            2)
        *reason = "it holds " + std::to_string(actual) + " of the " + std::to_string(ideal) +
                  " bytes of image data that its header announces";
    else
        *reason = "its image data end early";
    return true;
}
