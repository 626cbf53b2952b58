// The volume texture: the texel block against a plain reference on random volumes, placement
// in the texture, the description file and every failure of a load, the uploaded texture read
// back from GL, the histogram and texture-unit binding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "MathCommon.h"
#include "VolumeTexture.h"

namespace
{

struct Volume
{
    uint32_t width, height, depth;
    // Holds width * height * depth bytes, with x running fastest and z slowest.
    std::vector<uint8_t> samples;

    uint8_t At(uint32_t x, uint32_t y, uint32_t z) const
    {
        // Widening to size_t before multiplying keeps the index out of 32-bit arithmetic. In a 2 x
        // 5 x 3 volume, (1, 2, 1) gives 1 + 2 * 2 + 10 * 1 = 15.
        return samples[x + size_t(width) * y + size_t(width) * height * z];
    }
};

uint8_t Encode(float c)
{
    // Maps -1 to 0, 0 to 127 and 1 to 254. The cast to int cuts off the fraction, so 0.5 gives
    // 190.5 and then 190, and a value that rounding pushed slightly below -1 still gives 0.
    return static_cast<uint8_t>(static_cast<int>(127.0f * (c + 1.0f)));
}

// The block and histogram written out plainly, one sample at a time, with the library's
// Vector3 and Normalize. The data set is centred in its N x N x N cube on every axis.
std::vector<uint8_t> ReferenceBlock(const Volume& v, uint32_t histogram[256])
{
    const uint32_t n = std::max({v.width, v.height, v.depth});
    // Integer division rounds the margin down. A depth of 113 in a cube of 256 starts at (256 -
    // 113) / 2 = 71, and the spare layer falls at the far end.
    const uint32_t x0 = (n - v.width) / 2, y0 = (n - v.height) / 2, z0 = (n - v.depth) / 2;
    // Texels outside the data stay zero in all four bytes. That differs from a sample with no
    // gradient, whose normal bytes are 127.
    std::vector<uint8_t> block(size_t(n) * n * n * 4, 0);
    std::fill(histogram, histogram + 256, 0u);
    for (uint32_t z = 0; z < v.depth; ++z)
        for (uint32_t y = 0; y < v.height; ++y)
            for (uint32_t x = 0; x < v.width; ++x)
            {
                const uint8_t s = v.At(x, y, z);
                ++histogram[s];
                // Neighbours are clamped to the volume. At a border one of them is the sample
                // itself, yet the difference is still halved, and on an axis of length 1 both are
                // the sample, so that component is 0.
                const uint32_t xp = std::min(x + 1, v.width - 1), xm = x > 0 ? x - 1 : 0;
                const uint32_t yp = std::min(y + 1, v.height - 1), ym = y > 0 ? y - 1 : 0;
                const uint32_t zp = std::min(z + 1, v.depth - 1), zm = z > 0 ? z - 1 : 0;
                // The bytes are promoted to int before the subtraction, so a falling value gives a
                // negative difference and does not wrap.
                const Vector3 g(float(v.At(xp, y, z) - v.At(xm, y, z)) / 2.0f,
                                float(v.At(x, yp, z) - v.At(x, ym, z)) / 2.0f,
                                float(v.At(x, y, zp) - v.At(x, y, zm)) / 2.0f);
                // A zero gradient has no direction and must not be normalised. The zero vector
                // encodes as 127, 127, 127.
                Vector3 normal(0.0f, 0.0f, 0.0f);
                if (LengthSquared(g) != 0.0f)
                {
                    const Vector3 unit = Normalize(g);
                    // The normal points against the gradient, from higher to lower values.
                    normal = Vector3(-unit.x, -unit.y, -unit.z);
                }
                uint8_t* texel =
                    &block[4 * ((x + x0) + size_t(n) * ((y + y0) + size_t(n) * (z + z0)))];
                texel[0] = s;
                texel[1] = Encode(normal.x);
                texel[2] = Encode(normal.y);
                texel[3] = Encode(normal.z);
            }
    return block;
}

// Random samples of three kinds: any byte, few distinct values (many zero and one-sided
// gradients) and a smooth field (small gradients of every direction).
Volume RandomVolume(uint32_t w, uint32_t h, uint32_t d, int kind, uint32_t seed)
{
    // The standard fixes the output of mt19937 for a given seed, and the code uses it directly,
    // without a distribution, so the same samples arise with every standard library.
    std::mt19937 random(seed);
    Volume v{w, h, d, std::vector<uint8_t>(size_t(w) * h * d)};
    // The list holds both ends of the byte range, so differences up to 255 in either direction
    // occur.
    const uint8_t few[] = {0, 1, 2, 128, 254, 255};
    size_t i = 0;
    for (uint32_t z = 0; z < d; ++z)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x, ++i)
            {
                if (kind == 0)
                    v.samples[i] = static_cast<uint8_t>(random());
                else if (kind == 1)
                    v.samples[i] = few[random() % 6];
                else
                    v.samples[i] =
                        static_cast<uint8_t>((x * 7 + y * 3 + z * 5) % 256 + random() % 3);
            }
    return v;
}

