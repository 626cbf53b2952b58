// Where a data set lies in the bounding cube [-1, 1]^3, and the texture coordinates that put its
// tight texture there.
#pragma once

#include <cstdint>

// The data set's box in cube coordinates, per axis x, y, z: [min, max], inside [-1, 1].
struct VolumeBox
{
    float min[3] = {-1.0f, -1.0f, -1.0f};
    float max[3] = {1.0f, 1.0f, 1.0f};
};

// Equal spacing: the placement of the data set centred in an N x N x N texture spanning the
// cube, N = the largest dimension: along an axis of n samples the data covers the texels
// x0 .. x0 + n of N, x0 = floor((N - n) / 2), so min = -1 + 2 x0 / N, max = min + 2 n / N.
// Dimensions must be at least 1.
VolumeBox CentredBox(uint32_t width, uint32_t height, uint32_t depth);

// The physical box (samples times spacing on each axis) scaled so that its longest side spans
// the cube and the others keep their proportion, centred. Spacings that are all equal give
// CentredBox exactly; a spacing that is not a positive finite number counts as 1.
VolumeBox PhysicalBox(uint32_t width, uint32_t height, uint32_t depth, double spacingX,
                      double spacingY, double spacingZ);

// The column-major matrix that maps the slices' texture coordinates t = (p + 1) / 2 of a cube
// point p to the tight texture's coordinates (p - min) / (max - min): points of the box map to
// [0, 1]^3, points outside it outside [0, 1] (the texture's zero border there).
void BoxTextureMatrix(const VolumeBox& box, float columnMajor[16]);

// The part of a data set that is drawn, per axis x, y, z as shares of the data set's box:
// [min, max] within [0, 1], 0 the box's lower side. The whole data set by default.
struct CropRange
{
    float min[3] = {0.0f, 0.0f, 0.0f};
    float max[3] = {1.0f, 1.0f, 1.0f};

    bool IsWhole() const
    {
        return min[0] <= 0.0f && min[1] <= 0.0f && min[2] <= 0.0f && max[0] >= 1.0f &&
               max[1] >= 1.0f && max[2] >= 1.0f;
    }
};

// The crop range held to what it can mean: each bound within [0, 1] (NaN counts as the whole
// range's end on its side), and a maximum below its minimum raised to it (an empty range along
// an axis draws nothing of the data set).
CropRange ValidCropRange(const CropRange& crop);

// The crop range put on the data set's box, in cube coordinates: per axis min + share * (max -
// min), the range made valid first.
void CropOnBox(const CropRange& crop, const VolumeBox& box, float lower[3], float upper[3]);

// The same for cutting slices: the whole range gives the cube's own extent [-1, 1] on that axis
// rather than the box's, so that cropping nothing cuts nothing (the cube's slices stay as they
// are).
void CropToCube(const CropRange& crop, const VolumeBox& box, float lower[3], float upper[3]);
