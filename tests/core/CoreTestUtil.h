// Helpers shared by the tests and fuzzers: geometry expectations, and the texel block written out
// plainly, one sample at a time, as the reference the kernels are held against.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "MathCommon.h"
#include "SliceGeometry.h"
#include "TransferFunction.h"

#if defined(GTEST_INCLUDE_GTEST_GTEST_H_) || defined(GOOGLETEST_INCLUDE_GTEST_GTEST_H_)
#define HALCOSA_TEST_HAS_GTEST 1
#endif

namespace testutil
{

#if defined(HALCOSA_TEST_HAS_GTEST)
// Each coordinate within tolerance; `what` names the case in a failure.
inline void ExpectNear(float x, float y, float z, const Vector3& expected, float tolerance,
                       const std::string& what)
{
    EXPECT_NEAR(x, expected.x, tolerance) << what;
    EXPECT_NEAR(y, expected.y, tolerance) << what;
    EXPECT_NEAR(z, expected.z, tolerance) << what;
}
inline void ExpectNear(const Point3& actual, const Point3& expected, float tolerance,
                       const std::string& what)
{
    ExpectNear(actual.x, actual.y, actual.z, Vector3(expected.x, expected.y, expected.z), tolerance,
               what);
}
inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance,
                       const std::string& what)
{
    ExpectNear(actual.x, actual.y, actual.z, expected, tolerance, what);
}
inline void ExpectNear(const float* actual, const Point3& expected, float tolerance,
                       const std::string& what)
{
    ExpectNear(actual[0], actual[1], actual[2], Vector3(expected.x, expected.y, expected.z),
               tolerance, what);
}
#endif

// A data set in memory: width x height x depth 8-bit samples, x fastest.
struct Volume
{
    uint32_t width, height, depth;
    std::vector<uint8_t> samples;

    uint8_t At(uint32_t x, uint32_t y, uint32_t z) const
    {
        return samples[x + size_t(width) * y + size_t(width) * height * z];
    }
};

inline uint8_t EncodeComponent(float c)
{
    return static_cast<uint8_t>(static_cast<int>(127.0f * (c + 1.0f)));
}

// The block and histogram written out plainly, one sample at a time, with the library's
// Vector3 and Normalize. By default the data set is centred in its N x N x N cube on every
// axis; tight: the block is the data set's own size.
inline std::vector<uint8_t> ReferenceBlock(const Volume& v, uint32_t histogram[256],
                                           bool tight = false)
{
    const uint32_t n = std::max({v.width, v.height, v.depth});
    const uint32_t sx = tight ? v.width : n, sy = tight ? v.height : n, sz = tight ? v.depth : n;
    const uint32_t x0 = (sx - v.width) / 2, y0 = (sy - v.height) / 2, z0 = (sz - v.depth) / 2;
    std::vector<uint8_t> block(size_t(sx) * sy * sz * 4, 0);
    std::fill(histogram, histogram + 256, 0u);
    for (uint32_t z = 0; z < v.depth; ++z)
        for (uint32_t y = 0; y < v.height; ++y)
            for (uint32_t x = 0; x < v.width; ++x)
            {
                const uint8_t s = v.At(x, y, z);
                ++histogram[s];
                const uint32_t xp = std::min(x + 1, v.width - 1), xm = x > 0 ? x - 1 : 0;
                const uint32_t yp = std::min(y + 1, v.height - 1), ym = y > 0 ? y - 1 : 0;
                const uint32_t zp = std::min(z + 1, v.depth - 1), zm = z > 0 ? z - 1 : 0;
                const Vector3 g(float(v.At(xp, y, z) - v.At(xm, y, z)) / 2.0f,
                                float(v.At(x, yp, z) - v.At(x, ym, z)) / 2.0f,
                                float(v.At(x, y, zp) - v.At(x, y, zm)) / 2.0f);
                Vector3 normal(0.0f, 0.0f, 0.0f);
                if (LengthSquared(g) != 0.0f)
                {
                    const Vector3 unit = Normalize(g);
                    normal = Vector3(-unit.x, -unit.y, -unit.z);
                }
                uint8_t* texel =
                    &block[4 * ((x + x0) + size_t(sx) * ((y + y0) + size_t(sy) * (z + z0)))];
                texel[0] = s;
                texel[1] = EncodeComponent(normal.x);
                texel[2] = EncodeComponent(normal.y);
                texel[3] = EncodeComponent(normal.z);
            }
    return block;
}

// Random samples of three kinds: any byte, few distinct values (many zero and one-sided
// gradients) and a smooth field (small gradients of every direction).
inline Volume RandomVolume(uint32_t w, uint32_t h, uint32_t d, int kind, uint32_t seed)
{
    std::mt19937 random(seed);
    Volume v{w, h, d, std::vector<uint8_t>(size_t(w) * h * d)};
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

inline std::string Bytes(const Volume& v)
{
    return std::string(v.samples.begin(), v.samples.end());
}

// First differing byte, for a readable failure; empty when equal.
inline std::string FirstDifference(const std::vector<uint8_t>& a, const uint8_t* b, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (a[i] != b[i])
            return "texel " + std::to_string(i / 4) + " byte " + std::to_string(i % 4) + ": " +
                   std::to_string(a[i]) + " != " + std::to_string(b[i]);
    return "";
}

// The default channel, a ramp from (0, 0) to (255, 1), and the ".plot" text of four of them.
inline const std::vector<PlotPoint>& Ramp()
{
    static const std::vector<PlotPoint> ramp = {PlotPoint{0.0f, 0}, PlotPoint{1.0f, 255}};
    return ramp;
}
constexpr const char* DEFAULT_PLOT_FILE = "r 2\n0 0\n255 1\n"
                                          "g 2\n0 0\n255 1\n"
                                          "b 2\n0 0\n255 1\n"
                                          "a 2\n0 0\n255 1\n";

// A control point, for tables of channels.
inline PlotPoint P(int dataValue, float value)
{
    return PlotPoint{value, static_cast<uint8_t>(dataValue)};
}

// The cube [-1, 1]^3.
inline CubeFrame UnitFrame()
{
    CubeDef def;
    def.center = Point3(0, 0, 0);
    def.size = 2;
    return CreateFrame(def);
}

// The slices of the unit cube in independent scratch arrays, so the cube's own ones are not what a
// test compares with.
struct Slices
{
    SliceVertex vertices[MAX_SLICE_VERTICES];
    uint16_t indices[MAX_SLICE_INDICES];
    SliceCounts counts;

    Slices(const Vector3& direction, int planes)
    {
        std::memset(vertices, 0xAB, sizeof(vertices));
        std::memset(indices, 0xAB, sizeof(indices));
        counts = BuildSlices(UnitFrame(), Normalize(direction), planes, vertices, indices);
    }
    Point3 Position(int i) const
    {
        return Point3(vertices[i].position[0], vertices[i].position[1], vertices[i].position[2]);
    }
};

// What the sampler must give for entry i, written out from the channel's definition.
inline float ExpectedSample(const std::vector<PlotPoint>& points, int i)
{
    if (i == 255)
        return points.back().value;
    for (size_t s = 0; s + 1 < points.size(); ++s)
    {
        const int d0 = points[s].dataValue, d1 = points[s + 1].dataValue;
        if (i >= d0 && i < d1)
        {
            const float t = static_cast<float>(i - d0) / static_cast<float>(d1 - d0);
            return (points[s + 1].value - points[s].value) * t + points[s].value;
        }
    }
    return NAN;
}

}  // namespace testutil
