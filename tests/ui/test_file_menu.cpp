// The File menu through real input: its items and shortcuts (also while the view has the
// keyboard), "Save Image" at the view's size and larger against what the view shows, failed
// saves, the recent data sets, the first load that shows the data and a frame that stays on
// the screen when it grows.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/slider.h>

#include "FileDialogDriver.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "Screen.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "SettingsText.h"

namespace
{

const std::string DATA = HALCOSA_SOURCE_DIR "/DataSets/";

// Passes of the frame loop, as the toolkit's idle handling runs them.
void RunLoop(int passes)
{
    for (int i = 0; i < passes; ++i)
    {
        wxTheApp->ProcessIdle();
        harness::Pump(0);
    }
}

// Sets the "Save Image" dialog's size list to an entry when the dialog is shown (the list is
// an ordinary toolkit control in the dialog's extra area).
class ImageSizeChooser : public wxModalDialogHook
{
public:
    explicit ImageSizeChooser(int entry_)
        : entry(entry_)
    {
        Register();
    }
    ~ImageSizeChooser() override { Unregister(); }
    wxArrayString labels;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* fileDialog = dynamic_cast<wxFileDialog*>(dialog);
        wxWindow* extra = fileDialog ? fileDialog->GetExtraControl() : nullptr;
        if (auto* choice =
                extra ? dynamic_cast<wxChoice*>(extra->FindWindow(ID_IMAGE_SIZE)) : nullptr)
        {
            labels = choice->GetStrings();
            choice->SetSelection(entry);
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    int entry;
};

// An RGB image read back from a PNG file; empty when it cannot be read.
struct Rgb
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> data;  // top row first
    const uint8_t* At(int x, int y) const
    {
        return &data[3 * (static_cast<size_t>(y) * width + x)];
    }
};

Rgb ReadPng(const std::string& path)
{
    Rgb rgb;
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_PNG))
        return rgb;
    rgb.width = image.GetWidth();
    rgb.height = image.GetHeight();
    rgb.data.assign(image.GetData(), image.GetData() + 3 * rgb.width * rgb.height);
    return rgb;
}

// Pixels of the view's read-back that differ from the image (0 when equal).
int CountDifferences(const harness::Pixels& view, const Rgb& image)
{
    if (view.width != image.width || view.height != image.height)
        return -1;
    int differences = 0;
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (view.At(x, y)[c] != image.At(x, y)[c])
                {
                    ++differences;
                    break;
                }
    return differences;
}

class FileMenu : public harness::MainWindowFixture
{
protected:
    void SetUp() override
    {
        harness::MainWindowFixture::SetUp();
        folder = harness::TempDir();
    }

    // Gives the view the keyboard focus with a real click at its centre.
    void ClickIntoView()
    {
        const wxPoint at = renderer->GetScreenPosition();
        harness::xinput::MoveTo(at.x + renderer->GetSize().x / 2, at.y + renderer->GetSize().y / 2);
        harness::xinput::Click();
        harness::Pump(150);
        ASSERT_EQ(wxWindow::FindFocus(), renderer);
    }

    // The view as the frame loop last drew it, read through the X server.
    // The full-quality frame that follows input (a load, a click, a key counts).
    harness::Pixels ShownView()
    {
        RunLoop(5);
        for (int i = 0;
             i < 400 && (renderer->Renderer().Parts().framePolicy.State().refinePending ||
                         renderer->Renderer().Figures().planes !=
                             renderer->Renderer().Parts().cube.GetNumberOfPlanes());
             ++i)
            RunLoop(10);
        RunLoop(5);
        harness::MakeCurrent(renderer);
        return harness::ReadFrontBuffer(renderer->Renderer().Parts().canvasWidth,
                                        renderer->Renderer().Parts().canvasHeight);
    }

    // Ctrl+S with the view focused, the dialog answered with path and its size list set to entry.
    harness::FileDialogResult SaveImageWithShortcut(const std::string& path, int entry,
                                                    std::vector<std::string>* errors,
                                                    wxArrayString* labels = nullptr)
    {
        ClickIntoView();
        harness::ModalRecorder boxes(harness::LetFileDialogsShow());
        ImageSizeChooser chooser(entry);
        const harness::FileDialogResult result =
            harness::DriveFileDialog({"Save Image", path}, [] { harness::xinput::Key("ctrl+s"); });
        *errors = boxes.ErrorMessages();
        if (labels)
            *labels = chooser.labels;
        return result;
    }

