// Empty-space skipping without GL: brick value ranges against a plain reference, the bricks and
// the box that a transfer function shows, their mapping into the cube through the data set's box,
// and each plane's box of the bricks it meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "EmptySpace.h"

namespace
{

using testutil::Volume;

// The range of brick (i, j, k) written out from its definition: every sample within one sample
// of the brick, and 0 where that margin leaves the data set.
void ReferenceRange(const Volume& v, uint32_t i, uint32_t j, uint32_t k, uint8_t* lo, uint8_t* hi)
{
    const long begin[3] = {long(i) * 16 - 1, long(j) * 16 - 1, long(k) * 16 - 1};
    const long size[3] = {long(v.width), long(v.height), long(v.depth)};
    int low = 255, high = 0;
    for (long z = begin[2]; z <= std::min(begin[2] + 17, size[2]); ++z)
        for (long y = begin[1]; y <= std::min(begin[1] + 17, size[1]); ++y)
            for (long x = begin[0]; x <= std::min(begin[0] + 17, size[0]); ++x)
            {
                const bool outside =
                    x < 0 || y < 0 || z < 0 || x >= size[0] || y >= size[1] || z >= size[2];
                const int s = outside ? 0 : v.At(uint32_t(x), uint32_t(y), uint32_t(z));
                low = std::min(low, s);
                high = std::max(high, s);
            }
    *lo = uint8_t(low);
    *hi = uint8_t(high);
}

// The data set as a texel block holds it: R the sample, G, B, A junk that must not count, at
// the place the layout gives (the tight layout of the upload, or centred in a larger block
// whose other texels hold junk too).
struct Embedded
{
    TexelLayout layout;
    std::vector<uint8_t> texels;
    bool Build(BrickGrid* grid) const { return grid->BuildFromTexels(texels.data(), layout); }
};

Embedded Embed(const Volume& v, bool tight = true)
{
    Embedded e;
    e.layout = tight ? MakeTightLayout(v.width, v.height, v.depth)
                     : MakeTexelLayout(v.width, v.height, v.depth);
    e.texels.assign(size_t(e.layout.BlockBytes()), 99);
    for (uint32_t z = 0; z < v.depth; ++z)
        for (uint32_t y = 0; y < v.height; ++y)
            for (uint32_t x = 0; x < v.width; ++x)
            {
                const size_t at = size_t(e.layout.TexelOffset(x, y, z));
                e.texels[at] = v.At(x, y, z);
                e.texels[at + 1] = 0;
                e.texels[at + 2] = 255;
                e.texels[at + 3] = uint8_t(x * 7 + z);
            }
    return e;
}

Volume Zeros(uint32_t w, uint32_t h, uint32_t d)
{
    return Volume{w, h, d, std::vector<uint8_t>(size_t(w) * h * d, 0)};
}

void Set(Volume& v, uint32_t x, uint32_t y, uint32_t z, uint8_t value)
{
    v.samples[x + size_t(v.width) * y + size_t(v.width) * v.height * z] = value;
}

// Opacity per data value: 0 below `from`, 0.5 from it on.
std::vector<float> OpacityFrom(int from)
{
    std::vector<float> opacity(256, 0.0f);
    for (int v = from; v < 256; ++v)
        opacity[v] = 0.5f;
    return opacity;
}

std::string Text(const SampleBox& b)
{
    return "[" + std::to_string(b.lower[0]) + ", " + std::to_string(b.upper[0]) + "] x [" +
           std::to_string(b.lower[1]) + ", " + std::to_string(b.upper[1]) + "] x [" +
           std::to_string(b.lower[2]) + ", " + std::to_string(b.upper[2]) + "]";
}

}  // namespace