std::string Bytes(const Volume& v)
{
    return std::string(v.samples.begin(), v.samples.end());
}

// First differing byte, for a readable failure.
std::string FirstDifference(const std::vector<uint8_t>& a, const uint8_t* b, size_t size)
{
    // Returns an empty string when the bytes agree, which the callers compare with "". Both arrays
    // must hold at least size bytes. Byte 10, for example, is reported as texel 2 byte 2.
    for (size_t i = 0; i < size; ++i)
        if (a[i] != b[i])
            return "texel " + std::to_string(i / 4) + " byte " + std::to_string(i % 4) + ": " +
                   std::to_string(a[i]) + " != " + std::to_string(b[i]);
    return "";
}

// Every kernel that this processor runs, with its name for failure messages.
struct NamedKernel
{
    TexelKernel kernel;
    const char* name;
};

std::vector<NamedKernel> RunnableKernels()
{
    // A kernel that the processor lacks is left out with a printed note instead of failing the
    // test, so the amount covered depends on the machine.
    std::vector<NamedKernel> kernels;
    for (const NamedKernel& k :
         {NamedKernel{TexelKernel::Fastest, "fastest"}, NamedKernel{TexelKernel::Scalar, "scalar"},
          NamedKernel{TexelKernel::Avx2, "avx2"}, NamedKernel{TexelKernel::Avx512, "avx512"}})
        if (TexelKernelAvailable(k.kernel))
            kernels.push_back(k);
        else
            std::printf("The %s kernel cannot run here and is not tested.\n", k.name);
    return kernels;
}

std::vector<uint8_t> ReadBackTexture(GLuint texture, uint32_t side)
{
    // The fill value makes a read that writes nothing differ from a zeroed or correctly filled
    // texture.
    std::vector<uint8_t> texels(size_t(side) * side * side * 4, 0xCD);
    glBindTexture(GL_TEXTURE_3D, texture);
    // Rows are packed without padding, so the bytes line up with ReferenceBlock, where a texel
    // starts at 4 * (x + side * (y + side * z)).
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_3D, 0);
    return texels;
}

