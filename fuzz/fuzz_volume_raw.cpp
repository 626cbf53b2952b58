// Fuzz target for the texel block: arbitrary dimensions (kept small so that a run stays fast)
// and arbitrary, possibly too few, sample bytes. The streamed fill with the fastest kernel and
// the in-memory fill with the scalar kernel must both equal a plain per-sample computation,
// write nothing outside the sample texels, and count exactly width x height x depth samples.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "MathCommon.h"
#include "VolumeTexture.h"

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

uint8_t Encode(float c)
{
    return static_cast<uint8_t>(static_cast<int>(127.0f * (c + 1.0f)));
}

// One sample at a time, neighbours clamped, with the library's Vector3 and Normalize.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& s, uint32_t w, uint32_t h, uint32_t d,
                               uint32_t histogram[256])
{
    const uint32_t n = std::max({w, h, d});
    std::vector<uint8_t> block(size_t(n) * n * n * 4, 0);
    std::fill(histogram, histogram + 256, 0u);
    auto at = [&](uint32_t x, uint32_t y, uint32_t z)
    { return int(s[x + size_t(w) * (y + size_t(h) * z)]); };
    for (uint32_t z = 0; z < d; ++z)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                ++histogram[at(x, y, z)];
                const Vector3 g(
                    float(at(std::min(x + 1, w - 1), y, z) - at(x > 0 ? x - 1 : 0, y, z)) / 2.0f,
                    float(at(x, std::min(y + 1, h - 1), z) - at(x, y > 0 ? y - 1 : 0, z)) / 2.0f,
                    float(at(x, y, std::min(z + 1, d - 1)) - at(x, y, z > 0 ? z - 1 : 0)) / 2.0f);
                Vector3 normal;
                if (LengthSquared(g) != 0.0f)
                {
                    const Vector3 unit = Normalize(g);
                    normal = Vector3(-unit.x, -unit.y, -unit.z);
                }
                const size_t texel =
                    4 * ((x + (n - w) / 2) +
                         size_t(n) * ((y + (n - h) / 2) + size_t(n) * (z + (n - d) / 2)));
                block[texel] = uint8_t(at(x, y, z));
                block[texel + 1] = Encode(normal.x);
                block[texel + 2] = Encode(normal.y);
                block[texel + 3] = Encode(normal.z);
            }
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // Widths up to 40 reach every path of the row code (ends, pairs of blocks, overlapping
    // tail); heights and depths up to 12 every clamp. The cube stays under 256 KiB.
    const uint32_t w = 1 + data[0] % 40;
    const uint32_t h = 1 + data[1] % 12;
    const uint32_t d = 1 + data[2] % 12;
    const std::string bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
    const TexelLayout layout = MakeTexelLayout(w, h, d);

    std::vector<uint8_t> samples(layout.SampleCount(), 0);
    std::memcpy(samples.data(), bytes.data(), std::min(bytes.size(), samples.size()));
    uint32_t expectedHistogram[256];
    const std::vector<uint8_t> expected = Reference(samples, w, h, d, expectedHistogram);

    // The block holds exactly the texture; anything written past it is an ASan report.
    TexelBlock streamed;
    Check(streamed.Allocate(layout.BlockBytes()));
    uint32_t histogram[256];
    std::istringstream in(bytes);
    Check(FillTexelBlockFromStream(in, layout, streamed.Data(), histogram, TexelKernel::Fastest));
    Check(std::memcmp(streamed.Data(), expected.data(), expected.size()) == 0);
    Check(std::equal(histogram, histogram + 256, expectedHistogram));

    std::vector<uint8_t> inMemory(layout.BlockBytes(), 0);
    FillTexelBlock(samples.data(), layout, inMemory.data(), histogram, TexelKernel::Scalar);
    Check(inMemory == expected);
    Check(std::equal(histogram, histogram + 256, expectedHistogram));
    return 0;
}
