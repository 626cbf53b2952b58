// The value range and physical values of a volume image, and its display axes.
#include "VolumeImageFile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "SampleTypes.h"
#include "ShareWork.h"

namespace
{

// Lowest and highest finite physical value of samples [begin, end), or +inf and -inf when there
// is none.
template <typename T>
void RangeOfShare(const ScalarVolume& volume, uint64_t begin, uint64_t end, double* minimum,
                  double* maximum)
{
    const T* samples = reinterpret_cast<const T*>(volume.samples.Data());
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    // Integer samples are compared in their own type and only the two extremes are scaled.
    // Floating-point samples skip this branch, because a NaN or infinity among them has to be
    // tested one by one.
    if constexpr (std::is_integral<T>::value)
    {
        // An empty share has no samples[begin] to start from; it falls through and reports +inf
        // and -inf.
        if (begin < end)
        {
            // Rounding keeps the order of s x slope + intercept, so the stored ends give the
            // physical ones, where they are finite.
            T lowest = samples[begin], highest = samples[begin];
            for (uint64_t i = begin; i < end; ++i)
            {
                // Written as selects, so that the loop vectorises.
                const T value = samples[i];
                lowest = value < lowest ? value : lowest;
                highest = value > highest ? value : highest;
            }
            const double a = double(lowest) * volume.slope + volume.intercept;
            const double b = double(highest) * volume.slope + volume.intercept;
            // A negative slope swaps the ends, hence min and max: stored 0 to 100 with slope -2
            // and intercept 10 gives a = 10 and b = -190, so the range is -190 to 10.
            if (std::isfinite(a) && std::isfinite(b))
            {
                *minimum = std::min(a, b);
                *maximum = std::max(a, b);
                return;
            }
        }
    }
    // Reached by floating-point types, by empty shares, and by integers whose scaled ends are not
    // both finite, since samples between those ends may still be.
    for (uint64_t i = begin; i < end; ++i)
    {
        const double value = double(samples[i]) * volume.slope + volume.intercept;
        if (std::isfinite(value))
        {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
    *minimum = low;
    *maximum = high;
}

}  // namespace

// ---------------------------------------------------------------------------
// Value range
// ---------------------------------------------------------------------------

void UpdateValueRange(ScalarVolume* volume)
{
    // This 0 to 0 range stays when the buffer is shorter than the dimensions require or no sample
    // is finite.
    double minimum = 0.0, maximum = 0.0;
    // The cast comes first so that the whole product is 64-bit: 2048 x 2048 x 1024 is 2^32, which
    // 32 bits cannot hold.
    const uint64_t count = uint64_t(volume->width) * volume->height * volume->depth;
    if (volume->samples.Size() >= count * ComponentSize(volume->type))
        WithType(volume->type,
                 [&](auto tag)
                 {
                     const unsigned threads = WorkThreads(count);
                     std::vector<double> lows(threads, 0.0), highs(threads, 0.0);
                     std::atomic<unsigned> next{0};
                     InShares(0, count, threads,
                              [&](uint64_t begin, uint64_t end)
                              {
                                  // The atomic counter gives each call its own slot, so concurrent
                                  // shares don't write to the same one. There must be no more
                                  // calls than slots.
                                  const unsigned share = next++;
                                  RangeOfShare<typename decltype(tag)::Type>(
                                      *volume, begin, end, &lows[share], &highs[share]);
                              });
                     // Only the slots handed out are merged. An unused one still holds 0.0 and
                     // would stretch a range of 5 to 9 down to 0.
                     const double low = *std::min_element(lows.begin(), lows.begin() + next);
                     const double high = *std::max_element(highs.begin(), highs.begin() + next);
                     // A share without finite values leaves +inf and -inf, which lose to any real
                     // value; low exceeds high only if all shares were like that.
                     if (low <= high)
                     {
                         minimum = low;
                         maximum = high;
                     }
                 });
    volume->minimum = minimum;
    volume->maximum = maximum;
}

// The index is not checked here, so callers must keep it below the sample count.
double PhysicalValue(const ScalarVolume& volume, uint64_t index)
{
    double value = 0.0;
    WithType(volume.type,
             [&](auto tag)
             {
                 using T = typename decltype(tag)::Type;
                 value = double(reinterpret_cast<const T*>(volume.samples.Data())[index]);
             });
    return value * volume.slope + volume.intercept;
}

// ---------------------------------------------------------------------------
// Display
// ---------------------------------------------------------------------------

AxisMap DisplayAxes(const double (&direction)[3][3])
{
    // Physical axis k (L, P, S) shows along display axis DISPLAY[k], its positive direction
    // toward the display's positive one where TOWARD[k] (Anterior = -P toward the viewer).
    static const uint32_t DISPLAY[3] = {0, 2, 1};
    static const bool TOWARD[3] = {true, false, true};
    static const uint32_t PERMUTATIONS[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                                {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    // A NaN cosine would make the score NaN, which never compares greater than the best.
    const auto cosine = [&](uint32_t row, uint32_t column)
    { return FiniteOr(direction[row][column], 0.0); };
    // physical[c]: the physical axis of index axis c.
    const uint32_t* physical = PERMUTATIONS[0];
    double best = -1.0;
    // Whole assignments are scored, not each column alone: in an oblique volume two columns may
    // lean toward the same physical axis, which would leave a display axis without a source.
    for (const auto& permutation : PERMUTATIONS)
    {
        double score = 0.0;
        for (uint32_t c = 0; c < 3; ++c)
            score += std::fabs(cosine(permutation[c], c));
        // Scores are at least 0, so the first permutation always beats -1. On a tie the earlier
        // one stays, so an all-zero matrix keeps the order 0, 1, 2.
        if (score > best)
        {
            best = score;
            physical = permutation;
        }
    }
    AxisMap map;
    for (uint32_t c = 0; c < 3; ++c)
    {
        const uint32_t k = physical[c];
        const uint32_t a = DISPLAY[k];
        map.source[a] = c;
        // For an identity direction, source becomes {0, 2, 1} and only display axis 2 is flipped:
        // its cosine is positive while TOWARD[1] is false.
        map.flipped[a] = (cosine(k, c) >= 0.0) != TOWARD[k];
    }
    return map;
}

// With source {0, 2, 1}, a 512 x 400 x 100 volume displays as 512 x 100 x 400. A source of 3 or
// more gives extent 0 instead of reading past the array.
std::array<uint32_t, 3> DisplayDimensions(const ScalarVolume& volume, const AxisMap& map)
{
    const uint32_t dimensions[3] = {volume.width, volume.height, volume.depth};
    std::array<uint32_t, 3> display = {0, 0, 0};
    for (int a = 0; a < 3; ++a)
        display[a] = map.source[a] < 3 ? dimensions[map.source[a]] : 0;
    return display;
}