GLint TextureSide(GLuint texture, GLenum which)
{
    // Stays 0 if the query fails, which is no valid side. The query reads level 0, the full-size
    // image.
    GLint value = 0;
    glBindTexture(GL_TEXTURE_3D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, which, &value);
    glBindTexture(GL_TEXTURE_3D, 0);
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Texel block, no GL
// ---------------------------------------------------------------------------

TEST(TexelBlock, EveryPathMatchesTheReferenceByteForByte)
{
    // Axes of length 1 and 2 exercise the clamped neighbours, and each axis is the longest in some
    // row. Several widths lie just below, at and above multiples of 8 and 16, where a vector
    // kernel has to deal with an incomplete last step.
    const uint32_t sizes[][3] = {
        {1, 1, 1},   {1, 1, 9},     {9, 1, 1},   {1, 9, 1},   {2, 2, 2},    {3, 5, 7},
        {17, 9, 3},  {16, 16, 16},  {40, 33, 5}, {8, 30, 31}, {64, 64, 64}, {100, 37, 61},
        {10, 9, 40}, {130, 129, 2}, {15, 3, 2},  {24, 4, 4},  {25, 2, 3},   {31, 2, 3},
        {32, 3, 2},  {33, 2, 2},    {47, 2, 3},  {48, 3, 2},  {49, 2, 2},   {257, 3, 2}};
    const std::vector<NamedKernel> kernels = RunnableKernels();
    // Each pair of size and kind gets its own seed, so the volumes differ from one another but are
    // the same on every run.
    int seed = 1;
    for (const auto& size : sizes)
        for (int kind = 0; kind < 3; ++kind)
        {
            const Volume v = RandomVolume(size[0], size[1], size[2], kind, seed++);
            SCOPED_TRACE(std::to_string(v.width) + "x" + std::to_string(v.height) + "x" +
                         std::to_string(v.depth) + " kind " + std::to_string(kind));
            uint32_t expectedHistogram[256];
            const std::vector<uint8_t> expected = ReferenceBlock(v, expectedHistogram);
            const TexelLayout layout = MakeTexelLayout(v.width, v.height, v.depth);
            // The comparison further down reads expected.size() bytes from the block, so the two
            // sizes must agree before anything is filled.
            ASSERT_EQ(layout.BlockBytes(), expected.size());

            for (const NamedKernel& named : kernels)
                for (bool fromStream : {false, true})
                {
                    const TexelKernel kernel = named.kernel;
                    SCOPED_TRACE(std::string(named.name) +
                                 (fromStream ? " from stream" : " from memory"));
                    TexelBlock block;
                    // Every run gets a new block that starts zeroed, so texels from an earlier
                    // kernel cannot hide ones that the current kernel failed to write.
                    ASSERT_TRUE(block.Allocate(layout.BlockBytes()));
                    uint32_t histogram[256];
                    // The bins start with a wrong value, so a fill that adds to them without
                    // clearing them first is noticed.
                    std::fill(histogram, histogram + 256, 0xDEADu);
                    if (fromStream)
                    {
                        // The same samples go through the stream path and the memory path and must
                        // give the same block and histogram.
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
    // Holds raw neighbour differences, not yet halved. They range from -255 to 255 and so need
    // more than 8 bits.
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
    // There are 256 * 257 * 258 / 6 = 2829056 sorted triples, and both signs make 5658112 normals
    // of three values each.
    const size_t count = differences.size() / 3;
    // 127 is the encoding of 0, so the entries for a zero gradient are right from the start and
    // the loop can skip them.
    std::vector<uint8_t> expected(3 * count, 127);
    for (size_t i = 0; i < count; ++i)
    {
        const int16_t* d = &differences[3 * i];
        // Halves as ReferenceBlock does. The differences (0, 3, 4) give (0, 1.5, 2) with length
        // 2.5, the normal (0, -0.6, -0.8) and the bytes 127, 50 and 25.
        const Vector3 g(float(d[0]) / 2.0f, float(d[1]) / 2.0f, float(d[2]) / 2.0f);
        if (LengthSquared(g) != 0.0f)
        {
            const Vector3 unit = Normalize(g);
            expected[3 * i] = Encode(-unit.x);
            expected[3 * i + 1] = Encode(-unit.y);
            expected[3 * i + 2] = Encode(-unit.z);
        }
    }
    for (const NamedKernel& named : RunnableKernels())
    {
        SCOPED_TRACE(named.name);
        std::vector<uint8_t> encoded(3 * count);
        EncodeNormals(differences.data(), count, encoded.data(), named.kernel);
        size_t mismatches = 0;
        // The counter rises only when the bytes differ, because && evaluates the comparison first.
        // All mismatches are counted, but only the first five are printed, which keeps the output
        // readable over millions of normals.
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

TEST(TexelBlock, ShortDataIsZeroAndCounted)
{
    // Covers an empty stream, a single sample, an end in the middle of a row and a stream that is
    // one sample short of the full 385.
    for (size_t available : {size_t(0), size_t(1), size_t(100), size_t(11 * 7 * 5 - 1)})
    {
        SCOPED_TRACE(available);
        // Built anew in each pass, because the zero fill below changes it.
        Volume v = RandomVolume(11, 7, 5, 0, 99);
        std::istringstream in(Bytes(v).substr(0, available));
        // The reference sees the missing samples as zeros too, so the gradients of the last real
        // samples, which have missing neighbours, are also compared.
        std::fill(v.samples.begin() + available, v.samples.end(), 0);
        uint32_t expectedHistogram[256];
        const std::vector<uint8_t> expected = ReferenceBlock(v, expectedHistogram);
        const TexelLayout layout = MakeTexelLayout(11, 7, 5);
        TexelBlock block;
        ASSERT_TRUE(block.Allocate(layout.BlockBytes()));
        uint32_t histogram[256];
        // Running out of data is not a failure: the call still returns true.
        ASSERT_TRUE(FillTexelBlockFromStream(in, layout, block.Data(), histogram));
        EXPECT_EQ(FirstDifference(expected, block.Data(), expected.size()), "");
        EXPECT_TRUE(std::equal(histogram, histogram + 256, expectedHistogram));
        // With 100 samples available at least 285 zeros are counted. There may be more, since a
        // random sample can itself be 0.
        EXPECT_EQ(histogram[0] >= 11 * 7 * 5 - available, true);
    }
}

TEST(TexelBlock, GradientConstantAndPlacementCases)
{
    // Right neighbour 10 higher, the others equal: g = (5, 0, 0), n = (-1, 0, 0).
    {
        const Volume v{3, 1, 1, {40, 40, 50}};
        const TexelLayout layout = MakeTexelLayout(3, 1, 1);
        EXPECT_EQ(layout.side, 3u);
        std::vector<uint8_t> block(layout.BlockBytes(), 0);
        uint32_t histogram[256];
        FillTexelBlock(v.samples.data(), layout, block.data(), histogram);
        const uint8_t* texel = &block[layout.TexelOffset(1, 0, 0)];
        // The normal's x of -1 encodes as 0, and the two zero components encode as 127. The first
        // byte is the sample itself, 40.
        EXPECT_EQ(std::vector<int>(texel, texel + 4), (std::vector<int>{40, 0, 127, 127}));
        EXPECT_EQ(layout.TexelOffset(1, 0, 0), 4u * (1 + 3 * 1 + 9 * 1));  // centred in y and z
    }
    // Constant data: flat normals in every sample texel, one histogram bin.
    {
        // The 120 samples are 6 * 5 * 4. With equal neighbours everywhere, the border samples must
        // come out the same as the inner ones.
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
        Volume v{2, 5, 3, std::vector<uint8_t>(30)};
        // The values run from 1 to 30 and avoid 0, so a zero in the block can only mean a texel
        // outside the data.
        for (size_t i = 0; i < 30; ++i)
            v.samples[i] = static_cast<uint8_t>(i + 1);
        const TexelLayout layout = MakeTexelLayout(2, 5, 3);
        EXPECT_EQ(layout.side, 5u);
        std::vector<uint8_t> block(layout.BlockBytes(), 0);
        uint32_t histogram[256];
        FillTexelBlock(v.samples.data(), layout, block.data(), histogram);
        for (uint32_t k = 0; k < 5; ++k)
            for (uint32_t j = 0; j < 5; ++j)
                for (uint32_t i = 0; i < 5; ++i)
                {
                    // The margins are (5 - 2) / 2 = 1 in x, 0 in y and (5 - 3) / 2 = 1 in z, so y
                    // needs no condition.
                    const bool inside = i >= 1 && i <= 2 && k >= 1 && k <= 3;
                    // The index is written out here and not taken from TexelOffset, so the
                    // placement is checked independently of the layout's own arithmetic.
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
        // Writes the last byte to check that the block can be used over its full length.
        block.Data()[bytes - 1] = 1;
    }
    TexelBlock huge;
    // No system can supply 2^62 bytes. The refusal must come as a return value of false with a
    // null pointer, not as an exception.
    EXPECT_FALSE(huge.Allocate(uint64_t(1) << 62));
    EXPECT_EQ(huge.Data(), nullptr);
}

TEST(VolumeLimits, TheChecksInTheirOrder)
{
    // Several rows break more than one limit, and the expected status shows which check comes
    // first. In 4 x 4 x 0 with two components, for example, the zero dimension wins.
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
    // The last argument is the largest texture side. 65536 * 32768 * 2 is exactly 2^32 and no
    // longer fits in 32 bits, while 65535 * 65535 = 4294836225 does fit and so fails only on the
    // texture side. The row with three maximal dimensions would overflow a 64-bit product as well.
    for (const Case& c : cases)
        EXPECT_EQ(CheckVolumeLimits(c.w, c.h, c.d, c.c, 2048), c.status)
            << c.w << " " << c.h << " " << c.d << " " << c.c;
}

// ---------------------------------------------------------------------------
// VolumeTexture with a GL context
// ---------------------------------------------------------------------------

namespace
{

class VolumeTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        harness::GLWindow::Get().MakeCurrent();
        // The slash belongs to the folder because file names are appended to it directly, here and
        // in the paths that the expected messages contain.
        folder = harness::TempDir() + "/";
    }

    // A description file beside its raw samples.
    void WriteDataSet(const std::string& name, const Volume& v, const std::string& rawName)
    {
        // The layout is a comment line, the version, the three dimensions with the number of
        // components, and then the type with the name of the raw file, which is looked up in the
        // same folder.
        harness::WriteFile(folder + name, "# made by the test\n1\n" + std::to_string(v.width) +
                                              " " + std::to_string(v.height) + " " +
                                              std::to_string(v.depth) + " 1\nRAW " + rawName +
                                              "\n");
        harness::WriteFile(folder + rawName, Bytes(v));
    }

    std::vector<unsigned> Histogram(const VolumeTexture& texture)
    {
        std::vector<unsigned> bins(256);
        texture.GetHistogram(bins.data(), 256);
        return bins;
    }

    std::string folder;
};

}  // namespace

TEST_F(VolumeTextureTest, UploadedTextureEqualsTheReferenceBlock)
{
    struct Case
    {
        uint32_t w, h, d;
    } cases[] = {{20, 13, 7}, {5, 9, 30}, {256, 256, 113}};
    for (const Case& c : cases)
    {
        // The smooth kind gives many different normals, so a swap of channels or axes on the way
        // to GL changes the result.
        const Volume v = RandomVolume(c.w, c.h, c.d, 2, c.w + c.h + c.d);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.d));
        WriteDataSet("set.vt", v, "set.raw");
        // Exists before the load so that it can record a message box. A successful load must show
        // none.
        harness::ModalRecorder recorder;
        VolumeTexture texture;
        VolumeInfo info;
        // A value that is wrong for every case shows that Load really fills in the size.
        info.size = 12345;
        ASSERT_TRUE(texture.Load("set.vt", folder, &info));
        EXPECT_TRUE(recorder.Records().empty());
        EXPECT_EQ(info.width, c.w);
        EXPECT_EQ(info.height, c.h);
        EXPECT_EQ(info.depth, c.d);
        EXPECT_EQ(info.components, 1u);
        EXPECT_EQ(info.size, c.w * c.h * c.d);
        EXPECT_EQ(texture.Width(), c.w);
        EXPECT_EQ(texture.Size(), c.w * c.h * c.d);
        // Loading does not count as binding: the texture belongs to no unit until Bind is called.
        EXPECT_EQ(texture.BoundUnit(), -1);
        ASSERT_NE(texture.TextureName(), 0u);

        uint32_t expectedHistogram[256];
        const std::vector<uint8_t> expected = ReferenceBlock(v, expectedHistogram);
        const uint32_t side = std::max({c.w, c.h, c.d});
        // The texture is a cube, so its depth is the largest dimension and not the volume's own
        // depth: 5 x 9 x 30 gives 30.
        EXPECT_EQ(TextureSide(texture.TextureName(), GL_TEXTURE_DEPTH), GLint(side));
        const std::vector<uint8_t> texels = ReadBackTexture(texture.TextureName(), side);
        EXPECT_EQ(FirstDifference(expected, texels.data(), expected.size()), "");
        EXPECT_EQ(Histogram(texture),
                  std::vector<unsigned>(expectedHistogram, expectedHistogram + 256));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        if (c.d == 113)
        {
            // Slices 71 to 183 hold the data, the rest of the cube is zero.
            const size_t slice = size_t(256) * 256 * 4;
            // The data begin at (256 - 113) / 2 = 71 and end at 71 + 113 - 1 = 183. A slice counts
            // as filled if any of its bytes is not zero.
            for (size_t k = 0; k < 256; ++k)
            {
                const bool anyData =
                    std::any_of(texels.begin() + k * slice, texels.begin() + (k + 1) * slice,
                                [](uint8_t b) { return b != 0; });
                EXPECT_EQ(anyData, k >= 71 && k <= 183) << "slice " << k;
            }
        }
    }
}

TEST_F(VolumeTextureTest, DescriptionFilesThatLoad)
{
    // Holds 4 * 3 * 2 = 24 samples of value 5, so bin 5 of the histogram shows that the whole raw
    // file was read.
    harness::WriteFile(folder + "four.raw", std::string(4 * 3 * 2, '\x05'));
    struct Case
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"comments before the version", "# a\n#b\n#\n1\n4 3 2 1\nRAW four.raw\n"},
        {"carriage returns", "# engine\r\n1\r\n4 3 2 1\r\nRAW four.raw\r\n"},
        {"extra fields and lines", "1 extra\n 4\t3 2 1 9 9\nRAW four.raw more\nnot read\n"},
        {"no final line feed", "+1\n4 3 2 1\nRAW four.raw"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        harness::WriteFile(folder + "ok.vt", c.text);
        harness::ModalRecorder recorder;
        VolumeTexture texture;
        // The info pointer is optional. The dimensions are then read from the texture object.
        EXPECT_TRUE(texture.Load("ok.vt", folder, nullptr));
        EXPECT_TRUE(recorder.Records().empty());
        EXPECT_EQ(texture.Width(), 4u);
        EXPECT_EQ(texture.Height(), 3u);
        EXPECT_EQ(texture.Depth(), 2u);
        EXPECT_EQ(Histogram(texture)[5], 24u);
    }
}

TEST_F(VolumeTextureTest, EveryFailureShowsOneBoxAndChangesNothing)
{
    // This volume is loaded before each failing load, so there is a texture, a histogram and
    // dimensions that the failure could damage.
    const Volume good = RandomVolume(5, 4, 3, 0, 7);
    WriteDataSet("good.vt", good, "good.raw");
    harness::WriteFile(folder + "big.raw", std::string(16, '\0'));
    const std::string bad = "bad.vt";
    struct Case
    {
        const char* text;  // nullptr: no description file
        // The whole text must match, unless it starts with '*': then the part between the two
        // asterisks only has to occur in the message.
        std::string message;
    } cases[] = {
        {nullptr, "The Volume Texture Description file could not be opened: bad.vt"},
        {"abc\n1\n4 4 4 1\nRAW good.raw\n", "Version number could not be read: bad.vt"},
        {"\n1\n4 4 4 1\nRAW good.raw\n", "Version number could not be read: bad.vt"},
        {"# only a comment", "Version number could not be read: bad.vt"},
        {"-1\n4 4 4 1\nRAW good.raw\n", "Version number could not be read: bad.vt"},
        {"", "Version number could not be read: bad.vt"},
        {"2\n4 4 4 1\nRAW good.raw\n",
         "The Volume Texture Description file version '2' is not supported: bad.vt"},
        {"#x\n0\n", "The Volume Texture Description file version '0' is not supported: bad.vt"},
        {"1\n", "Unexpected end of file: bad.vt"},
        {"1", "Unexpected end of file: bad.vt"},
        {"1\n# size\n4 4 4 1\nRAW good.raw\n", "Size data could not be read: bad.vt"},
        {"1\n4 4 4\nRAW good.raw\n", "Size data could not be read: bad.vt"},
        {"1\n\n4 4 4 1\nRAW good.raw\n", "Size data could not be read: bad.vt"},
        {"1\n4 4 4294967296 1\nRAW good.raw\n", "Size data could not be read: bad.vt"},
        {"1\n4 4 4 0\nRAW good.raw\n", "The number of components must be 1 or 2: bad.vt"},
        {"1\n4 4 4 3\nRAW good.raw\n", "The number of components must be 1 or 2: bad.vt"},
        {"1\n4 4 4 1\n", "Unexpected end of file: bad.vt"},
        {"1\n4 4 4 1\nRAW\n", "File type could not be read: bad.vt"},
        {"1\n4 4 4 1\n  \nRAW good.raw\n", "File type could not be read: bad.vt"},
        {"1\n4 4 4 1\nraw good.raw\n", "Unsuported image type 'raw': bad.vt"},
        {"1\n4 4 4 1\nPNG good.raw\n", "Unsuported image type 'PNG': bad.vt"},
        {"1\n4 4 4 1\nRAW missing.raw\n",
         "The Volume Texture could not be opened: " + folder + "missing.raw"},
        {"1\n4 4 4 1\nRAW .\n", "The Volume Texture could not be opened: " + folder + "."},
        // Limits that the file format does not state.
        {"1\n4 0 4 1\nRAW good.raw\n", "The volume size 4 x 0 x 4 has a dimension of 0: bad.vt"},
        {"1\n4 4 4 2\nRAW good.raw\n", "Two-component data sets are not supported: bad.vt"},
        {"1\n65536 65536 1 1\nRAW good.raw\n",
         "The volume data of 65536 x 65536 x 1 x 1 bytes does not fit in 32 bits: bad.vt"},
        {"1\n100000 1 1 1\nRAW missing.raw\n",
         "*exceeds the largest 3D texture of the graphics driver*"},
        {"1\n1 2000 1 1\nRAW big.raw\n",
         "The graphics driver cannot hold a volume texture of 2000 x 2000 x 2000 texels: bad.vt"},
    };
    // The rows also fix the order of the checks. The one with a width of 100000 names a raw file
    // that does not exist and still reports the texture limit, so that limit is tested before the
    // raw file is opened.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        // Removes the file of the previous case, without which the case that has no description
        // file would find one.
        std::remove((folder + bad).c_str());
        if (c.text)
            harness::WriteFile(folder + bad, c.text);

        VolumeTexture texture;
        {
            // Has its own scope so that it is gone before the recorder for the failing load is
            // created.
            harness::ModalRecorder quiet;
            ASSERT_TRUE(texture.Load("good.vt", folder, nullptr));
        }
        const GLuint name = texture.TextureName();
        const std::vector<unsigned> histogram = Histogram(texture);

        harness::ModalRecorder recorder;
        VolumeInfo info;
        // A marker: a failed load must leave the caller's structure as it was.
        info.width = 99;
        EXPECT_FALSE(texture.Load(bad, folder, &info));
        const std::vector<std::string> messages = recorder.ErrorMessages();
        // Guards the access to messages[0] below. The next check makes sure that no box of another
        // kind appeared beside the error.
        ASSERT_EQ(messages.size(), 1u);
        ASSERT_EQ(recorder.Records().size(), 1u);
        if (c.message[0] == '*')
            EXPECT_NE(messages[0].find(c.message.substr(1, c.message.size() - 2)),
                      std::string::npos)
                << messages[0];
        else
            EXPECT_EQ(messages[0], c.message);

        EXPECT_EQ(info.width, 99u);
        // The old texture must survive under its old name, so a load may give it up only once the
        // new one has succeeded.
        EXPECT_EQ(texture.TextureName(), name);
        EXPECT_TRUE(glIsTexture(name));
        EXPECT_EQ(Histogram(texture), histogram);
        EXPECT_EQ(texture.Width(), 5u);
        EXPECT_EQ(texture.Height(), 4u);
        EXPECT_EQ(texture.Depth(), 3u);
        EXPECT_EQ(texture.Components(), 1u);
        EXPECT_EQ(texture.Size(), 60u);
        // The error flag must be clear as well, even where the graphics driver was the one to
        // refuse the texture.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(VolumeTextureTest, ReloadReplacesAndShortRawFileLoadsWithZeros)
{
    const Volume first = RandomVolume(4, 4, 4, 0, 3);
    WriteDataSet("first.vt", first, "first.raw");
    // Promises 6 x 6 x 6 = 216 samples, holds 100 bytes of value 9.
    harness::WriteFile(folder + "short.vt", "1\n6 6 6 1\nRAW short.raw\n");
    harness::WriteFile(folder + "short.raw", std::string(100, '\x09'));

    harness::ModalRecorder recorder;
    VolumeTexture texture;
    ASSERT_TRUE(texture.Load("first.vt", folder, nullptr));
    const GLuint firstName = texture.TextureName();
    ASSERT_TRUE(texture.Load("short.vt", folder, nullptr));
    EXPECT_TRUE(recorder.Records().empty());
    // Besides the deletion, this needs the new texture to have a different name, because a reused
    // name would still count as a texture.
    EXPECT_FALSE(glIsTexture(firstName));
    const std::vector<unsigned> histogram = Histogram(texture);
    EXPECT_EQ(histogram[9], 100u);
    // The 216 - 100 = 116 missing samples are counted as zeros, and the size stays the promised
    // 216.
    EXPECT_EQ(histogram[0], 116u);
    EXPECT_EQ(texture.Size(), 216u);

    // The reference pads the samples in the same way, so the texels at the cut get their gradients
    // from the zeros that follow.
    Volume padded{6, 6, 6, std::vector<uint8_t>(216, 0)};
    std::fill(padded.samples.begin(), padded.samples.begin() + 100, 9);
    uint32_t expectedHistogram[256];
    const std::vector<uint8_t> expected = ReferenceBlock(padded, expectedHistogram);
    const std::vector<uint8_t> texels = ReadBackTexture(texture.TextureName(), 6);
    EXPECT_EQ(FirstDifference(expected, texels.data(), expected.size()), "");

    // LoadRaw on its own replaces texture and histogram but not the dimensions.
    ASSERT_TRUE(texture.LoadRaw(folder + "first.raw", 4, 4, 4, 1));
    // Width still comes from the last Load, while the GL texture already has a side of 4. Code
    // that calls LoadRaw directly has to keep track of the dimensions itself.
    EXPECT_EQ(texture.Width(), 6u);
    EXPECT_EQ(TextureSide(texture.TextureName(), GL_TEXTURE_WIDTH), 4);
    EXPECT_FALSE(texture.LoadRaw(folder + "first.raw", 4, 4, 4, 0));
    // The recorder has been in place since the start of the test, so this also shows that none of
    // the earlier loads raised an error.
    EXPECT_EQ(recorder.ErrorMessages(),
              std::vector<std::string>{"The number of components must be 1 or 2: " + folder +
                                       "first.raw"});

    const GLuint last = texture.TextureName();
    {
        // Its destructor runs at the end of this scope, and the texture of the other object must
        // still exist afterwards.
        VolumeTexture empty;  // destroying an empty texture deletes nothing
    }
    EXPECT_TRUE(glIsTexture(last));
}

TEST_F(VolumeTextureTest, DestructorDeletesTheTexture)
{
    const Volume v = RandomVolume(3, 3, 3, 0, 5);
    WriteDataSet("v.vt", v, "v.raw");
    GLuint name = 0;
    {
        // The inner scope runs the destructor while the context is current. The name is copied out
        // so that it can be checked afterwards.
        VolumeTexture texture;
        ASSERT_TRUE(texture.Load("v.vt", folder, nullptr));
        name = texture.TextureName();
        EXPECT_TRUE(glIsTexture(name));
    }
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(VolumeTextureTest, HistogramCopiesAtMost256Bins)
{
    Volume v{16, 16, 1, std::vector<uint8_t>(256)};
    for (int i = 0; i < 256; ++i)
        v.samples[i] = static_cast<uint8_t>(i / 2);  // bins 0..127 hold 2 each
    WriteDataSet("h.vt", v, "h.raw");
    VolumeTexture texture;
    // The array is longer than the histogram and filled with 7, which shows exactly which entries
    // GetHistogram wrote.
    std::vector<unsigned> bins(300, 7);
    EXPECT_EQ(texture.GetHistogram(bins.data(), 256), 0);
    EXPECT_EQ(bins[0], 0u);  // empty before the first load
    ASSERT_TRUE(texture.Load("h.vt", folder, nullptr));

    std::fill(bins.begin(), bins.end(), 7u);
    // The return value is the number of bins that were not copied, 256 - 100 = 156, and the
    // entries from 100 on keep their 7.
    EXPECT_EQ(texture.GetHistogram(bins.data(), 100), 156);
    EXPECT_EQ(bins[0], 2u);
    EXPECT_EQ(bins[99], 2u);
    EXPECT_EQ(bins[100], 7u);

    std::fill(bins.begin(), bins.end(), 7u);
    // Asking for more than 256 copies only the 256 that exist. Entry 256 stays untouched and
    // nothing is reported as left over.
    EXPECT_EQ(texture.GetHistogram(bins.data(), 300), 0);
    EXPECT_EQ(bins[127], 2u);
    EXPECT_EQ(bins[128], 0u);
    EXPECT_EQ(bins[255], 0u);
    EXPECT_EQ(bins[256], 7u);

    // A count of zero or less copies nothing, so all 256 bins are reported as left over.
    EXPECT_EQ(texture.GetHistogram(bins.data(), 0), 256);
    EXPECT_EQ(texture.GetHistogram(bins.data(), -5), 256);
}

TEST_F(VolumeTextureTest, BindAndUnbindOnUnits)
{
    const Volume v = RandomVolume(3, 3, 3, 0, 11);
    WriteDataSet("b.vt", v, "b.raw");
    VolumeTexture texture;
    ASSERT_TRUE(texture.Load("b.vt", folder, nullptr));
    const GLint name = GLint(texture.TextureName());

    // GL answers a binding query for the active unit only. The helper therefore switches units and
    // then switches back, so that it does not disturb the activeUnit checks.
    auto bindingOn = [](int unit)
    {
        GLint active = 0, binding = -1;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_3D, &binding);
        glActiveTexture(active);
        return binding;
    };
    auto activeUnit = []
    {
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        // GL reports the active unit as GL_TEXTURE0 + n, and the subtraction gives the plain
        // number that Bind takes.
        return active - GL_TEXTURE0;
    };
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    ASSERT_GE(units, 2);

    // Valid units run from 0 to units - 1. Both calls are just outside that range and must leave
    // the texture unbound.
    texture.Bind(-1);
    texture.Bind(units);
    EXPECT_EQ(texture.BoundUnit(), -1);

    texture.Bind(1);
    EXPECT_EQ(texture.BoundUnit(), 1);
    EXPECT_EQ(bindingOn(1), name);
    EXPECT_EQ(activeUnit(), 1);
    // A texture remembers a single unit, so it has to be unbound before it can move to another
    // one.
    texture.Bind(0);  // ignored while bound
    EXPECT_EQ(texture.BoundUnit(), 1);
    EXPECT_EQ(bindingOn(0), 0);

    // Makes another unit active first, so that Unbind has to go back to the unit it remembers and
    // not clear whichever one is active.
    glActiveTexture(GL_TEXTURE0);
    texture.Unbind();
    EXPECT_EQ(texture.BoundUnit(), -1);
    EXPECT_EQ(bindingOn(1), 0);
    EXPECT_EQ(activeUnit(), 1);  // left at the unit it was bound to
    // A second Unbind has nothing to release and leaves the active unit alone.
    texture.Unbind();
    EXPECT_EQ(activeUnit(), 1);

    // After Unbind the texture can be bound again, this time to a different unit.
    texture.Bind(0);
    EXPECT_EQ(bindingOn(0), name);
    texture.Unbind();
    EXPECT_EQ(bindingOn(0), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
