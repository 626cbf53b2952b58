// The normals of a texel block recomputed from its values, by either gradient operator.
#include "GradientFilter.h"

#include <cmath>
#include <cstddef>

#include "TexelBlock.h"

namespace
{

// Index of the clamped neighbour of i at offset o (-1, 0 or 1) on an axis of n.
inline uint32_t Clamped(uint32_t i, int o, uint32_t n)
{
    if (o < 0)
        return i > 0 ? i - 1 : 0;
    if (o > 0)
        return i + 1 < n ? i + 1 : n - 1;
    return i;
}

// The encoding of FillTexelBlock for a gradient given in any positive multiple.
inline void Encode(int gx, int gy, int gz, uint8_t* out)
{
    if (gx == 0 && gy == 0 && gz == 0)
    {
        out[0] = out[1] = out[2] = 127;
        return;
    }
    const float fx = static_cast<float>(gx);
    const float fy = static_cast<float>(gy);
    const float fz = static_cast<float>(gz);
    // The sums reach 16 x 255 in size, the sum of their squares 3 x 4080^2, beyond a float's
    // mantissa: the length is computed in double and rounded once.
    const float length =
        static_cast<float>(std::sqrt(double(gx) * gx + double(gy) * gy + double(gz) * gz));
    const float n[3] = {-(fx / length), -(fy / length), -(fz / length)};
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<uint8_t>(static_cast<int>(127.0f * (n[i] + 1.0f)));
}

void SobelNormals(uint8_t* texels, uint32_t width, uint32_t height, uint32_t depth)
{
    static const int WEIGHT[3] = {1, 2, 1};
    const size_t rowStride = size_t(width) * 4;
    const size_t sliceStride = rowStride * height;
    for (uint32_t z = 0; z < depth; ++z)
        for (uint32_t y = 0; y < height; ++y)
        {
            // The nine rows around (y, z): rows[j + 1][k + 1] at y + j, z + k, clamped.
            const uint8_t* rows[3][3];
            for (int j = -1; j <= 1; ++j)
                for (int k = -1; k <= 1; ++k)
                    rows[j + 1][k + 1] = texels + Clamped(y, j, height) * rowStride +
                                         Clamped(z, k, depth) * sliceStride;
            uint8_t* out = texels + y * rowStride + z * sliceStride;
            for (uint32_t x = 0; x < width; ++x)
            {
                const size_t xs[3] = {4 * size_t(Clamped(x, -1, width)), 4 * size_t(x),
                                      4 * size_t(Clamped(x, 1, width))};
                int gx = 0, gy = 0, gz = 0;
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                    {
                        const int w = WEIGHT[a] * WEIGHT[b];
                        // x: across y (a) and z (b); y: across x (a) and z (b); z: across x (a)
                        // and y (b).
                        gx += w * (int(rows[a][b][xs[2]]) - int(rows[a][b][xs[0]]));
                        gy += w * (int(rows[2][b][xs[a]]) - int(rows[0][b][xs[a]]));
                        gz += w * (int(rows[b][2][xs[a]]) - int(rows[b][0][xs[a]]));
                    }
                Encode(gx, gy, gz, out + 4 * size_t(x) + 1);
            }
        }
}

}  // namespace

bool RecomputeNormals(uint8_t* texels, uint32_t width, uint32_t height, uint32_t depth,
                      GradientOperator op)
{
    if (width == 0 || height == 0 || depth == 0)
        return true;
    if (op == GradientOperator::Sobel)
    {
        SobelNormals(texels, width, height, depth);
        return true;
    }
    // The load's own kernels, from the values alone, so the bytes are the load's.
    const uint64_t count = uint64_t(width) * height * depth;
    TexelBlock samples;
    if (!samples.Allocate(count))
        return false;
    for (uint64_t i = 0; i < count; ++i)
        samples.Data()[i] = texels[4 * i];
    HistogramCounter counter(0);
    FillTexelSlab(samples.Data(), width, height, depth, 0, depth, texels, &counter);
    return true;
}