    void LoadCaffeine()
    {
        ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "caffeine.vt"));
        window->GetFiles()->LoadTransferFunctionFile(DATA + "caffeine.plot");
    }

    std::string folder;
};

}  // namespace

TEST_F(FileMenu, ComesBeforeHelpWithItsItemsAndShortcuts)
{
    wxMenuBar* bar = window->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(3), "&Help");
    std::vector<std::string> items;
    for (wxMenuItem* item : bar->GetMenu(0)->GetMenuItems())
        items.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().ToStdString());
    const std::vector<std::string> expected = {"Open Data Set...\tCtrl+O",
                                               "Open DICOM Folder...",
                                               "Open Transfer Function...",
                                               "Open Scene...",
                                               "Save Scene...",
                                               "Save Transfer Function...",
                                               "Save Image...\tCtrl+S",
                                               "Export Movie...",
                                               "Export for ParaView...",
                                               "Recent Data Sets",
                                               "-",
                                               "Reset Settings",
                                               "Quit\tCtrl+Q"};
    EXPECT_EQ(items, expected);
}

TEST_F(FileMenu, CtrlOWithTheViewFocusedOpensADataSetAndItsFirstLoadShowsIt)
{
    auto* useTexture = dynamic_cast<wxCheckBox*>(window->FindWindow(ID_USE_TEXTURE));
    auto* planes = dynamic_cast<wxSlider*>(window->FindWindow(ID_PLANES));
    ASSERT_TRUE(useTexture && planes);
    EXPECT_FALSE(useTexture->GetValue());
    EXPECT_EQ(planes->GetValue(), 1);
    const Point3 eye = renderer->Renderer().Parts().camera.GetPosition();

    ClickIntoView();
    harness::ModalRecorder boxes(harness::LetFileDialogsShow());
    const harness::FileDialogResult result = harness::DriveFileDialog(
        {"Load Data Set", DATA + "caffeine.vt"}, [] { harness::xinput::Key("ctrl+o"); });
    ASSERT_TRUE(result.driven) << result.log;
    EXPECT_EQ(boxes.ErrorMessages(), std::vector<std::string>());
    EXPECT_EQ(window->GetFiles()->GetDataSetNameText()->GetLabel(), "caffeine.vt");
    // The "O" did not turn the view (the load only framed the data set along the same line of
    // sight), and the first load shows the data.
    const Vector3 from = Normalize(eye - Point3());
    const Vector3 after = Normalize(renderer->Renderer().Parts().camera.GetPosition() - Point3());
    EXPECT_NEAR(Dot(after, from), 1.0f, 1e-6f);
    EXPECT_TRUE(useTexture->GetValue());
    EXPECT_TRUE(renderer->Renderer().Settings().useTexture);
    EXPECT_EQ(planes->GetValue(), 256);
    EXPECT_EQ(renderer->Renderer().Parts().cube.GetNumberOfPlanes(), 256);
    ASSERT_EQ(window->GetFiles()->GetFileHistory()->GetCount(), 1u);
    EXPECT_EQ(window->GetFiles()->GetFileHistory()->GetHistoryFile(0), DATA + "caffeine.vt");
    EXPECT_EQ(window->GetFiles()->GetDataSetFolder(), HALCOSA_SOURCE_DIR "/DataSets");

    // Settings the user chose stay as they are on the next load.
    harness::SetCheckBox(window, ID_USE_TEXTURE, false);
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "caffeine.vt"));
    EXPECT_FALSE(useTexture->GetValue());
    EXPECT_EQ(planes->GetValue(), 256);
}

