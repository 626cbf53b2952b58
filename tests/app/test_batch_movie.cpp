// "--movie" run as the program itself: every format read back with FFmpeg's libraries holds
// the frames asked for at the size asked for, its first frame the picture "--render" draws with
// the same options, and a movie that cannot be made leaves no file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/image.h>

#include "Harness.h"
#include "MovieReadBack.h"

namespace
{

const std::string DATA = HALCOSA_SOURCE_DIR "/DataSets/";

struct ProgramRun
{
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string errors;
};

// Runs the program with the arguments (already quoted for the shell), standard error kept.
ProgramRun RunProgram(const std::string& arguments)
{
    const std::string errors = harness::TempDir() + "/stderr";
    const std::string command =
        std::string("'") + HALCOSA_EXECUTABLE + "' " + arguments + " 2>'" + errors + "' >/dev/null";
    const int raw = std::system(harness::WithoutDisplay(command).c_str());
    ProgramRun run;
    if (raw != -1 && WIFEXITED(raw))
        run.status = WEXITSTATUS(raw);
    run.errors = harness::ReadFile(errors);
    return run;
}

// A PNG's pixels as packed RGB, top row first; empty if it cannot be read.
std::vector<uint8_t> ReadPng(const std::string& path)
{
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_PNG))
        return {};
    const uint8_t* data = image.GetData();
    return std::vector<uint8_t>(data, data + size_t(image.GetWidth()) * image.GetHeight() * 3);
}

// Mean difference of the luma (BT.709 weights) of two RGB pictures of one size, 0 to 255.
double LumaDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i + 2 < a.size(); i += 3)
    {
        const auto luma = [](const uint8_t* p)
        { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; };
        sum += std::abs(luma(&a[i]) - luma(&b[i]));
    }
    return a.empty() ? 0.0 : sum / double(a.size() / 3);
}

// Every option of "--render" away from its default, and a transfer function with colour.
const std::string VIEW = "'" + DATA + "caffeine.vt' --plot '" + DATA +
                         "caffeine.plot' --size 96x72 --planes 100 --turn 30,-20 --zoom 1.3 "
                         "--background 20,40,60";

}  // namespace

TEST(BatchMovie, EveryFrameAtItsSizeTheFirstAsRenderDrawsIt)
{
    const std::string folder = harness::TempDir();
    const ProgramRun render = RunProgram("--render '" + folder + "/still.png' " + VIEW);
    ASSERT_EQ(render.status, 0) << render.errors;
    const std::vector<uint8_t> still = ReadPng(folder + "/still.png");
    ASSERT_EQ(still.size(), 96u * 72u * 3u);

    const struct
    {
        const char* name;      // the movie's file
        const char* readName;  // what the demuxer opens
        const char* axis;
        double meanTolerance;  // mean difference per channel of the first frame and the still
        int mostTolerance;     // largest difference of one channel
        double lumaTolerance;  // mean difference of the luma
    } rows[] = {
        // Lossless: the very pixels.
        {"turn.png", "turn_%04d.png", "vertical", 0.0, 0, 0.0},
        {"over.png", "over_%04d.png", "horizontal", 0.0, 0, 0.0},
        // H.264 and VP9 keep colour at half the resolution (4:2:0): the one-pixel blue outline
        // smears into its neighbours, far in some channel but little in brightness, where a
        // frame of another angle differs by more than 2. The data set framed to fill the view
        // has more fine detail for the codec to soften than a small one.
        {"turn.mp4", "turn.mp4", "vertical", 8.0, 255, 1.5},
        {"turn.webm", "turn.webm", "horizontal", 8.0, 255, 1.5},
        // The palette rounds a little.
        {"turn.gif", "turn.gif", "vertical", 0.5, 8, 0.2},
    };
    std::vector<uint8_t> secondFrames[2];  // of the two PNG series, one for each axis
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const ProgramRun run = RunProgram("--movie '" + folder + "/" + row.name + "' " + VIEW +
                                          " --frames 3 --axis " + row.axis);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        const Movie movie = ReadMovie(folder + "/" + row.readName);
        ASSERT_EQ(movie.error, "");
        ASSERT_EQ(movie.frames.size(), 3u);
        EXPECT_EQ(movie.width, 96);
        EXPECT_EQ(movie.height, 72);
        double mean = 0.0;
        int most = 0;
        Compare(movie.frames[0], still, &mean, &most);
        EXPECT_LE(mean, row.meanTolerance);
        EXPECT_LE(most, row.mostTolerance);
        EXPECT_LE(LumaDifference(movie.frames[0], still), row.lumaTolerance);
        // The view turns: a third of a circle on, the picture is another one.
        EXPECT_GT(LumaDifference(movie.frames[1], movie.frames[0]), 1.5);
        if (row.meanTolerance == 0.0)
            secondFrames[row.axis[0] == 'h'] = movie.frames[1];
    }
    EXPECT_GT(LumaDifference(secondFrames[0], secondFrames[1]), 1.5)
        << "the two axes turn the same way";
}

TEST(BatchMovie, AMovieThatCannotBeMadeLeavesNoFile)
{
    const std::string folder = harness::TempDir() + "/refused";
    ASSERT_TRUE(wxMkdir(folder));
    const std::string data = " '" + DATA + "caffeine.vt' --size 32x32 --frames 2";
    const struct
    {
        std::string arguments;
        int status;
        std::string message;
    } rows[] = {
        {"--movie '" + folder + "/turn.avi'" + data, 2, "expected a file name ending in .mp4"},
        {"--movie '" + folder + "/turn'" + data, 2, "expected a file name ending in .mp4"},
        {"--movie '" + folder + "/no/turn.mp4'" + data, 1, folder + "/no/turn.mp4"},
        {"--movie '" + folder + "/turn.gif' '" + DATA + "missing.vt'", 1,
         "could not be opened: missing.vt"},
        {"--movie '" + folder + "/turn.mp4'" + data + " --frames 0", 2, "--frames '0'"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.arguments);
        const ProgramRun run = RunProgram(row.arguments);
        EXPECT_EQ(run.status, row.status) << run.errors;
        EXPECT_NE(run.errors.find(row.message), std::string::npos) << run.errors;
    }
    // Not even a hidden temporary file or folder.
    wxDir dir(folder);
    wxString left;
    EXPECT_FALSE(dir.GetFirst(&left, "", wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN)) << left;
}
