// The texel block against a plain reference on random volumes, normal encoding on its whole
// domain, placement in the texture, memory, and the data set limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "TexelBlock.h"
#include "VolumeDescription.h"

namespace
{

using testutil::Bytes;
using testutil::EncodeComponent;
using testutil::FirstDifference;
using testutil::RandomVolume;
using testutil::ReferenceBlock;
using testutil::Volume;

// Every kernel that this processor runs, with its name for failure messages.
struct NamedKernel
{
    // Passed straight to the fill and encode functions, so one loop body can test the paths in
    // turn.
    TexelKernel kernel;
    const char* name;
};

// Asks TexelKernelAvailable about the four choices and keeps those that can run, in list order. A
// kernel that is left out is printed, because a passing run would otherwise look as if it had
// covered that kernel too.
std::vector<NamedKernel> RunnableKernels()
{
    std::vector<NamedKernel> kernels;
    // The loop variable refers into a temporary array that lives until the loop ends; push_back
    // copies the entry, so the returned vector does not depend on it.
    for (const NamedKernel& k :
         {NamedKernel{TexelKernel::Fastest, "fastest"}, NamedKernel{TexelKernel::Scalar, "scalar"},
          NamedKernel{TexelKernel::Avx2, "avx2"}, NamedKernel{TexelKernel::Avx512, "avx512"}})
        if (TexelKernelAvailable(k.kernel))
            kernels.push_back(k);
        else
            std::printf("The %s kernel cannot run here and is not tested.\n", k.name);
    return kernels;
}

}  // namespace

// ---------------------------------------------------------------------------
// Texel block, no GL
// ---------------------------------------------------------------------------

TEST(TexelBlock, EveryPathMatchesTheReferenceByteForByte)
{
    // Widths 15 to 17, 31 to 33 and 47 to 49 lie on both sides of multiples of 16, where code that
    // works on blocks of samples changes over to its remainder. Sides of 1 leave a sample with no
    // neighbour along that axis.
    const uint32_t sizes[][3] = {
        {1, 1, 1},   {1, 1, 9},     {9, 1, 1},   {1, 9, 1},   {2, 2, 2},    {3, 5, 7},
        {17, 9, 3},  {16, 16, 16},  {40, 33, 5}, {8, 30, 31}, {64, 64, 64}, {100, 37, 61},
        {10, 9, 40}, {130, 129, 2}, {15, 3, 2},  {24, 4, 4},  {25, 2, 3},   {31, 2, 3},
        {32, 3, 2},  {33, 2, 2},    {47, 2, 3},  {48, 3, 2},  {49, 2, 2},   {257, 3, 2}};
    const std::vector<NamedKernel> kernels = RunnableKernels();
    int seed = 1;
    for (const auto& size : sizes)
        for (int kind = 0; kind < 3; ++kind)
        {
            // The 24 sizes times 3 kinds give 72 volumes with seeds 1 to 72. A seed depends on the
            // position in the table, so inserting a size changes the random data of the sizes
            // after it.
            const Volume v = RandomVolume(size[0], size[1], size[2], kind, seed++);
            SCOPED_TRACE(std::to_string(v.width) + "x" + std::to_string(v.height) + "x" +
                         std::to_string(v.depth) + " kind " + std::to_string(kind));
            uint32_t expectedHistogram[256];
            const std::vector<uint8_t> expected = ReferenceBlock(v, expectedHistogram);
            const TexelLayout layout = MakeTexelLayout(v.width, v.height, v.depth);
            // This must stop the test on a mismatch: the comparison below reads expected.size()
            // bytes from a block allocated with BlockBytes().
            ASSERT_EQ(layout.BlockBytes(), expected.size());

            for (const NamedKernel& named : kernels)
                for (bool fromStream : {false, true})
                {
                    const TexelKernel kernel = named.kernel;
                    SCOPED_TRACE(std::string(named.name) +
                                 (fromStream ? " from stream" : " from memory"));
                    // A fresh block for each run keeps bytes written by the previous kernel from
                    // hiding texels that this one misses.
                    TexelBlock block;
                    ASSERT_TRUE(block.Allocate(layout.BlockBytes()));
                    uint32_t histogram[256];
                    // The fill has to set the counts itself. A bin that it skips, or adds to
                    // without clearing first, keeps a trace of 0xDEAD and fails the comparison.
                    std::fill(histogram, histogram + 256, 0xDEADu);
                    if (fromStream)
                    {
                        std::istringstream in(Bytes(v));
                        ASSERT_TRUE(
                            FillTexelBlockFromStream(in, layout, block.Data(), histogram, kernel));
                    }
                    else
                        FillTexelBlock(v.samples.data(), layout, block.Data(), histogram, kernel);
                    EXPECT_EQ(FirstDifference(expected, block.Data(), expected.size()), "");
                    EXPECT_TRUE(std::equal(histogram, histogram + 256, expectedHistogram));
                }
        }
}