TEST_F(FileMenu, FirstLoadLeavesPlanesTheUserRaised)
{
    const struct
    {
        bool texture;
        int planes;
    } rows[] = {{false, 7}, {true, 1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.texture) + " " + std::to_string(row.planes));
        auto* planes = dynamic_cast<wxSlider*>(window->FindWindow(ID_PLANES));
        harness::SetCheckBox(window, ID_USE_TEXTURE, row.texture);
        planes->SetValue(row.planes);
        harness::Set(renderer->Renderer(), &RenderSettings::planes, row.planes);
        ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "caffeine.vt"));
        EXPECT_EQ(renderer->Renderer().Settings().useTexture, row.texture);
        EXPECT_EQ(planes->GetValue(), row.planes);
        EXPECT_EQ(renderer->Renderer().Parts().cube.GetNumberOfPlanes(), row.planes);
    }
}

TEST_F(FileMenu, CtrlSSavesExactlyWhatTheViewShows)
{
    LoadCaffeine();
    harness::Set(renderer->Renderer(), &RenderSettings::background, Color(0.2f, 0.3f, 0.4f));
    const harness::Pixels view = ShownView();

    std::vector<std::string> errors;
    wxArrayString labels;
    // Typed without extension: ".png" is added.
    const harness::FileDialogResult result =
        SaveImageWithShortcut(folder + "/view", 0, &errors, &labels);
    ASSERT_TRUE(result.driven) << result.log;
    EXPECT_EQ(errors, std::vector<std::string>());
    EXPECT_EQ(result.wildcard, "PNG image (*.png)|*.png");
    const int max = renderer->Renderer().Capabilities().maxImageSide;
    ASSERT_GE(max, 2560);
    wxArrayString sizes;
    for (const char* label : {"View size (640 x 480)", "2 x (1280 x 960)", "4 x (2560 x 1920)"})
        sizes.Add(label);
    EXPECT_EQ(labels, sizes);
    const Rgb image = ReadPng(folder + "/view.png");
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_EQ(CountDifferences(view, image), 0);
    EXPECT_EQ(window->GetFiles()->GetImageFolder(), folder);
    // The view itself is as it was.
    EXPECT_EQ(CountDifferences(ShownView(), image), 0);
}

// The larger image is the same picture: averaged over 2 x 2 blocks it gives the view's pixels
// within what sampling at other points allows. The four pixels of a block sample the volume a
// quarter of a view pixel beside the view's sample, about an eighth of a voxel here (the
// caffeine set spans about two view pixels per voxel). Where the transfer function is smooth
// that changes a colour by rounding only, so 99 % of the pixels are within 6 of 255 and the
// mean difference is below 0.5. At an atom's rim the opacity steps from 0 to about 0.5 within
// one or two data values, and the blend of 256 slices sits on that step: there an eighth of a
// voxel moves a pixel by up to a quarter of the range, 64 (55 was measured on llvmpipe).
TEST_F(FileMenu, ALargerImageIsTheSamePictureLarger)
{
    LoadCaffeine();
    // Thin lines scale as lines do not: the outline goes 2 pixels wide in a 2x image, which
    // averages back to the view's 1 pixel but not exactly; the volume alone is compared.
    harness::SetCheckBox(window, ID_DRAW_OUTLINE, false);
    const harness::Pixels view = ShownView();

    std::vector<std::string> errors;
    const harness::FileDialogResult result =
        SaveImageWithShortcut(folder + "/large.png", 1, &errors);
    ASSERT_TRUE(result.driven) << result.log;
    EXPECT_EQ(errors, std::vector<std::string>());
    const Rgb image = ReadPng(folder + "/large.png");
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 960);

    long long total = 0;
    int within = 0, largest = 0;
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
        {
            int worst = 0;
            for (int c = 0; c < 3; ++c)
            {
                const int sum = image.At(2 * x, 2 * y)[c] + image.At(2 * x + 1, 2 * y)[c] +
                                image.At(2 * x, 2 * y + 1)[c] + image.At(2 * x + 1, 2 * y + 1)[c];
                const int difference = std::abs((sum + 2) / 4 - view.At(x, y)[c]);
                worst = std::max(worst, difference);
                total += difference;
            }
            largest = std::max(largest, worst);
            within += worst <= 6;
        }
    const int pixels = view.width * view.height;
    EXPECT_GE(within, pixels * 99 / 100) << "largest difference " << largest;
    EXPECT_LT(static_cast<double>(total) / (3.0 * pixels), 0.5);
    EXPECT_LE(largest, 64);
}

