// The slice views: which sample each pixel shows, the grey window, distances and picking.
#include <gtest/gtest.h>

#include <cmath>

#include "SliceViews.h"

namespace
{

const std::array<uint32_t, 3> DIMS = {7, 5, 4};

// Every sample holds its own index, so a pixel tells which sample it shows.
std::vector<float> IndexPhantom()
{
    std::vector<float> samples(DIMS[0] * DIMS[1] * DIMS[2]);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i);
    return samples;
}

float IndexOf(uint32_t x, uint32_t y, uint32_t z)
{
    return static_cast<float>(x + DIMS[0] * (y + DIMS[1] * z));
}

}  // namespace

TEST(SliceViews, EachPixelShowsItsSampleInTheViewsOrientation)
{
    const std::vector<float> samples = IndexPhantom();
    // Per view: the sample at the top-left pixel of slice s, one step right and one step down
    // (x = patient's left, y = superior, z = anterior), and the letters left, right, top, bottom.
    struct Case
    {
        SliceAxis view;
        uint32_t columns, rows, slices;
        std::array<int, 3> topLeftOf1;  // slice 1; -1 means the last sample
        std::array<int, 3> right;
        std::array<int, 3> down;
        std::array<const char*, 4> letters;
    } const cases[] = {
        {SliceAxis::Axial, 7, 4, 5, {-1, 1, -1}, {-1, 0, 0}, {0, 0, -1}, {"L", "R", "A", "P"}},
        {SliceAxis::Coronal, 7, 5, 4, {0, -1, 1}, {1, 0, 0}, {0, -1, 0}, {"R", "L", "S", "I"}},
        {SliceAxis::Sagittal, 4, 5, 7, {1, -1, -1}, {0, 0, -1}, {0, -1, 0}, {"A", "P", "S", "I"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.view));
        const SliceFrame frame = MakeSliceFrame(c.view, DIMS, {1.0, 1.0, 1.0});
        EXPECT_EQ(frame.columns, c.columns);
        EXPECT_EQ(frame.rows, c.rows);
        EXPECT_EQ(frame.slices, c.slices);
        for (int i = 0; i < 4; ++i)
            EXPECT_STREQ(frame.sideLetters[i], c.letters[i]);

        std::array<uint32_t, 3> corner{};
        for (int a = 0; a < 3; ++a)
            corner[a] = c.topLeftOf1[a] < 0 ? DIMS[a] - 1 : c.topLeftOf1[a];
        std::vector<float> slice;
        ExtractSlice(frame, 1, samples.data(), DIMS, slice);
        ASSERT_EQ(slice.size(), c.columns * c.rows);
        EXPECT_EQ(slice[0], IndexOf(corner[0], corner[1], corner[2]));
        EXPECT_EQ(slice[1],
                  IndexOf(corner[0] + c.right[0], corner[1] + c.right[1], corner[2] + c.right[2]));
        EXPECT_EQ(slice[c.columns],
                  IndexOf(corner[0] + c.down[0], corner[1] + c.down[1], corner[2] + c.down[2]));

        // Every pixel of every slice, both ways.
        for (uint32_t s = 0; s < frame.slices; ++s)
        {
            ExtractSlice(frame, s, samples.data(), DIMS, slice);
            for (uint32_t row = 0; row < frame.rows; ++row)
                for (uint32_t column = 0; column < frame.columns; ++column)
                {
                    const auto sample = SampleAtPixel(frame, s, column, row);
                    ASSERT_EQ(slice[column + frame.columns * row],
                              IndexOf(sample[0], sample[1], sample[2]));
                    const auto pixel = PixelOfSample(frame, sample);
                    ASSERT_EQ(pixel, (std::array<uint32_t, 3>{s, column, row}));
                }
        }
        ExtractSlice(frame, frame.slices, samples.data(), DIMS, slice);
        EXPECT_TRUE(slice.empty());
    }
}

TEST(SliceViews, PixelsKeepThePhysicalAspect)
{
    const SliceFrame frame = MakeSliceFrame(SliceAxis::Sagittal, DIMS, {0.5, 2.0, NAN});
    EXPECT_EQ(frame.columnSpacing, 1.0);  // z's unusable spacing counts as 1
    EXPECT_EQ(frame.rowSpacing, 2.0);
}

TEST(SliceViews, GreyWindowAndRobustRange)
{
    EXPECT_EQ(GreyOf({100.0, 200.0}, 0.0), 0);
    EXPECT_EQ(GreyOf({100.0, 200.0}, 200.0), 255);
    EXPECT_EQ(GreyOf({100.0, 200.0}, 100.0), 128);
    EXPECT_EQ(GreyOf({100.0, 200.0}, NAN), 0);

    // 1000 values spread over bins 10..19 of 100 over [-1000, 1000] (bins 20 wide), and one
    // outlier at each end: the window leaves the outliers out.
    uint32_t counts[100] = {};
    counts[0] = 1;
    counts[99] = 1;
    for (int i = 10; i < 20; ++i)
        counts[i] = 100;
    const GreyWindow w = RobustWindow(counts, 100, -1000.0, 1000.0);
    EXPECT_DOUBLE_EQ(w.level - 0.5 * w.width, -800.0);
    EXPECT_DOUBLE_EQ(w.level + 0.5 * w.width, -600.0);

    const uint32_t none[4] = {};
    const GreyWindow whole = RobustWindow(none, 4, -5.0, 5.0);
    EXPECT_DOUBLE_EQ(whole.level, 0.0);
    EXPECT_DOUBLE_EQ(whole.width, 10.0);
    EXPECT_DOUBLE_EQ(RobustWindow(counts, 100, 3.0, 3.0).width, 1.0);
}

