// Empty-space skipping: brick value ranges, the visible bricks and their box, cube coordinates
// and the boxes of the slicing planes.
#include "EmptySpace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace
{

// Bricks of BRICK_SIZE along an axis of n samples.
uint32_t BrickCount(uint32_t n)
{
    return (n + BRICK_SIZE - 1) / BRICK_SIZE;
}

// The bricks along an axis whose margin holds sample s: its own, the one before when s is the
// first of its brick, the one after when s is the last. Writes 1 or 2 brick indices.
int BricksHolding(uint32_t s, uint32_t count, uint32_t bricks[2])
{
    const uint32_t own = s / BRICK_SIZE;
    int n = 0;
    bricks[n++] = own;
    if (s % BRICK_SIZE == 0 && own > 0)
        bricks[n++] = own - 1;
    else if (s % BRICK_SIZE == BRICK_SIZE - 1 && own + 1 < count)
        bricks[n++] = own + 1;
    return n;
}

// The samples of a row, one byte each: the row itself when they are packed, else copied out
// of the texels. A plain loop over a constant stride, which the compiler vectorises.
template <size_t Stride>
const uint8_t* PackedRow(const uint8_t* row, uint32_t width, uint8_t* packed)
{
    if (Stride == 1)
        return row;
    for (uint32_t x = 0; x < width; ++x)
        packed[x] = row[Stride * x];
    return packed;
}

// Element-wise range of rows: low[x] = min(low[x], values[x]), high[x] = max(high[x], values[x]).
void MergeRow(const uint8_t* values, uint32_t width, uint8_t* low, uint8_t* high)
{
    for (uint32_t x = 0; x < width; ++x)
    {
        const uint8_t v = values[x];
        low[x] = v < low[x] ? v : low[x];
        high[x] = v > high[x] ? v : high[x];
    }
}

float Infinity()
{
    return std::numeric_limits<float>::infinity();
}

}  // namespace

// ---------------------------------------------------------------------------
// BrickGrid
// ---------------------------------------------------------------------------

void BrickGrid::Clear()
{
    width = height = depth = 0;
    bricks[0] = bricks[1] = bricks[2] = 0;
    minimum.clear();
    maximum.clear();
}

bool BrickGrid::BuildFromTexels(const uint8_t* texels, const TexelLayout& layout)
{
    const uint64_t origin = layout.TexelOffset(0, 0, 0);
    return Build(texels + origin, 4, size_t(layout.TexelOffset(0, 1, 0) - origin),
                 size_t(layout.TexelOffset(0, 0, 1) - origin), layout.width, layout.height,
                 layout.depth);
}

bool BrickGrid::Build(const uint8_t* first, size_t sampleStride, size_t rowStride,
                      size_t sliceStride, uint32_t dataWidth, uint32_t dataHeight,
                      uint32_t dataDepth)
{
    Clear();
    if (sampleStride != 1 && sampleStride != 4)
        return false;
    if (dataWidth == 0 || dataHeight == 0 || dataDepth == 0)
        return true;
    BrickGridBuilder builder;
    return builder.Begin(dataWidth, dataHeight, dataDepth) &&
           builder.AddSlices(first, sampleStride, rowStride, sliceStride, dataDepth) &&
           builder.Finish(this);
}

// ---------------------------------------------------------------------------
// BrickGridBuilder
// ---------------------------------------------------------------------------

bool BrickGridBuilder::Begin(uint32_t dataWidth, uint32_t dataHeight, uint32_t dataDepth)
{
    *this = BrickGridBuilder();
    if (dataWidth == 0 || dataHeight == 0 || dataDepth == 0)
        return false;
    size[0] = dataWidth;
    size[1] = dataHeight;
    size[2] = dataDepth;
    for (int a = 0; a < 3; ++a)
        counts[a] = BrickCount(size[a]);
    const size_t total = size_t(counts[0]) * counts[1] * counts[2];
    // The element-wise ranges, per brick row j of a brick layer k, of every row of samples
    // whose margin reaches that brick row: one byte per x. A slice at the face between two
    // layers is in both, so two layers are gathered at once (layer k in buffer k % 2); a layer
    // is reduced along x into its bricks once its last slice is in. Every sample is read once
    // and merged with plain element-wise loops.
    layerBytes = size_t(dataWidth) * counts[1];
    try
    {
        low.assign(total, 255);
        high.assign(total, 0);
        layerLow.assign(2 * layerBytes, 255);
        layerHigh.assign(2 * layerBytes, 0);
        packed.resize(dataWidth);
    }
    catch (const std::bad_alloc&)
    {
        *this = BrickGridBuilder();
        return false;
    }
    return true;
}

