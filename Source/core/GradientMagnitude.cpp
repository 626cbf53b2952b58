// The gradient magnitudes: fixed point from 8-bit samples, robust scaling and histograms.
#include "GradientMagnitude.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <system_error>
#include <thread>

namespace
{

constexpr uint32_t FIXED_BINS = 65536;
constexpr uint32_t QUANTILE_SHIFT = 4;

// Threads for a pass over `count` samples: those of the machine, at most 8.
unsigned PassThreads(uint64_t count)
{
    if (count < (uint64_t(1) << 18))
        return 1;
    return std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
}

// Runs work(share, begin, end) over `shares` shares of [0, count), the calling thread among
// them; a thread that cannot be started leaves its share to the calling one.
template <typename Work>
void Shares(uint64_t count, unsigned shares, Work work)
{
    std::vector<std::thread> started;
    std::vector<unsigned> leftOver;
    for (unsigned i = 1; i < shares; ++i)
    {
        try
        {
            started.emplace_back([&work, i, shares, count]
                                 { work(i, count * i / shares, count * (i + 1) / shares); });
        }
        catch (const std::system_error&)
        {
            leftOver.push_back(i);
        }
    }
    work(0u, uint64_t(0), count / shares);
    for (unsigned i : leftOver)
        work(i, count * i / shares, count * (i + 1) / shares);
    for (std::thread& thread : started)
        thread.join();
}

// The magnitudes of slices [zBegin, zEnd), written from out's slice zBegin on.
void ByteSliceMagnitudes(const uint8_t* samples, uint32_t width, uint32_t height, uint32_t depth,
                         uint32_t zBegin, uint32_t zEnd, uint16_t* out)
{
    const size_t row = width;
    const size_t slice = size_t(width) * height;
    for (uint32_t z = zBegin; z < zEnd && z < depth; ++z)
    {
        const uint8_t* current = samples + slice * z;
        const uint8_t* back = z > 0 ? current - slice : current;
        const uint8_t* front = z + 1 < depth ? current + slice : current;
        for (uint32_t y = 0; y < height; ++y)
        {
            const uint8_t* r = current + row * y;
            const uint8_t* below = y > 0 ? r - row : r;
            const uint8_t* above = y + 1 < height ? r + row : r;
            const uint8_t* b = back + row * y;
            const uint8_t* f = front + row * y;
            uint16_t* o = out + slice * (z - zBegin) + row * y;
            // Integer differences squared are exact; the ends of the row, whose x neighbours
            // are clamped, are done on their own so that the loop between vectorises.
            const auto at = [&](uint32_t x, int dx)
            {
                const int dy = int(above[x]) - int(below[x]);
                const int dz = int(f[x]) - int(b[x]);
                return FixedMagnitude(0.5f * std::sqrt(float(dx * dx + dy * dy + dz * dz)));
            };
            o[0] = at(0, int(r[width > 1 ? 1 : 0]) - int(r[0]));
            for (uint32_t x = 1; x + 1 < width; ++x)
            {
                const int dx = int(r[x + 1]) - int(r[x - 1]);
                const int dy = int(above[x]) - int(below[x]);
                const int dz = int(f[x]) - int(b[x]);
                const float scaled =
                    0.5f * MAGNITUDE_FIXED_SCALE * std::sqrt(float(dx * dx + dy * dy + dz * dz)) +
                    0.5f;
                // At most 127.5 sqrt 3 x 128 + 0.5 = 28263: no clamp needed.
                o[x] = static_cast<uint16_t>(static_cast<int>(scaled));
            }
            if (width > 1)
                o[width - 1] = at(width - 1, int(r[width - 1]) - int(r[width - 2]));
        }
    }
}

}  // namespace

void ByteSampleMagnitudes(const uint8_t* samples, uint32_t width, uint32_t height,
                          uint32_t depth, uint32_t zBegin, uint32_t zEnd, uint16_t* out)
{
    zEnd = std::min(zEnd, depth);
    if (zBegin >= zEnd)
        return;
    const uint64_t slice = uint64_t(width) * height;
    const unsigned threads = PassThreads(slice * (zEnd - zBegin));
    Shares(zEnd - zBegin, threads,
           [&](unsigned, uint64_t begin, uint64_t end)
           {
               ByteSliceMagnitudes(samples, width, height, depth, uint32_t(zBegin + begin),
                                   uint32_t(zBegin + end), out + slice * begin);
           });
}

void GradientMagnitudes::Clear()
{
    bytes = std::vector<uint8_t>();
    joint = std::vector<uint32_t>();
    robustMaximum = 0.0f;
    std::fill(histogram, histogram + 256, 0u);
}

bool FinishMagnitudes(const uint16_t* fixed, const uint8_t* values, uint64_t count,
                      GradientMagnitudes* out)
{
    out->Clear();
    const unsigned threads = PassThreads(count);
    try
    {
        // The quantile from counts of sixteenth parts of the fixed-point range (an eighth of a
        // grey level each): a table that stays in the first-level cache.
        std::vector<std::vector<uint32_t>> counts(threads,
                                                  std::vector<uint32_t>(FIXED_BINS >> QUANTILE_SHIFT));
        Shares(count, threads,
               [&](unsigned share, uint64_t begin, uint64_t end)
               {
                   uint32_t* c = counts[share].data();
                   for (uint64_t i = begin; i < end; ++i)
                       ++c[fixed[i] >> QUANTILE_SHIFT];
               });
        const uint64_t wanted = uint64_t(std::ceil(double(count) * MAGNITUDE_ROBUST_SHARE));
        uint64_t seen = 0;
        uint32_t quantile = 0;
        for (uint32_t bin = 0; bin < (FIXED_BINS >> QUANTILE_SHIFT); ++bin)
        {
            for (unsigned t = 0; t < threads; ++t)
                seen += counts[t][bin];
            if (seen >= wanted)
            {
                // The bin's lower end: what lies within it maps to 255 already.
                quantile = bin << QUANTILE_SHIFT;
                break;
            }
        }
        quantile = std::max<uint32_t>(quantile, 1);
        out->robustMaximum = float(quantile) / MAGNITUDE_FIXED_SCALE;
        // Fixed point to byte by a table: rounded, 255 from the quantile on.
        std::vector<uint8_t> toByte(FIXED_BINS);
        for (uint32_t bin = 0; bin < FIXED_BINS; ++bin)
            toByte[bin] = uint8_t(std::min<uint64_t>(255, (uint64_t(bin) * 255 + quantile / 2) /
                                                              quantile));
        out->bytes.resize(size_t(count));
        std::vector<std::vector<uint32_t>> joints(threads, std::vector<uint32_t>(256 * 256));
        uint8_t* bytes = out->bytes.data();
        Shares(count, threads,
               [&](unsigned share, uint64_t begin, uint64_t end)
               {
                   uint32_t* j = joints[share].data();
                   for (uint64_t i = begin; i < end; ++i)
                   {
                       const uint8_t m = toByte[fixed[i]];
                       bytes[i] = m;
                       ++j[size_t(m) * 256 + values[i]];
                   }
               });
        out->joint = std::move(joints[0]);
        for (unsigned t = 1; t < threads; ++t)
            for (size_t i = 0; i < out->joint.size(); ++i)
                out->joint[i] += joints[t][i];
        for (uint32_t m = 0; m < 256; ++m)
            for (uint32_t v = 0; v < 256; ++v)
                out->histogram[m] += out->joint[m * 256 + v];
    }
    catch (const std::bad_alloc&)
    {
        out->Clear();
        return false;
    }
    return true;
}