TEST(SliceViews, DistanceAndProfileLine)
{
    EXPECT_DOUBLE_EQ(SampleDistance({0, 0, 0}, {3, 4, 0}, {1.0, 1.0, 1.0}), 5.0);
    EXPECT_DOUBLE_EQ(SampleDistance({0, 0, 0}, {3, 0, 2}, {1.0, 1.0, 2.0}), 5.0);
    const auto line = SamplesAlongLine({2, 2, 2}, {6, 4, 2});
    ASSERT_EQ(line.size(), 5u);
    EXPECT_EQ(line.front(), (std::array<uint32_t, 3>{2, 2, 2}));
    EXPECT_EQ(line[2], (std::array<uint32_t, 3>{4, 3, 2}));
    EXPECT_EQ(line.back(), (std::array<uint32_t, 3>{6, 4, 2}));
    EXPECT_EQ(SamplesAlongLine({1, 1, 1}, {1, 1, 1}).size(), 1u);
}

TEST(SliceViews, PickingFindsTheSphereBehindATransparentShell)
{
    // A 32^3 volume: a shell of value 50 (faint) around a sphere of value 200 (opaque).
    const uint32_t n = 32;
    std::vector<uint8_t> samples(n * n * n, 0);
    for (uint32_t z = 0; z < n; ++z)
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x)
            {
                const double r =
                    std::sqrt((x + 0.5 - 16) * (x + 0.5 - 16) + (y + 0.5 - 16) * (y + 0.5 - 16) +
                              (z + 0.5 - 16) * (z + 0.5 - 16));
                samples[x + n * (y + n * z)] = r < 6.0 ? 200 : (r > 12.0 && r < 14.0 ? 50 : 0);
            }
    float opacity[256] = {};
    opacity[50] = 0.02f;
    opacity[200] = 0.9f;
    // From the front (z beyond the volume) straight towards the back, through the centre.
    const auto hit = FirstVisibleSample(samples.data(), {n, n, n}, {16.0, 16.0, 100.0},
                                        {0.0, 0.0, -1.0}, 0.5, opacity);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ((*hit)[0], 16u);
    EXPECT_EQ((*hit)[1], 16u);
    EXPECT_EQ((*hit)[2], 21u);  // the sphere's front, not the shell at z 28..29

    // With the sphere transparent too, nothing along the ray reaches half opacity.
    opacity[200] = 0.0f;
    EXPECT_FALSE(FirstVisibleSample(samples.data(), {n, n, n}, {16.0, 16.0, 100.0},
                                    {0.0, 0.0, -1.0}, 0.5, opacity));
    // A ray beside the volume, a zero direction and a zero step find nothing.
    opacity[200] = 0.9f;
    EXPECT_FALSE(FirstVisibleSample(samples.data(), {n, n, n}, {40.0, 16.0, 100.0},
                                    {0.0, 0.0, -1.0}, 0.5, opacity));
    EXPECT_FALSE(FirstVisibleSample(samples.data(), {n, n, n}, {16.0, 16.0, 100.0}, {0.0, 0.0, 0.0},
                                    0.5, opacity));
    EXPECT_FALSE(FirstVisibleSample(samples.data(), {n, n, n}, {16.0, 16.0, 100.0},
                                    {0.0, 0.0, -1.0}, 0.0, opacity));

    // Cropped at z 18 the sphere's front is cut away: the ray meets the sphere at the cut.
    const auto cut = FirstVisibleSampleWithin(samples.data(), {n, n, n}, {0.0, 0.0, 0.0},
                                              {32.0, 32.0, 18.0}, {16.0, 16.0, 100.0},
                                              {0.0, 0.0, -1.0}, 0.5, opacity);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ((*cut)[2], 17u);
    // Cropped to the side of the sphere, nothing along the ray is visible.
    EXPECT_FALSE(FirstVisibleSampleWithin(samples.data(), {n, n, n}, {20.0, 0.0, 0.0},
                                          {32.0, 32.0, 32.0}, {16.0, 16.0, 100.0},
                                          {0.0, 0.0, -1.0}, 0.5, opacity));
}

TEST(SliceViews, FitKeepsTheAspectAndFindsPixels)
{
    // 7 columns of 2 mm, 4 rows of 1 mm: 14 x 4 mm into 280 x 200 pixels gives 20 per mm.
    const SliceFrame frame = MakeSliceFrame(SliceAxis::Axial, DIMS, {2.0, 1.0, 1.0});
    const SliceFit fit = FitSlice(frame, 280, 200);
    EXPECT_DOUBLE_EQ(fit.pixelWidth, 40.0);
    EXPECT_DOUBLE_EQ(fit.pixelHeight, 20.0);
    EXPECT_DOUBLE_EQ(fit.left, 0.0);
    EXPECT_DOUBLE_EQ(fit.top, 60.0);
    uint32_t column = 0, row = 0;
    ASSERT_TRUE(PixelAtPoint(frame, fit, 85.0, 119.0, column, row));
    EXPECT_EQ(column, 2u);
    EXPECT_EQ(row, 2u);
    EXPECT_FALSE(PixelAtPoint(frame, fit, 85.0, 59.0, column, row));
    EXPECT_FALSE(PixelAtPoint(frame, fit, 280.0, 100.0, column, row));
    EXPECT_EQ(FitSlice(frame, 0, 100).pixelWidth, 0.0);
}
