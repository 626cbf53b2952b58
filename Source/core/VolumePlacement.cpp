// The data set's box in the bounding cube and its texture matrix.
#include "VolumePlacement.h"

#include <algorithm>
#include <cmath>

VolumeBox CentredBox(uint32_t width, uint32_t height, uint32_t depth)
{
    const uint32_t n[3] = {width, height, depth};
    const uint32_t side = std::max({width, height, depth});
    VolumeBox box;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Integer division rounds down, so an odd remainder leaves the extra texel on the upper
        // side: 3 samples in 8 start at 2 and span -0.5 to 0.25.
        const uint32_t offset = (side - n[axis]) / 2;
        box.min[axis] = -1.0f + 2.0f * static_cast<float>(offset) / static_cast<float>(side);
        box.max[axis] =
            -1.0f + 2.0f * static_cast<float>(offset + n[axis]) / static_cast<float>(side);
    }
    return box;
}

VolumeBox PhysicalBox(uint32_t width, uint32_t height, uint32_t depth, double spacingX,
                      double spacingY, double spacingZ)
{
    double spacing[3] = {spacingX, spacingY, spacingZ};
    for (double& s : spacing)
        if (!(s > 0.0) || !std::isfinite(s))
            s = 1.0;
    // The general path below is symmetric about 0 and would give 3 samples in 8 the range -0.375
    // to 0.375, not CentredBox's whole-texel position.
    if (spacing[0] == spacing[1] && spacing[1] == spacing[2])
        return CentredBox(width, height, depth);
    const double extent[3] = {width * spacing[0], height * spacing[1], depth * spacing[2]};
    const double longest = std::max({extent[0], extent[1], extent[2]});
    VolumeBox box;
    for (int axis = 0; axis < 3; ++axis)
    {
        // The cube reaches 1 to each side of its centre, so the share of the longest side is also
        // the half-width: 256 x 256 x 100 at spacing 1, 1, 2 gives 200 / 256, or 0.78125, along z.
        const double half = extent[axis] / longest;
        box.min[axis] = static_cast<float>(-half);
        box.max[axis] = static_cast<float>(half);
    }
    return box;
}

void BoxTextureMatrix(const VolumeBox& box, float m[16])
{
    // t = (p + 1) / 2, so p = 2t - 1 and (p - min) / (max - min) = t * scale + offset with
    // scale = 2 / (max - min) and offset = (-1 - min) / (max - min).
    std::fill(m, m + 16, 0.0f);
    for (int axis = 0; axis < 3; ++axis)
    {
        const float size = box.max[axis] - box.min[axis];
        // Indices 0, 5 and 10 are the diagonal, 12 to 14 the translation. A box from -0.5 to 0.5
        // gets scale 2 and offset -0.5, taking t = 0.25 to 0 and 0.75 to 1. The box must not be
        // flat, as size divides.
        m[5 * axis] = 2.0f / size;
        m[12 + axis] = (-1.0f - box.min[axis]) / size;
    }
    m[15] = 1.0f;
}

CropRange ValidCropRange(const CropRange& crop)
{
    CropRange valid;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = crop.min[axis], high = crop.max[axis];
        // The comparisons are arranged so that NaN fails them and falls to 0 here and to 1 below.
        // A range of 0.7 to 0.3 becomes 0.7 to 0.7.
        valid.min[axis] = low > 0.0f ? std::min(low, 1.0f) : 0.0f;
        valid.max[axis] = std::max(high < 1.0f ? high : 1.0f, valid.min[axis]);
    }
    return valid;
}

void CropOnBox(const CropRange& crop, const VolumeBox& box, float lower[3], float upper[3])
{
    const CropRange valid = ValidCropRange(crop);
    for (int axis = 0; axis < 3; ++axis)
    {
        const float size = box.max[axis] - box.min[axis];
        lower[axis] = box.min[axis] + valid.min[axis] * size;
        upper[axis] = box.min[axis] + valid.max[axis] * size;
    }
}

void CropToCube(const CropRange& crop, const VolumeBox& box, float lower[3], float upper[3])
{
    const CropRange valid = ValidCropRange(crop);
    CropOnBox(valid, box, lower, upper);
    for (int axis = 0; axis < 3; ++axis)
    {
        // Each side is widened on its own: with a box from -0.5 to 0.5 and a crop of 0 to 0.5,
        // lower becomes -1 while upper stays at 0.
        if (valid.min[axis] <= 0.0f)
            lower[axis] = -1.0f;
        if (valid.max[axis] >= 1.0f)
            upper[axis] = 1.0f;
    }
}