// Every (difference, length) pair that 8-bit samples can give: all sorted triples
// 0 <= a <= b <= c <= 255 and their negations (each component runs the same arithmetic).
TEST(TexelBlock, NormalEncodingOnTheWholeDomain)
{
    // There are 258 * 257 * 256 / 6 = 2829056 sorted triples, so both signs give 5658112 triples,
    // or about 34 MB of 16-bit differences. The zero triple occurs twice, which does no harm.
    std::vector<int16_t> differences;
    for (int a = 0; a <= 255; ++a)
        for (int b = a; b <= 255; ++b)
            for (int c = b; c <= 255; ++c)
                for (int sign : {1, -1})
                {
                    differences.push_back(int16_t(sign * a));
                    differences.push_back(int16_t(sign * b));
                    differences.push_back(int16_t(sign * c));
                }
    const size_t count = differences.size() / 3;
    // 127 is the code of a zero component. Triples with no gradient keep it in all three bytes,
    // since the loop below skips them to avoid normalizing a zero vector.
    std::vector<uint8_t> expected(3 * count, 127);
    for (size_t i = 0; i < count; ++i)
    {
        const int16_t* d = &differences[3 * i];
        // The inputs are differences between the two neighbours of a sample, two steps apart, so
        // half of each is the gradient: (10, 0, 0) becomes (5, 0, 0).
        const Vector3 g(float(d[0]) / 2.0f, float(d[1]) / 2.0f, float(d[2]) / 2.0f);
        if (LengthSquared(g) != 0.0f)
        {
            const Vector3 unit = Normalize(g);
            // The normal points against the gradient, towards lower values, hence the minus sign.
            // For (10, 0, 0) the unit vector is (1, 0, 0), and the encoded component is that of
            // -1, which is 0.
            expected[3 * i] = EncodeComponent(-unit.x);
            expected[3 * i + 1] = EncodeComponent(-unit.y);
            expected[3 * i + 2] = EncodeComponent(-unit.z);
        }
    }
    for (const NamedKernel& named : RunnableKernels())
    {
        SCOPED_TRACE(named.name);
        std::vector<uint8_t> encoded(3 * count);
        EncodeNormals(differences.data(), count, encoded.data(), named.kernel);
        size_t mismatches = 0;
        // The comparison comes first so that the counter rises for wrong triples alone. The first
        // five are reported in detail and the rest are just counted, which keeps a broken kernel
        // from printing millions of lines.
        for (size_t i = 0; i < count; ++i)
            if (std::memcmp(&expected[3 * i], &encoded[3 * i], 3) != 0 && ++mismatches <= 5)
            {
                const int16_t* d = &differences[3 * i];
                ADD_FAILURE() << "(" << d[0] << ", " << d[1] << ", " << d[2] << ") gives "
                              << int(encoded[3 * i]) << " " << int(encoded[3 * i + 1]) << " "
                              << int(encoded[3 * i + 2]) << ", expected " << int(expected[3 * i])
                              << " " << int(expected[3 * i + 1]) << " " << int(expected[3 * i + 2]);
            }
        EXPECT_EQ(mismatches, 0u);
    }
}

