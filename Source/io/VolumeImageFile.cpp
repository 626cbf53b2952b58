// Volume image files read through the image reader program, and the memory of their samples.
#include "VolumeImageFile.h"

#include <limits>
#include <utility>

#include <sys/mman.h>

#include "ImageReaderClient.h"

// ---------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------

SampleBuffer::~SampleBuffer() = default;
SampleBuffer::SampleBuffer(SampleBuffer&& other) noexcept = default;
SampleBuffer& SampleBuffer::operator=(SampleBuffer&& other) noexcept = default;

bool SampleBuffer::Allocate(uint64_t bytes)
{
    Free();
    if (bytes == 0)
        return true;
    if (bytes > std::numeric_limits<size_t>::max() / 2)
        return false;
    void* p =
        mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    // Large pages where the system gives them on request: far fewer page faults for the
    // hundreds of megabytes a volume can have.
    madvise(p, size_t(bytes), MADV_HUGEPAGE);
    Adopt(p, size_t(bytes));
    return true;
}

void SampleBuffer::Adopt(void* address, size_t bytes)
{
    mapping = MemoryMapping(address, bytes);
}

void SampleBuffer::Free()
{
    mapping.Reset();
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

bool ReadVolumeImage(const std::string& path, ScalarVolume* out, std::string* error,
                     const std::atomic<bool>* cancel)
{
    std::string message;
    ScalarVolume volume;
    if (!ReadThroughReader(path, &volume, &message, cancel))
    {
        *error = message;
        return false;
    }
    UpdateValueRange(&volume);
    *out = std::move(volume);
    return true;
}