TEST(BrickGrid, RangesMatchThePlainReferenceOnEverySize)
{
    const struct
    {
        uint32_t w, h, d;
        int kind;
    } rows[] = {
        {1, 1, 1, 0},    {16, 16, 16, 0}, {17, 16, 15, 1}, {33, 5, 2, 2},
        {40, 31, 18, 0}, {3, 48, 20, 1},  {64, 64, 64, 2}, {50, 17, 33, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message()
                     << row.w << "x" << row.h << "x" << row.d << ", kind " << row.kind);
        const Volume v = testutil::RandomVolume(row.w, row.h, row.d, row.kind, 7 + row.w);
        // Odd rows read a texel block centred in a larger one, even rows the tight block; the
        // packed samples themselves too.
        const Embedded e = Embed(v, row.kind != 1);
        BrickGrid grid;
        ASSERT_TRUE(e.Build(&grid));
        BrickGrid packed;
        ASSERT_TRUE(packed.Build(v.samples.data(), 1, v.width, size_t(v.width) * v.height, v.width,
                                 v.height, v.depth));
        // Slices handed over in uneven runs, as a texture filled in slabs has them.
        BrickGrid slabs;
        BrickGridBuilder builder;
        ASSERT_TRUE(builder.Begin(v.width, v.height, v.depth));
        const size_t slice = size_t(v.width) * v.height;
        for (uint32_t z = 0, run = 1; z < v.depth; z += run, run = run % 5 + 2)
            ASSERT_TRUE(builder.AddSlices(v.samples.data() + z * slice, 1, v.width, slice,
                                          std::min(run, v.depth - z)));
        EXPECT_FALSE(builder.AddSlices(v.samples.data(), 1, v.width, slice, 1));
        ASSERT_TRUE(builder.Finish(&slabs));
        ASSERT_FALSE(grid.IsEmpty());
        EXPECT_EQ(grid.BricksX(), (row.w + 15) / 16);
        EXPECT_EQ(grid.BricksY(), (row.h + 15) / 16);
        EXPECT_EQ(grid.BricksZ(), (row.d + 15) / 16);
        for (uint32_t k = 0; k < grid.BricksZ(); ++k)
            for (uint32_t j = 0; j < grid.BricksY(); ++j)
                for (uint32_t i = 0; i < grid.BricksX(); ++i)
                {
                    uint8_t lo, hi;
                    ReferenceRange(v, i, j, k, &lo, &hi);
                    ASSERT_EQ(grid.Minimum(i, j, k), lo) << "brick " << i << "," << j << "," << k;
                    ASSERT_EQ(grid.Maximum(i, j, k), hi) << "brick " << i << "," << j << "," << k;
                    ASSERT_EQ(packed.Minimum(i, j, k), lo)
                        << "packed " << i << "," << j << "," << k;
                    ASSERT_EQ(packed.Maximum(i, j, k), hi)
                        << "packed " << i << "," << j << "," << k;
                    ASSERT_EQ(slabs.Minimum(i, j, k), lo) << "slabs " << i << "," << j << "," << k;
                    ASSERT_EQ(slabs.Maximum(i, j, k), hi) << "slabs " << i << "," << j << "," << k;
                }
    }

    // No samples, no bricks; a rebuild replaces the grid.
    BrickGrid grid;
    const uint8_t one = 5;
    EXPECT_TRUE(grid.Build(&one, 1, 1, 1, 1, 1, 1));
    EXPECT_FALSE(grid.IsEmpty());
    EXPECT_TRUE(grid.Build(&one, 1, 1, 1, 0, 1, 1));
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.BricksX(), 0u);
    // A builder that is missing slices gives no grid.
    BrickGridBuilder partial;
    ASSERT_TRUE(partial.Begin(1, 1, 2));
    ASSERT_TRUE(partial.AddSlices(&one, 1, 1, 1, 1));
    EXPECT_FALSE(partial.Finish(&grid));
    EXPECT_TRUE(grid.IsEmpty());
    // A stride other than packed samples or texels is refused and leaves no grid.
    ASSERT_TRUE(grid.Build(&one, 1, 1, 1, 1, 1, 1));
    EXPECT_FALSE(grid.Build(&one, 2, 2, 2, 1, 1, 1));
    EXPECT_TRUE(grid.IsEmpty());
}

