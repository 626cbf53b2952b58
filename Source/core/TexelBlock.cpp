// The texel block: layout, zero-filled memory, and filling it from samples in memory or a file.
#include "TexelBlock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include <unistd.h>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "FileAccess.h"

namespace
{

// File names and words from files may not be UTF-8; keep their bytes visible either way.

// Texels of slice z from the slices z - 1, z, z + 1 (clamped by the caller).
void FillSlice(const uint8_t* previous, const uint8_t* current, const uint8_t* next,
               const TexelLayout& layout, uint32_t z, uint8_t* texels, RowFunction row,
               HistogramCounter* counter)
{
    // Held as size_t so that w * y is computed at that width and not in 32 bits, where the row
    // offsets of a large slice could wrap.
    const size_t w = layout.width;
    const uint32_t h = layout.height;
    for (uint32_t y = 0; y < h; ++y)
    {
        // A row at the edge of the slice stands in for its own missing neighbour: y = 0 uses row 0
        // again, y = h - 1 uses row h - 1. The difference there is one-sided, and a slice of
        // height 1 has no y gradient.
        const RowSet rows = {current + w * y, current + w * (y > 0 ? y - 1 : 0),
                             current + w * (y + 1 < h ? y + 1 : h - 1), previous + w * y,
                             next + w * y};
        row(rows, layout.width, texels + layout.TexelOffset(0, y, z), counter);
    }
}

// Reads up to `count` bytes; what the stream does not have is 0. Returns the bytes read.
size_t ReadSlice(std::istream& in, uint8_t* destination, size_t count)
{
    // A stream that has already ended or failed is not read at all; got stays 0 and the whole
    // slice becomes zeros.
    size_t got = 0;
    if (in.good())
    {
        in.read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(count));
        got = static_cast<size_t>(in.gcount());
    }
    // The clearing is needed because the destination may be a reused buffer that still holds an
    // older slice.
    std::memset(destination + got, 0, count - got);
    return got;
}

constexpr size_t HUGE_PAGE = size_t(2) << 20;

}  // namespace

TexelLayout MakeTightLayout(uint32_t width, uint32_t height, uint32_t depth)
{
    TexelLayout layout;
    layout.width = layout.sizeX = width;
    layout.height = layout.sizeY = height;
    layout.depth = layout.sizeZ = depth;
    return layout;
}

TexelLayout MakeTexelLayout(uint32_t width, uint32_t height, uint32_t depth)
{
    TexelLayout layout;
    layout.width = width;
    layout.height = height;
    layout.depth = depth;
    const uint32_t side = std::max({width, height, depth});
    layout.sizeX = layout.sizeY = layout.sizeZ = side;
    // An odd remainder leaves the extra texel on the far side: side 10 and width 5 give x0 = 2,
    // with 3 empty texels after the data.
    layout.x0 = (side - width) / 2;
    layout.y0 = (side - height) / 2;
    layout.z0 = (side - depth) / 2;
    return layout;
}

TexelBlock::~TexelBlock()
{
    Free();
}

TexelBlock::TexelBlock(TexelBlock&& other) noexcept
{
    *this = std::move(other);
}

TexelBlock& TexelBlock::operator=(TexelBlock&& other) noexcept
{
    if (this != &other)
    {
        // Freeing first leaves this block's members null and 0, so the swaps hand exactly that to
        // other, whose destructor then releases nothing. Without the self check, a block assigned
        // to itself would lose its memory here.
        Free();
        std::swap(data, other.data);
        std::swap(size, other.size);
        std::swap(mapping, other.mapping);
        std::swap(mappingSize, other.mappingSize);
    }
    return *this;
}

