// "--render ... --slice" run as the program itself with no display at all: the slice's samples
// in the view's orientation, the default middle slice, and the mistakes refused.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <wx/image.h>

#include "Harness.h"
#include "SliceFixtures.h"

namespace
{

const uint32_t W = 6, H = 5, D = 4;

// The value of phantom sample (x, y, z): every sample of a slice differs from its neighbours.
uint8_t Phantom(uint32_t x, uint32_t y, uint32_t z)
{
    return static_cast<uint8_t>(10 + 40 * x + 9 * y + 2 * z);
}

// A ".vt" data set of the phantom in the test's folder; its path.
std::string WritePhantom()
{
    return harness::WriteVolumeTexture("phantom", W, H, D, Phantom);
}

// Runs the program with DISPLAY unset; the exit status (-1 if it did not exit) and its errors.
int RunWithoutDisplay(const std::string& arguments, std::string* errors)
{
    const std::string errorFile = harness::TempDir() + "/slice-stderr";
    const std::string command = std::string("env -u DISPLAY '") + HALCOSA_EXECUTABLE + "' " +
                                arguments + " 2>'" + errorFile + "' >/dev/null";
    const int raw = std::system(command.c_str());
    *errors = harness::ReadFile(errorFile);
    return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

TEST(SliceRender, WritesTheSliceWithNoDisplay)
{
    const std::string data = WritePhantom();
    const std::string out = harness::TempDir() + "/slice.png";
    // Per view: the slice asked for, the picture's size, and the sample at pixel (column, row)
    // (x to the patient's left, y up, z to the front).
    const struct
    {
        const char* slice;
        int width, height;
        uint8_t (*expected)(int column, int row);
    } rows[] = {
        {"coronal:2", 6, 5, [](int c, int r) { return Phantom(c, H - 1 - r, 2); }},
        {"axial:1", 6, 4, [](int c, int r) { return Phantom(W - 1 - c, 1, D - 1 - r); }},
        {"sagittal", 4, 5, [](int c, int r) { return Phantom(W / 2, H - 1 - r, D - 1 - c); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.slice);
        std::string errors;
        // A window of 256 from 0: grey = value x 255 / 256, rounded.
        ASSERT_EQ(RunWithoutDisplay("--render '" + out + "' '" + data + "' --slice " + row.slice +
                                        " --window 256,128",
                                    &errors),
                  0)
            << errors;
        wxImage image;
        ASSERT_TRUE(image.LoadFile(out, wxBITMAP_TYPE_PNG));
        ASSERT_EQ(image.GetWidth(), row.width);
        ASSERT_EQ(image.GetHeight(), row.height);
        for (int r = 0; r < row.height; ++r)
            for (int c = 0; c < row.width; ++c)
            {
                const int expected = (row.expected(c, r) * 255 + 128) / 256;
                ASSERT_NEAR(image.GetRed(c, r), expected, 1) << "column " << c << " row " << r;
            }
    }
}

TEST(SliceRender, RefusesWhatCannotBeDrawn)
{
    const std::string data = WritePhantom();
    const std::string out = harness::TempDir() + "/refused.png";
    std::remove(out.c_str());
    const struct
    {
        std::string arguments;
        int status;
        const char* message;
    } rows[] = {
        {"--slice coronal:4", 1, "has 4 coronal slices, numbered 0 to 3"},
        {"--slice oblique", 2, "--slice 'oblique'"},
        {"--slice axial --window 0,10", 2, "--window '0,10'"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.arguments);
        std::string errors;
        EXPECT_EQ(
            RunWithoutDisplay("--render '" + out + "' '" + data + "' " + row.arguments, &errors),
            row.status);
        EXPECT_NE(errors.find(row.message), std::string::npos) << errors;
        EXPECT_FALSE(std::ifstream(out).good());
    }
    std::string errors;
    EXPECT_EQ(RunWithoutDisplay("--render '" + out + "' '" + data + "x' --slice axial", &errors),
              1);
    EXPECT_NE(errors.find("does not exist"), std::string::npos) << errors;
}