TEST_F(FileMenu, AFailedSaveNamesTheFileAndChangesNothing)
{
    LoadCaffeine();
    const std::string old = "the old file";
    harness::WriteFile(folder + "/kept.png", old);
    ASSERT_EQ(mkdir((folder + "/folder.png").c_str(), 0755), 0);
    const std::string full = folder + "/full";
    ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
    const bool tmpfs = geteuid() == 0 && mount("tmpfs", full.c_str(), "tmpfs", 0, "size=8k") == 0;
    if (tmpfs)
        harness::WriteFile(full + "/kept.png", old);
    struct Row
    {
        std::string path;
        std::string message;
    };
    std::vector<Row> rows = {
        {folder + "/folder.png", "Could not save the file '" + folder + "/folder.png': "},
    };
    if (tmpfs)
        rows.push_back({full + "/kept.png", "Could not save the file '" + full +
                                                "/kept.png': No space left on device"});
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        harness::ModalRecorder boxes;
        EXPECT_FALSE(window->GetFiles()->SaveImageFile(row.path, 1));
        ASSERT_EQ(boxes.ErrorMessages().size(), 1u);
        EXPECT_EQ(boxes.ErrorMessages()[0].substr(0, row.message.size()), row.message);
    }
    if (tmpfs)
    {
        EXPECT_EQ(harness::ReadFile(full + "/kept.png"), old);
        umount(full.c_str());
    }
    EXPECT_EQ(harness::ReadFile(folder + "/kept.png"), old);
}

// A recent data set that has gone is said not to exist, as on the command line, and leaves the
// list only when the user agrees; the data set shown stays.
TEST_F(FileMenu, ARecentDataSetThatHasGoneSaysSoAndOffersToRemoveIt)
{
    const std::string copy = folder + "/gone.vt";
    harness::WriteFile(copy, harness::ReadFile(DATA + "caffeine.vt"));
    harness::WriteFile(folder + "/caffeine.raw", harness::ReadFile(DATA + "caffeine.raw"));
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(copy));
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "caffeine.vt"));
    ASSERT_EQ(window->GetFiles()->GetFileHistory()->GetCount(), 2u);
    EXPECT_EQ(window->GetFiles()->GetFileHistory()->GetHistoryFile(1), copy);
    ASSERT_EQ(unlink(copy.c_str()), 0);

    const struct
    {
        int answer;
        size_t left;
    } rows[] = {{wxID_NO, 2u}, {wxID_YES, 1u}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.answer == wxID_YES ? "yes" : "no");
        // File menu, "Recent Data Sets", its second entry, with the keyboard.
        ClickIntoView();
        harness::ModalRecorder boxes([&row](wxDialog*) { return row.answer; });
        harness::xinput::Key("alt+f");
        harness::Pump(200);
        const int steps = harness::FileMenuSteps(window, "Recent Data Sets");
        ASSERT_GT(steps, 0);
        for (int i = 0; i < steps; ++i)
        {
            harness::xinput::Key("Down");
            harness::Pump(60);
        }
        harness::xinput::Key("Right");
        harness::Pump(200);
        harness::xinput::Key("Down");
        harness::Pump(60);
        harness::xinput::Key("Return");
        harness::Pump(300);
        ASSERT_EQ(boxes.Records().size(), 1u);
        EXPECT_EQ(boxes.Records()[0].title, "Recent Data Sets");
        EXPECT_EQ(boxes.Records()[0].message, "The data set '" + copy +
                                                  "' does not exist.\n"
                                                  "Remove it from the recent data sets?");
        EXPECT_EQ(boxes.ErrorMessages(), std::vector<std::string>());
        ASSERT_EQ(window->GetFiles()->GetFileHistory()->GetCount(), row.left);
        EXPECT_EQ(window->GetFiles()->GetFileHistory()->GetHistoryFile(0), DATA + "caffeine.vt");
        EXPECT_EQ(window->GetFiles()->GetDataSetNameText()->GetLabel(), "caffeine.vt");
    }
}

