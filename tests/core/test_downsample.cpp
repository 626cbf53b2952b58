// Halving volumes: sizes, how often to halve for a side or memory limit, the 8-bit averaging
// against a plain reference, the note, and texels filled a slab at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "Downsample.h"
#include "TexelBlock.h"
#include "VolumeDescription.h"

namespace
{

// The mean of each block of up to 2 x 2 x 2 samples, rounded half up, written plainly.
std::vector<uint8_t> ReferenceHalving(const testutil::Volume& v)
{
    // Rounding up gives an odd side's last sample a block of its own: 7 samples become 4.
    const uint32_t w = (v.width + 1) / 2, h = (v.height + 1) / 2, d = (v.depth + 1) / 2;
    std::vector<uint8_t> out;
    for (uint32_t z = 0; z < d; ++z)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                double sum = 0.0;
                int count = 0;
                // The bounds clip blocks at an odd end and `count` follows, so such a block is
                // averaged over the 4, 2 or 1 samples it really has. Dividing by 8 throughout
                // would darken the edges.
                for (uint32_t k = 2 * z; k < std::min(2 * z + 2, v.depth); ++k)
                    for (uint32_t j = 2 * y; j < std::min(2 * y + 2, v.height); ++j)
                        for (uint32_t i = 2 * x; i < std::min(2 * x + 2, v.width); ++i, ++count)
                            sum += v.At(i, j, k);
                out.push_back(uint8_t(std::floor(sum / count + 0.5)));
            }
    return out;
}

}  // namespace

