// The files of a ParaView export: the MetaImage copy read back through the program's own reader
// (values, spacing, direction), the script beside it, and exports that are refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "ParaViewFiles.h"

namespace
{

namespace fs = std::filesystem;

class ParaViewFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        pattern += "/halcosa-paraview-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        folder = buffer.data();
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    fs::path folder;
};

template <typename T>
void Put(std::string& bytes, size_t at, T value)
{
    std::memcpy(&bytes[at], &value, sizeof value);
}

// A NIfTI-1 file of 5 x 4 x 3 int16 samples (sample i holds i - 20) with a rescale that is not
// whole (ITK reads it into float32 physical values), spacing 0.5, 1, 2 and an sform whose index
// axis 1 runs toward the patient's back: the display is a mirror image of the index axes.
std::string RescaledNifti()
{
    std::string bytes(352, '\0');
    Put<int32_t>(bytes, 0, 348);
    const int16_t dims[8] = {3, 5, 4, 3, 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i)
        Put<int16_t>(bytes, 40 + 2 * i, dims[i]);
    Put<int16_t>(bytes, 70, 4);  // int16
    Put<int16_t>(bytes, 72, 16);
    const float pixdim[4] = {1.0f, 0.5f, 1.0f, 2.0f};
    for (int i = 0; i < 4; ++i)
        Put<float>(bytes, 76 + 4 * i, pixdim[i]);
    Put<float>(bytes, 108, 352.0f);
    Put<float>(bytes, 112, 0.25f);  // scl_slope
    Put<float>(bytes, 116, 3.0f);   // scl_inter
    Put<int16_t>(bytes, 254, 1);    // sform_code: scanner
    // RAS rows: axis 0 toward Right, axis 1 toward Posterior, axis 2 toward Superior.
    const float rows[3][4] = {{0.5f, 0, 0, 0}, {0, -1.0f, 0, 0}, {0, 0, 2.0f, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            Put<float>(bytes, 280 + 16 * r + 4 * c, rows[r][c]);
    std::memcpy(&bytes[344], "n+1\0", 4);
    for (int i = 0; i < 60; ++i)
    {
        const int16_t value = static_cast<int16_t>(i - 20);
        bytes.append(reinterpret_cast<const char*>(&value), 2);
    }
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Sample i of the volume set to value in its type.
void Store(ScalarVolume& volume, size_t i, double value)
{
    uint8_t* at = volume.samples.Data() + i * ComponentSize(volume.type);
    const auto put = [at](auto typed) { std::memcpy(at, &typed, sizeof typed); };
    switch (volume.type)
    {
        case ComponentType::UInt8: put(static_cast<uint8_t>(value)); break;
        case ComponentType::Int8: put(static_cast<int8_t>(value)); break;
        case ComponentType::UInt16: put(static_cast<uint16_t>(value)); break;
        case ComponentType::Int16: put(static_cast<int16_t>(value)); break;
        case ComponentType::UInt32: put(static_cast<uint32_t>(value)); break;
        case ComponentType::Int32: put(static_cast<int32_t>(value)); break;
        case ComponentType::Float32: put(static_cast<float>(value)); break;
        case ComponentType::Float64: put(value); break;
    }
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every fact the copy carries, against the volume it was written from.
void ExpectSameVolume(const ScalarVolume& copy, const ScalarVolume& original)
{
    ASSERT_EQ(copy.width, original.width);
    ASSERT_EQ(copy.height, original.height);
    ASSERT_EQ(copy.depth, original.depth);
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_EQ(copy.spacing[a], original.spacing[a]) << a;
        EXPECT_EQ(copy.origin[a], 0.0) << a;
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(copy.direction[a][b], original.direction[a][b]) << a << b;
    }
    EXPECT_EQ(copy.minimum, original.minimum);
    EXPECT_EQ(copy.maximum, original.maximum);
    const uint64_t count = uint64_t(copy.width) * copy.height * copy.depth;
    for (uint64_t i = 0; i < count; ++i)
    {
        double expected = PhysicalValue(original, i);
        expected = std::isnan(expected)
                       ? original.minimum
                       : std::fmin(std::fmax(expected, original.minimum), original.maximum);
        ASSERT_EQ(PhysicalValue(copy, i), expected) << i;
    }
}

}  // namespace

TEST_F(ParaViewFiles, ExportWritesTheScriptAndAMetaImageCopyOfANiftiFile)
{
    WriteFile(Path("head.nii"), RescaledNifti());
    Scene scene;
    scene.dataSet = Path("head.nii");
    ParaViewExportReport report;
    std::string error;
    ASSERT_TRUE(ExportParaViewFiles(scene, Path("view.py"), &report, &error)) << error;
    EXPECT_EQ(report.scriptPath, Path("view.py"));
    EXPECT_EQ(report.imagePath, Path("view.png"));
    EXPECT_EQ(report.metaImagePath, Path("view.mha"));
    EXPECT_NE(ReadFile(Path("view.py")).find("view.mha"), std::string::npos);
    // The summary names both files and says why the copy was made.
    const std::string summary = ParaViewExportSummary(report);
    EXPECT_NE(summary.find(Path("view.py")), std::string::npos) << summary;
    EXPECT_NE(summary.find("MetaImage"), std::string::npos) << summary;
    EXPECT_NE(summary.find("NIfTI"), std::string::npos) << summary;
    // A name that a shell would split or run is quoted in the command the summary suggests.
    ParaViewExportReport hostile = report;
    hostile.scriptPath = Path("a b;rm x'$(id).py");
    EXPECT_NE(ParaViewExportSummary(hostile).find("pvbatch 'a b;rm x'\\''$(id).py'"),
              std::string::npos)
        << ParaViewExportSummary(hostile);

    ScalarVolume original, copy;
    ASSERT_TRUE(ReadVolumeImage(Path("head.nii"), &original, &error)) << error;
    ASSERT_TRUE(ReadVolumeImage(Path("view.mha"), &copy, &error)) << error;
    EXPECT_EQ(copy.format, "MetaImage");
    EXPECT_EQ(copy.type, ComponentType::Float32);
    ExpectSameVolume(copy, original);
    // The same display axes, so the program shows the copy as it shows the file.
    ParaViewData fromFile, fromCopy;
    ASSERT_TRUE(ReadParaViewData(Path("head.nii"), &fromFile, nullptr, &error)) << error;
    ASSERT_TRUE(ReadParaViewData(Path("view.mha"), &fromCopy, nullptr, &error)) << error;
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_EQ(fromCopy.displaySource[a], fromFile.displaySource[a]);
        EXPECT_EQ(fromCopy.displayFlipped[a], fromFile.displayFlipped[a]);
    }
    // A MetaImage data set is read by ParaView itself: no copy, the script names the file.
    ASSERT_TRUE(ExportParaViewFiles(Scene{Path("view.mha")}, Path("again.py"), &report, &error))
        << error;
    EXPECT_TRUE(report.metaImagePath.empty());
    EXPECT_FALSE(fs::exists(Path("again.mha")));
}

TEST_F(ParaViewFiles, CopiesHoldPhysicalValuesInTheNarrowestTypeThatKeepsThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* name;
        ComponentType type;
        double slope, intercept;
        std::vector<double> stored;
        ComponentType written;
    } rows[] = {
        // A CT series kept in its stored type with its rescale: Hounsfield units fit int16.
        {"rescaled int16",
         ComponentType::Int16,
         1.0,
         -1024.0,
         {0, 24, 1064, 2047},
         ComponentType::Int16},
        {"beyond int16", ComponentType::UInt16, 2.0, 0.0, {0, 40000, 1, 2}, ComponentType::Int32},
        {"fractional", ComponentType::UInt8, 0.5, 0.0, {0, 1, 2, 255}, ComponentType::Float32},
        {"as stored", ComponentType::UInt16, 1.0, 0.0, {0, 1, 65535, 7}, ComponentType::UInt16},
        // Non-finite values as the program shows them.
        {"float with NaN",
         ComponentType::Float32,
         1.0,
         0.0,
         {nan, -inf, 1.5, inf},
         ComponentType::Float32},
        {"double",
         ComponentType::Float64,
         1.0,
         0.0,
         {1e-300, 2.0, 3.0, 4.0},
         ComponentType::Float64},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ScalarVolume volume;
        volume.width = 2;
        volume.height = 2;
        volume.depth = 2;
        volume.type = row.type;
        volume.slope = row.slope;
        volume.intercept = row.intercept;
        volume.spacing[2] = 3.0;
        // Index axes along Right, Anterior, Superior.
        volume.direction[0][0] = -1.0;
        volume.direction[1][1] = -1.0;
        ASSERT_TRUE(volume.samples.Allocate(8 * ComponentSize(row.type)));
        for (size_t i = 0; i < 8; ++i)
            Store(volume, i, row.stored[i % 4]);
        UpdateValueRange(&volume);
        std::string error;
        ASSERT_TRUE(WriteMetaImageCopy(volume, Path("copy.mha"), &error)) << error;
        ScalarVolume copy;
        ASSERT_TRUE(ReadVolumeImage(Path("copy.mha"), &copy, &error)) << error;
        EXPECT_EQ(copy.type, row.written);
        ExpectSameVolume(copy, volume);
    }
}

