// Sample types: their sizes and names, and the memory that holds samples.
#include "SampleTypes.h"

#include <limits>

#include <sys/mman.h>

// Answers questions about component types and manages the memory for samples, which is an
// anonymous mapping owned by a MemoryMapping. Allocate releases the old mapping, makes a new one
// and hands it to Adopt, so the buffer holds at most one at a time.
size_t ComponentSize(ComponentType type)
{
    switch (type)
    {
        case ComponentType::UInt8:
        case ComponentType::Int8: return 1;
        case ComponentType::UInt16:
        case ComponentType::Int16: return 2;
        case ComponentType::UInt32:
        case ComponentType::Int32:
        case ComponentType::Float32: return 4;
        case ComponentType::Float64: return 8;
    }
    return 1;
}

const char* ComponentTypeName(ComponentType type)
{
    switch (type)
    {
        case ComponentType::UInt8: return "uint8";
        case ComponentType::Int8: return "int8";
        case ComponentType::UInt16: return "uint16";
        case ComponentType::Int16: return "int16";
        case ComponentType::UInt32: return "uint32";
        case ComponentType::Int32: return "int32";
        case ComponentType::Float32: return "float32";
        case ComponentType::Float64: return "float64";
    }
    return "unknown";
}

// ---------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------

SampleBuffer::~SampleBuffer() = default;
SampleBuffer::SampleBuffer(SampleBuffer&& other) noexcept = default;
SampleBuffer& SampleBuffer::operator=(SampleBuffer&& other) noexcept = default;

bool SampleBuffer::Allocate(uint64_t bytes)
{
    // The old samples go first, so they are lost even when the new allocation fails.
    Free();
    // mmap rejects a length of zero, so an empty buffer counts as success.
    if (bytes == 0)
        return true;
    // Keeps the casts to size_t lossless where it is narrower than 64 bits.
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
    // The assignment unmaps whatever was held before; bytes must be the mapped length, since
    // munmap later gets it.
    mapping = MemoryMapping(address, bytes);
}

void SampleBuffer::Free()
{
    mapping.Reset();
}

bool StoresBytesDirectly(const ScalarVolume& volume)
{
    // With slope 1 and intercept 0 a stored 200 means 200, so no rescaling is needed.
    return volume.type == ComponentType::UInt8 && volume.slope == 1.0 && volume.intercept == 0.0;
}