TEST(Downsample, HalvedSizesAndHalvingsForLimits)
{
    EXPECT_EQ(HalvedSize(1), 1u);
    EXPECT_EQ(HalvedSize(2), 1u);
    EXPECT_EQ(HalvedSize(3), 2u);
    EXPECT_EQ(HalvedSize(900), 450u);
    // Adding 1 to this side in 32 bits would wrap to 0, so the rounding up must avoid that
    // overflow.
    EXPECT_EQ(HalvedSize(4294967295u), 2147483648u);
    const uint64_t GB = uint64_t(1) << 30;
    // A limit of 0, for side or bytes, means no limit. The memory limit counts 4 bytes per texel
    // and may be met exactly: one byte less than 1000 MiB already costs a halving. In the
    // 23-halving row, 512 per side takes 512 MiB and fits in 1 GiB, while 1024 per side, one
    // halving earlier, would need 4 GiB.
    struct Case
    {
        uint32_t w, h, d;
        uint64_t side, bytes;
        uint32_t halvings;
        std::array<uint32_t, 3> shown;
    } cases[] = {
        {256, 256, 256, 2048, 0, 0, {256, 256, 256}},
        {2048, 1, 1, 2048, 0, 0, {2048, 1, 1}},  // exactly at the limit
        {2049, 1, 1, 2048, 0, 1, {1025, 1, 1}},  // one over: the odd end its own block
        {4096, 512, 512, 2048, 0, 1, {2048, 256, 256}},
        {1024, 1024, 900, 512, 0, 1, {512, 512, 450}},
        {1025, 3, 1, 256, 0, 3, {129, 1, 1}},  // 1025 513 257 129; 3 2 1 1
        {100000, 1, 1, 2048, 0, 6, {1563, 1, 1}},
        {1, 1, 1, 1, 0, 0, {1, 1, 1}},
        {7, 7, 7, 1, 0, 3, {1, 1, 1}},
        // Memory: 512 x 512 x 1000 x 4 bytes = 1000 MiB.
        {512, 512, 1000, 2048, 1000ull << 20, 0, {512, 512, 1000}},
        {512, 512, 1000, 2048, (1000ull << 20) - 1, 1, {256, 256, 500}},
        {2048, 2048, 1000, 2048, 8 * GB, 1, {1024, 1024, 500}},
        {2048, 2048, 1000, 0, GB / 2, 2, {512, 512, 250}},  // side 0: no side limit
        // Sides near 2^32 whose product would overflow 64 bits.
        {4294967295u, 4294967295u, 4294967295u, 0, GB, 23, {512, 512, 512}},
        {4294967295u, 4294967295u, 4294967295u, 0, 0, 0, {4294967295u, 4294967295u, 4294967295u}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(DimensionsText(c.w, c.h, c.d) + " side " + std::to_string(c.side) + " bytes " +
                     std::to_string(c.bytes));
        const uint32_t halvings = HalvingsToFit(c.w, c.h, c.d, c.side, c.bytes);
        EXPECT_EQ(halvings, c.halvings);
        // Uses the count just returned, so a wrong count also shows as wrong sizes.
        EXPECT_EQ(HalvedDimensions(c.w, c.h, c.d, halvings), c.shown);
    }
    // The value depends on the machine, so all that can be asked is that it is not 0, which
    // HalvingsToFit would take as no limit.
    EXPECT_GT(TextureMemoryLimit(), uint64_t(0));
}

TEST(Downsample, BudgetCountsSamplesTextureAndSlabs)
{
    const uint64_t MiB = 1024 * 1024;
    // 512^3 int16: 256 MiB of samples, a 512 MiB texture and the slabs.
    EXPECT_EQ(LoadPeakBytes(512, 512, 512, 2, false, 0), 768 * MiB + LOAD_SLAB_BYTES);
    // Halved: 64^3 x 8 float samples (4 bytes) and the texture of the same size.
    EXPECT_EQ(LoadPeakBytes(512, 512, 512, 2, false, 1), 128 * MiB + LOAD_SLAB_BYTES);
    // With the direct flag the halved samples stay single bytes: 256^3 is 16 MiB, plus 64 MiB for
    // the texture at 4 bytes a texel. Without it they are 4-byte floats, hence the 128 MiB above.
    EXPECT_EQ(LoadPeakBytes(512, 512, 512, 1, true, 1), 80 * MiB + LOAD_SLAB_BYTES);
    const struct
    {
        uint32_t w, h, d, bytes;
        bool direct;
        uint64_t budget;
        // For the float row, samples and texture take about 20.5 billion bytes in full, over the
        // 11 GiB budget, but about 2.6 billion once halved. When nothing fits the answer stops at
        // 32, enough to bring any 32-bit side down to 1, so the search ends.
        uint32_t halvings;
    } rows[] = {
        {512, 512, 512, 2, false, 0, 0},                        // no budget
        {512, 512, 512, 2, false, 800 * MiB + LOAD_SLAB_BYTES, 0},
        {512, 512, 512, 2, false, 700 * MiB, 1},
        {1600, 1600, 1000, 4, false, 11 * 1024 * MiB, 1},      // 10 GB of floats
        {2048, 2048, 1023, 1, true, 24 * 1024 * MiB, 0},
        {2048, 2048, 1023, 1, true, 4 * 1024 * MiB, 1},
        {1, 1, 1, 1, true, 1, 32},                               // nothing fits
    };
    for (const auto& row : rows)
        EXPECT_EQ(HalvingsForBudget(row.w, row.h, row.d, row.bytes, row.direct, row.budget), row.halvings)
            << row.w << " x " << row.h << " x " << row.d << " within " << row.budget;
}

TEST(Downsample, NoteNamesTheShareAndBothSizes)
{
    // Without halving there is nothing to tell, so the note is empty.
    EXPECT_EQ(DownsampleNote(0, {5, 5, 5}, {5, 5, 5}), "");
    EXPECT_EQ(DownsampleNote(1, {1024, 1024, 900}, {512, 512, 450}),
              "shown at 1/2 resolution: 1024 x 1024 x 900 \u2192 512 x 512 x 450");
    // The share is 1 over 2 to the number of halvings, here 8, even where a side of 8 or 1 has
    // bottomed out at 1.
    EXPECT_EQ(DownsampleNote(3, {4000, 8, 1}, {500, 1, 1}),
              "shown at 1/8 resolution: 4000 x 8 x 1 \u2192 500 x 1 x 1");
}

TEST(Downsample, HalvingBytesIsTheRoundedMeanOfEachBlock)
{
    // Odd and even sizes and sizes of 1 on every axis; three kinds of samples.
    const std::array<uint32_t, 3> sizes[] = {{1, 1, 1}, {2, 2, 2}, {3, 1, 1},    {1, 5, 1},
                                             {1, 1, 7}, {7, 6, 5}, {64, 33, 17}, {130, 3, 2}};
    for (const auto& s : sizes)
        for (int kind = 0; kind < 3; ++kind)
        {
            SCOPED_TRACE(DimensionsText(s[0], s[1], s[2]) + " kind " + std::to_string(kind));
            const testutil::Volume v = testutil::RandomVolume(s[0], s[1], s[2], kind, s[0] + kind);
            const std::vector<uint8_t> expected = ReferenceHalving(v);
            // The output starts as 0xCD rather than 0, so bytes that are never written show up as
            // differences instead of passing for dark samples.
            std::vector<uint8_t> out(expected.size(), 0xCD);
            ASSERT_TRUE(HalveBytes(v.samples.data(), s[0], s[1], s[2], out.data()));
            EXPECT_EQ(testutil::FirstDifference(expected, out.data(), out.size()), "");
        }
    // Halves round up: four 1s and four 0s give 1; three give 0; 255s stay 255.
    const uint8_t half[8] = {1, 0, 1, 0, 1, 0, 1, 0};
    // Sums to 3, and 3 / 8 = 0.375 rounds down; with `half` the sum is 4 and 0.5 rounds up.
    const uint8_t less[8] = {1, 0, 1, 0, 1, 0, 0, 0};
    const uint8_t full[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t out = 0;
    ASSERT_TRUE(HalveBytes(half, 2, 2, 2, &out));
    EXPECT_EQ(out, 1);
    ASSERT_TRUE(HalveBytes(less, 2, 2, 2, &out));
    EXPECT_EQ(out, 0);
    // Eight 255s sum to 2040, too much for a byte, and adding 4 to round gives 2044 / 8 = 255, so
    // full white neither wraps nor drops.
    ASSERT_TRUE(HalveBytes(full, 2, 2, 2, &out));
    EXPECT_EQ(out, 255);

    // A set cancel flag stops it before any slice.
    const testutil::Volume v = testutil::RandomVolume(16, 16, 16, 0, 1);
    std::vector<uint8_t> untouched(8 * 8 * 8, 0xCD);
    // The flag is set before the call, so the result must be false and the output must keep its
    // filler everywhere.
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(HalveBytes(v.samples.data(), 16, 16, 16, untouched.data(), &cancel));
    EXPECT_EQ(untouched, std::vector<uint8_t>(8 * 8 * 8, 0xCD));
}

// Filling a volume in pieces must give the same texels and histogram as filling it in one call. A
// slab of 64 is deeper than all these volumes, so it takes one pass; depth 7 in slabs of 3 ends
// with a short one, 0-3, 3-6, 6-7.
TEST(Downsample, SlabsGiveTheWholeBlockByteForByte)
{
    const std::array<uint32_t, 3> sizes[] = {{1, 1, 1}, {9, 7, 1}, {20, 13, 7}, {33, 5, 40}};
    for (const auto& s : sizes)
        for (uint32_t slab : {1u, 2u, 3u, 64u})
        {
            SCOPED_TRACE(DimensionsText(s[0], s[1], s[2]) + " slab " + std::to_string(slab));
            const testutil::Volume v = testutil::RandomVolume(s[0], s[1], s[2], 2, s[2]);
            // The slabs are written at plain multiples of the slice size, so the layout compared
            // with must have no padding between rows or slices.
            const TexelLayout layout = MakeTightLayout(s[0], s[1], s[2]);
            std::vector<uint8_t> whole(layout.BlockBytes(), 0);
            uint32_t expectedHistogram[256];
            FillTexelBlock(v.samples.data(), layout, whole.data(), expectedHistogram);

            std::vector<uint8_t> slabs(layout.BlockBytes(), 0xCD);
            // One counter is shared by the slabs and adds up across them; the total is read only
            // after the last slab.
            HistogramCounter counter(layout.SampleCount());
            // Starting with a size_t keeps the product from being worked out in 32 bits.
            const size_t slice = size_t(4) * s[0] * s[1];
            // The source pointer stays at the start of the volume and z picks the slices, while
            // the target pointer is moved to the slab's own first slice. The end is clipped to the
            // depth for a short last slab.
            for (uint32_t z = 0; z < s[2]; z += slab)
                FillTexelSlab(v.samples.data(), s[0], s[1], s[2], z, std::min(s[2], z + slab),
                              slabs.data() + slice * z, &counter);
            uint32_t histogram[256];
            counter.Total(histogram);
            EXPECT_EQ(testutil::FirstDifference(whole, slabs.data(), whole.size()), "");
            EXPECT_TRUE(std::equal(histogram, histogram + 256, expectedHistogram));
        }
}
