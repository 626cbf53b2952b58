// The volume texture: the description file and every failure of a load, the uploaded texture
// read back from GL against the reference block, the histogram and texture-unit binding.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "Downsample.h"
#include "ErrorMessage.h"
#include "Harness.h"
#include "MathCommon.h"
#include "TransferFunctionTexture.h"
#include "VolumeTexture.h"

namespace
{

using testutil::Bytes;
using testutil::FirstDifference;
using testutil::RandomVolume;
using testutil::ReferenceBlock;
using testutil::Volume;

// Copies level 0 as RGBA, four bytes per texel; 20 x 13 x 7 gives 7280 bytes. GL writes the
// texture's real extent whatever the buffer holds, so the sizes passed must be the texture's own.
// The 3D binding of the active unit ends at 0.
std::vector<uint8_t> ReadBackTexture(GLuint texture, uint32_t w, uint32_t h, uint32_t d)
{
    // The filler byte keeps texels that GL did not write from passing as zeros. The cast comes
    // first so that the product is computed in size_t.
    std::vector<uint8_t> texels(size_t(w) * h * d * 4, 0xCD);
    glBindTexture(GL_TEXTURE_3D, texture);
    // Rows must follow each other without padding, as the buffer size assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_3D, 0);
    return texels;
}

// Asks GL for a side of level 0, with GL_TEXTURE_WIDTH, GL_TEXTURE_HEIGHT or GL_TEXTURE_DEPTH as
// `which`. It shows what was really allocated, independently of what VolumeTexture reports, and
// also leaves the 3D binding at 0.
GLint TextureSide(GLuint texture, GLenum which)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_3D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, which, &value);
    glBindTexture(GL_TEXTURE_3D, 0);
    return value;
}

// What a test sets for the loads of one texture: a lower side limit (0: none) and the stage
// held until the load is stopped.
LoadOptions Testing(uint32_t sideLimit, int heldStage = -1)
{
    LoadOptions options;
    options.sideLimit = sideLimit;
    options.heldStage = heldStage;
    return options;
}

LoadOptions Testing(uint32_t sideLimit, LoadStage heldStage)
{
    // heldStage is set from an int so that -1 can stand for no held stage; this overload converts
    // a named stage for it.
    return Testing(sideLimit, int(heldStage));
}

}  // namespace

// ---------------------------------------------------------------------------
// VolumeTexture with a GL context
// ---------------------------------------------------------------------------

namespace
{

// Supplies a current GL context, a folder for the data sets and the helpers that write and inspect
// them.
class VolumeTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        harness::GLWindow::Get().MakeCurrent();
        // The trailing slash matters: file names are appended to the folder directly, both in the
        // tests and in the paths they expect in error messages.
        folder = harness::TempDir() + "/";
    }

    // A description file beside its raw samples.
    void WriteDataSet(const std::string& name, const Volume& v, const std::string& rawName)
    {
        // For a 5 x 4 x 3 volume the lines are a comment, the version 1, "5 4 3 1" and "RAW" with
        // the raw file's name. The last number of the size line is the component count, fixed at 1
        // here.
        harness::WriteFile(folder + name, "# made by the test\n1\n" + std::to_string(v.width) +
                                              " " + std::to_string(v.height) + " " +
                                              std::to_string(v.depth) + " 1\nRAW " + rawName +
                                              "\n");
        // The raw file goes into the same folder, because the description gives its bare name and
        // Load looks for it there.
        harness::WriteFile(folder + rawName, Bytes(v));
    }

    // Returns all 256 bins by value, so that histograms from before and after a load can be
    // compared as whole vectors.
    std::vector<unsigned> Histogram(const VolumeTexture& texture)
    {
        std::vector<unsigned> bins(256);
        texture.GetHistogram(bins.data(), 256);
        return bins;
    }

    std::string folder;
};

}  // namespace

