// "--render" and "--movie" run as the program itself on no display: the same pixels as the
// interactive view with the same settings, no window, and the command line's mistakes refused
// with a message and a non-zero status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <wx/app.h>
#include <wx/image.h>

#include "Harness.h"
#include "SettingsTable.h"
#include "MainWindow.h"
#include "MovieTurn.h"
#include "RenderOptions.h"
#include "RendererCanvas.h"

namespace
{

// Each test starts the built program through a shell and judges it by its exit status, its
// standard error and the PNG files it leaves. The two tests that compare pixels also drive a real
// MainWindow in this process, and there the window's controls and the command line have to state
// the same settings, or the pictures differ for no good reason. RunProgram is the way into the
// program, and the two comparison helpers return -1 for a picture that cannot be compared, so a
// check must tell -1 apart from a small difference.
const std::string DATA = HALCOSA_SOURCE_DIR "/DataSets/";

struct ProgramRun
{
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string errors;
};

// Runs the program with the arguments (already quoted for the shell), standard error kept;
// without a display unless asked.
ProgramRun RunProgram(const std::string& arguments, bool onDisplay = false)
{
    const std::string errors = harness::TempDir() + "/stderr";
    // The program's path and the error file are quoted here, but the arguments go in as they are,
    // so callers put their own single quotes around paths. The shell empties the error file when
    // it opens it, so the text read back belongs to this run alone.
    const std::string command =
        std::string("'") + HALCOSA_EXECUTABLE + "' " + arguments + " 2>'" + errors + "' >/dev/null";
    const int raw = std::system((onDisplay ? command : harness::WithoutDisplay(command)).c_str());
    ProgramRun run;
    // If no shell could be started or it ended abnormally, the status stays -1, which matches none
    // of the statuses the tests expect (0, 1 and 2).
    if (raw != -1 && WIFEXITED(raw))
        run.status = WEXITSTATUS(raw);
    run.errors = harness::ReadFile(errors);
    return run;
}

// Pixels of the view's read-back that differ from the PNG file; -1 when sizes differ or the
// file cannot be read.
int CountDifferences(const harness::Pixels& view, const std::string& png)
{
    wxImage image;
    // The sizes are compared before any pixel is read, because the loops below run over the view's
    // size and would otherwise index outside a smaller image.
    if (!image.LoadFile(png, wxBITMAP_TYPE_PNG) || image.GetWidth() != view.width ||
        image.GetHeight() != view.height)
        return -1;
    int differences = 0;
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
        {
            const uint8_t* p = view.At(x, y);
            // The whole condition adds 0 or 1, so a pixel counts once however many channels
            // differ: (10,20,30) against (11,20,31) adds 1, not 2.
            differences += p[0] != image.GetRed(x, y) || p[1] != image.GetGreen(x, y) ||
                           p[2] != image.GetBlue(x, y);
        }
    return differences;
}

// The largest difference of a channel between the RGB pixels (top row first) and the PNG file;
// -1 when sizes differ or the file cannot be read.
int LargestDifference(const std::vector<uint8_t>& rgb, int width, int height,
                      const std::string& png)
{
    wxImage image;
    // The length of the buffer is checked too, since the loop runs over rgb and reads the file's
    // bytes at the same index: 640x480 needs exactly 921600 bytes on both sides.
    if (!image.LoadFile(png, wxBITMAP_TYPE_PNG) || image.GetWidth() != width ||
        image.GetHeight() != height || rgb.size() != size_t(width) * height * 3)
        return -1;
    int largest = 0;
    const uint8_t* file = image.GetData();
    for (size_t i = 0; i < rgb.size(); ++i)
        largest = std::max(largest, std::abs(int(rgb[i]) - int(file[i])));
    return largest;
}

}  // namespace