void BrickGridBuilder::ReduceLayer(uint32_t k)
{
    const size_t rowBytes = size[0];
    uint8_t* layerLowK = &layerLow[(k & 1) * layerBytes];
    uint8_t* layerHighK = &layerHigh[(k & 1) * layerBytes];
    for (uint32_t j = 0; j < counts[1]; ++j)
    {
        const uint8_t* rowLow = layerLowK + j * rowBytes;
        const uint8_t* rowHigh = layerHighK + j * rowBytes;
        for (uint32_t i = 0; i < counts[0]; ++i)
        {
            const uint32_t begin = i * BRICK_SIZE;
            const uint32_t end = std::min(begin + BRICK_SIZE, size[0]);
            // The samples just before and after the brick along x are in its margin too.
            const uint32_t from = begin > 0 ? begin - 1 : begin;
            const uint32_t to = end < size[0] ? end + 1 : end;
            const size_t at = i + size_t(counts[0]) * (j + size_t(counts[1]) * k);
            low[at] = *std::min_element(rowLow + from, rowLow + to);
            high[at] = *std::max_element(rowHigh + from, rowHigh + to);
        }
    }
    std::fill(layerLowK, layerLowK + layerBytes, uint8_t(255));
    std::fill(layerHighK, layerHighK + layerBytes, uint8_t(0));
}

bool BrickGridBuilder::AddSlices(const uint8_t* first, size_t sampleStride, size_t rowStride,
                                 size_t sliceStride, uint32_t count)
{
    if (low.empty() || (sampleStride != 1 && sampleStride != 4) || count > size[2] - next)
        return false;
    const size_t rowBytes = size[0];
    for (uint32_t n = 0; n < count; ++n, ++next)
    {
        const uint32_t z = next;
        uint32_t zBricks[2];
        const int zn = BricksHolding(z, counts[2], zBricks);
        for (uint32_t y = 0; y < size[1]; ++y)
        {
            const uint8_t* row = first + rowStride * y + sliceStride * n;
            const uint8_t* values = sampleStride == 4 ? PackedRow<4>(row, size[0], packed.data())
                                                      : PackedRow<1>(row, size[0], packed.data());
            uint32_t yBricks[2];
            const int yn = BricksHolding(y, counts[1], yBricks);
            for (int a = 0; a < zn; ++a)
                for (int b = 0; b < yn; ++b)
                {
                    const size_t at = (zBricks[a] & 1) * layerBytes + yBricks[b] * rowBytes;
                    MergeRow(values, size[0], &layerLow[at], &layerHigh[at]);
                }
        }
        // A layer is complete after the first slice of the next layer, or the last slice.
        for (int a = 0; a < zn; ++a)
            if (z == std::min(zBricks[a] * BRICK_SIZE + BRICK_SIZE, size[2] - 1))
                ReduceLayer(zBricks[a]);
    }
    return true;
}

bool BrickGridBuilder::Finish(BrickGrid* grid)
{
    grid->Clear();
    if (low.empty() || next != size[2])
        return false;
    // The margins of the bricks at the faces of the data set reach into the zeros around it.
    for (uint32_t k = 0; k < counts[2]; ++k)
        for (uint32_t j = 0; j < counts[1]; ++j)
            for (uint32_t i = 0; i < counts[0]; ++i)
                if (i == 0 || j == 0 || k == 0 || i + 1 == counts[0] || j + 1 == counts[1] ||
                    k + 1 == counts[2])
                    low[i + size_t(counts[0]) * (j + size_t(counts[1]) * k)] = 0;
    grid->width = size[0];
    grid->height = size[1];
    grid->depth = size[2];
    for (int a = 0; a < 3; ++a)
        grid->bricks[a] = counts[a];
    grid->minimum.swap(low);
    grid->maximum.swap(high);
    *this = BrickGridBuilder();
    return true;
}

// ---------------------------------------------------------------------------
// The visible box
// ---------------------------------------------------------------------------