// A data set of zeros with a few bright samples: which bricks show, where the margin reaches.
TEST(VisibleBox, IsTheUnionOfTheBricksWhoseRangeShows)
{
    const std::vector<float> hideZero = OpacityFrom(1);
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        std::vector<std::array<uint32_t, 3>> bright;  // samples set to 200
        std::vector<float> opacity;
        SampleBox expected;
    } rows[] = {
        {"one sample inside brick (1, 1, 1)",
         {{{20, 21, 22}}},
         hideZero,
         {{16, 16, 16}, {32, 32, 32}}},
        // The first sample of a brick is in the margin of the brick before it, the last in
        // that of the brick after it.
        {"a brick's first sample", {{{32, 20, 20}}}, hideZero, {{16, 16, 16}, {48, 32, 32}}},
        // Bricks at a face of the data set take in one sample beyond it.
        {"a brick's last sample", {{{47, 20, 20}}}, hideZero, {{32, 16, 16}, {65, 32, 32}}},
        {"two samples far apart",
         {{{2, 40, 5}}, {{60, 3, 70}}},
         hideZero,
         {{-1, -1, -1}, {65, 49, 81}}},
        {"the last bricks, partial in y and z",
         {{{63, 47, 79}}},
         hideZero,
         {{48, 32, 64}, {65, 49, 81}}},
        {"values the opacity hides", {{{20, 21, 22}}}, OpacityFrom(201), {{1, 1, 1}, {0, 0, 0}}},
        {"nothing bright, zero hidden", {}, hideZero, {{1, 1, 1}, {0, 0, 0}}},
        {"zero shows: the space around shows too",
         {},
         OpacityFrom(0),
         {{-inf, -inf, -inf}, {inf, inf, inf}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Volume v = Zeros(64, 48, 80);
        for (const auto& s : row.bright)
            Set(v, s[0], s[1], s[2], 200);
        const Embedded e = Embed(v);
        BrickGrid grid;
        ASSERT_TRUE(e.Build(&grid));
        const SampleBox box = VisibleSampleBox(grid, row.opacity.data(), 1);
        if (row.expected.IsEmpty())
        {
            EXPECT_TRUE(box.IsEmpty()) << Text(box);
            continue;
        }
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_EQ(box.lower[a], row.expected.lower[a]) << "axis " << a << ": " << Text(box);
            EXPECT_EQ(box.upper[a], row.expected.upper[a]) << "axis " << a << ": " << Text(box);
        }
    }

    // The opacity is read at the stride, as the alpha column of the RGBA table; a NaN shows.
    Volume v = Zeros(32, 32, 32);
    Set(v, 5, 5, 5, 100);
    const Embedded e = Embed(v);
    BrickGrid grid;
    ASSERT_TRUE(e.Build(&grid));
    std::vector<float> table(256 * 4, 0.7f);
    for (int i = 0; i < 256; ++i)
        table[4 * i + 3] = 0.0f;
    EXPECT_TRUE(VisibleSampleBox(grid, table.data() + 3, 4).IsEmpty());
    table[4 * 100 + 3] = std::numeric_limits<float>::quiet_NaN();
    const SampleBox nan = VisibleSampleBox(grid, table.data() + 3, 4);
    EXPECT_EQ(nan.lower[0], -1.0f);
    EXPECT_EQ(nan.upper[0], 16.0f);

    // Without ranges nothing is known to be empty: everything shows.
    const SampleBox unknown = VisibleSampleBox(BrickGrid(), hideZero.data(), 1);
    EXPECT_EQ(unknown.lower[0], -inf);
    EXPECT_EQ(unknown.upper[2], inf);
}