// The menu's entries: whole paths, so that files of the same name in different folders stay
// apart, and a greyed "(none)" (no separator) while there are none.
TEST_F(FileMenu, RecentDataSetsShowWholePathsAndAGreyedNoneWhenEmpty)
{
    wxMenuItem* recent = window->GetMenuBar()->FindItem(
        window->GetMenuBar()->GetMenu(0)->FindItem("Recent Data Sets"));
    ASSERT_TRUE(recent && recent->GetSubMenu());
    wxMenu* menu = recent->GetSubMenu();
    const auto labels = [menu]
    {
        std::vector<std::string> items;
        for (wxMenuItem* item : menu->GetMenuItems())
            items.push_back(item->IsSeparator()  ? "-"
                            : !item->IsEnabled() ? "grey " + item->GetItemLabelText().ToStdString()
                                                 : item->GetItemLabelText().ToStdString());
        return items;
    };
    EXPECT_EQ(labels(), std::vector<std::string>{"grey (none)"});

    const std::string other = folder + "/caffeine.vt";
    harness::WriteFile(other, harness::ReadFile(DATA + "caffeine.vt"));
    harness::WriteFile(folder + "/caffeine.raw", harness::ReadFile(DATA + "caffeine.raw"));
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(other));
    EXPECT_EQ(labels(), std::vector<std::string>{"1 " + other});
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "caffeine.vt"));
    EXPECT_EQ(labels(), (std::vector<std::string>{"1 " + DATA + "caffeine.vt", "2 " + other}));
    window->GetFiles()->GetFileHistory()->RemoveFileFromHistory(0);
    window->GetFiles()->GetFileHistory()->RemoveFileFromHistory(0);
    EXPECT_EQ(labels(), std::vector<std::string>{"grey (none)"});
}

TEST_F(FileMenu, CtrlQWithTheViewFocusedClosesTheWindow)
{
    bool closed = false;
    window->Bind(wxEVT_CLOSE_WINDOW,
                 [&closed](wxCloseEvent& event)
                 {
                     closed = true;
                     event.Skip();
                 });
    ClickIntoView();
    harness::xinput::Key("ctrl+q");
    harness::Pump(300);
    EXPECT_TRUE(closed);
    if (closed)
        window = nullptr;  // destroyed by the toolkit
}

TEST_F(FileMenu, AFrameThatGrowsStaysOnTheScreen)
{
    const wxRect area = wxDisplay(0u).GetClientArea();
    // Low on the screen, then the largest resolution: the frame would leave the bottom edge.
    window->Move(area.x + 20, area.y + area.height - window->GetSize().y - 10);
    harness::Pump(100);
    harness::ChooseItem(window, ID_RESOLUTION, 3);
    harness::Pump(100);
    const wxRect frame = window->GetRect();
    EXPECT_EQ(renderer->GetSize(), wxSize(1024, 768));
    EXPECT_TRUE(area.Contains(frame))
        << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height;
}

TEST(KeepOnScreen, CentresAFrameThatLeavesTheAreaAndKeepsOneThatFits)
{
    const FrameRect screen = {0, 0, 1920, 1080};
    const FrameRect panel = {0, 27, 1920, 1053};  // a top panel 27 pixels high
    const struct
    {
        FrameRect frame, area;
        int x, y;
    } rows[] = {
        {{100, 100, 800, 600}, screen, 100, 100},  // fits: stays
        {{100, 300, 1078, 1078}, screen, 421, 1},  // 1024x768 grown at y 300: centred
        {{100, 0, 1078, 1090}, screen, 421, 0},    // taller than the screen: top at the top
        {{100, 0, 1078, 1060}, panel, 421, 27},    // taller than the area: top at the area's
        {{-50, 10, 400, 300}, screen, 760, 390},   // off the left edge
        {{2000, 10, 400, 300}, screen, 760, 390},  // on a screen that has gone
        {{10, 10, 2000, 300}, screen, 0, 390},     // wider than the screen
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.frame.x) + "," + std::to_string(row.frame.y));
        const FrameRect placed = KeepOnScreen(row.frame, row.area);
        EXPECT_EQ(placed.x, row.x);
        EXPECT_EQ(placed.y, row.y);
        EXPECT_EQ(placed.width, row.frame.width);
        EXPECT_EQ(placed.height, row.frame.height);
    }
}