// A stream that ends early still counts as success: the missing samples are taken as 0 in the
// texels, in their neighbours' gradients and in the histogram.
TEST(TexelBlock, ShortDataIsZeroAndCounted)
{
    // Of the 385 samples, the stream holds none, one, 100 (which ends inside a row of 11) or all
    // but the last.
    for (size_t available : {size_t(0), size_t(1), size_t(100), size_t(11 * 7 * 5 - 1)})
    {
        SCOPED_TRACE(available);
        Volume v = RandomVolume(11, 7, 5, 0, 99);
        std::istringstream in(Bytes(v).substr(0, available));
        // The stream has already copied its bytes, so zeroing the tail here changes just the
        // reference, which then describes what the short read should give.
        std::fill(v.samples.begin() + available, v.samples.end(), 0);
        uint32_t expectedHistogram[256];
        const std::vector<uint8_t> expected = ReferenceBlock(v, expectedHistogram);
        const TexelLayout layout = MakeTexelLayout(11, 7, 5);
        TexelBlock block;
        ASSERT_TRUE(block.Allocate(layout.BlockBytes()));
        uint32_t histogram[256];
        ASSERT_TRUE(FillTexelBlockFromStream(in, layout, block.Data(), histogram));
        EXPECT_EQ(FirstDifference(expected, block.Data(), expected.size()), "");
        EXPECT_TRUE(std::equal(histogram, histogram + 256, expectedHistogram));
        // A lower bound, since random samples may be 0 themselves: with 100 bytes available at
        // least 285 samples must fall in bin 0.
        EXPECT_EQ(histogram[0] >= 11 * 7 * 5 - available, true);
    }
}

TEST(TexelBlock, GradientConstantAndPlacementCases)
{
    // Right neighbour 10 higher, the others equal: g = (5, 0, 0), n = (-1, 0, 0).
    {
        // The middle sample has 40 on its left and 50 on its right, a difference of 10. Along y
        // and z it has no neighbours, and those components must come out as zero.
        const Volume v{3, 1, 1, {40, 40, 50}};
        const TexelLayout layout = MakeTexelLayout(3, 1, 1);
        EXPECT_EQ(layout.sizeX, 3u);
        std::vector<uint8_t> block(layout.BlockBytes(), 0);
        uint32_t histogram[256];
        FillTexelBlock(v.samples.data(), layout, block.data(), histogram);
        const uint8_t* texel = &block[layout.TexelOffset(1, 0, 0)];
        EXPECT_EQ(std::vector<int>(texel, texel + 4), (std::vector<int>{40, 0, 127, 127}));
        // The 3 x 1 x 1 row sits in a 3-cube with one empty layer on each side in y and z, so the
        // middle sample is texel 1 + 3 + 9 = 13, at byte 52.
        EXPECT_EQ(layout.TexelOffset(1, 0, 0), 4u * (1 + 3 * 1 + 9 * 1));  // centred in y and z
    }
    // Constant data: flat normals in every sample texel, one histogram bin.
    {
        const Volume v{6, 5, 4, std::vector<uint8_t>(120, 77)};
        const TexelLayout layout = MakeTexelLayout(6, 5, 4);
        std::vector<uint8_t> block(layout.BlockBytes(), 0);
        uint32_t histogram[256];
        FillTexelBlock(v.samples.data(), layout, block.data(), histogram);
        for (uint32_t z = 0; z < 4; ++z)
            for (uint32_t y = 0; y < 5; ++y)
                for (uint32_t x = 0; x < 6; ++x)
                {
                    const uint8_t* texel = &block[layout.TexelOffset(x, y, z)];
                    ASSERT_EQ(std::vector<int>(texel, texel + 4),
                              (std::vector<int>{77, 127, 127, 127}));
                }
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(histogram[i], i == 77 ? 120u : 0u) << i;
    }
    // Placement worked out by hand: 2 x 5 x 3 in a 5-cube starts at texel (1, 0, 1).
    {
        // The values 1 to 30 are all different and none is 0, so a swapped axis or a shifted
        // sample shows, and padding cannot be mistaken for data.
        Volume v{2, 5, 3, std::vector<uint8_t>(30)};
        for (size_t i = 0; i < 30; ++i)
            v.samples[i] = static_cast<uint8_t>(i + 1);
        // The cube's side is the longest side, 5. The free space is halved and rounded down: (5 -
        // 2) / 2 = 1 in x, 0 in y and (5 - 3) / 2 = 1 in z.
        const TexelLayout layout = MakeTexelLayout(2, 5, 3);
        EXPECT_EQ(layout.sizeZ, 5u);
        std::vector<uint8_t> block(layout.BlockBytes(), 0);
        uint32_t histogram[256];
        FillTexelBlock(v.samples.data(), layout, block.data(), histogram);
        for (uint32_t k = 0; k < 5; ++k)
            for (uint32_t j = 0; j < 5; ++j)
                for (uint32_t i = 0; i < 5; ++i)
                {
                    const bool inside = i >= 1 && i <= 2 && k >= 1 && k <= 3;
                    // The offset is written out here instead of calling TexelOffset, so an error
                    // in that function cannot cancel itself out. Sample (0, 0, 0) is expected at
                    // texel 1 + 25 = 26, byte 104.
                    const int r = block[4 * (i + 5 * j + 25 * k)];
                    EXPECT_EQ(r, inside ? v.At(i - 1, j, k - 1) : 0) << i << "," << j << "," << k;
                }
    }
}