// Every value that linear filtering can give inside the box's complement has opacity 0: checked
// by filtering a random field at many points outside the box and looking the value up.
TEST(VisibleBox, FilteredValuesOutsideTheBoxAreHidden)
{
    std::mt19937 random(99);
    for (int trial = 0; trial < 6; ++trial)
    {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        // Low noise everywhere (hidden), a blob of high values somewhere (shown).
        Volume v = Zeros(45, 38, 52);
        const int cx = int(random() % 45), cy = int(random() % 38), cz = int(random() % 52);
        for (uint32_t z = 0; z < v.depth; ++z)
            for (uint32_t y = 0; y < v.height; ++y)
                for (uint32_t x = 0; x < v.width; ++x)
                {
                    const int d2 = (int(x) - cx) * (int(x) - cx) + (int(y) - cy) * (int(y) - cy) +
                                   (int(z) - cz) * (int(z) - cz);
                    Set(v, x, y, z,
                        d2 < 40 ? uint8_t(120 + random() % 100) : uint8_t(random() % 30));
                }
        const Embedded e = Embed(v);
        BrickGrid grid;
        ASSERT_TRUE(e.Build(&grid));
        const std::vector<float> opacity = OpacityFrom(30);
        const SampleBox box = VisibleSampleBox(grid, opacity.data(), 1);
        ASSERT_FALSE(box.IsEmpty());
        // Trilinear filtering with texel centres at sample + 0.5 and 0 outside the data set.
        auto sample = [&](int x, int y, int z) -> float
        {
            if (x < 0 || y < 0 || z < 0 || x >= int(v.width) || y >= int(v.height) ||
                z >= int(v.depth))
                return 0.0f;
            return v.At(uint32_t(x), uint32_t(y), uint32_t(z));
        };
        int outsideChecked = 0;
        for (int n = 0; n < 20000; ++n)
        {
            const float p[3] = {float(random() % 46000) / 1000.0f,
                                float(random() % 39000) / 1000.0f,
                                float(random() % 53000) / 1000.0f};
            bool inside = true;
            for (int a = 0; a < 3; ++a)
                inside = inside && p[a] >= box.lower[a] && p[a] <= box.upper[a];
            if (inside)
                continue;
            const float fx = p[0] - 0.5f, fy = p[1] - 0.5f, fz = p[2] - 0.5f;
            const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy)), z0 = int(std::floor(fz));
            const float tx = fx - x0, ty = fy - y0, tz = fz - z0;
            float value = 0.0f;
            for (int c = 0; c < 8; ++c)
            {
                const int dx = c & 1, dy = (c >> 1) & 1, dz = (c >> 2) & 1;
                value += sample(x0 + dx, y0 + dy, z0 + dz) * (dx ? tx : 1 - tx) *
                         (dy ? ty : 1 - ty) * (dz ? tz : 1 - tz);
            }
            ++outsideChecked;
            ASSERT_EQ(opacity[std::min(255, int(std::floor(value)))], 0.0f)
                << "value " << value << " at " << p[0] << ", " << p[1] << ", " << p[2]
                << " outside " << Text(box);
        }
        EXPECT_GT(outsideChecked, 1000);
    }
}

