// Recomputing the encoded normals of a texel block from its values: central differences, as
// the load makes them, or a smoothing 3 x 3 x 3 Sobel-type operator for noisy data.
#pragma once

#include <cstdint>

enum class GradientOperator
{
    // The load's own: differences of the two neighbours along each axis.
    CentralDifferences,
    // The same differences averaged over the 3 x 3 neighbours across the axis, weighted
    // (1 2 1) x (1 2 1) / 16: noise in a uniform region mostly cancels, a surface keeps its
    // direction.
    Sobel,
};

// Rewrites G, B, A of every texel of a tight block of width x height x depth texels (4 bytes
// each, x fastest, R the sample) from the R values, with neighbours clamped to the block and
// the encoding of FillTexelBlock: 127 x (c + 1) truncated for the components c of -g/|g|, 127
// where g = 0. R is left as it is. With CentralDifferences the bytes are exactly those that
// FillTexelBlock gives. False only when the scratch memory for CentralDifferences cannot be had
// (the block is then unchanged).
bool RecomputeNormals(uint8_t* texels, uint32_t width, uint32_t height, uint32_t depth,
                      GradientOperator op);
