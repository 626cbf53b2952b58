// Halving a volume by averaging blocks of 2 x 2 x 2 samples, for data sets larger than a
// texture may be: how often to halve, the halved sizes, the 8-bit arithmetic and the note.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

// Samples along an axis of n after one halving: ceil(n / 2), so 1 stays 1 and an odd last
// sample forms a block of its own.
inline uint32_t HalvedSize(uint32_t n)
{
    return n / 2 + n % 2;
}

// The dimensions after `halvings` halvings.
std::array<uint32_t, 3> HalvedDimensions(uint32_t width, uint32_t height, uint32_t depth,
                                         uint32_t halvings);

// How often a width x height x depth data set must be halved so that no side exceeds maxSide
// and its texture (4 bytes per texel) takes at most maxTextureBytes; 0 when it fits as it is.
// A limit of 0 counts as no limit. Dimensions must be at least 1; at most 32 halvings bring
// every side to 1, and that is the most returned even if a limit is still not met.
uint32_t HalvingsToFit(uint32_t width, uint32_t height, uint32_t depth, uint64_t maxSide,
                       uint64_t maxTextureBytes);

// The memory a load holds at its peak once it has read `halvings` halvings of a width x
// height x depth volume while reading: the samples kept (at full resolution sampleBytes
// each; halved, 1 byte each when they are shown as they are, else 4), the driver's texture (4
// bytes per texel of the halved size) and the two texel slabs being filled and uploaded.
uint64_t LoadPeakBytes(uint32_t width, uint32_t height, uint32_t depth, uint32_t sampleBytes,
                       bool bytesShownAsThey, uint32_t halvings);

// How often a volume must be halved while it is read so that LoadPeakBytes stays within
// budgetBytes (0: no budget); at most 32.
uint32_t HalvingsForBudget(uint32_t width, uint32_t height, uint32_t depth, uint32_t sampleBytes,
                           bool bytesShownAsThey, uint64_t budgetBytes);

// The memory budget of a load: HALCOSA_MEMORY_BUDGET (bytes, a whole number above 0) when it
// is set, otherwise half of physical memory (TextureMemoryLimit); 0 when neither is known.
uint64_t LoadMemoryBudget();

// The two texel slabs a load fills and uploads in turn, in bytes.
constexpr uint64_t LOAD_SLAB_BYTES = 2 * 16 * 1024 * 1024;

// The share of physical memory a volume texture may take: half of it (sysconf), 0 when the
// system does not tell.
uint64_t TextureMemoryLimit();

// "shown at 1/2 resolution: 1024 x 1024 x 900 → 512 x 512 x 450" (1/4, 1/8, ... for more
// halvings); empty for 0 halvings.
std::string DownsampleNote(uint32_t halvings, const std::array<uint32_t, 3>& from,
                           const std::array<uint32_t, 3>& to);

// One halving of width x height x depth 8-bit samples (x fastest, then y, then z) into out,
// which has room for the HalvedDimensions(..., 1) samples: each output sample is the mean of
// the samples of its block (8, or fewer at the odd ends), rounded to the nearest integer with
// halves up. Runs on the machine's cores. Returns false, with out incomplete, when *cancel
// (if not null) becomes true while it runs.
bool HalveBytes(const uint8_t* samples, uint32_t width, uint32_t height, uint32_t depth,
                uint8_t* out, const std::atomic<bool>* cancel = nullptr);

// The block walk behind the halvings, for any sample type: for each output sample o of the
// output slices [zBegin, zEnd) calls put(o, sum, count) with the sum of get(i) over the input
// samples i of its block, and count of them (1 to 8). Sum is the type summed in.
template <typename Sum, typename Get, typename Put>
void HalveSlices(uint32_t width, uint32_t height, uint32_t depth, uint32_t zBegin, uint32_t zEnd,
                 Get get, Put put)
{
    const uint32_t w2 = HalvedSize(width);
    const uint32_t h2 = HalvedSize(height);
    const uint64_t slice = uint64_t(width) * height;
    for (uint32_t z = zBegin; z < zEnd; ++z)
    {
        const uint32_t nz = 2 * z + 1 < depth ? 2 : 1;
        for (uint32_t y = 0; y < h2; ++y)
        {
            const uint32_t ny = 2 * y + 1 < height ? 2 : 1;
            uint64_t o = (uint64_t(z) * h2 + y) * w2;
            for (uint32_t x = 0; x < w2; ++x, ++o)
            {
                const uint32_t nx = 2 * x + 1 < width ? 2 : 1;
                Sum sum = Sum(0);
                for (uint32_t dz = 0; dz < nz; ++dz)
                    for (uint32_t dy = 0; dy < ny; ++dy)
                    {
                        const uint64_t row =
                            (uint64_t(2 * z + dz) * slice) + uint64_t(2 * y + dy) * width + 2 * x;
                        for (uint32_t dx = 0; dx < nx; ++dx)
                            sum += get(row + dx);
                    }
                put(o, sum, nx * ny * nz);
            }
        }
    }
}

// Runs work(zBegin, zEnd) on shares of the output slices [0, slices) on the machine's cores
// (at most one share per slice), each share in steps of a few slices so that *cancel (if not
// null) is looked at often. Returns false when cancelled.
template <typename Work>
bool InSliceShares(uint32_t slices, const std::atomic<bool>* cancel, Work work);

#include "Downsample.inl"