bool TexelBlock::Allocate(uint64_t bytes)
{
    // The old memory goes before the new is requested, so the two never coexist, and a failure
    // below leaves the block empty.
    Free();
    if (bytes == 0)
        return true;
    // The limit also leaves room for rounding up to HUGE_PAGE and adding one more below without
    // overflow.
    if (bytes > std::numeric_limits<size_t>::max() / 2)
        return false;
#if defined(__linux__)
    if (bytes >= HUGE_PAGE)
    {
        // Anonymous pages arrive zeroed. Aligned to huge pages and marked for them, a fresh
        // block costs one fault per 2 MiB instead of one per 4 KiB.
        const size_t length = (static_cast<size_t>(bytes) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        // mmap promises only ordinary page alignment, so one extra huge page leaves room to move
        // the start up. For 5 MiB, length is 6 MiB and total 8 MiB; if p lies 1 MiB past a
        // boundary, data starts 1 MiB in and the aligned range ends at 7 MiB.
        const size_t total = length + HUGE_PAGE;
        void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        const uintptr_t aligned =
            (reinterpret_cast<uintptr_t>(p) + HUGE_PAGE - 1) & ~uintptr_t(HUGE_PAGE - 1);
        // Only a hint, so its result is ignored: if refused, the memory still works with ordinary
        // pages.
        madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
        // munmap needs the address and length that mmap dealt with, not the aligned start in data,
        // so both are kept.
        mapping = p;
        mappingSize = total;
        data = reinterpret_cast<uint8_t*>(aligned);
        size = static_cast<size_t>(bytes);
        return true;
    }
#endif
    data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
    if (data == nullptr)
        return false;
    size = static_cast<size_t>(bytes);
    return true;
}

void TexelBlock::Free()
{
#if defined(__linux__)
    // A non-null mapping means that data points inside it and must not reach free(). An empty
    // block takes the other branch, where freeing null does nothing, so repeated calls are
    // harmless.
    if (mapping != nullptr)
        munmap(mapping, mappingSize);
    else
#endif
        std::free(data);
    data = nullptr;
    size = 0;
    mapping = nullptr;
    mappingSize = 0;
}

void FillTexelBlock(const uint8_t* samples, const TexelLayout& layout, uint8_t* texels,
                    uint32_t histogram[256], TexelKernel kernel)
{
    const RowFunction row = ChooseRow(kernel);
    const size_t slice = size_t(layout.width) * layout.height;
    HistogramCounter counter(layout.SampleCount());
    for (uint32_t z = 0; z < layout.depth; ++z)
    {
        const uint8_t* current = samples + slice * z;
        // The first and last slices serve as their own missing neighbour, so a data set of depth 1
        // has no z gradient.
        const uint8_t* previous = z > 0 ? current - slice : current;
        const uint8_t* next = z + 1 < layout.depth ? current + slice : current;
        FillSlice(previous, current, next, layout, z, texels, row, &counter);
    }
    counter.Total(histogram);
}

void FillTexelSlab(const uint8_t* samples, uint32_t width, uint32_t height, uint32_t depth,
                   uint32_t zBegin, uint32_t zEnd, uint8_t* out, HistogramCounter* counter,
                   TexelKernel kernel)
{
    const RowFunction row = ChooseRow(kernel);
    const size_t slice = size_t(width) * height;
    // The slab's own tight layout: its slices are slices 0 .. zEnd - zBegin of it.
    const TexelLayout slab = MakeTightLayout(width, height, zEnd - zBegin);
    for (uint32_t z = zBegin; z < zEnd && z < depth; ++z)
    {
        // samples is the whole data set, so z counts from its start and neighbours may lie outside
        // the slab; this keeps normals continuous where two slabs meet. Only the output position
        // is relative to zBegin.
        const uint8_t* current = samples + slice * z;
        const uint8_t* previous = z > 0 ? current - slice : current;
        const uint8_t* next = z + 1 < depth ? current + slice : current;
        FillSlice(previous, current, next, slab, z - zBegin, out, row, counter);
    }
}

bool FillTexelBlockFromStream(std::istream& in, const TexelLayout& layout, uint8_t* texels,
                              uint32_t histogram[256], TexelKernel kernel, uint64_t* bytesRead)
{
    const RowFunction row = ChooseRow(kernel);
    const size_t slice = size_t(layout.width) * layout.height;
    // Slices z - 1, z and z + 1 in turn; slot z % 3 holds slice z.
    std::unique_ptr<uint8_t[]> ring(new (std::nothrow) uint8_t[3 * slice]);
    if (!ring)
        return false;
    uint8_t* slots[3] = {ring.get(), ring.get() + slice, ring.get() + 2 * slice};
    HistogramCounter counter(layout.SampleCount());
    // Slices 0 and 1 must be present before the loop, which itself reads from slice 2 on.
    uint64_t got = ReadSlice(in, slots[0], slice);
    if (layout.depth > 1)
        got += ReadSlice(in, slots[1], slice);
    for (uint32_t z = 0; z < layout.depth; ++z)
    {
        // At z = 2 of 5, current is slot 2, previous slot 1, and next slot 0, which received slice
        // 3 over slice 0 at the end of the step z = 1.
        const uint8_t* current = slots[z % 3];
        const uint8_t* previous = z > 0 ? slots[(z - 1) % 3] : current;
        const uint8_t* next = z + 1 < layout.depth ? slots[(z + 1) % 3] : current;
        FillSlice(previous, current, next, layout, z, texels, row, &counter);
        // Slice z - 1 is no longer needed: its slot takes slice z + 2.
        if (z + 2 < layout.depth)
            got += ReadSlice(in, slots[(z + 2) % 3], slice);
    }
    counter.Total(histogram);
    if (bytesRead != nullptr)
        *bytesRead = got;
    return true;
}

RawVolumeStatus ReadRawSamples(const std::string& path, uint64_t count, TexelBlock* samples,
                               RawVolumeReport* report, const std::atomic<bool>* cancel,
                               std::atomic<double>* share)
{
    RawVolumeReport local;
    RawVolumeReport& out = report != nullptr ? *report : local;
    out = RawVolumeReport();
    FileOpenStatus status = FileOpenStatus::Ok;
    const int fd = OpenRegularFileForReading(path, &status, &out.reason);
    if (fd < 0)
        return status == FileOpenStatus::NotRegularFile ? RawVolumeStatus::NotRegularFile
                                                        : RawVolumeStatus::CannotOpen;
    // Filled locally and moved to *samples only at the end; an early return frees it through its
    // destructor.
    TexelBlock block;
    if (!block.Allocate(count))
    {
        // The descriptor has no owning object, so each way out after the open has to close it.
        close(fd);
        return RawVolumeStatus::OutOfMemory;
    }
    uint64_t got = 0;
    while (got < count)
    {
        if (cancel != nullptr && cancel->load())
        {
            close(fd);
            return RawVolumeStatus::Cancelled;
        }
        // The 8 MiB cap bounds the work between two looks at *cancel: 20 MiB are requested as 8, 8
        // and 4 if each read is complete. A read may return less, and the next one continues from
        // got.
        const size_t want = size_t(std::min<uint64_t>(count - got, uint64_t(8) << 20));
        const ssize_t done = read(fd, block.Data() + got, want);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;  // the end of the file, or an error that reads as one
        got += uint64_t(done);
        // count cannot be 0 here, since the loop runs only while got < count.
        if (share != nullptr)
            *share = double(got) / double(count);
    }
    close(fd);
    *samples = std::move(block);
    out.bytesRead = got;
    return RawVolumeStatus::Ok;
}

RawVolumeStatus ReadRawVolume(const std::string& path, const TexelLayout& layout, TexelBlock* block,
                              uint32_t histogram[256], TexelKernel kernel, RawVolumeReport* report)
{
    TexelBlock samples;
    const RawVolumeStatus status = ReadRawSamples(path, layout.SampleCount(), &samples, report);
    if (status != RawVolumeStatus::Ok)
        return status;
    // The block must be fresh and zeroed because the fill skips texels outside the samples.
    // Samples and texels are in memory together: a tight 512 x 512 x 512 layout takes 128 MiB plus
    // 512 MiB.
    TexelBlock fresh;
    if (!fresh.Allocate(layout.BlockBytes()))
        return RawVolumeStatus::OutOfMemory;
    uint32_t counts[256];
    FillTexelBlock(samples.Data(), layout, fresh.Data(), counts, kernel);
    *block = std::move(fresh);
    // The size is taken from the local array; histogram is a pointer here, and its sizeof would be
    // that of a pointer.
    std::memcpy(histogram, counts, sizeof counts);
    return RawVolumeStatus::Ok;
}

std::string ShortRawFileNote(uint64_t bytesRead, uint64_t size)
{
    if (bytesRead >= size)
        return std::string();
    return "raw file has " + std::to_string(bytesRead) + " of " + std::to_string(size) +
           " bytes; the rest reads as 0";
}
