// The texel block behind the volume texture: its layout, its memory and how it is filled from
// 8-bit samples (value and gradient normal per texel, plus the histogram).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "TexelKernels.h"

// Where a width x height x depth data set lies in a texture of sizeX x sizeY x sizeZ texels:
// sample (x, y, z) at texel (x + x0, y + y0, z + z0). Texel (i, j, k) is at byte
// 4 x (i + sizeX x j + sizeX x sizeY x k) of the block; bytes are R (sample), G, B, A (encoded
// normal). Texels that no sample reaches stay 0.
struct TexelLayout
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t sizeX = 0;
    uint32_t sizeY = 0;
    uint32_t sizeZ = 0;
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t z0 = 0;

    uint64_t SampleCount() const { return uint64_t(width) * height * depth; }
    uint64_t TexelCount() const { return uint64_t(sizeX) * sizeY * sizeZ; }
    uint64_t BlockBytes() const { return TexelCount() * 4; }
    uint64_t TexelOffset(uint64_t x, uint64_t y, uint64_t z) const
    {
        return 4 * ((x + x0) + uint64_t(sizeX) * ((y + y0) + uint64_t(sizeY) * (z + z0)));
    }
};

// The data set's own size: the texture is width x height x depth, offsets 0. What the program
// uploads. Dimensions must be at least 1 (see CheckVolumeLimits).
TexelLayout MakeTightLayout(uint32_t width, uint32_t height, uint32_t depth);

// Centred in an N x N x N block, N = the largest dimension: x0 = floor((N - width) / 2) and
// alike for y0 and z0. The placement that the tight texture reproduces in the cube (see
// VolumePlacement); kept as the reference that pictures are compared with.
TexelLayout MakeTexelLayout(uint32_t width, uint32_t height, uint32_t depth);

// Zero-filled memory for a texel block, from the kernel (fresh pages are zero, so no memset;
// transparent huge pages where the system has them, which makes the first touch of a large
// block cheap). Movable, not copyable.
class TexelBlock
{
public:
    TexelBlock() = default;
    ~TexelBlock();
    TexelBlock(TexelBlock&& other) noexcept;
    TexelBlock& operator=(TexelBlock&& other) noexcept;
    TexelBlock(const TexelBlock&) = delete;
    TexelBlock& operator=(const TexelBlock&) = delete;

    // Replaces the block by a zero-filled one of the given size. Returns false (and holds
    // nothing) when the memory cannot be had or the size does not fit the address space.
    bool Allocate(uint64_t bytes);
    void Free();

    uint8_t* Data() const { return data; }
    size_t Size() const { return size; }

private:
    uint8_t* data = nullptr;
    size_t size = 0;
    void* mapping = nullptr;
    size_t mappingSize = 0;
};

// Fills the sample texels of a block laid out by layout from width x height x depth samples
// (x fastest, then y, then z) and recounts the 256-bin histogram. Per sample: R = the sample,
// G, B, A = 127 x (c + 1) truncated, for the components c of n = -g/|g| (n = 0 when g = 0),
// g = central differences / 2 with neighbours clamped to the data set, all in single
// precision. The other texels are not written: the caller hands in a zeroed block.
void FillTexelBlock(const uint8_t* samples, const TexelLayout& layout, uint8_t* texels,
                    uint32_t histogram[256], TexelKernel kernel = TexelKernel::Fastest);

// The texels of slices [zBegin, zEnd) of the tight layout of width x height x depth samples
// held in memory (x fastest, then y, then z), written to out as those slices' bytes of the
// tight block (texel (x, y, z) at out + 4 x (x + width x (y + height x (z - zBegin)))), each
// byte for byte what FillTexelBlock gives; the slices' samples are added to counter. For
// filling and uploading a texture a slab at a time, without the whole block in memory.
void FillTexelSlab(const uint8_t* samples, uint32_t width, uint32_t height, uint32_t depth,
                   uint32_t zBegin, uint32_t zEnd, uint8_t* out, HistogramCounter* counter,
                   TexelKernel kernel = TexelKernel::Fastest);

// As FillTexelBlock, reading the samples from the stream one slice at a time (only three
// slices are held). Samples missing at the end of the stream are 0 and are counted as such;
// *bytesRead (if not null) gets the number of samples the stream had, at most SampleCount().
// Returns false only when the slice buffer cannot be allocated.
bool FillTexelBlockFromStream(std::istream& in, const TexelLayout& layout, uint8_t* texels,
                              uint32_t histogram[256], TexelKernel kernel = TexelKernel::Fastest,
                              uint64_t* bytesRead = nullptr);

enum class RawVolumeStatus
{
    Ok,
    CannotOpen,      // missing, unreadable or a folder
    NotRegularFile,  // a named pipe, a device or a socket
    OutOfMemory,
    Cancelled,  // *cancel became true while reading
};

// What ReadRawVolume tells besides its status.
struct RawVolumeReport
{
    // Samples the file had, at most the layout's SampleCount(); the rest were read as 0.
    uint64_t bytesRead = 0;
    // For CannotOpen the system's text, for NotRegularFile the kind ("a named pipe").
    std::string reason;
};

// Reads the first `count` one-byte samples of a raw file (only a regular file, see
// OpenRegularFileForReading) into a fresh zeroed block of count bytes: what a shorter file does
// not have stays 0, and report->bytesRead (if report is not null) tells how much it had. Reads
// a few MiB at a time, looking at *cancel (if not null) before each and keeping the share
// read, 0 to 1, in *share (if not null). On failure *samples is left as it was. The one raw
// reader of the program: the load and ReadRawVolume go through it.
RawVolumeStatus ReadRawSamples(const std::string& path, uint64_t count, TexelBlock* samples,
                               RawVolumeReport* report = nullptr,
                               const std::atomic<bool>* cancel = nullptr,
                               std::atomic<double>* share = nullptr);

// The work of loading a raw sample file short of the upload: reads the samples
// (ReadRawSamples), allocates a zeroed block for the layout and fills it and the histogram. A
// file shorter than the data set leaves the rest 0. On failure block and histogram are left as
// they were.
RawVolumeStatus ReadRawVolume(const std::string& path, const TexelLayout& layout, TexelBlock* block,
                              uint32_t histogram[256], TexelKernel kernel = TexelKernel::Fastest,
                              RawVolumeReport* report = nullptr);

// The note for a raw file shorter than its data set: "raw file has N of M bytes; the rest
// reads as 0"; empty when bytesRead reaches size.
std::string ShortRawFileNote(uint64_t bytesRead, uint64_t size);
