// Remembered settings: stored when the window closes, restored by the real program started
// again (and stored back unchanged when it quits with Ctrl+Q), stored values that cannot be
// used left at their defaults, and "Reset Settings" from the File menu.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "FileDialogDriver.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "Screen.h"
#include "MainWindow.h"
#include "TransferFunctionWidget.h"

// Checks the round trip between the settings file and the window from both ends: windows made in
// this process are changed and closed or started from hand-written files, and one real copy of the
// program is spawned to read and rewrite the same file. A SettingsFolder has to exist before any
// window or child process, because both find the file through the environment variable it sets.
// Inside the process the helpers send toolkit events straight to the controls and the tests read
// the renderer's state. The spawned program can only be watched from outside, so its window is
// found, measured and sampled through a separate X connection and driven with synthetic input.
extern char** environ;

namespace
{

const std::string DATA = HALCOSA_SOURCE_DIR "/DataSets/";

// Points XDG_CONFIG_HOME of this process (and the programs it starts) at a fresh folder for
// the test's lifetime; gives the settings file's path.
class SettingsFolder
{
public:
    SettingsFolder()
        : folder(harness::TempDir())
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadOld = old != nullptr;
        // Copied before setenv runs, since the pointer from getenv may no longer be valid once the
        // variable changes.
        if (old)
            previous = old;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~SettingsFolder()
    {
        // A variable that was set but empty is put back as empty, and one that was not set is
        // removed again; the text in previous alone could not tell the two apart.
        if (hadOld)
            setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // Only builds the path. Neither the file nor its folder has to exist yet, so a test that
    // writes the file itself makes the folder first.
    std::string File() const { return folder + "/HalcosaRendering/settings.ini"; }

private:
    std::string folder;
    std::string previous;
    bool hadOld = false;
};

// Double-clicks a swatch and answers its colour chooser with the colour.
void ChooseSwatchColour(ColorBox* box, const wxColour& colour)
{
    // The recorder has to be alive before the double-click is sent, because the handler opens the
    // chooser modally and ProcessEvent returns only after it has been answered.
    harness::ModalRecorder chooser(
        [&colour](wxDialog* dialog)
        {
            auto* colourDialog = dynamic_cast<wxColourDialog*>(dialog);
            if (!colourDialog)
                return static_cast<int>(wxID_CANCEL);
            harness::ChooseColour(colourDialog, colour);
            return static_cast<int>(wxID_OK);
        });
    wxMouseEvent event(wxEVT_LEFT_DCLICK);
    // The point (10, 5) lies within the swatch, which is 50 by 15 pixels.
    event.m_x = 10;
    event.m_y = 5;
    event.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(event);
}

// Sets the slider and then sends the scroll event by hand, because SetValue alone raises no event
// and the renderer would keep its old number of planes. The assertion on the slider ends this
// helper, not the test that called it.
void MovePlanes(MainWindow* window, int planes)
{
    auto* slider = dynamic_cast<wxSlider*>(window->FindWindow(ID_PLANES));
    ASSERT_NE(slider, nullptr);
    slider->SetValue(planes);
    wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, ID_PLANES, planes);
    event.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(event);
}

bool Checked(MainWindow* window, int id)
{
    return dynamic_cast<wxCheckBox*>(window->FindWindow(id))->GetValue();
}

// The first viewable top-level window of another client titled `title`; 0 when none.
Window FindTopLevel(Display* display, const std::string& title)
{
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n))
        return 0;
    // Looks at direct children of the root window only, so the program's window is found where no
    // window manager has put it inside a frame of its own.
    for (unsigned i = 0; i < n && !found; ++i)
    {
        XWindowAttributes attributes;
        char* name = nullptr;
        // The order matters: the attributes are filled in before they are read, and the name,
        // which has to be freed, is fetched last, for candidates that passed the other checks.
        // Override-redirect windows are menus and tooltips, not main windows.
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && !attributes.override_redirect &&
            XFetchName(display, children[i], &name) && name)
        {
            if (title == name)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

wxColour RootPixel(Display* display, int x, int y)
{
    // An image of the root window includes the visible contents of the windows on top of it, so
    // this reads what the screen shows at that point, whichever process drew it.
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return wxColour();
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: the pixel 0x1E3C5A
    // becomes (30, 60, 90).
    return wxColour((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

}  // namespace

// Three stages share one settings folder: a window in this process is changed and closed, the real
// program starts from the stored file and is compared with it on screen, and after Ctrl+Q the file
// must be the same as before.
TEST(RememberedSettings, SurviveARestartOfTheRealProgram)
{
    SettingsFolder settings;
    const wxPoint place(100, 80);
    // Measured in the first stage and kept for the second, where the canvas belongs to another
    // process and cannot be asked for its position.
    wxPoint canvasOffset;
    {
        MainWindow* window = new MainWindow("HalcosaRendering", true);
        window->Show(true);
        harness::Pump(200);
        harness::ChooseItem(window, ID_RESOLUTION, 2);
        harness::SetCheckBox(window, ID_DRAW_CUBE, true);
        harness::SetCheckBox(window, ID_REAL_TIME, false);
        MovePlanes(window, 300);
        ChooseSwatchColour(window->GetSettings()->GetColorBox(0), wxColour(30, 60, 90));
        ChooseSwatchColour(window->GetSettings()->GetColorBox(3), wxColour(200, 100, 0));
        // Y stays at its initial 0.0, so the direction is (1, 0, 1), which normalises to (0.7071,
        // 0, 0.7071). The fields are only text until the Set button is pressed.
        window->GetSettings()->GetLightXText()->SetValue("1");
        window->GetSettings()->GetLightZText()->SetValue("1");
        harness::PressButton(window, ID_SET_LIGHT);
        // The data-set dialog's folder and the recent list, through the real dialog.
        harness::ModalRecorder boxes(harness::LetFileDialogsShow());
        const harness::FileDialogResult result =
            harness::DriveFileDialog({"Load Data Set", DATA + "caffeine.vt"},
                                     [window] { harness::PressButton(window, ID_LOAD_DATA_SET); });
        ASSERT_TRUE(result.driven) << result.log;
        window->Move(place);
        harness::Pump(100);
        // The difference does not depend on where the frame stands, so it holds for the program's
        // window too, provided that has the same layout and view size.
        canvasOffset = window->GetRenderer()->GetScreenPosition() - window->GetScreenPosition();
        EXPECT_EQ(window->GetRenderer()->GetSize(), wxSize(800, 600));
        // Close sends the close event, on which the settings are stored; Destroy would not send
        // it. The pump afterwards lets the window go before the file is read.
        window->Close(true);
        harness::Pump(200);
    }
    const std::string stored = harness::ReadFile(settings.File());
    // Each expected line ends in a newline so that the whole value is compared: X=100 would
    // otherwise also match X=1000. Colours are channel values divided by 255, so 30 gives
    // 0.117647059; nine significant digits bring a float back exactly. UseTexture=0 and Planes=300
    // are expected although a data set was loaded after the planes were set.
    for (const char* line :
         {"X=100\n", "Y=80\n", "Resolution=800x600\n", "DrawCube=1\n", "RealTime=0\n",
          "UseTexture=0\n", "Planes=300\n", "Background=0.117647059,0.235294119,0.352941185\n",
          "Plane=0.784313738,0.392156869,0\n", "Direction=0.707106769,0,0.707106769\n",
          "DataSets=" HALCOSA_SOURCE_DIR "/DataSets\n",
          "file1=" HALCOSA_SOURCE_DIR "/DataSets/caffeine.vt\n"})
        EXPECT_NE(stored.find(line), std::string::npos) << line << "\n" << stored;

    // The program itself, with the same settings folder.
    const std::string executable = HALCOSA_EXECUTABLE;
    char* const argv[] = {const_cast<char*>(executable.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns an error number rather than setting errno, so 0 means success. Passing
    // environ hands the child the changed XDG_CONFIG_HOME.
    ASSERT_EQ(posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv, environ), 0);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window frame = 0;
    // Polls every 100 ms, for about 30 seconds at most, and stops at the first sight of the
    // window.
    for (int i = 0; i < 300 && !frame; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        frame = FindTopLevel(display, "HalcosaRendering");
    }
    ASSERT_NE(frame, 0u) << "the program's window did not appear";
    // Let it draw a few frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    XWindowAttributes attributes;
    // X gives the position relative to the parent window. FindTopLevel returns direct children of
    // the root, so these are screen coordinates.
    ASSERT_TRUE(XGetWindowAttributes(display, frame, &attributes));
    EXPECT_EQ(attributes.x, place.x);
    EXPECT_EQ(attributes.y, place.y);
    // The 800 x 600 view in the background colour: its corners, inside the outline's reach.
    const wxPoint canvas = place + canvasOffset;
    // The view's last column is 799 and its last row 599, so each point is 3 pixels in from two
    // edges. A view restored at 640 x 480 would leave three of them outside.
    for (const wxPoint& at : {wxPoint(3, 3), wxPoint(796, 3), wxPoint(3, 596), wxPoint(796, 596)})
        EXPECT_EQ(
            RootPixel(display, canvas.x + at.x, canvas.y + at.y).GetAsString(wxC2S_CSS_SYNTAX),
            "rgb(30, 60, 90)")
            << at.x << "," << at.y;
    // Beyond the view's right edge there is no view any more.
    EXPECT_NE(RootPixel(display, canvas.x + 803, canvas.y + 300).GetAsString(wxC2S_CSS_SYNTAX),
              "rgb(30, 60, 90)");
    XCloseDisplay(display);

    // Quit with Ctrl+Q, the view having the keyboard: the program stores what it restored.
    harness::xinput::MoveTo(canvas.x + 400, canvas.y + 300);
    // The click in the middle of the view gives it the keyboard, and the pause lets the program
    // handle that before the key arrives.
    harness::xinput::Click();
    harness::xinput::Flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    harness::xinput::Key("ctrl+q");
    harness::xinput::Flush();
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 300 && ended == 0; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // With WNOHANG waitpid returns 0 while the program runs and its pid once it has ended, so
        // the loop leaves as soon as there is a status to read.
        ended = waitpid(pid, &status, WNOHANG);
    }
    if (ended == 0)
    {
        // The program is killed and then waited for before the test fails, so that neither a
        // running copy nor a zombie is left for later tests.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end after Ctrl+Q";
    }
    // The exit code has a meaning only after a normal exit, hence WIFEXITED is asked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Comparing the whole text covers entries not listed above and shows that no value drifts when
    // it is read and written again.
    EXPECT_EQ(harness::ReadFile(settings.File()), stored);
}

TEST(RememberedSettings, StoredValuesThatCannotBeUsedKeepTheirDefaults)
{
    SettingsFolder settings;
    // The temporary folder starts without the program's subfolder, so the full path is created
    // before a file can be written there.
    ASSERT_TRUE(wxFileName::Mkdir(wxFileName(settings.File()).GetPath(), wxS_DIR_DEFAULT,
                                  wxPATH_MKDIR_FULL));
    const wxRect area = wxDisplay(0u).GetClientArea();
    // Each row holds values that must be refused for one reason or another. The first X leaves 11
    // columns of the frame on the screen; 513 planes is one above the slider's maximum and 0 one
    // below its minimum; 12abc starts with a number but is not one; 1e999 overflows to infinity.
    // The direction 1,1,1 is refused because its length is about 1.73 and not 1.
    const std::vector<std::string> rows = {
        "[Window]\nX=" + std::to_string(area.GetRight() - 10) + "\nY=10\n",  // off the right edge
        "[Window]\nX=-5000\nY=-5000\n",
        "[Window]\nX=abc\nY=10\n",
        "[View]\nResolution=1280x1024\nPlanes=0\nDrawCube=yes\nDrawOutline=2\n",
        "[View]\nResolution=\nPlanes=513\nRealTime=-1\nUseTexture=1.0\n",
        "[View]\nPlanes=12abc\n",
        "[Colors]\nBackground=1.5,0,0\nCube=0,0\nOutline=nan,0,0\nPlane=red\nLight=0,0,1,1\n",
        "[Colors]\nBackground=0.1;0.1;0.1\nCube=0,0,1e999\n",
        "[Light]\nDirection=0,0,0\n",
        "[Light]\nDirection=1,1,1\n",
        "[Light]\nDirection=inf,0,0\n",
        "[Folders]\nDataSets=/no/such/folder\nImages=/no/such/folder\n",
    };
    for (const std::string& row : rows)
    {
        SCOPED_TRACE(row);
        // Written before the window is made, since the window takes its settings from the file as
        // it starts.
        harness::WriteFile(settings.File(), row);
        MainWindow* window = new MainWindow("HalcosaRendering", true);
        window->Show(true);
        harness::Pump(100);
        RendererCanvas* renderer = window->GetRenderer();
        const wxRect frame = window->GetRect();
        // With no usable position the frame is centred in the display's client area: an area 1000
        // wide and a frame 800 wide give an offset of 100.
        EXPECT_EQ(frame.GetPosition(), wxPoint(area.x + (area.width - frame.width) / 2,
                                               area.y + (area.height - frame.height) / 2));
        EXPECT_EQ(renderer->GetSize(), wxSize(640, 480));
        EXPECT_EQ(dynamic_cast<wxSlider*>(window->FindWindow(ID_PLANES))->GetValue(), 1);
        EXPECT_EQ(renderer->Renderer().Parts().cube.GetNumberOfPlanes(), 1);
        EXPECT_FALSE(Checked(window, ID_DRAW_CUBE));
        EXPECT_TRUE(Checked(window, ID_DRAW_OUTLINE));
        EXPECT_TRUE(Checked(window, ID_REAL_TIME));
        EXPECT_FALSE(Checked(window, ID_USE_TEXTURE));
        EXPECT_FALSE(renderer->Renderer().Settings().drawFaces);
        EXPECT_TRUE(renderer->Renderer().Settings().drawOutline);
        const Color background = renderer->Renderer().Settings().background;
        EXPECT_TRUE(background.r == 0.0f && background.g == 0.0f && background.b == 0.0f);
        // Each check reads a channel that a bad row would have changed: Light=0,0,1,1 taken as
        // three numbers would turn green to 0, and Cube=0,0,1e999 would move blue away from 1.
        EXPECT_EQ(window->GetSettings()->GetColorBox(1)->GetColor().b, 1.0f);
        EXPECT_EQ(window->GetSettings()->GetColorBox(2)->GetColor().r, 0.0f);
        EXPECT_EQ(window->GetSettings()->GetColorBox(3)->GetColor().r, 0.5f);
        EXPECT_EQ(window->GetSettings()->GetColorBox(4)->GetColor().g, 1.0f);
        const Vector3 light = renderer->Renderer().Settings().light.direction;
        EXPECT_TRUE(light.x == 0.0f && light.y == 0.0f && light.z == 1.0f);
        EXPECT_EQ(window->GetFiles()->GetDataSetFolder(), "");
        EXPECT_EQ(window->GetFiles()->GetImageFolder(), "");
        window->Destroy();
        harness::Pump(50);
    }
}

TEST(RememberedSettings, ResetSettingsAsksThenRestoresTheDefaultsAndKeepsTheDataSetInView)
{
    SettingsFolder settings;
    ASSERT_TRUE(wxFileName::Mkdir(wxFileName(settings.File()).GetPath(), wxS_DIR_DEFAULT,
                                  wxPATH_MKDIR_FULL));
    // These values all differ from the defaults, so the assertions below prove that the file was
    // read before the reset is tried.
    harness::WriteFile(settings.File(), "[View]\nDrawPlanes=0\nPlanes=64\n[Window]\nX=10\nY=10\n"
                                        "[Folders]\nDataSets=" HALCOSA_SOURCE_DIR "\n");
    MainWindow* window = new MainWindow("HalcosaRendering", true);
    window->Show(true);
    harness::Pump(200);
    RendererCanvas* renderer = window->GetRenderer();
    ASSERT_EQ(window->GetPosition(), wxPoint(10, 10));
    ASSERT_FALSE(renderer->Renderer().Settings().drawPlanes);
    ASSERT_EQ(renderer->Renderer().Parts().cube.GetNumberOfPlanes(), 64);
    ASSERT_EQ(window->GetFiles()->GetDataSetFolder(), HALCOSA_SOURCE_DIR);
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "caffeine.vt"));
    harness::ChooseItem(window, ID_RESOLUTION, 0);
    harness::SetCheckBox(window, ID_DETACH_CAMERA, true);
    ChooseSwatchColour(window->GetSettings()->GetColorBox(2), wxColour(255, 0, 0));
    window->GetSettings()->GetLightYText()->SetValue("1");
    harness::PressButton(window, ID_SET_LIGHT);
    harness::Pump(100);

    const wxPoint position = window->GetPosition();
    ASSERT_EQ(window->GetFiles()->GetFileHistory()->GetCount(), 1u);

    // File, then down to "Reset Settings" (past the separator), with the keyboard; the question
    // answered No first (nothing changes), then Yes.
    const int steps = harness::FileMenuSteps(window, ID_RESET_SETTINGS);
    ASSERT_GT(steps, 0);
    // Each call has its own recorder, so the number of boxes is counted per attempt. The records
    // are returned by value because the recorder ends with the call.
    const auto chooseReset = [renderer, steps](int answer)
    {
        harness::ModalRecorder boxes([answer](wxDialog*) { return answer; });
        const wxPoint at = renderer->GetScreenPosition();
        // The point (100, 100) lies inside even the smallest view, 320 x 240, which is the one
        // shown at the first call.
        harness::xinput::MoveTo(at.x + 100, at.y + 100);
        harness::xinput::Click();
        harness::Pump(150);
        harness::TypeFileMenuChoice(steps);
        harness::Pump(300);
        return boxes.Records();
    };
    const auto asked = chooseReset(wxID_NO);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Reset Settings");
    EXPECT_EQ(asked[0].message, "Set every setting back to its default and forget the stored "
                                "settings?\nThe loaded data set and the recent data sets stay.");
    EXPECT_TRUE(Checked(window, ID_DETACH_CAMERA));
    EXPECT_EQ(renderer->GetSize(), wxSize(320, 240));
    EXPECT_EQ(window->GetSettings()->GetColorBox(2)->GetColor().r, 1.0f);
    ASSERT_EQ(chooseReset(wxID_YES).size(), 1u);

    EXPECT_FALSE(wxFileExists(settings.File()));
    EXPECT_EQ(renderer->GetSize(), wxSize(640, 480));
    // The frame stays where the user put it.
    EXPECT_EQ(window->GetPosition(), position);
    EXPECT_TRUE(Checked(window, ID_DRAW_PLANES));
    EXPECT_TRUE(renderer->Renderer().Settings().drawPlanes);
    EXPECT_FALSE(Checked(window, ID_DETACH_CAMERA));
    EXPECT_TRUE(renderer->Renderer().Settings().planesFollowCamera);
    const Color outline = window->GetSettings()->GetColorBox(2)->GetColor();
    EXPECT_TRUE(outline.r == 0.0f && outline.g == 0.0f && outline.b == 1.0f);
    const Vector3 light = renderer->Renderer().Settings().light.direction;
    EXPECT_TRUE(light.x == 0.0f && light.y == 0.0f && light.z == 1.0f);
    // The reset writes six decimals, unlike the 0.0 that a new window shows.
    EXPECT_EQ(window->GetSettings()->GetLightYText()->GetValue(), "0.000000");
    EXPECT_EQ(window->GetFiles()->GetDataSetFolder(), "");
    // The loaded data set stays, and stays in view as its first load showed it; the recent data
    // sets stay.
    EXPECT_EQ(window->GetFiles()->GetDataSetNameText()->GetLabel(), "caffeine.vt");
    // A plain default would be no texture and 1 plane; with a data set loaded the reset has to end
    // at texture on and 256 planes.
    EXPECT_TRUE(Checked(window, ID_USE_TEXTURE));
    EXPECT_TRUE(renderer->Renderer().Settings().useTexture);
    EXPECT_EQ(renderer->Renderer().Parts().cube.GetNumberOfPlanes(), 256);
    EXPECT_EQ(window->GetFiles()->GetFileHistory()->GetCount(), 1u);
    window->Destroy();
    harness::Pump(50);
}