// For every row the window is set up through its controls, left to settle at full quality and read
// back, and only then does the program draw the same view into a PNG. Not one pixel may differ.
TEST(BatchRender, WritesThePixelsTheInteractiveViewShowsWithTheSameSettings)
{
    const struct
    {
        const char* name;
        // Entry 0 has to match the row's "--size 320x240", and entry 1 the 640x480 that the
        // program uses when no size is given; otherwise the comparison returns -1.
        int resolution;  // entry of the resolution list
        int planes;      // 0: what the first load sets
        double azimuth, elevation, zoom;
        int background[3];
        // This repeats the other fields in the words of the command line, so a change to one side
        // of a row needs the same change on the other.
        std::string options;
        bool outline = true;
        const char* data = "caffeine.vt";
        const char* plot = "caffeine.plot";
        bool overlay = false;  // the orientation marker and the scale bar with their labels
        bool jitter = false;
    } rows[] = {
        {"defaults", 1, 0, 0.0, 0.0, 1.0, {0, 0, 0}, ""},
        {"no outline", 1, 0, 0.0, 0.0, 1.0, {0, 0, 0}, "--no-outline", false},
        {"jitter", 1, 0, 0.0, 0.0, 1.0, {0, 0, 0}, "--jitter", true, "caffeine.vt", "caffeine.plot",
         false, true},
        {"every option",
         0,
         100,
         30.0,
         -20.0,
         1.5,
         {20, 40, 60},
         "--size 320x240 --planes 100 --turn 30,-20 --zoom 1.5 --background 20,40,60"},
        {"labels drawn without the toolkit",
         1,
         0,
         0.0,
         0.0,
         1.0,
         {0, 0, 0},
         "--orientation --scale-bar",
         true,
         "ct_head.nii.gz",
         "ct_head.plot",
         true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        MainWindow* window = harness::ShowMainWindow();
        RendererCanvas* renderer = window->GetRenderer();
        harness::ChooseItem(window, ID_RESOLUTION, row.resolution);
        ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + row.data));
        window->GetFiles()->LoadTransferFunctionFile(DATA + row.plot);
        harness::Set(renderer->Renderer(), &RenderSettings::showOrientation, row.overlay);
        harness::Set(renderer->Renderer(), &RenderSettings::showScaleBar, row.overlay);
        // The planes are set after the data set is loaded, because the first load sets a count of
        // its own. A row with 0 keeps that count, and its options then leave out --planes.
        if (row.planes)
            harness::Set(renderer->Renderer(), &RenderSettings::planes, row.planes);
        harness::SetCheckBox(window, ID_DRAW_OUTLINE, row.outline);
        harness::SetCheckBox(window, FindSetting("jitter")->controlId, row.jitter);
        // The background swatch gives bytes / 255.
        harness::Set(renderer->Renderer(), &RenderSettings::background,
                     Color(row.background[0] / 255.0f, row.background[1] / 255.0f,
                           row.background[2] / 255.0f));
        // A copy of the camera is turned from where the load left it and then handed back, as the
        // program's --turn and --zoom start from the loaded view as well.
        Camera camera = renderer->Renderer().Parts().camera;
        TurnCamera(&camera, row.azimuth, row.elevation, row.zoom);
        renderer->Renderer().SetCamera(camera);
        // The load and the camera count as input: frames with fewer planes come first, then the
        // full-quality frame that the image holds.
        harness::Pump(100);
        // Both conditions are needed: no refinement may be pending, and the last frame drawn must
        // have used the full number of planes. The limit of 400 rounds makes a view that never
        // settles fail at the assertion below instead of hanging the test.
        for (int i = 0;
             i < 400 && (renderer->Renderer().Parts().framePolicy.State().refinePending ||
                         renderer->Renderer().Figures().planes !=
                             renderer->Renderer().Parts().cube.GetNumberOfPlanes());
             ++i)
        {
            wxTheApp->ProcessIdle();
            harness::Pump(10);
        }
        for (int i = 0; i < 5; ++i)
        {
            wxTheApp->ProcessIdle();
            harness::Pump(0);
        }
        ASSERT_EQ(renderer->Renderer().Figures().planes,
                  renderer->Renderer().Parts().cube.GetNumberOfPlanes());
        // The read-back takes the pixels of whichever GL context is current, so the view's own
        // context is made current first.
        harness::MakeCurrent(renderer);
        const harness::Pixels view = harness::ReadFrontBuffer(
            renderer->Renderer().Parts().canvasWidth, renderer->Renderer().Parts().canvasHeight);
        // The pixels are already held in view, so the window can go before the program runs.
        // wxWidgets delays the deletion of a top-level window, and pumping events afterwards gives
        // it the chance to happen.
        window->Destroy();
        harness::Pump(50);

        const std::string out = harness::TempDir() + "/frame.png";
        const ProgramRun run = RunProgram("--render '" + out + "' '" + DATA + row.data +
                                          "' --plot '" + DATA + row.plot + "' " + row.options);
        // A failed run ends the test here, before a picture left by an earlier row could be
        // compared in its place.
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(CountDifferences(view, out), 0);
    }
}

