// Empty-space skipping: the value range of each brick of a data set, the bricks (and their box)
// that the transfer function shows, their place in the cube, and each slicing plane's box of the
// visible bricks it meets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SliceGeometry.h"
#include "TexelBlock.h"
#include "VolumePlacement.h"

// Edge of a brick, in samples.
constexpr uint32_t BRICK_SIZE = 16;

// A box in data-sample coordinates: sample (x, y, z) fills the unit cell [x, x + 1) x [y, y + 1)
// x [z, z + 1), so a W x H x D data set spans [0, W] x [0, H] x [0, D]. Empty when lower > upper
// on some axis. Bounds may be infinite (see VisibleSampleBox).
struct SampleBox
{
    float lower[3];
    float upper[3];

    bool IsEmpty() const
    {
        return !(lower[0] <= upper[0] && lower[1] <= upper[1] && lower[2] <= upper[2]);
    }
};

// The smallest and largest value that filtering can give anywhere in each brick of a data set.
// Bricks are BRICK_SIZE samples on a side (smaller at the far ends); brick (i, j, k) covers the
// samples [16i, 16i + 16) x [16j, 16j + 16) x [16k, 16k + 16). Its range takes in a margin of
// one sample on every side, since linear filtering inside the brick reads the neighbours
// across its faces; where the margin leaves the data set it takes in 0, the value that the
// texture holds around the data (zero texels and a black border).
class BrickGrid
{
public:
    // Empty: no bricks.
    BrickGrid() = default;

    // Records the ranges of a width x height x depth data set whose sample (x, y, z) is the
    // byte first[sampleStride * x + rowStride * y + sliceStride * z]; sampleStride is 1
    // (packed samples) or 4 (the R bytes of a texel block), other strides are refused.
    // Dimensions of 0 leave the grid empty. Returns false, leaving the grid empty, when its
    // memory cannot be had or the stride is refused.
    bool Build(const uint8_t* first, size_t sampleStride, size_t rowStride, size_t sliceStride,
               uint32_t width, uint32_t height, uint32_t depth);
    // Build from the samples of a texel block laid out by layout: the values that are uploaded
    // (for data that are not 8-bit, the mapped values), which the shader filters.
    bool BuildFromTexels(const uint8_t* texels, const TexelLayout& layout);
    void Clear();

    bool IsEmpty() const { return minimum.empty(); }
    uint32_t Width() const { return width; }
    uint32_t Height() const { return height; }
    uint32_t Depth() const { return depth; }
    // Bricks along x, y and z.
    uint32_t BricksX() const { return bricks[0]; }
    uint32_t BricksY() const { return bricks[1]; }
    uint32_t BricksZ() const { return bricks[2]; }
    uint8_t Minimum(uint32_t i, uint32_t j, uint32_t k) const { return minimum[Index(i, j, k)]; }
    uint8_t Maximum(uint32_t i, uint32_t j, uint32_t k) const { return maximum[Index(i, j, k)]; }

private:
    friend class BrickGridBuilder;

    size_t Index(uint32_t i, uint32_t j, uint32_t k) const
    {
        return i + size_t(bricks[0]) * (j + size_t(bricks[1]) * k);
    }

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t bricks[3] = {0, 0, 0};

    std::vector<uint8_t> minimum;
    std::vector<uint8_t> maximum;
};

// Builds a BrickGrid from the slices of a data set handed over in order, a run at a time, as a
// texture that is filled in slabs has them; the grid is the one BrickGrid::Build gives.
class BrickGridBuilder
{
public:
    // Starts a width x height x depth data set. Returns false when a dimension is 0 or the
    // memory cannot be had.
    bool Begin(uint32_t width, uint32_t height, uint32_t depth);
    // Adds the next `count` slices, laid out as BrickGrid::Build has them with `first` at the
    // first of them. Returns false when the builder has not begun, the stride is refused or
    // the slices run past the depth.
    bool AddSlices(const uint8_t* first, size_t sampleStride, size_t rowStride, size_t sliceStride,
                   uint32_t count);
    // Hands the ranges to *grid once every slice is in, and starts over. Returns false,
    // leaving *grid empty, when slices are missing or the builder has not begun.
    bool Finish(BrickGrid* grid);

private:
    void ReduceLayer(uint32_t k);

    uint32_t size[3] = {0, 0, 0};
    uint32_t counts[3] = {0, 0, 0};
    uint32_t next = 0;
    size_t layerBytes = 0;
    std::vector<uint8_t> low, high, layerLow, layerHigh, packed;
};

// The smallest box of whole bricks outside which every value has opacity 0: the union of the
// bricks whose range [minimum, maximum] holds a value v with opacity[v * stride] > 0 (opacity
// has 256 entries, one per data value; a NaN counts as not zero), and one sample more where it
// reaches a face of the data set (filtering there mixes the face's samples with the zeros
// beyond it). Empty when no brick shows.
// When value 0 shows, so does all the space around the data set (it holds 0): the box is then
// infinite on every side. An empty grid (no ranges known) also gives the infinite box.
SampleBox VisibleSampleBox(const BrickGrid& grid, const float* opacity, int stride);

// The visible bricks themselves, as VisibleSampleBox counts them: runs of neighbouring visible
// bricks along x merged into one box each, with the one sample more where they reach a face of
// the data set. Empty when no brick shows; the one infinite box when value 0 shows or the grid
// is empty. Their union is VisibleSampleBox.
std::vector<SampleBox> VisibleBrickBoxes(const BrickGrid& grid, const float* opacity, int stride);

// For `count` planes perpendicular to the unit direction at depths[k] (distance from the origin
// along it), the smallest box holding every box that plane k meets or touches; an empty box for
// a plane that meets none. The boxes must be finite. A plane meets a brick's box only where it
// passes through that brick, so every point of the plane outside its box lies in no visible
// brick: cutting each slice to its plane's box drops only what the transfer function hides.
void PlaneBoxes(const std::vector<ClipBox>& boxes, const Vector3& direction, const float* depths,
                int count, ClipBox* planeBoxes);

// The box in cube coordinates ([-1, 1]^3) for a width x height x depth data set that lies in
// the cube at place (the data set's box, see VolumePlacement), cut to the cube. The one place
// where data-sample coordinates meet the cube, matching the texture matrix (BoxTextureMatrix):
// sample coordinate x is cube coordinate place.min[0] + (place.max[0] - place.min[0]) x / width,
// and alike for y and z. An empty box, or a dimension of 0, gives an empty ClipBox.
ClipBox SampleBoxToCube(const SampleBox& box, const VolumeBox& place, uint32_t width,
                        uint32_t height, uint32_t depth);
