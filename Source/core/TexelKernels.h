// The kernels that turn rows of 8-bit samples into texels: the plain arithmetic and its
// AVX2 and AVX-512 versions, which give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

// Which arithmetic fills the texel block; all give the same bytes.
enum class TexelKernel
{
    Fastest,  // the widest vector code that the processor has
    Scalar,
    Avx2,    // 8 lanes, AVX2 and FMA
    Avx512,  // 16 lanes, AVX-512 F, BW, DQ, VL and VBMI
};

// Whether this build and processor can run the kernel. A kernel that cannot run is replaced
// by the next narrower one that can (Avx512 by Avx2, Avx2 by Scalar).
bool TexelKernelAvailable(TexelKernel kernel);

// G, B, A of the normals of `count` gradients given as central differences dx, dy, dz (three
// per gradient, each in -255..255), three bytes per gradient: the arithmetic of FillTexelBlock
// on its own, so that it can be checked on every difference that samples can give.
void EncodeNormals(const int16_t* differences, size_t count, uint8_t* encoded,
                   TexelKernel kernel = TexelKernel::Fastest);

// The five sample rows that the texels of one row need.
struct RowSet
{
    const uint8_t* centre;  // row y of slice z
    const uint8_t* yMinus;  // row max(y - 1, 0)
    const uint8_t* yPlus;   // row min(y + 1, H - 1)
    const uint8_t* zMinus;  // row y of slice max(z - 1, 0)
    const uint8_t* zPlus;   // row y of slice min(z + 1, D - 1)
};

// Counts two neighbouring samples with one update of a table of the 65536 pairs, and odd
// samples singly; the bins are summed from both at the end. Half the memory updates of
// counting single samples, which leaves the vector kernels as the limit, also on uniform
// regions where every update hits one counter. Small data sets, where clearing and summing
// the table would cost more than it saves, and a table that cannot be had are counted singly.
struct HistogramCounter
{
    explicit HistogramCounter(uint64_t samples)
    {
        if (samples >= 4 * 65536)
            pairs.reset(new (std::nothrow) uint32_t[65536]());
    }

    std::unique_ptr<uint32_t[]> pairs;
    uint32_t singles[256] = {};

    void Count(const uint8_t* samples, size_t count)
    {
        size_t i = 0;
        if (pairs)
            for (; i + 2 <= count; i += 2)
            {
                uint16_t pair;
                std::memcpy(&pair, samples + i, 2);
                ++pairs[pair];
            }
        for (; i < count; ++i)
            ++singles[samples[i]];
    }

    void Total(uint32_t histogram[256]) const
    {
        std::memcpy(histogram, singles, sizeof singles);
        if (!pairs)
            return;
        // The pair's first sample is its low byte on a little-endian machine, the high byte
        // on a big-endian one; both bytes are counted either way.
        for (uint32_t p = 0; p < 65536; ++p)
        {
            histogram[p & 255] += pairs[p];
            histogram[p >> 8] += pairs[p];
        }
    }
};

// Writes the `width` texels (4 bytes each) of one row to out and counts the row's samples.
// Per sample: R = the sample, G, B, A = 127 x (c + 1) truncated, for the components c of
// n = -g/|g| (n = 0 when g = 0), g = central differences / 2 with the x neighbours clamped to
// the row, all in single precision.
using RowFunction = void (*)(const RowSet& rows, uint32_t width, uint8_t* out,
                             HistogramCounter* counter);

// The row function of the kernel, or of the next narrower one that can run.
RowFunction ChooseRow(TexelKernel kernel);