// The program writes the whole series first; then the interactive renderer draws each frame from
// the camera MovieFrameCamera gives for it, and the two are compared file by file.
TEST(BatchRender, AMovieWithoutADisplayIsTheViewTurnedFrameByFrame)
{
    MainWindow* window = harness::ShowMainWindow();
    RendererCanvas* renderer = window->GetRenderer();
    harness::ChooseItem(window, ID_RESOLUTION, 1);
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "ct_head.nii.gz"));
    window->GetFiles()->LoadTransferFunctionFile(DATA + "ct_head.plot");
    harness::Set(renderer->Renderer(), &RenderSettings::showOrientation, true);
    harness::Set(renderer->Renderer(), &RenderSettings::showScaleBar, true);
    harness::Pump(100);
    // The starting camera is copied before the loop moves the view. Each frame is computed from
    // this copy and not from the frame before, so no error builds up.
    const Camera start = renderer->Renderer().Parts().camera;
    // This must equal the "--frames 3" in the command below, because the camera of a frame depends
    // on the total as well as on its index.
    const int frames = 3;
    const std::string folder = harness::TempDir();
    const ProgramRun run =
        RunProgram("--movie '" + folder + "/turn.png' '" + DATA + "ct_head.nii.gz' --plot '" +
                   DATA + "ct_head.plot' --orientation --scale-bar --frames 3");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    for (int frame = 0; frame < frames; ++frame)
    {
        SCOPED_TRACE(frame);
        renderer->Renderer().SetCamera(MovieFrameCamera(start, MovieAxis::Vertical, frame, frames));
        std::vector<uint8_t> rgb;
        wxString error;
        ASSERT_TRUE(renderer->DrawImage(640, 480, 1.0f, &rgb, &error)) << error;
        // The files count from 1 with four digits, so frame 0 is turn_0001.png. The fixed "000"
        // holds for up to nine frames.
        const std::string name = folder + "/turn_000" + std::to_string(frame + 1) + ".png";
        // One level of difference per channel is allowed. A missing file or a wrong size gives -1,
        // which would pass this check, so the next line rejects it.
        EXPECT_LE(LargestDifference(rgb, 640, 480, name), 1) << name;
        EXPECT_GE(LargestDifference(rgb, 640, 480, name), 0) << name;
    }
    window->Destroy();
    harness::Pump(50);
}

// The variable is set in this process and inherited by both runs, which must end with status 1 and
// a message that begins with the program's name and the option used.
TEST(BatchRender, SaysSoWhenEGLGivesNoContext)
{
    // No vendor library for the dispatching libEGL: EGL is there but has nothing to draw with.
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
    const std::string out = harness::TempDir() + "/frame.png";
    const ProgramRun render = RunProgram("--render '" + out + "' '" + DATA + "caffeine.vt'");
    const ProgramRun movie = RunProgram("--movie '" + out + "' '" + DATA + "caffeine.vt'");
    // The variable is removed before the checks, so that programs started by later tests find EGL
    // again whatever the outcome here.
    unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
    EXPECT_EQ(render.status, 1);
    EXPECT_EQ(render.errors.find("HalcosaRendering: --render cannot draw: EGL "), 0u)
        << render.errors;
    EXPECT_EQ(movie.status, 1);
    EXPECT_EQ(movie.errors.find("HalcosaRendering: --movie cannot draw: EGL "), 0u) << movie.errors;
    EXPECT_FALSE(wxFileExists(out));
}