TEST(TexelBlock, AllocationIsZeroedAndRefusesTheImpossible)
{
    for (uint64_t bytes : {uint64_t(4), uint64_t(4096), uint64_t(3) << 20, uint64_t(64) << 20})
    {
        TexelBlock block;
        ASSERT_TRUE(block.Allocate(bytes));
        ASSERT_EQ(block.Size(), bytes);
        const uint8_t* data = block.Data();
        EXPECT_TRUE(std::all_of(data, data + bytes, [](uint8_t b) { return b == 0; })) << bytes;
        // Writing the last byte shows that the block is usable to its end. It also leaves the
        // memory dirty, so a later block that reused it without clearing could fail the zero
        // check.
        block.Data()[bytes - 1] = 1;
    }
    TexelBlock huge;
    // 2^62 bytes is more than a process can address, so the request has to fail by its return
    // value and leave the data pointer null.
    EXPECT_FALSE(huge.Allocate(uint64_t(1) << 62));
    EXPECT_EQ(huge.Data(), nullptr);
}

TEST(VolumeLimits, TheChecksInTheirOrder)
{
    // Rows that break two rules fix the order: {4, 4, 0, 2} reports the zero side before the
    // components, and 65536 x 65536 reports the size before the texture limit. That product is
    // 2^32, which would wrap to 0 in 32 bits; 65535 x 65535 = 4294836225 still fits and fails on
    // the texture limit alone.
    struct Case
    {
        uint32_t w, h, d, c;
        VolumeLimitStatus status;
    } cases[] = {
        {256, 256, 113, 1, VolumeLimitStatus::Ok},
        {2048, 1, 1, 1, VolumeLimitStatus::Ok},
        {0, 4, 4, 1, VolumeLimitStatus::ZeroDimension},
        {4, 4, 0, 2, VolumeLimitStatus::ZeroDimension},
        {4, 4, 4, 2, VolumeLimitStatus::TwoComponents},
        {4, 4, 4, 3, VolumeLimitStatus::UnsupportedComponents},
        {65536, 65536, 1, 1, VolumeLimitStatus::SizeTooLarge},
        {4294967295u, 4294967295u, 4294967295u, 1, VolumeLimitStatus::SizeTooLarge},
        {65536, 32768, 2, 1, VolumeLimitStatus::SizeTooLarge},
        {65535, 65535, 1, 1, VolumeLimitStatus::TextureTooLarge},
        {2049, 1, 1, 1, VolumeLimitStatus::TextureTooLarge},
    };
    // The last argument is the largest texture side, here 2048: a side of 2048 passes and 2049 is
    // refused.
    for (const Case& c : cases)
        EXPECT_EQ(CheckVolumeLimits(c.w, c.h, c.d, c.c, 2048), c.status)
            << c.w << " " << c.h << " " << c.d << " " << c.c;
}