TEST(VisibleBox, MapsIntoTheCubeThroughTheDataSetsBox)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        uint32_t w, h, d;
        VolumeBox place;
        SampleBox box;
        ClipBox expected;
    } rows[] = {
        {"the whole of a cubic data set",
         64,
         64,
         64,
         CentredBox(64, 64, 64),
         {{0, 0, 0}, {64, 64, 64}},
         {Point3(-1, -1, -1), Point3(1, 1, 1)}},
        {"one brick of a cubic data set",
         64,
         64,
         64,
         CentredBox(64, 64, 64),
         {{16, 0, 48}, {32, 16, 64}},
         {Point3(-0.5f, -1, 0.5f), Point3(0, -0.5f, 1)}},
        // 128 x 64 x 32 lies centred: x over the cube, y in [-0.5, 0.5], z in [-0.25, 0.25].
        {"a flat data set, centred",
         128,
         64,
         32,
         CentredBox(128, 64, 32),
         {{0, 0, 0}, {128, 64, 32}},
         {Point3(-1, -0.5f, -0.25f), Point3(1, 0.5f, 0.25f)}},
        {"part of it",
         128,
         64,
         32,
         CentredBox(128, 64, 32),
         {{32, 16, 16}, {64, 32, 32}},
         {Point3(-0.5f, -0.25f, 0), Point3(0, 0, 0.25f)}},
        // 100 x 51 x 20 at (0, 24, 40) of 100^3: odd margins round down.
        {"odd sizes",
         100,
         51,
         20,
         CentredBox(100, 51, 20),
         {{0, 0, 0}, {100, 51, 20}},
         {Point3(-1, -0.52f, -0.2f), Point3(1, 0.5f, 0.2f)}},
        // 100 x 100 x 40 samples of 1 x 1 x 1.5 mm: z spans 60 of 100 mm, [-0.6, 0.6].
        {"anisotropic spacing",
         100,
         100,
         40,
         PhysicalBox(100, 100, 40, 1.0, 1.0, 1.5),
         {{25, 0, 10}, {50, 100, 20}},
         {Point3(-0.5f, -1, -0.3f), Point3(0, 1, 0)}},
        {"the one sample beyond the faces, cut to the cube",
         64,
         64,
         32,
         CentredBox(64, 64, 32),
         {{-1, -1, -1}, {65, 65, 33}},
         {Point3(-1, -1, -0.53125f), Point3(1, 1, 0.53125f)}},
        {"infinite bounds are the cube",
         128,
         64,
         32,
         CentredBox(128, 64, 32),
         {{-inf, -inf, -inf}, {inf, inf, inf}},
         {Point3(-1, -1, -1), Point3(1, 1, 1)}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const ClipBox c = SampleBoxToCube(row.box, row.place, row.w, row.h, row.d);
        testutil::ExpectNear(c.lower, row.expected.lower, 1e-6f, "lower");
        testutil::ExpectNear(c.upper, row.expected.upper, 1e-6f, "upper");
        if (std::isinf(row.box.lower[0]))
            continue;
        // The texture matrix takes the corners back to the samples' texture coordinates.
        float m[16];
        BoxTextureMatrix(row.place, m);
        const float size[3] = {float(row.w), float(row.h), float(row.d)};
        const float lower[3] = {c.lower.x, c.lower.y, c.lower.z};
        const float upper[3] = {c.upper.x, c.upper.y, c.upper.z};
        for (int a = 0; a < 3; ++a)
        {
            const float t = (lower[a] + 1.0f) / 2.0f * m[5 * a] + m[12 + a];
            const float u = (upper[a] + 1.0f) / 2.0f * m[5 * a] + m[12 + a];
            // Within the cube the box is not cut: the matrix gives sample / size exactly.
            if (lower[a] > -1.0f)
            {
                EXPECT_NEAR(t, row.box.lower[a] / size[a], 1e-5f) << "axis " << a;
            }
            if (upper[a] < 1.0f)
            {
                EXPECT_NEAR(u, row.box.upper[a] / size[a], 1e-5f) << "axis " << a;
            }
        }
    }
    const SampleBox empty = {{1, 1, 1}, {0, 0, 0}};
    EXPECT_TRUE(SampleBoxToCube(empty, CentredBox(8, 8, 8), 8, 8, 8).IsEmpty());
    const SampleBox some = {{0, 0, 0}, {1, 1, 1}};
    EXPECT_TRUE(SampleBoxToCube(some, VolumeBox(), 0, 0, 0).IsEmpty()) << "no data, no box";
}