TEST(BatchRender, MakesNoWindowOnTheDisplay)
{
    // Every window made or mapped at the top of the screen's tree is reported to a client
    // that asks for the root window's structure events.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // Xlib buffers requests. Waiting for the server here makes sure the event mask is in force
    // before the program starts, or an early window could go unseen.
    XSync(display, False);
    const std::string out = harness::TempDir() + "/frame.png";
    // The run keeps the display in its environment; without one it could not make a window anyway
    // and the test would show nothing.
    const ProgramRun run = RunProgram("--render '" + out + "' '" + DATA + "caffeine.vt'", true);
    ASSERT_EQ(run.status, 0) << run.errors;
    // This second round trip brings in the events the server has sent so far, and False keeps them
    // in the queue for the loop to count.
    XSync(display, False);
    int created = 0, mapped = 0;
    // XNextEvent blocks on an empty queue, so XPending is asked before each call. Other structure
    // events are taken out too and add nothing.
    while (XPending(display))
    {
        XEvent event;
        XNextEvent(display, &event);
        created += event.type == CreateNotify;
        mapped += event.type == MapNotify;
    }
    XCloseDisplay(display);
    // It draws offscreen through EGL and never connects to the display.
    EXPECT_EQ(created, 0);
    EXPECT_EQ(mapped, 0);
    wxImage image;
    ASSERT_TRUE(image.LoadFile(out, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetSize(), wxSize(640, 480));
}

// Status 2 stands for a command line that is refused, and status 1 for a valid one whose files
// cannot be read or written. The message is only a part of the expected text, which must also
// begin with the program's name.
TEST(BatchRender, RefusesMistakesWithAMessageAndAStatus)
{
    const std::string data = "'" + DATA + "caffeine.vt'";
    const std::string out = harness::TempDir() + "/out.png";
    const std::string render = "--render '" + out + "' ";
    harness::WriteFile(harness::TempDir() + "/bad.plot", "r 2\n0 0\n");
    const std::string badTransferFile = harness::TempDir() + "/bad.htf";
    // The text has the form of a ".plot" file and lacks the "halcosa-transfer-function 1" line
    // that the valid ".htf" files in the last test begin with.
    harness::WriteFile(badTransferFile, "r 2\n0 0\n255 1\n");
    // Several values sit just past a limit, such as 513 planes or a turn of 361. Others are texts
    // that C's strtod accepts: "nan", "inf", the hexadecimal "0x1", and "1e999", which overflows
    // to infinity.
    const struct
    {
        std::string arguments;
        int status;
        std::string message;
    } rows[] = {
        {"--render", 2, "--render needs a value"},
        {render, 2, "--render needs a data set to draw"},
        {render + data + " " + data, 2, "more than one data set given"},
        {render + data + " --render x.png", 2, "--render given more than once"},
        {render + data + " --plot", 2, "--plot needs a value"},
        {render + data + " --fast", 2, "unknown option '--fast'"},
        {render + data + " --planes 0", 2, "--planes '0': expected a whole number from 1 to 512"},
        {render + data + " --planes 513", 2, "--planes '513'"},
        {render + data + " --planes 2.5", 2, "--planes '2.5'"},
        {render + data + " --size 15x100", 2, "--size '15x100': expected WIDTHxHEIGHT"},
        {render + data + " --size 640", 2, "--size '640'"},
        {render + data + " --size 640x480x2", 2, "--size '640x480x2'"},
        {render + data + " --size 100000x100", 2, "--size '100000x100'"},
        {render + data + " --size 16384x16385", 2, "pixels a side"},
        {render + data + " --turn 10", 2, "--turn '10': expected AZIMUTH,ELEVATION"},
        {render + data + " --turn nan,0", 2, "--turn 'nan,0'"},
        {render + data + " --turn 0,361", 2, "--turn '0,361'"},
        {render + data + " --turn 1e999,0", 2, "--turn '1e999,0'"},
        {render + data + " --zoom 0.05", 2, "--zoom '0.05': expected a number from 0.1 to 5"},
        {render + data + " --zoom inf", 2, "--zoom 'inf'"},
        {render + data + " --zoom 0x1", 2, "--zoom '0x1'"},
        {render + data + " --zoom ''", 2, "--zoom needs a value"},
        {render + data + " --background 0,0,256", 2, "--background '0,0,256': expected RED"},
        {render + data + " --background 0,0", 2, "--background '0,0'"},
        {render + data + " --background -1,0,0", 2, "--background '-1,0,0'"},
        {render + "'" + DATA + "missing.vt'", 1, "could not be opened: missing.vt"},
        {render + data + " --plot '" + harness::TempDir() + "/nothing.plot'", 1,
         "Could not open the file"},
        {render + data + " --plot '" + badTransferFile + "'", 1,
         "is not a transfer function file"},
        {"--render /no/such/folder/out.png " + data, 1,
         "Could not create or open the file '/no/such/folder/out.png'"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.arguments);
        const ProgramRun run = RunProgram(row.arguments);
        EXPECT_EQ(run.status, row.status) << run.errors;
        EXPECT_NE(run.errors.find(row.message), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("HalcosaRendering: "), 0u) << run.errors;
    }
    // Nothing was written by any of them.
    EXPECT_FALSE(wxFileExists(out));
}

// A ".htf" file through --plot: with a gradient curve of 1 it draws the very pixels of the
// ".plot" with the same channels; a curve that hides the low magnitudes changes the picture.
TEST(BatchRender, TakesTheTransferFileWithItsGradientCurve)
{
    const std::string folder = harness::TempDir() + "/";
    const std::string channels = "red 2\n0 1\n255 1\ngreen 2\n0 1\n255 1\nblue 2\n0 1\n255 1\n"
                                 "alpha 3\n0 0\n90 0\n255 0.3\n";
    // These are the same points as in channels, in the spelling of ".plot": one-letter channel
    // names and no header line.
    harness::WriteFile(folder + "flat.plot", "r 2\n0 1\n255 1\ng 2\n0 1\n255 1\nb 2\n0 1\n"
                                             "255 1\na 3\n0 0\n90 0\n255 0.3\n");
    harness::WriteFile(folder + "neutral.htf", "halcosa-transfer-function 1\n" + channels +
                                                   "gradient 3\n0 1\n100 1\n255 1\n");
    // The curve has its points at the same magnitudes as the neutral one, but is 0 up to 100 and
    // reaches 1 only at 255.
    harness::WriteFile(folder + "edges.htf", "halcosa-transfer-function 1\n" + channels +
                                                 "gradient 3\n0 0\n100 0\n255 1\n");
    // The lambda returns an image, and ASSERT macros can only be used in functions returning void.
    // It therefore uses EXPECT, and the images are checked with IsOk before their pixels are
    // touched.
    const auto render = [&](const std::string& plot)
    {
        const std::string out = folder + plot + ".png";
        const ProgramRun run = RunProgram("--render '" + out + "' '" + DATA + "caffeine.vt' --plot '" +
                                          folder + plot + "' --size 320x240");
        EXPECT_EQ(run.status, 0) << run.errors;
        wxImage image;
        EXPECT_TRUE(image.LoadFile(out, wxBITMAP_TYPE_PNG)) << plot;
        return image;
    };
    const wxImage plain = render("flat.plot");
    const wxImage neutral = render("neutral.htf");
    const wxImage edges = render("edges.htf");
    ASSERT_TRUE(plain.IsOk() && neutral.IsOk() && edges.IsOk());
    const size_t bytes = size_t(3) * plain.GetWidth() * plain.GetHeight();
    // The strings are built with an explicit length, so zero bytes, such as black pixels, are
    // compared like any others.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.GetData()), bytes),
              std::string(reinterpret_cast<const char*>(neutral.GetData()), bytes));
    long difference = 0;
    for (size_t i = 0; i < bytes; ++i)
        difference += std::abs(int(plain.GetData()[i]) - int(edges.GetData()[i]));
    // At 320x240 there are 230400 channel bytes, so a sum above 230400 means more than one level
    // for each byte on average.
    EXPECT_GT(difference, long(bytes)) << "a mean change of more than one level";
}
