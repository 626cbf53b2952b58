// Halving a volume: how often, the sizes, the note and the 8-bit averaging.
#include "Downsample.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <unistd.h>

#include "VolumeDescription.h"

// Works out how often a volume must be halved to fit, and does one halving of 8-bit samples. The
// two searches, against texture limits and against a memory budget, count halvings up from 0 and
// stop at the first that fits, so no more detail is lost than needed. Both take their sizes from
// HalvedDimensions, one of them through LoadPeakBytes. HalveBytes supplies only the reading and
// rounding; the header's templates walk the blocks and share out the slices.
std::array<uint32_t, 3> HalvedDimensions(uint32_t width, uint32_t height, uint32_t depth,
                                         uint32_t halvings)
{
    std::array<uint32_t, 3> size = {width, height, depth};
    for (uint32_t i = 0; i < halvings; ++i)
        for (uint32_t& n : size)
            n = HalvedSize(n);
    return size;
}

uint32_t HalvingsToFit(uint32_t width, uint32_t height, uint32_t depth, uint64_t maxSide,
                       uint64_t maxTextureBytes)
{
    for (uint32_t halvings = 0; halvings < 32; ++halvings)
    {
        const std::array<uint32_t, 3> n = HalvedDimensions(width, height, depth, halvings);
        const bool sideFits = maxSide == 0 || std::max({n[0], n[1], n[2]}) <= maxSide;
        // Each factor is below 2^32 and the product of three below 2^96: stop before it could
        // overflow by dividing instead.
        const uint64_t texels = maxTextureBytes / 4;
        // The slice is tested first, and the quotient is rounded down, which stays exact for whole
        // slices. Sides of at least 1 keep the divisor above 0.
        const bool memoryFits = maxTextureBytes == 0 || (uint64_t(n[0]) * n[1] <= texels &&
                                                         n[2] <= texels / (uint64_t(n[0]) * n[1]));
        if (sideFits && memoryFits)
            return halvings;
    }
    return 32;
}

uint64_t LoadPeakBytes(uint32_t width, uint32_t height, uint32_t depth, uint32_t sampleBytes,
                       bool bytesShownAsThey, uint32_t halvings)
{
    const std::array<uint32_t, 3> n = HalvedDimensions(width, height, depth, halvings);
    const double samples = double(n[0]) * n[1] * n[2];
    const double kept = samples * (halvings == 0 ? sampleBytes : bytesShownAsThey ? 1 : 4);
    const double total = kept + 4.0 * samples + double(LOAD_SLAB_BYTES);
    // Converting a double of 2^64 (about 1.845e19) or more is undefined, so huge totals saturate
    // and exceed any smaller budget.
    return total >= 1.8e19 ? UINT64_MAX : uint64_t(total);
}

uint32_t HalvingsForBudget(uint32_t width, uint32_t height, uint32_t depth, uint32_t sampleBytes,
                           bool bytesShownAsThey, uint64_t budgetBytes)
{
    if (budgetBytes == 0)
        return 0;
    // The slabs do not shrink with halving, so a budget below their 32 MiB is never met and gives
    // 32.
    for (uint32_t halvings = 0; halvings < 32; ++halvings)
        if (LoadPeakBytes(width, height, depth, sampleBytes, bytesShownAsThey, halvings) <= budgetBytes)
            return halvings;
    return 32;
}

uint64_t LoadMemoryBudget()
{
    const char* text = std::getenv("HALCOSA_MEMORY_BUDGET");
    if (text != nullptr && *text != '\0')
    {
        char* end = nullptr;
        // strtoull reports overflow only through errno and does not clear it on success.
        errno = 0;
        const unsigned long long bytes = std::strtoull(text, &end, 10);
        // Trailing text such as "4G" rejects the value; "-1" is refused because strtoull would
        // wrap it to a huge number.
        if (errno == 0 && *end == '\0' && bytes > 0 && text[0] != '-')
            return uint64_t(bytes);
    }
    return TextureMemoryLimit();
}

uint64_t TextureMemoryLimit()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Widened before multiplying, since long may have 32 bits.
    return uint64_t(pages) * uint64_t(pageSize) / 2;
}

std::string DownsampleNote(uint32_t halvings, const std::array<uint32_t, 3>& from,
                           const std::array<uint32_t, 3>& to)
{
    if (halvings == 0)
        return std::string();
    // Shifting by 64 or more is undefined; 3 halvings give "8".
    const std::string share =
        halvings < 64 ? std::to_string(uint64_t(1) << halvings) : "2^" + std::to_string(halvings);
    return "shown at 1/" + share + " resolution: " + DimensionsText(from[0], from[1], from[2]) +
           " \u2192 " + DimensionsText(to[0], to[1], to[2]);
}

bool HalveBytes(const uint8_t* samples, uint32_t width, uint32_t height, uint32_t depth,
                uint8_t* out, const std::atomic<bool>* cancel)
{
    // Rounding to nearest with halves up: (sum + count / 2) / count, with the division by 8
    // (the usual block) as a shift.
    auto get = [samples](uint64_t i) { return uint32_t(samples[i]); };
    // A sum of 12 over 8 samples gives 16 >> 3 = 2; 6 over 4 gives 8 / 4 = 2.
    auto put = [out](uint64_t o, uint32_t sum, uint32_t count)
    { out[o] = uint8_t(count == 8 ? (sum + 4) >> 3 : (sum + count / 2) / count); };
    // Shares write separate output slices, so they need no lock.
    return InSliceShares(HalvedSize(depth), cancel,
                         [&](uint32_t zBegin, uint32_t zEnd)
                         { HalveSlices<uint32_t>(width, height, depth, zBegin, zEnd, get, put); });
}
