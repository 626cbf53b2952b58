// The slice views' samples: display order over files stored along other axes, values in the
// data's units, the default window, and the grey PNG writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <zlib.h>

#include "PngFile.h"
#include "SliceSource.h"

namespace
{

// A float volume of 4 x 3 x 2 samples whose every sample holds its own file index, stored
// along the given index axes.
ScalarVolume IndexVolume(const double (&direction)[3][3])
{
    ScalarVolume volume;
    volume.width = 4;
    volume.height = 3;
    volume.depth = 2;
    volume.type = ComponentType::Float32;
    EXPECT_TRUE(volume.samples.Allocate(4 * 3 * 2 * sizeof(float)));
    float* values = reinterpret_cast<float*>(volume.samples.Data());
    for (int i = 0; i < 24; ++i)
        values[i] = static_cast<float>(i);
    volume.spacing[0] = 0.5;
    volume.spacing[1] = 1.0;
    volume.spacing[2] = 2.0;
    std::memcpy(volume.direction, direction, sizeof(volume.direction));
    volume.minimum = 0.0;
    volume.maximum = 23.0;
    return volume;
}

}  // namespace

TEST(SliceSource, DisplayOrderOverTheFilesOwnAxes)
{
    // Each case: the direction matrix (columns: index axes in L, P, S), and the file index of
    // display sample (x, y, z) as a function of it.
    struct Case
    {
        const char* name;
        double direction[3][3];
        std::array<uint32_t, 3> (*fileIndex)(uint32_t x, uint32_t y, uint32_t z);
        std::array<double, 3> spacing;  // display x, y, z
    } const cases[] = {
        {"L P S",
         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
         [](uint32_t x, uint32_t y, uint32_t z) {
             return std::array<uint32_t, 3>{x, 2 - z, y};
         },
         {0.5, 2.0, 1.0}},
        {"R A S",
         {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
         [](uint32_t x, uint32_t y, uint32_t z) {
             return std::array<uint32_t, 3>{3 - x, z, y};
         },
         {0.5, 2.0, 1.0}},
        {"S L P",
         {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
         [](uint32_t x, uint32_t y, uint32_t z) {
             return std::array<uint32_t, 3>{y, x, 1 - z};
         },
         {1.0, 0.5, 2.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SliceSource source;
        source.Adopt(IndexVolume(c.direction));
        EXPECT_EQ(source.Spacing(), c.spacing);
        const auto dims = source.Dims();
        for (uint32_t z = 0; z < dims[2]; ++z)
            for (uint32_t y = 0; y < dims[1]; ++y)
                for (uint32_t x = 0; x < dims[0]; ++x)
                {
                    const auto index = c.fileIndex(x, y, z);
                    ASSERT_EQ(source.FileIndex({x, y, z}), index);
                    ASSERT_EQ(source.Value({x, y, z}), index[0] + 4 * (index[1] + 3 * index[2]));
                    // The bytes picking reads, in display order as the 3D view's texture.
                    ASSERT_EQ(source.DisplayBytes()[x + dims[0] * (y + dims[1] * size_t(z))],
                              source.ByteOf(source.Value({x, y, z})));
                }
        // Values from 0 up have no unit the file tells.
        EXPECT_STREQ(source.ValueUnit(), "");
        // A slice holds the values of the samples its frame names.
        for (SliceAxis view : {SliceAxis::Axial, SliceAxis::Coronal, SliceAxis::Sagittal})
        {
            const SliceFrame frame = MakeSliceFrame(view, dims, source.Spacing());
            std::vector<float> values;
            source.FillSlice(frame, frame.slices - 1, values);
            ASSERT_EQ(values.size(), frame.columns * frame.rows);
            for (uint32_t row = 0; row < frame.rows; ++row)
                for (uint32_t column = 0; column < frame.columns; ++column)
                    ASSERT_EQ(values[column + frame.columns * row],
                              source.Value(SampleAtPixel(frame, frame.slices - 1, column, row)));
        }
    }
}

TEST(SliceSource, ValuesInTheDataUnitsAndTheDefaultWindow)
{
    // int16 stored values with a rescale, as a DICOM CT keeps them: -1024 .. 1023 HU, most of
    // the samples at -1000 (air) and 40 (tissue), one outlier each way.
    ScalarVolume volume;
    volume.width = 10;
    volume.height = 10;
    volume.depth = 10;
    volume.type = ComponentType::Int16;
    ASSERT_TRUE(volume.samples.Allocate(1000 * sizeof(int16_t)));
    int16_t* stored = reinterpret_cast<int16_t*>(volume.samples.Data());
    for (int i = 0; i < 1000; ++i)
        stored[i] = i < 500 ? 24 : 1064;  // x 1 - 1024: -1000 and 40
    stored[0] = 0;
    stored[999] = 2047;
    volume.slope = 1.0;
    volume.intercept = -1024.0;
    UpdateValueRange(&volume);
    SliceSource source;
    source.Adopt(std::move(volume));
    const std::array<uint32_t, 3> index = {5, 5, 5};
    // The file index of display (5, 5, 5) is (5, 4, 5): sample 545, tissue.
    EXPECT_EQ(source.Value(index), 40.0);
    // Air at -1000: Hounsfield units.
    EXPECT_STREQ(source.ValueUnit(), "HU");
    const GreyWindow window = source.DefaultWindow();
    EXPECT_LE(window.level - 0.5 * window.width, -1000.0);
    EXPECT_GT(window.level - 0.5 * window.width, -1024.0);
    EXPECT_GE(window.level + 0.5 * window.width, 40.0);
    EXPECT_LT(window.level + 0.5 * window.width, 100.0);
}

TEST(SliceSource, GreyPngReadsBackAndAFailedWriteKeepsTheOldFile)
{
    const std::string path = "slice_source_test.png";
    const uint8_t pixels[6] = {0, 50, 100, 150, 200, 255};
    std::string error;
    ASSERT_TRUE(WriteGreyPng(path, pixels, 3, 2, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 33u);
    EXPECT_EQ(std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    // IHDR: 3 x 2, 8-bit grey.
    EXPECT_EQ(file[19], 3);
    EXPECT_EQ(file[23], 2);
    EXPECT_EQ(file[24], 8);
    EXPECT_EQ(file[25], 0);
    // IDAT follows IHDR (8 + 25 bytes): the rows, each after its filter byte.
    const uint32_t length = (file[33] << 24) | (file[34] << 16) | (file[35] << 8) | file[36];
    ASSERT_EQ(std::memcmp(&file[37], "IDAT", 4), 0);
    uint8_t raw[8] = {};
    uLongf rawSize = sizeof(raw);
    ASSERT_EQ(uncompress(raw, &rawSize, &file[41], length), Z_OK);
    const uint8_t expected[8] = {0, 0, 50, 100, 0, 150, 200, 255};
    EXPECT_EQ(rawSize, 8u);
    EXPECT_EQ(std::memcmp(raw, expected, 8), 0);

    // Into a folder that does not exist: a message naming the file, nothing written.
    EXPECT_FALSE(WriteGreyPng("no/such/folder/x.png", pixels, 3, 2, &error));
    EXPECT_NE(error.find("no/such/folder/x.png"), std::string::npos);
    EXPECT_FALSE(WriteGreyPng(path, pixels, 0, 2, &error));
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(again)),
                                   std::istreambuf_iterator<char>()),
              file);
    std::remove(path.c_str());
}

TEST(SliceSource, PositionsInTheFilesFrame)
{
    // Stored R, A, S, 0.5 x 1 x 2 mm, the first sample at (10, -20, 30) in LPS.
    const double ras[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    for (const char* format : {"NRRD", "NIfTI"})
    {
        SCOPED_TRACE(format);
        ScalarVolume volume = IndexVolume(ras);
        volume.origin[0] = 10.0;
        volume.origin[1] = -20.0;
        volume.origin[2] = 30.0;
        volume.format = format;
        SliceSource source;
        source.Adopt(std::move(volume));
        // Display (0, 1, 2) is file index (3, 2, 1): 1.5 mm right, 2 mm front, 2 mm up.
        const std::array<uint32_t, 3> sample = {0, 1, 2};
        ASSERT_EQ(source.FileIndex(sample), (std::array<uint32_t, 3>{3, 2, 1}));
        const std::array<double, 3> lps = {8.5, -22.0, 32.0};
        const bool nifti = std::string(format) == "NIfTI";
        const std::array<double, 3> expected =
            nifti ? std::array<double, 3>{-8.5, 22.0, 32.0} : lps;
        EXPECT_EQ(source.Position(sample), expected);
        EXPECT_STREQ(source.PositionFrame(), nifti ? "RAS" : "LPS");
    }
}