TEST_F(ParaViewFiles, RefusedExportsWriteNothing)
{
    WriteFile(Path("head.nii"), RescaledNifti());
    // Descriptions whose raw file is missing or a folder: the script would read nothing.
    WriteFile(Path("lost.vt"), "# lost\n1\n4 4 4 1\nRAW lost.raw\n");
    WriteFile(Path("folder.vt"), "# folder\n1\n4 4 4 1\nRAW samples\n");
    fs::create_directory(folder / "samples");
    const std::vector<std::string> present = {"folder.vt", "head.nii", "lost.vt", "samples"};
    Scene scene;
    scene.dataSet = Path("head.nii");
    const struct
    {
        const char* script;
        const char* dataSet;
        const char* error;
    } rows[] = {
        {"view.png", "head.nii", "would be overwritten by the png file"},
        {"view.MHA", "head.nii", "would be overwritten by the mha file"},
        {"head.nii", "head.nii", "would replace the data set itself"},
        {"missing/view.py", "head.nii", "Could not create or open the file"},
        {"view.py", "none.nii", "none.nii"},
        {"view.py", "lost.vt", "lost.raw that "},
        {"view.py", "lost.vt", "names could not be opened (No such file or directory)."},
        {"view.py", "folder.vt", "names is not a regular file (it is a folder)."},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.script);
        scene.dataSet = Path(row.dataSet);
        ParaViewExportReport report;
        std::string error;
        EXPECT_FALSE(ExportParaViewFiles(scene, Path(row.script), &report, &error));
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, present);
    }
}
