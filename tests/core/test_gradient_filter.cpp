// The texel block's normals recomputed from its values: the load's own central differences
// byte for byte, and the Sobel-type operator calming noise while keeping a surface's direction.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GradientFilter.h"
#include "TexelBlock.h"

namespace
{

std::vector<uint8_t> Texels(const std::vector<uint8_t>& samples, uint32_t w, uint32_t h, uint32_t d)
{
    std::vector<uint8_t> texels(size_t(w) * h * d * 4, 0);
    uint32_t histogram[256];
    FillTexelBlock(samples.data(), MakeTightLayout(w, h, d), texels.data(), histogram);
    return texels;
}

// A ramp rising along x by `slope` a sample, with uniform noise of +-noise added.
std::vector<uint8_t> NoisyRamp(uint32_t side, int slope, int noise, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> jitter(-noise, noise);
    std::vector<uint8_t> samples(size_t(side) * side * side);
    for (uint32_t z = 0; z < side; ++z)
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x)
            {
                const int v = 40 + slope * int(x) + jitter(random);
                samples[x + side * (y + side * size_t(z))] =
                    static_cast<uint8_t>(std::min(255, std::max(0, v)));
            }
    return samples;
}

// The mean angle in degrees between the decoded normals of the inner texels (one texel away
// from every face) and the direction `expected`.
double MeanAngle(const std::vector<uint8_t>& texels, uint32_t side, const float expected[3])
{
    double sum = 0.0;
    int count = 0;
    for (uint32_t z = 1; z + 1 < side; ++z)
        for (uint32_t y = 1; y + 1 < side; ++y)
            for (uint32_t x = 1; x + 1 < side; ++x)
            {
                const uint8_t* t = &texels[4 * (x + side * (y + side * size_t(z)))];
                float n[3], length = 0.0f;
                for (int c = 0; c < 3; ++c)
                {
                    n[c] = t[1 + c] / 127.0f - 1.0f;
                    length += n[c] * n[c];
                }
                const float dot = (n[0] * expected[0] + n[1] * expected[1] + n[2] * expected[2]) /
                                  std::sqrt(length);
                sum += std::acos(std::max(-1.0f, std::min(1.0f, dot))) * 180.0 / M_PI;
                ++count;
            }
    return sum / count;
}

}  // namespace

// Switching the smoothing off again must give back exactly what the load made, on sizes that
// take the vector kernels' ends and the single-texel edges.
TEST(GradientFilter, CentralDifferencesAreTheLoadsBytes)
{
    const uint32_t sizes[][3] = {{1, 1, 1}, {1, 5, 3}, {9, 2, 4}, {17, 16, 5}, {33, 7, 3}};
    std::mt19937 random(7);
    for (const auto& size : sizes)
    {
        const std::string name =
            std::to_string(size[0]) + "x" + std::to_string(size[1]) + "x" + std::to_string(size[2]);
        std::vector<uint8_t> samples(size_t(size[0]) * size[1] * size[2]);
        for (uint8_t& s : samples)
            s = static_cast<uint8_t>(random());
        const std::vector<uint8_t> loaded = Texels(samples, size[0], size[1], size[2]);
        std::vector<uint8_t> texels = loaded;
        ASSERT_TRUE(
            RecomputeNormals(texels.data(), size[0], size[1], size[2], GradientOperator::Sobel));
        if (samples.size() > 1)
            EXPECT_NE(texels, loaded) << name << ": the smoothing changed something";
        for (size_t i = 0; i < texels.size(); i += 4)
            ASSERT_EQ(texels[i], loaded[i]) << name << ": the values stay";
        ASSERT_TRUE(RecomputeNormals(texels.data(), size[0], size[1], size[2],
                                     GradientOperator::CentralDifferences));
        EXPECT_EQ(texels, loaded) << name;
    }
}

// A noisy ramp: the Sobel-type normals stray less from the ramp's direction than the central
// differences do; on a clean ramp (and in a region of one value) both give the same.
TEST(GradientFilter, SobelNormalsVaryLessOnNoise)
{
    const uint32_t side = 24;
    // The normal points towards lower values.
    const float down[3] = {-1.0f, 0.0f, 0.0f};
    const struct
    {
        const char* name;
        int slope;
        int noise;
        double ratioAtMost;  // of the Sobel-type spread to the central differences' spread
    } rows[] = {
        {"gentle ramp, strong noise", 2, 6, 0.6},
        {"steep ramp, weak noise", 8, 3, 0.5},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> central =
            Texels(NoisyRamp(side, row.slope, row.noise, 3), side, side, side);
        std::vector<uint8_t> sobel = central;
        ASSERT_TRUE(RecomputeNormals(sobel.data(), side, side, side, GradientOperator::Sobel));
        const double centralAngle = MeanAngle(central, side, down);
        const double sobelAngle = MeanAngle(sobel, side, down);
        EXPECT_GT(centralAngle, 5.0) << "the noise shows in the central differences";
        EXPECT_LE(sobelAngle, row.ratioAtMost * centralAngle);
    }
    // Without noise the surface keeps its direction exactly.
    std::vector<uint8_t> clean = Texels(NoisyRamp(side, 4, 0, 3), side, side, side);
    ASSERT_TRUE(RecomputeNormals(clean.data(), side, side, side, GradientOperator::Sobel));
    EXPECT_EQ(MeanAngle(clean, side, down), 0.0);

    // One value everywhere: no gradient, encoded 127 by both.
    std::vector<uint8_t> flat = Texels(std::vector<uint8_t>(27, 90), 3, 3, 3);
    ASSERT_TRUE(RecomputeNormals(flat.data(), 3, 3, 3, GradientOperator::Sobel));
    for (size_t i = 0; i < flat.size(); i += 4)
        EXPECT_EQ(flat[i + 1] + flat[i + 2] + flat[i + 3], 3 * 127) << "texel " << i / 4;
}