TEST(VisibleBricks, AreRunsAlongXWhoseUnionIsTheVisibleBox)
{
    Volume v = Zeros(64, 48, 80);
    // Two bright samples in neighbouring bricks along x (16..31 and 32..47, both away from the
    // bricks' first and last samples), one in another row of bricks.
    Set(v, 20, 20, 20, 200);
    Set(v, 40, 20, 20, 200);
    Set(v, 40, 40, 70, 200);
    const Embedded e = Embed(v);
    BrickGrid grid;
    ASSERT_TRUE(e.Build(&grid));
    const std::vector<float> opacity = OpacityFrom(1);
    const std::vector<SampleBox> boxes = VisibleBrickBoxes(grid, opacity.data(), 1);
    ASSERT_EQ(boxes.size(), 2u);
    const SampleBox run = {{16, 16, 16}, {48, 32, 32}};
    // The last brick along y and z: one sample beyond the data set's faces.
    const SampleBox corner = {{32, 32, 64}, {48, 49, 81}};
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_EQ(boxes[0].lower[a], run.lower[a]) << a;
        EXPECT_EQ(boxes[0].upper[a], run.upper[a]) << a;
        EXPECT_EQ(boxes[1].lower[a], corner.lower[a]) << a;
        EXPECT_EQ(boxes[1].upper[a], corner.upper[a]) << a;
    }
    const SampleBox all = VisibleSampleBox(grid, opacity.data(), 1);
    const SampleBox expected = {{16, 16, 16}, {48, 49, 81}};
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_EQ(all.lower[a], expected.lower[a]) << a;
        EXPECT_EQ(all.upper[a], expected.upper[a]) << a;
    }
    // Nothing shows: no boxes; value 0 shows: the one infinite box.
    EXPECT_TRUE(VisibleBrickBoxes(grid, OpacityFrom(201).data(), 1).empty());
    const std::vector<SampleBox> infinite = VisibleBrickBoxes(grid, OpacityFrom(0).data(), 1);
    ASSERT_EQ(infinite.size(), 1u);
    EXPECT_EQ(infinite[0].upper[1], std::numeric_limits<float>::infinity());
}

// Each plane's box holds every box the plane meets, and nothing beyond the boxes it meets or
// comes within rounding of.
TEST(PlaneBoxes, HoldExactlyTheBoxesEachPlaneMeets)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> small(0.02f, 0.4f);
    for (int trial = 0; trial < 30; ++trial)
    {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        std::vector<ClipBox> boxes;
        for (int b = 0; b < 25; ++b)
        {
            const Point3 corner(unit(random), unit(random), unit(random));
            boxes.push_back(
                ClipBox{corner, Point3(corner.x + small(random), corner.y + small(random),
                                       corner.z + small(random))});
        }
        const Vector3 d = trial == 0 ? Vector3(0, 0, 1)
                                     : Normalize(Vector3(unit(random), unit(random), unit(random)));
        const int planes = 1 + trial * 17;
        std::vector<float> depths(planes);
        SliceDepths(testutil::UnitFrame(), d, planes, depths.data());
        std::vector<ClipBox> planeBoxes(planes);
        PlaneBoxes(boxes, d, depths.data(), planes, planeBoxes.data());
        for (int k = 0; k < planes; ++k)
        {
            ClipBox met = {Point3(9, 9, 9), Point3(-9, -9, -9)};
            ClipBox nearlyMet = met;
            for (const ClipBox& b : boxes)
            {
                // The box's corners' depths.
                float lo = 1e9f, hi = -1e9f;
                for (int c = 0; c < 8; ++c)
                {
                    const Point3 p(c & 1 ? b.upper.x : b.lower.x, c & 2 ? b.upper.y : b.lower.y,
                                   c & 4 ? b.upper.z : b.lower.z);
                    lo = std::min(lo, Dot(p, d));
                    hi = std::max(hi, Dot(p, d));
                }
                auto add = [&b](ClipBox& to)
                {
                    to.lower =
                        Point3(std::min(to.lower.x, b.lower.x), std::min(to.lower.y, b.lower.y),
                               std::min(to.lower.z, b.lower.z));
                    to.upper =
                        Point3(std::max(to.upper.x, b.upper.x), std::max(to.upper.y, b.upper.y),
                               std::max(to.upper.z, b.upper.z));
                };
                if (depths[k] >= lo && depths[k] <= hi)
                    add(met);
                if (depths[k] >= lo - 1e-4f && depths[k] <= hi + 1e-4f)
                    add(nearlyMet);
            }
            const ClipBox& got = planeBoxes[k];
            if (met.IsEmpty() && nearlyMet.IsEmpty())
            {
                EXPECT_TRUE(got.IsEmpty()) << "plane " << k;
                continue;
            }
            ASSERT_FALSE(got.IsEmpty()) << "plane " << k;
            if (!met.IsEmpty())
            {
                EXPECT_LE(got.lower.x, met.lower.x) << "plane " << k;
                EXPECT_GE(got.upper.y, met.upper.y) << "plane " << k;
                EXPECT_LE(got.lower.z, met.lower.z) << "plane " << k;
                EXPECT_GE(got.upper.x, met.upper.x) << "plane " << k;
            }
            EXPECT_GE(got.lower.x, nearlyMet.lower.x) << "plane " << k;
            EXPECT_LE(got.upper.z, nearlyMet.upper.z) << "plane " << k;
        }
    }
}