std::vector<SampleBox> VisibleBrickBoxes(const BrickGrid& grid, const float* opacity, int stride)
{
    // shown[v] counts the values below v with an opacity other than 0 (NaN counts).
    int shown[257];
    shown[0] = 0;
    for (int v = 0; v < 256; ++v)
    {
        const float a = opacity[v * stride];
        shown[v + 1] = shown[v] + (a > 0.0f || a != a);
    }
    if (grid.IsEmpty() || shown[1] > 0)
        return {SampleBox{{-Infinity(), -Infinity(), -Infinity()},
                          {Infinity(), Infinity(), Infinity()}}};

    const uint32_t size[3] = {grid.Width(), grid.Height(), grid.Depth()};
    const uint32_t count[3] = {grid.BricksX(), grid.BricksY(), grid.BricksZ()};
    // Sample coordinates of brick faces along an axis, one sample beyond the data set's faces:
    // filtering there still mixes the face's samples into the zeros around.
    auto lowerFace = [](uint32_t brick)
    { return brick == 0 ? -1.0f : static_cast<float>(brick * BRICK_SIZE); };
    auto upperFace = [&](int axis, uint32_t brick)
    {
        return brick + 1 == count[axis] ? static_cast<float>(size[axis]) + 1.0f
                                        : static_cast<float>((brick + 1) * BRICK_SIZE);
    };
    std::vector<SampleBox> boxes;
    for (uint32_t k = 0; k < count[2]; ++k)
        for (uint32_t j = 0; j < count[1]; ++j)
            for (uint32_t i = 0; i < count[0];)
            {
                auto visible = [&](uint32_t b)
                { return shown[grid.Maximum(b, j, k) + 1] != shown[grid.Minimum(b, j, k)]; };
                if (!visible(i))
                {
                    ++i;
                    continue;
                }
                uint32_t end = i + 1;
                while (end < count[0] && visible(end))
                    ++end;
                boxes.push_back(
                    SampleBox{{lowerFace(i), lowerFace(j), lowerFace(k)},
                              {upperFace(0, end - 1), upperFace(1, j), upperFace(2, k)}});
                i = end;
            }
    return boxes;
}

SampleBox VisibleSampleBox(const BrickGrid& grid, const float* opacity, int stride)
{
    SampleBox box = {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
    bool first = true;
    for (const SampleBox& b : VisibleBrickBoxes(grid, opacity, stride))
    {
        for (int a = 0; a < 3; ++a)
        {
            box.lower[a] = first ? b.lower[a] : std::min(box.lower[a], b.lower[a]);
            box.upper[a] = first ? b.upper[a] : std::max(box.upper[a], b.upper[a]);
        }
        first = false;
    }
    return box;
}

void PlaneBoxes(const std::vector<ClipBox>& boxes, const Vector3& direction, const float* depths,
                int count, ClipBox* planeBoxes)
{
    const ClipBox empty = {Point3(Infinity(), Infinity(), Infinity()),
                           Point3(-Infinity(), -Infinity(), -Infinity())};
    for (int k = 0; k < count; ++k)
        planeBoxes[k] = empty;
    for (const ClipBox& box : boxes)
    {
        if (box.IsEmpty())
            continue;
        // The box's extent along the direction, widened a little: a plane that touches the box
        // within rounding counts as meeting it (a larger plane box is always safe).
        const Point3 centre((box.lower.x + box.upper.x) / 2, (box.lower.y + box.upper.y) / 2,
                            (box.lower.z + box.upper.z) / 2);
        const float reach = std::fabs(direction.x) * (box.upper.x - box.lower.x) / 2 +
                            std::fabs(direction.y) * (box.upper.y - box.lower.y) / 2 +
                            std::fabs(direction.z) * (box.upper.z - box.lower.z) / 2;
        const float middle = Dot(centre, direction);
        const float slack = 1e-5f * (1.0f + std::fabs(middle) + reach);
        const float nearest = middle - reach - slack, farthest = middle + reach + slack;
        // Depths fall from the first plane to the last.
        const float* begin =
            std::lower_bound(depths, depths + count, farthest,
                             [](float depth, float value) { return depth > value; });
        for (const float* d = begin; d != depths + count && *d >= nearest; ++d)
        {
            ClipBox& p = planeBoxes[d - depths];
            p.lower = Point3(std::min(p.lower.x, box.lower.x), std::min(p.lower.y, box.lower.y),
                             std::min(p.lower.z, box.lower.z));
            p.upper = Point3(std::max(p.upper.x, box.upper.x), std::max(p.upper.y, box.upper.y),
                             std::max(p.upper.z, box.upper.z));
        }
    }
}

ClipBox SampleBoxToCube(const SampleBox& box, const VolumeBox& place, uint32_t width,
                        uint32_t height, uint32_t depth)
{
    if (box.IsEmpty() || width == 0 || height == 0 || depth == 0)
        return ClipBox{Point3(1.0f, 1.0f, 1.0f), Point3(-1.0f, -1.0f, -1.0f)};
    const float size[3] = {static_cast<float>(width), static_cast<float>(height),
                           static_cast<float>(depth)};
    float lower[3], upper[3];
    for (int a = 0; a < 3; ++a)
    {
        // As BoxTextureMatrix inverted: texel coordinate s of n lies at min + (max - min) s / n.
        // Infinite bounds stay infinite (the extent is positive and finite) and are cut to the
        // cube.
        const float extent = place.max[a] - place.min[a];
        lower[a] = Clamp(place.min[a] + extent * (box.lower[a] / size[a]), -1.0f, 1.0f);
        upper[a] = Clamp(place.min[a] + extent * (box.upper[a] / size[a]), -1.0f, 1.0f);
    }
    return ClipBox{Point3(lower[0], lower[1], lower[2]), Point3(upper[0], upper[1], upper[2])};
}