TEST_F(VolumeTextureTest, UploadedTextureEqualsTheReferenceBlock)
{
    // The sides within the first two sizes all differ, and the longest is the width in one and the
    // depth in the other, so exchanged axes cannot go unnoticed.
    struct Case
    {
        uint32_t w, h, d;
    } cases[] = {{20, 13, 7}, {5, 9, 30}, {256, 256, 113}};
    for (const Case& c : cases)
    {
        const Volume v = RandomVolume(c.w, c.h, c.d, 2, c.w + c.h + c.d);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.d));
        WriteDataSet("set.vt", v, "set.raw");
        harness::ModalRecorder recorder;
        VolumeTexture texture;
        VolumeInfo info;
        // A wrong value on purpose. No case has 12345 samples (the first has 20 * 13 * 7 = 1820),
        // so the check below passes only if Load fills the field in.
        info.size = 12345;
        ASSERT_TRUE(ShowStatus(texture.Load("set.vt", folder, &info)));
        EXPECT_TRUE(recorder.Records().empty());
        EXPECT_EQ(info.width, c.w);
        EXPECT_EQ(info.height, c.h);
        EXPECT_EQ(info.depth, c.d);
        EXPECT_EQ(info.components, 1u);
        EXPECT_EQ(info.size, c.w * c.h * c.d);
        EXPECT_EQ(texture.Width(), c.w);
        EXPECT_EQ(texture.Size(), c.w * c.h * c.d);
        // Loading uploads the texture but does not count as binding it to a unit.
        EXPECT_EQ(texture.BoundUnit(), -1);
        ASSERT_NE(texture.TextureName(), 0u);

        uint32_t expectedHistogram[256];
        // Fills expectedHistogram as a second result, so it has to run before the histograms are
        // compared; the array is uninitialised until then.
        const std::vector<uint8_t> expected = ReferenceBlock(v, expectedHistogram, true);
        // The texture is the data set's own size; its box puts it where the centred cube
        // texture had it.
        EXPECT_EQ(TextureSide(texture.TextureName(), GL_TEXTURE_WIDTH), GLint(c.w));
        EXPECT_EQ(TextureSide(texture.TextureName(), GL_TEXTURE_HEIGHT), GLint(c.h));
        EXPECT_EQ(TextureSide(texture.TextureName(), GL_TEXTURE_DEPTH), GLint(c.d));
        const std::vector<uint8_t> texels = ReadBackTexture(texture.TextureName(), c.w, c.h, c.d);
        // Comparing a short text instead of the vectors keeps a failure readable: the largest case
        // has 256 * 256 * 113 * 4 = 29622272 bytes.
        EXPECT_EQ(FirstDifference(expected, texels.data(), expected.size()), "");
        EXPECT_EQ(Histogram(texture),
                  std::vector<unsigned>(expectedHistogram, expectedHistogram + 256));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const VolumeBox box = CentredBox(c.w, c.h, c.d);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(texture.Box().min[axis], box.min[axis]) << axis;
            EXPECT_EQ(texture.Box().max[axis], box.max[axis]) << axis;
        }
        // Of the 256 slices of the cube 143 are empty, and 143 / 2 rounded down puts 71 of them in
        // front. The near face is then at -1 + 142 / 256 = -0.4453125.
        if (c.d == 113)
        {
            // Slices 71 to 183 of the cube held the data.
            EXPECT_FLOAT_EQ(texture.Box().min[2], -1.0f + 2.0f * 71.0f / 256.0f);
            // The far face lies behind slice 183, hence 184 in the formula, which gives 0.4375.
            EXPECT_FLOAT_EQ(texture.Box().max[2], -1.0f + 2.0f * 184.0f / 256.0f);
        }
    }
}

TEST_F(VolumeTextureTest, DescriptionFilesThatLoad)
{
    // 24 samples of value 5, exactly what the 4 x 3 x 2 descriptions below promise, so the whole
    // histogram falls into bin 5.
    harness::WriteFile(folder + "four.raw", std::string(4 * 3 * 2, '\x05'));
    // The four texts describe the same data set and differ only in layout. They show what the
    // parser tolerates: comment lines before the version, carriage returns, spaces and tabs around
    // numbers, surplus fields and lines, a plus sign and a missing final line feed.
    struct Case
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"comments before the version", "# a\n#b\n#\n1\n4 3 2 1\nRAW four.raw\n"},
        {"carriage returns", "# engine\r\n1\r\n4 3 2 1\r\nRAW four.raw\r\n"},
        {"extra fields and lines", "1 extra\n 4\t3 2 1 9 9\nRAW four.raw more\nnot read\n"},
        {"no final line feed", "+1\n4 3 2 1\nRAW four.raw"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        harness::WriteFile(folder + "ok.vt", c.text);
        harness::ModalRecorder recorder;
        VolumeTexture texture;
        // The info pointer is optional; null means the caller does not want the description.
        EXPECT_TRUE(ShowStatus(texture.Load("ok.vt", folder, nullptr)));
        EXPECT_TRUE(recorder.Records().empty());
        EXPECT_EQ(texture.Width(), 4u);
        EXPECT_EQ(texture.Height(), 3u);
        EXPECT_EQ(texture.Depth(), 2u);
        EXPECT_EQ(Histogram(texture)[5], 24u);
    }
}