// The crop range on a data set's box: shares of the box, held to what they can mean, and for
// cutting slices the cube's own extent where an axis is not cropped.
TEST(CropRange, MapsSharesOfTheBoxAndCutsNothingWhereWhole)
{
    const float nan = std::nanf("");
    struct Row
    {
        CropRange crop;
        float lower[3], upper[3];        // on the box
        float cutLower[3], cutUpper[3];  // for the slices
        bool whole;
    };
    const VolumeBox box = PhysicalBox(100, 50, 100, 1.0, 1.0, 1.0);  // y: -0.5 .. 0.5
    const auto crop = [](float x0, float x1, float y0, float y1, float z0, float z1)
    {
        CropRange c;
        c.min[0] = x0, c.max[0] = x1, c.min[1] = y0, c.max[1] = y1, c.min[2] = z0, c.max[2] = z1;
        return c;
    };
    const Row rows[] = {
        {CropRange(), {-1, -0.5f, -1}, {1, 0.5f, 1}, {-1, -1, -1}, {1, 1, 1}, true},
        {crop(0.25f, 0.75f, 0, 1, 0, 0.5f),
         {-0.5f, -0.5f, -1},
         {0.5f, 0.5f, 0},
         {-0.5f, -1, -1},
         {0.5f, 1, 0},
         false},
        {crop(0, 1, 0.5f, 1, 0, 1), {-1, 0, -1}, {1, 0.5f, 1}, {-1, 0, -1}, {1, 1, 1}, false},
        // Out of range, NaN and a maximum below its minimum.
        {crop(-3, 9, nan, nan, 0.75f, 0.25f),
         {-1, -0.5f, 0.5f},
         {1, 0.5f, 0.5f},
         {-1, -1, 0.5f},
         {1, 1, 0.5f},
         false},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(ValidCropRange(row.crop).IsWhole(), row.whole);
        float lower[3], upper[3];
        CropOnBox(row.crop, box, lower, upper);
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_FLOAT_EQ(lower[a], row.lower[a]) << "axis " << a;
            EXPECT_FLOAT_EQ(upper[a], row.upper[a]) << "axis " << a;
        }
        CropToCube(row.crop, box, lower, upper);
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_FLOAT_EQ(lower[a], row.cutLower[a]) << "axis " << a;
            EXPECT_FLOAT_EQ(upper[a], row.cutUpper[a]) << "axis " << a;
        }
    }
}