// Every case first loads a good data set and then the bad one into the same texture, so there is a
// complete earlier state that the failed load must leave as it was.
TEST_F(VolumeTextureTest, EveryFailureShowsOneBoxAndChangesNothing)
{
    const Volume good = RandomVolume(5, 4, 3, 0, 7);
    WriteDataSet("good.vt", good, "good.raw");
    const std::string bad = "bad.vt";
    // The rows follow the file from top to bottom: version, sizes, components, type, raw file.
    // Comment and blank lines that come after the version are read as data and rejected.
    // 4294967296 is 2^32, one more than a 32-bit side can hold, so that row fails as unreadable
    // size data; 65536 x 65536 has readable sides, but their product is 2^32.
    struct Case
    {
        const char* text;  // nullptr: no description file
        std::string message;
    } cases[] = {
        {nullptr, "The Volume Texture Description file could not be opened: bad.vt"},
        {"abc\n1\n4 4 4 1\nRAW good.raw\n", "Version number could not be read: bad.vt"},
        {"\n1\n4 4 4 1\nRAW good.raw\n", "Version number could not be read: bad.vt"},
        {"# only a comment", "Version number could not be read: bad.vt"},
        {"-1\n4 4 4 1\nRAW good.raw\n", "Version number could not be read: bad.vt"},
        {"", "Version number could not be read: bad.vt"},
        {"2\n4 4 4 1\nRAW good.raw\n",
         "The Volume Texture Description file version '2' is not supported: bad.vt"},
        {"#x\n0\n", "The Volume Texture Description file version '0' is not supported: bad.vt"},
        {"1\n", "Unexpected end of file: bad.vt"},
        {"1", "Unexpected end of file: bad.vt"},
        {"1\n# size\n4 4 4 1\nRAW good.raw\n", "Size data could not be read: bad.vt"},
        {"1\n4 4 4\nRAW good.raw\n", "Size data could not be read: bad.vt"},
        {"1\n\n4 4 4 1\nRAW good.raw\n", "Size data could not be read: bad.vt"},
        {"1\n4 4 4294967296 1\nRAW good.raw\n", "Size data could not be read: bad.vt"},
        {"1\n4 4 4 0\nRAW good.raw\n", "The number of components must be 1 or 2: bad.vt"},
        {"1\n4 4 4 3\nRAW good.raw\n", "The number of components must be 1 or 2: bad.vt"},
        {"1\n4 4 4 1\n", "Unexpected end of file: bad.vt"},
        {"1\n4 4 4 1\nRAW\n", "File type could not be read: bad.vt"},
        {"1\n4 4 4 1\n  \nRAW good.raw\n", "File type could not be read: bad.vt"},
        {"1\n4 4 4 1\nraw good.raw\n", "Unsuported image type 'raw': bad.vt"},
        {"1\n4 4 4 1\nPNG good.raw\n", "Unsuported image type 'PNG': bad.vt"},
        {"1\n4 4 4 1\nRAW missing.raw\n",
         "The Volume Texture could not be opened: " + folder + "missing.raw"},
        {"1\n4 4 4 1\nRAW .\n", "The Volume Texture could not be opened: " + folder + "."},
        // Limits that the file format does not state.
        {"1\n4 0 4 1\nRAW good.raw\n", "The volume size 4 x 0 x 4 has a dimension of 0: bad.vt"},
        {"1\n4 4 4 2\nRAW good.raw\n", "Two-component data sets are not supported: bad.vt"},
        {"1\n65536 65536 1 1\nRAW good.raw\n",
         "The volume data of 65536 x 65536 x 1 x 1 bytes does not fit in 32 bits: bad.vt"},
        // A side beyond the driver's is no refusal (the data set is halved): the raw file is.
        {"1\n100000 1 1 1\nRAW missing.raw\n",
         "The Volume Texture could not be opened: " + folder + "missing.raw"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        // The file of the previous case would otherwise still be there for a case that wants none.
        // The result is ignored, since there may be nothing to remove.
        std::remove((folder + bad).c_str());
        if (c.text)
            harness::WriteFile(folder + bad, c.text);

        VolumeTexture texture;
        {
            // A recorder of its own, gone before the next one starts, keeps the preparing load out
            // of the count for the failing one.
            harness::ModalRecorder quiet;
            ASSERT_TRUE(ShowStatus(texture.Load("good.vt", folder, nullptr)));
        }
        // The name and histogram are taken before the failing load, to be compared with the state
        // after it.
        const GLuint name = texture.TextureName();
        const std::vector<unsigned> histogram = Histogram(texture);

        harness::ModalRecorder recorder;
        VolumeInfo info;
        // A marker that Load must not overwrite: the caller's info is written only when the load
        // succeeds.
        info.width = 99;
        EXPECT_FALSE(ShowStatus(texture.Load(bad, folder, &info)));
        const std::vector<std::string> messages = recorder.ErrorMessages();
        ASSERT_EQ(messages.size(), 1u);
        // ErrorMessages alone would not show a box of another kind, so the total number of records
        // is checked too.
        ASSERT_EQ(recorder.Records().size(), 1u);
        if (c.message[0] == '*')
            EXPECT_NE(messages[0].find(c.message.substr(1, c.message.size() - 2)),
                      std::string::npos)
                << messages[0];
        else
            EXPECT_EQ(messages[0], c.message);

        EXPECT_EQ(info.width, 99u);
        EXPECT_EQ(texture.TextureName(), name);
        // An unchanged name is not enough, because the object behind it could have been deleted;
        // GL has to confirm that it still exists.
        EXPECT_TRUE(glIsTexture(name));
        EXPECT_EQ(Histogram(texture), histogram);
        EXPECT_EQ(texture.Width(), 5u);
        EXPECT_EQ(texture.Height(), 4u);
        EXPECT_EQ(texture.Depth(), 3u);
        EXPECT_EQ(texture.Components(), 1u);
        // 5 * 4 * 3 samples of the good data set, not the sizes read from the bad description.
        EXPECT_EQ(texture.Size(), 60u);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(VolumeTextureTest, ReloadReplacesAndShortRawFileLoadsWithZeros)
{
    const Volume first = RandomVolume(4, 4, 4, 0, 3);
    WriteDataSet("first.vt", first, "first.raw");
    // Promises 6 x 6 x 6 = 216 samples, holds 100 bytes of value 9.
    harness::WriteFile(folder + "short.vt", "1\n6 6 6 1\nRAW short.raw\n");
    harness::WriteFile(folder + "short.raw", std::string(100, '\x09'));

    harness::ModalRecorder recorder;
    VolumeTexture texture;
    ASSERT_TRUE(ShowStatus(texture.Load("first.vt", folder, nullptr)));
    // Kept so that GL can be asked about the old texture once the reload has replaced it.
    const GLuint firstName = texture.TextureName();
    ASSERT_TRUE(ShowStatus(texture.Load("short.vt", folder, nullptr)));
    EXPECT_TRUE(recorder.Records().empty());
    EXPECT_FALSE(glIsTexture(firstName));
    const std::vector<unsigned> histogram = Histogram(texture);
    EXPECT_EQ(histogram[9], 100u);
    // The 216 - 100 = 116 samples missing from the file count as zeros. A short file is a
    // successful load without a box.
    EXPECT_EQ(histogram[0], 116u);
    EXPECT_EQ(texture.Size(), 216u);

    // The same volume built in memory: the 100 bytes from the file come first and zeros fill the
    // rest, so the texels can be checked as well as the histogram.
    Volume padded{6, 6, 6, std::vector<uint8_t>(216, 0)};
    std::fill(padded.samples.begin(), padded.samples.begin() + 100, 9);
    uint32_t expectedHistogram[256];
    const std::vector<uint8_t> expected = ReferenceBlock(padded, expectedHistogram, true);
    const std::vector<uint8_t> texels = ReadBackTexture(texture.TextureName(), 6, 6, 6);
    EXPECT_EQ(FirstDifference(expected, texels.data(), expected.size()), "");

    // LoadRaw on its own replaces texture and histogram but not the dimensions.
    ASSERT_TRUE(ShowStatus(texture.LoadRaw(folder + "first.raw", 4, 4, 4, 1)));
    // Width still describes the last Load, while the texture itself is now 4 wide. After a direct
    // LoadRaw the two can disagree.
    EXPECT_EQ(texture.Width(), 6u);
    EXPECT_EQ(TextureSide(texture.TextureName(), GL_TEXTURE_WIDTH), 4);
    EXPECT_FALSE(ShowStatus(texture.LoadRaw(folder + "first.raw", 4, 4, 4, 0)));
    // LoadRaw has no description file to name, so the message ends with the raw path. Comparing
    // the whole list also shows that the calls before this one added no message.
    EXPECT_EQ(recorder.ErrorMessages(),
              std::vector<std::string>{"The number of components must be 1 or 2: " + folder +
                                       "first.raw"});

    const GLuint last = texture.TextureName();
    {
        VolumeTexture empty;  // destroying an empty texture deletes nothing
    }
    EXPECT_TRUE(glIsTexture(last));
}

TEST_F(VolumeTextureTest, UploadsLeaveTheBindingsTheyFound)
{
    // Drawing code may have its own textures bound; a load or a transfer-function build
    // between two draws must not change them.
    GLuint bound[2] = {0, 0};
    // One name for each target. The 1D and 3D bindings of a unit are independent, so both can be
    // in place at once; the first bind turns each name into a real texture.
    glGenTextures(2, bound);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_3D, bound[0]);
    glBindTexture(GL_TEXTURE_1D, bound[1]);

    const Volume v = RandomVolume(3, 4, 5, 0, 9);
    WriteDataSet("b.vt", v, "b.raw");
    VolumeTexture volume;
    ASSERT_TRUE(ShowStatus(volume.Load("b.vt", folder, nullptr)));
    TransferFunctionTexture transfer;
    // A straight ramp from 0 to 255, used for all four curves; the test only needs a build that
    // succeeds, not particular colours.
    const std::vector<PlotPoint> ramp = {PlotPoint{0.0f, 0}, PlotPoint{1.0f, 255}};
    ASSERT_TRUE(transfer.Build(ramp, ramp, ramp, ramp));

    // -1 is no texture name, so a query that failed could not pass for a kept binding.
    GLint binding3D = -1, binding1D = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &binding3D);
    glGetIntegerv(GL_TEXTURE_BINDING_1D, &binding1D);
    EXPECT_EQ(GLuint(binding3D), bound[0]);
    EXPECT_EQ(GLuint(binding1D), bound[1]);
    // The GL context is shared with the other tests, and some expect unit 0 to have no 3D texture
    // bound, so the bindings are cleared before the textures go.
    glBindTexture(GL_TEXTURE_3D, 0);
    glBindTexture(GL_TEXTURE_1D, 0);
    glDeleteTextures(2, bound);
}

TEST_F(VolumeTextureTest, DestructorDeletesTheTexture)
{
    const Volume v = RandomVolume(3, 3, 3, 0, 5);
    WriteDataSet("v.vt", v, "v.raw");
    GLuint name = 0;
    {
        VolumeTexture texture;
        ASSERT_TRUE(ShowStatus(texture.Load("v.vt", folder, nullptr)));
        // The name is copied out because the object that knows it does not survive the scope.
        name = texture.TextureName();
        EXPECT_TRUE(glIsTexture(name));
    }
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(VolumeTextureTest, HistogramCopiesAtMost256Bins)
{
    // 16 * 16 * 1 = 256 samples, and i / 2 yields every value from 0 to 127 exactly twice.
    Volume v{16, 16, 1, std::vector<uint8_t>(256)};
    for (int i = 0; i < 256; ++i)
        v.samples[i] = static_cast<uint8_t>(i / 2);  // bins 0..127 hold 2 each
    WriteDataSet("h.vt", v, "h.raw");
    VolumeTexture texture;
    // Longer than the 256 bins and filled with 7, so a write past the requested or available bins
    // would be visible.
    std::vector<unsigned> bins(300, 7);
    EXPECT_EQ(texture.GetHistogram(bins.data(), 256), 0);
    EXPECT_EQ(bins[0], 0u);  // empty before the first load
    ASSERT_TRUE(ShowStatus(texture.Load("h.vt", folder, nullptr)));

    std::fill(bins.begin(), bins.end(), 7u);
    // The result is the number of bins left out: 256 - 100 = 156. Element 100 below keeps its 7,
    // so the copy stops exactly at the count.
    EXPECT_EQ(texture.GetHistogram(bins.data(), 100), 156);
    EXPECT_EQ(bins[0], 2u);
    EXPECT_EQ(bins[99], 2u);
    EXPECT_EQ(bins[100], 7u);

    std::fill(bins.begin(), bins.end(), 7u);
    // Asking for more than there is copies 256 bins, leaves none out and does not touch element
    // 256.
    EXPECT_EQ(texture.GetHistogram(bins.data(), 300), 0);
    EXPECT_EQ(bins[127], 2u);
    EXPECT_EQ(bins[128], 0u);
    EXPECT_EQ(bins[255], 0u);
    EXPECT_EQ(bins[256], 7u);

    // A count of zero or less copies nothing and reports all 256 bins as left out.
    EXPECT_EQ(texture.GetHistogram(bins.data(), 0), 256);
    EXPECT_EQ(texture.GetHistogram(bins.data(), -5), 256);
}

TEST_F(VolumeTextureTest, BindAndUnbindOnUnits)
{
    const Volume v = RandomVolume(3, 3, 3, 0, 11);
    WriteDataSet("b.vt", v, "b.raw");
    VolumeTexture texture;
    ASSERT_TRUE(ShowStatus(texture.Load("b.vt", folder, nullptr)));
    const GLint name = GLint(texture.TextureName());

    // Reads the 3D texture bound on a unit. The query works on the active unit only, so the lambda
    // switches to the wanted one and back; without the switch back it would disturb the activeUnit
    // checks.
    auto bindingOn = [](int unit)
    {
        GLint active = 0, binding = -1;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_3D, &binding);
        glActiveTexture(active);
        return binding;
    };
    auto activeUnit = []
    {
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        // GL reports the active unit as an enum counted from GL_TEXTURE0, so the difference is the
        // unit's index.
        return active - GL_TEXTURE0;
    };
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // The test uses units 0 and 1.
    ASSERT_GE(units, 2);

    // Valid units run from 0 to units - 1. These two calls lie just outside at either end and must
    // be ignored, without a GL error as the last check of the test shows.
    texture.Bind(-1);
    texture.Bind(units);
    EXPECT_EQ(texture.BoundUnit(), -1);

    texture.Bind(1);
    EXPECT_EQ(texture.BoundUnit(), 1);
    EXPECT_EQ(bindingOn(1), name);
    EXPECT_EQ(activeUnit(), 1);
    texture.Bind(0);  // ignored while bound
    EXPECT_EQ(texture.BoundUnit(), 1);
    EXPECT_EQ(bindingOn(0), 0);

    // Another unit is made active so that Unbind has to select the texture's own unit. If it
    // cleared the active one, the binding on unit 1 would remain.
    glActiveTexture(GL_TEXTURE0);
    texture.Unbind();
    EXPECT_EQ(texture.BoundUnit(), -1);
    EXPECT_EQ(bindingOn(1), 0);
    EXPECT_EQ(activeUnit(), 1);  // left at the unit it was bound to
    // With nothing bound this second call must leave the active unit alone.
    texture.Unbind();
    EXPECT_EQ(activeUnit(), 1);

    // After Unbind the texture may go to a different unit; only a texture that is still bound
    // refuses.
    texture.Bind(0);
    EXPECT_EQ(bindingOn(0), name);
    texture.Unbind();
    EXPECT_EQ(bindingOn(0), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------
// Data sets beyond the texture's size, and stopped loads
// ---------------------------------------------------------------------------

TEST_F(VolumeTextureTest, DataSetBeyondTheSideLimitLoadsHalved)
{
    // All sides are halved together until the longest fits the limit, and odd sides round up. 17
    // with limit 8 goes 17, 9, 5: two halvings, where rounding down would stop at 8 after one. 9
    // with limit 1 goes 9, 5, 3, 2, 1, which makes four.
    struct Case
    {
        uint32_t w, h, d;
        uint32_t limit;
        uint32_t halvings;
    } cases[] = {{40, 24, 18, 16, 2}, {33, 5, 4, 32, 1}, {17, 1, 1, 8, 2}, {9, 9, 9, 1, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(DimensionsText(c.w, c.h, c.d) + " limit " + std::to_string(c.limit));
        const Volume v = RandomVolume(c.w, c.h, c.d, 2, c.w);
        WriteDataSet("large.vt", v, "large.raw");
        // The reference: the samples halved as often as needed, and their texel block.
        Volume halved = v;
        for (uint32_t i = 0; i < c.halvings; ++i)
        {
            // One halving per turn, because HalveBytes makes the next level from the current one.
            const std::array<uint32_t, 3> n =
                HalvedDimensions(halved.width, halved.height, halved.depth, 1);
            // HalveBytes gets a bare pointer, so the buffer must already have its final size.
            std::vector<uint8_t> next(size_t(n[0]) * n[1] * n[2]);
            ASSERT_TRUE(HalveBytes(halved.samples.data(), halved.width, halved.height, halved.depth,
                                   next.data()));
            halved = Volume{n[0], n[1], n[2], next};
        }
        uint32_t expectedHistogram[256];
        // Built from the halved samples, so the histogram expected below also counts those and not
        // the full data set.
        const std::vector<uint8_t> expected = ReferenceBlock(halved, expectedHistogram, true);

        harness::ModalRecorder recorder;
        VolumeTexture texture;
        // Has to precede Load. The lowered limit lets tiny volumes take the path that otherwise
        // needs a side beyond the driver's maximum.
        texture.SetLoadTesting(Testing(c.limit));
        VolumeInfo info;
        const bool loaded = ShowStatus(texture.Load("large.vt", folder, &info));
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(recorder.Records().empty());
        EXPECT_EQ(info.halvings, c.halvings);
        // Width and depth keep the size from the file; the shown sizes are those of the texture.
        // For 40 x 24 x 18 with limit 16 the texture is 10 x 6 x 5.
        EXPECT_EQ(info.width, c.w);
        EXPECT_EQ(info.depth, c.d);
        EXPECT_EQ(info.shownWidth, halved.width);
        EXPECT_EQ(info.shownHeight, halved.height);
        EXPECT_EQ(info.shownDepth, halved.depth);
        EXPECT_EQ(texture.Width(), c.w);
        EXPECT_EQ(texture.TextureWidth(), halved.width);
        EXPECT_EQ(texture.TextureHeight(), halved.height);
        EXPECT_EQ(texture.TextureDepth(), halved.depth);
        EXPECT_EQ(TextureSide(texture.TextureName(), GL_TEXTURE_WIDTH), GLint(halved.width));
        EXPECT_EQ(TextureSide(texture.TextureName(), GL_TEXTURE_DEPTH), GLint(halved.depth));
        const std::vector<uint8_t> texels =
            ReadBackTexture(texture.TextureName(), halved.width, halved.height, halved.depth);
        EXPECT_EQ(FirstDifference(expected, texels.data(), expected.size()), "");
        EXPECT_EQ(Histogram(texture),
                  std::vector<unsigned>(expectedHistogram, expectedHistogram + 256));
        // The picture's box is the full data set's.
        const VolumeBox box = CentredBox(c.w, c.h, c.d);
        // Rounding up changes the proportions, as 33 x 5 x 4 becomes 17 x 3 x 2, so a box made
        // from the texture's size would distort the picture.
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(texture.Box().min[axis], box.min[axis]) << axis;
            EXPECT_EQ(texture.Box().max[axis], box.max[axis]) << axis;
        }
    }
}

namespace
{

// Says "stop" at its `stopAt`-th report of a stage at or after `stage`, and counts reports.
struct StoppingProgress final : LoadProgress
{
    // The earliest stage whose reports count towards the stop; reports of stages before it always
    // let the load go on.
    LoadStage stage = LoadStage::Reading;
    // With 3, two counted reports return true and the third returns false.
    int stopAt = 3;
    int seen = 0;
    std::vector<LoadStage> stages;

    bool Update(LoadStage reported, double done) override
    {
        EXPECT_GE(done, 0.0);
        EXPECT_LE(done, 1.0);
        // Notes a stage only when it differs from the last one, so the list is the sequence of
        // stages and its last entry is where the load ended.
        if (stages.empty() || stages.back() != reported)
            stages.push_back(reported);
        // Compares the enumerators as numbers, so their values must rise in the order in which a
        // load goes through the stages.
        if (int(reported) >= int(stage))
            ++seen;
        // True means go on. seen does not go down, so once the stop has been given, later reports
        // repeat it.
        return seen < stopAt;
    }
};

// Texture names in use among the first thousand.
int LiveTextures()
{
    // Serves to compare counts before and after a load. glIsTexture is false for a name that was
    // generated but not yet bound, so only real texture objects count.
    int count = 0;
    for (GLuint name = 1; name <= 1000; ++name)
        count += glIsTexture(name) ? 1 : 0;
    return count;
}

}  // namespace

TEST_F(VolumeTextureTest, StoppedLoadAtEachStageChangesNothing)
{
    const Volume kept = RandomVolume(6, 5, 4, 0, 11);
    // With a limit of 16 the 30 x 20 x 10 samples need one halving, so the downsampling stage has
    // work to do and can be stopped.
    const Volume other = RandomVolume(30, 20, 10, 2, 12);
    WriteDataSet("kept.vt", kept, "kept.raw");
    WriteDataSet("other.vt", other, "other.raw");
    for (LoadStage stage :
         {LoadStage::Reading, LoadStage::Downsampling, LoadStage::Filling, LoadStage::Uploading})
    {
        SCOPED_TRACE(int(stage));
        harness::ModalRecorder recorder;
        VolumeTexture texture;
        ASSERT_TRUE(ShowStatus(texture.Load("kept.vt", folder, nullptr)));
        const GLuint name = texture.TextureName();
        const std::vector<unsigned> histogram = Histogram(texture);
        const std::vector<uint8_t> texels = ReadBackTexture(name, 6, 5, 4);
        // Taken after the good load, so the count includes its texture and grows only if the
        // stopped load leaves one behind.
        const int textures = LiveTextures();

        // The held stage waits for the stop, so each stage is stopped in its own work.
        texture.SetLoadTesting(Testing(16, stage));
        StoppingProgress progress;
        // The same stage is held and watched: its reports are the ones counted, and the third one
        // releases the hold by stopping the load.
        progress.stage = stage;
        VolumeInfo info;
        info.width = 99;
        const bool loaded = ShowStatus(texture.Load("other.vt", folder, &info, &progress));
        // Clears both the limit and the hold, which would otherwise apply to the next load of this
        // texture.
        texture.SetLoadTesting(Testing(0));
        EXPECT_FALSE(loaded);
        // A stop is not an error: the status is false, but no box is shown.
        EXPECT_TRUE(recorder.Records().empty());
        // No later stage was reported, so the load ended in the stage under test and did not run
        // on.
        EXPECT_EQ(progress.stages.back(), stage);
        EXPECT_EQ(info.width, 99u);
        EXPECT_EQ(texture.TextureName(), name);
        EXPECT_EQ(texture.Width(), 6u);
        EXPECT_EQ(texture.TextureWidth(), 6u);
        EXPECT_EQ(Histogram(texture), histogram);
        // Compares the texels too, since an upload into the existing texture would change them
        // while name and size stayed the same.
        EXPECT_EQ(ReadBackTexture(name, 6, 5, 4), texels);
        // The stopped load's texture is gone again.
        EXPECT_EQ(LiveTextures(), textures);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        // Without a hold the same progress sees every stage and the load goes through.
        StoppingProgress patient;
        // Far more reports than a load of this size makes, so the answer stays true to the end.
        patient.stopAt = 1 << 30;
        texture.SetLoadTesting(Testing(16));
        // Loads into the same texture object, which shows that a stopped load leaves it fit for
        // use.
        EXPECT_TRUE(ShowStatus(texture.Load("other.vt", folder, &info, &patient)));
        EXPECT_EQ(info.halvings, 1u);
        // The width of 30 is over the limit of 16 and becomes 15 after one halving.
        EXPECT_EQ(texture.TextureWidth(), 15u);
    }
}
