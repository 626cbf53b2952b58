// The slice views in the main window: the View menu's layouts chosen with the keyboard and
// remembered, one cursor moved by real clicks through the slices, the 3D view and the status
// line, Ctrl+click picking in the 3D view, the measure tool and the crop dragged in a slice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <wx/image.h>
#include <wx/menu.h>
#include <wx/slider.h>

#include "ControlIds.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "Screen.h"
#include "SliceFixtures.h"
#include "SlicePanel.h"
#include "TransferFunctionWidget.h"

namespace
{

const uint32_t W = 24, H = 20, D = 16;

uint8_t Ramp(uint32_t x, uint32_t y, uint32_t z)
{
    return static_cast<uint8_t>(x + 2 * y + 3 * z);
}

// A sphere of value 200 inside a shell of value 50, both centred in a 32^3 cube.
uint8_t ShellAndSphere(uint32_t x, uint32_t y, uint32_t z)
{
    const double r = std::sqrt((x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) +
                               (z - 15.5) * (z - 15.5));
    return r < 6.0 ? 200 : (r >= 13.0 && r < 15.0 ? 50 : 0);
}

// White, the shell nearly clear, the sphere nearly opaque.
TransferChannels ShellChannels()
{
    const std::vector<PlotPoint> white = {{1.0f, 0}, {1.0f, 255}};
    return {white, white, white,
            {{0.0f, 0}, {0.0f, 40}, {0.01f, 50}, {0.01f, 150}, {0.9f, 200}, {0.9f, 255}}};
}

// Points XDG_CONFIG_HOME at a folder of its own while it lives.
struct SettingsFolder
{
    std::string previous;
    bool hadOld = false;
    SettingsFolder()
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadOld = old != nullptr;
        if (old)
            previous = old;
        setenv("XDG_CONFIG_HOME", (harness::TempDir() + "/layout-settings").c_str(), 1);
    }
    ~SettingsFolder()
    {
        if (hadOld)
            setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
};

// Gives the frame the keyboard: a click on the 3D view, or on the readout when it is hidden.
void FocusWindow(MainWindow* window)
{
    if (window->GetFrameLayout()->ShowsThreeD())
        harness::ClickAt(harness::ScreenCentre(window->GetRenderer()));
    else
        harness::ClickAt(window->GetStatusBar()->GetScreenPosition() + wxPoint(40, 8));
    harness::Pump(100);
}

// View > Layout > the layout's entry, with the keyboard.
void ChooseLayout(MainWindow* window, WindowLayout layout)
{
    FocusWindow(window);
    wxMenu* view = window->GetMenuBar()->GetMenu(window->GetMenuBar()->FindMenu("View"));
    int steps = 0;
    for (const wxMenuItem* item : view->GetMenuItems())
    {
        if (item->GetItemLabelText() == "Layout")
            break;
        if (!item->IsSeparator())
            ++steps;
    }
    harness::xinput::Key("alt+v");
    harness::Pump(200);
    for (int i = 0; i < steps; ++i)
    {
        harness::xinput::Key("Down");
        harness::Pump(40);
    }
    harness::xinput::Key("Right");
    harness::Pump(200);
    for (int i = 0; i < static_cast<int>(layout); ++i)
    {
        harness::xinput::Key("Down");
        harness::Pump(40);
    }
    harness::xinput::Key("Return");
    harness::Pump(400);
    harness::RunFrames(5);
}

// Where a sample's centre lies in the cube, as the 3D view places the data set.
Point3 CubePoint(RendererCanvas* renderer, const std::array<uint32_t, 3>& sample,
                 const std::array<uint32_t, 3>& dims)
{
    const VolumeBox& box = renderer->Renderer().Parts().volume.Box();
    float p[3];
    for (int axis = 0; axis < 3; ++axis)
        p[axis] = box.min[axis] + static_cast<float>((sample[axis] + 0.5) / dims[axis]) *
                                      (box.max[axis] - box.min[axis]);
    return Point3(p[0], p[1], p[2]);
}

// Pixels of the 3D view on screen that differ between two grabs by more than 24 in a channel.
int ChangedPixels(const wxImage& a, const wxImage& b)
{
    int changed = 0;
    for (int i = 0; i < a.GetWidth() * a.GetHeight() * 3; i += 3)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a.GetData()[i + c]) - int(b.GetData()[i + c])) > 24)
            {
                ++changed;
                break;
            }
    return changed;
}

class SliceLayout : public harness::MainWindowFixture
{
protected:
    SlicePanel* Panel() const { return window->GetSlices()->GetPanel(); }
    void LoadRamp()
    {
        ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(
            harness::WriteVolumeTexture("ramp", W, H, D, Ramp)));
        harness::RunFrames(5);
    }
};

}  // namespace

TEST_F(SliceLayout, EachLayoutShowsItsViewsAtTheResolutionsSize)
{
    LoadRamp();
    const wxSize view = renderer->GetSize();
    EXPECT_EQ(window->GetFrameLayout()->GetLayout(), WindowLayout::ThreeDOnly);
    EXPECT_FALSE(Panel()->IsShown());
    EXPECT_TRUE(Panel()->Source().Empty());  // not read while no slice shows

    ChooseLayout(window, WindowLayout::ThreeDAndSlices);
    ASSERT_EQ(window->GetFrameLayout()->GetLayout(), WindowLayout::ThreeDAndSlices);
    EXPECT_TRUE(renderer->IsShown());
    EXPECT_EQ(renderer->GetSize(), view);
    ASSERT_TRUE(Panel()->IsShown());
    EXPECT_EQ(Panel()->GetSize(), wxSize(view.y, view.y));
    EXPECT_GT(Panel()->GetScreenPosition().x, renderer->GetScreenPosition().x + view.x);
    EXPECT_EQ(Panel()->Source().Dims(), (std::array<uint32_t, 3>{W, H, D}));
    for (SliceAxis axis : {SliceAxis::Axial, SliceAxis::Coronal, SliceAxis::Sagittal})
        EXPECT_TRUE(Panel()->View(axis)->IsShown());

    ChooseLayout(window, WindowLayout::CoronalOnly);
    ASSERT_EQ(window->GetFrameLayout()->GetLayout(), WindowLayout::CoronalOnly);
    EXPECT_EQ(renderer->GetSize(), wxSize(1, 1));
    EXPECT_EQ(Panel()->GetSize(), view);
    EXPECT_TRUE(Panel()->View(SliceAxis::Coronal)->IsShown());
    EXPECT_FALSE(Panel()->View(SliceAxis::Axial)->IsShown());
    EXPECT_GT(Panel()->View(SliceAxis::Coronal)->GetSize().y, view.y / 2);
    // Save Image saves the 3D view at the Resolution's size, as "3D Only" shows it.
    const std::string image = harness::TempDir() + "/coronal-layout.png";
    ASSERT_TRUE(window->GetFiles()->SaveImageFile(image, 1));
    const wxImage saved(image);
    ASSERT_TRUE(saved.IsOk());
    EXPECT_EQ(saved.GetSize(), view);

    // Back to today's window: the 3D view alone at its size again.
    ChooseLayout(window, WindowLayout::ThreeDOnly);
    EXPECT_FALSE(Panel()->IsShown());
    EXPECT_EQ(renderer->GetSize(), view);
}

TEST(SliceLayoutSettings, TheChoiceIsRememberedAndResetGoesBackToThreeDOnly)
{
    SettingsFolder folder;
    {
        MainWindow* window = new MainWindow("HalcosaRendering", true);
        window->Show(true);
        harness::Pump(200);
        EXPECT_EQ(window->GetFrameLayout()->GetLayout(), WindowLayout::ThreeDOnly);
        ChooseLayout(window, WindowLayout::SagittalOnly);
        EXPECT_EQ(window->GetFrameLayout()->GetLayout(), WindowLayout::SagittalOnly);
        window->Close(true);
        harness::Pump(200);
    }
    MainWindow* window = new MainWindow("HalcosaRendering", true);
    window->Show(true);
    harness::Pump(200);
    EXPECT_EQ(window->GetFrameLayout()->GetLayout(), WindowLayout::SagittalOnly);
    EXPECT_TRUE(window->GetMenuBar()->IsChecked(ID_LAYOUT_FIRST + 4));
    EXPECT_EQ(window->GetRenderer()->GetSize(), wxSize(1, 1));
    window->ResetSettings();
    EXPECT_EQ(window->GetFrameLayout()->GetLayout(), WindowLayout::ThreeDOnly);
    EXPECT_EQ(window->GetRenderer()->GetSize(), wxSize(640, 480));
    window->Destroy();
    harness::Pump(50);
}

TEST_F(SliceLayout, AClickMovesTheCursorOfEveryViewTheThreeDViewAndTheStatusLine)
{
    LoadRamp();
    ChooseLayout(window, WindowLayout::ThreeDAndSlices);
    ASSERT_FALSE(Panel()->Source().Empty());
    // On demand: each redraw is counted.
    harness::SetCheckBox(window, ID_REAL_TIME, false);
    harness::RunFrames(60);

    SliceView* axial = Panel()->View(SliceAxis::Axial);
    const unsigned axialBuilds = axial->PictureBuilds();
    const unsigned swaps = renderer->Renderer().Figures().swaps;
    // Axial pixel (5, 3) of slice y = H / 2: x = W - 1 - 5, z = D - 1 - 3.
    harness::ClickAt(harness::SlicePixelOnScreen(axial, 5, 3));
    harness::RunFrames(60);
    const std::array<uint32_t, 3> expected = {W - 1 - 5, H / 2, D - 1 - 3};
    EXPECT_EQ(Panel()->CursorSample(), expected);
    EXPECT_EQ(Panel()->View(SliceAxis::Coronal)->Slice(), expected[2]);
    EXPECT_EQ(Panel()->View(SliceAxis::Sagittal)->Slice(), expected[0]);
    EXPECT_EQ(window->GetStatusBar()->GetStatusText(),
              wxString::Format("Voxel %u, %u, %u    Value %d", expected[0], expected[1],
                               expected[2], Ramp(expected[0], expected[1], expected[2])));
    // The same slice: its picture is kept, only the lines move; the 3D view draws once.
    EXPECT_EQ(axial->PictureBuilds(), axialBuilds);
    EXPECT_EQ(renderer->Renderer().Figures().swaps, swaps + 1);

    // The 3D view's cursor: three yellow lines through the sample's centre.
    const Point3 p = CubePoint(renderer, expected, {W, H, D});
    const Point3& shown = renderer->Renderer().Parts().overlay.GetCursor();
    EXPECT_NEAR(shown.x, p.x, 1e-5f);
    EXPECT_NEAR(shown.y, p.y, 1e-5f);
    EXPECT_NEAR(shown.z, p.z, 1e-5f);
    const harness::ScreenPoint at = harness::ProjectToWindow(
        renderer->Renderer().Parts().camera, p, renderer->Renderer().Parts().canvasWidth,
        renderer->Renderer().Parts().canvasHeight);
    const wxImage around = harness::GrabScreen(
        wxRect(renderer->GetScreenPosition() + wxPoint(at.x - 2, at.y - 2), wxSize(5, 5)));
    int yellow = 0;
    for (int i = 0; i < 25 * 3; i += 3)
        if (around.GetData()[i] > 200 && around.GetData()[i + 1] > 170 &&
            around.GetData()[i + 2] < 90)
            ++yellow;
    EXPECT_GT(yellow, 0);

    // Turned off in the View menu, the lines go.
    window->GetMenuBar()->Check(ID_SHOW_CURSOR, false);
    wxCommandEvent off(wxEVT_MENU, ID_SHOW_CURSOR);
    off.SetInt(0);
    window->ProcessWindowEvent(off);
    harness::RunFrames(60);
    const wxImage without = harness::GrabScreen(
        wxRect(renderer->GetScreenPosition() + wxPoint(at.x - 2, at.y - 2), wxSize(5, 5)));
    for (int i = 0; i < 25 * 3; i += 3)
        EXPECT_FALSE(without.GetData()[i] > 200 && without.GetData()[i + 1] > 170 &&
                     without.GetData()[i + 2] < 90);
}

TEST_F(SliceLayout, CtrlClickPicksTheSphereBehindTheClearShell)
{
    const std::string path = harness::WriteVolumeTexture("shell", 32, 32, 32, ShellAndSphere);
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(path));
    window->GetTransferFunctionWidget()->GetPlot()->GetDocument().SetChannels(ShellChannels());
    harness::RunFrames(10);

    // At the volume's centre on the screen the ray meets the shell, then the sphere.
    const harness::ScreenPoint centre = harness::ProjectToWindow(
        renderer->Renderer().Parts().camera, CubePoint(renderer, {16, 16, 16}, {32, 32, 32}),
        renderer->Renderer().Parts().canvasWidth, renderer->Renderer().Parts().canvasHeight);
    const wxPoint screen = renderer->GetScreenPosition() + wxPoint(centre.x, centre.y);
    const Camera before = renderer->Renderer().Parts().camera;
    harness::xinput::HoldControl(true);
    harness::ClickAt(screen);
    harness::xinput::HoldControl(false);
    harness::RunFrames(5);

    const SliceSource& source = window->GetSlices()->GetPanel()->Source();
    ASSERT_FALSE(source.Empty());
    const std::array<uint32_t, 3> hit = window->GetSlices()->GetPanel()->CursorSample();
    EXPECT_EQ(source.Value(hit), 200.0);
    // On the sphere's surface, on the side the eye looks from.
    const double r = std::sqrt((hit[0] - 15.5) * (hit[0] - 15.5) + (hit[1] - 15.5) * (hit[1] - 15.5) +
                               (hit[2] - 15.5) * (hit[2] - 15.5));
    EXPECT_GT(r, 4.0);
    const Vector3 toEye = before.GetPosition() - CubePoint(renderer, hit, {32, 32, 32});
    const Vector3 outward(float(hit[0] - 15.5), float(hit[1] - 15.5), float(hit[2] - 15.5));
    EXPECT_GT(Dot(toEye, outward), 0.0f);
    EXPECT_TRUE(renderer->Renderer().Parts().overlay.HasCursor());
    // A pick neither turns nor zooms.
    EXPECT_EQ(renderer->Renderer().Parts().camera.GetPosition().x, before.GetPosition().x);
    EXPECT_EQ(renderer->Renderer().Parts().camera.GetForward().z, before.GetForward().z);

    // Beside the volume there is nothing to pick: the cursor stays and the status line says so.
    harness::xinput::HoldControl(true);
    harness::ClickAt(renderer->GetScreenPosition() + wxPoint(3, 3));
    harness::xinput::HoldControl(false);
    harness::RunFrames(5);
    EXPECT_EQ(window->GetSlices()->GetPanel()->CursorSample(), hit);
    EXPECT_EQ(window->GetStatusBar()->GetStatusText(), "Nothing visible under the pointer.");
}

TEST_F(SliceLayout, TwoClicksMeasureTheDistanceAndTheValuesAlongIt)
{
    LoadRamp();
    ChooseLayout(window, WindowLayout::AxialOnly);
    FocusWindow(window);
    harness::xinput::Key("ctrl+m");
    harness::Pump(200);
    ASSERT_TRUE(Panel()->IsMeasureMode());

    SliceView* axial = Panel()->View(SliceAxis::Axial);
    const std::array<uint32_t, 3> cursor = Panel()->CursorSample();
    // Axial pixels (2, 3) and (8, 11): x 21 and 15, z 12 and 4 (6 and 8 apart, 1 mm samples).
    harness::ClickAt(harness::SlicePixelOnScreen(axial, 2, 3));
    EXPECT_FALSE(Panel()->HasMeasuredLine());
    harness::ClickAt(harness::SlicePixelOnScreen(axial, 8, 11));
    ASSERT_TRUE(Panel()->HasMeasuredLine());
    EXPECT_DOUBLE_EQ(Panel()->MeasuredLength(), 10.0);
    EXPECT_TRUE(Panel()->MeasureText().StartsWith("Distance 10.0 mm")) << Panel()->MeasureText();
    // The values along the line: one a step of the longer axis, the ends included.
    const std::vector<double>& profile = Panel()->Profile();
    ASSERT_EQ(profile.size(), 9u);
    EXPECT_EQ(profile.front(), Ramp(21, H / 2, 12));
    EXPECT_EQ(profile.back(), Ramp(15, H / 2, 4));
    // Measuring leaves the cursor where it was.
    EXPECT_EQ(Panel()->CursorSample(), cursor);
    // The line is drawn in the view: green between the ends.
    const wxPoint a = harness::SlicePixelOnScreen(axial, 2, 3);
    const wxPoint b = harness::SlicePixelOnScreen(axial, 8, 11);
    const wxImage middle = harness::GrabScreen(wxRect((a + b) / 2 - wxPoint(2, 2), wxSize(5, 5)));
    int green = 0;
    for (int i = 0; i < 25 * 3; i += 3)
        if (middle.GetData()[i + 1] > 200 && middle.GetData()[i] < 150)
            ++green;
    EXPECT_GT(green, 0);
}

TEST_F(SliceLayout, DraggingACropSideInASliceCropsTheSlidersAndTheThreeDView)
{
    LoadRamp();
    ChooseLayout(window, WindowLayout::ThreeDAndSlices);
    harness::RunFrames(20);
    const wxRect view(renderer->GetScreenPosition(), renderer->GetSize());
    const wxImage before = harness::GrabScreen(view);

    // The axial slice's left side is the patient's left, the high end of x.
    SliceView* axial = Panel()->View(SliceAxis::Axial);
    const wxSize size = axial->GetClientSize();
    const SliceFit fit = FitSlice(axial->Frame(), size.x, size.y);
    const wxPoint side = axial->GetScreenPosition() +
                         wxPoint(static_cast<int>(fit.left) + 1, static_cast<int>(size.y / 2));
    const wxPoint middle = axial->GetScreenPosition() +
                           wxPoint(static_cast<int>(fit.left + fit.pixelWidth * W / 2),
                                   static_cast<int>(size.y / 2));
    const std::array<uint32_t, 3> cursor = Panel()->CursorSample();
    harness::xinput::MoveTo(side.x, side.y);
    harness::Pump(50);
    harness::xinput::Press();
    harness::Pump(50);
    for (int step = 1; step <= 4; ++step)
    {
        const wxPoint at = side + (middle - side) * step / 4;
        harness::xinput::MoveTo(at.x, at.y);
        harness::Pump(50);
    }
    harness::xinput::Release();
    harness::Pump(50);
    harness::RunFrames(40);

    const CropRange crop = renderer->Renderer().Settings().crop;
    EXPECT_NEAR(crop.max[0], 0.5f, 1.5f / W);
    EXPECT_EQ(crop.min[0], 0.0f);
    EXPECT_EQ(crop.max[1], 1.0f);
    EXPECT_EQ(crop.max[2], 1.0f);
    auto* slider = dynamic_cast<wxSlider*>(window->FindWindow(ID_CROP_FIRST + 1));
    ASSERT_NE(slider, nullptr);
    EXPECT_NEAR(slider->GetValue(), 50, 7);
    // Dragging a side moves no cursor; the other views show the same crop.
    EXPECT_EQ(Panel()->CursorSample(), cursor);
    EXPECT_EQ(Panel()->View(SliceAxis::Coronal)->GetCropRange().max[0], crop.max[0]);
    EXPECT_GT(ChangedPixels(before, harness::GrabScreen(view)), 500);

    // The sliders lead too: "Reset" of the crop brings the slices' rectangles back.
    harness::PressButton(window, ID_RESET_CROP);
    harness::RunFrames(5);
    EXPECT_TRUE(axial->GetCropRange().IsWhole());
}

TEST_F(SliceLayout, SliceColoursShowTheTransferFunctionsColoursInsteadOfGrey)
{
    LoadRamp();
    ChooseLayout(window, WindowLayout::ThreeDAndSlices);
    const std::vector<PlotPoint> full = {{1.0f, 0}, {1.0f, 255}};
    const std::vector<PlotPoint> none = {{0.0f, 0}, {0.0f, 255}};
    window->GetTransferFunctionWidget()->GetPlot()->GetDocument().SetChannels({full, none, none, full});
    harness::RunFrames(5);
    const wxPoint at = harness::SlicePixelOnScreen(Panel()->View(SliceAxis::Sagittal), 4, 4);
    const auto pixel = [&]
    {
        harness::Pump(100);
        const wxImage image = harness::GrabScreen(wxRect(at, wxSize(1, 1)));
        return std::array<int, 3>{image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0)};
    };
    const std::array<int, 3> grey = pixel();
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);

    for (const bool on : {true, false})
    {
        window->GetMenuBar()->Check(ID_SLICE_COLOURS, on);
        wxCommandEvent toggle(wxEVT_MENU, ID_SLICE_COLOURS);
        toggle.SetInt(on ? 1 : 0);
        window->ProcessWindowEvent(toggle);
        harness::RunFrames(3);
        const std::array<int, 3> shown = pixel();
        if (on)
            EXPECT_EQ(shown, (std::array<int, 3>{255, 0, 0}));
        else
            EXPECT_EQ(shown, grey);
    }
}

// The colours follow the transfer function's change notice at once, with no pass of the
// frame loop between; a notice that leaves the table as it was leaves the pictures too.
TEST_F(SliceLayout, SliceColoursFollowTheChangeNoticeAtOnce)
{
    LoadRamp();
    ChooseLayout(window, WindowLayout::ThreeDAndSlices);
    window->GetMenuBar()->Check(ID_SLICE_COLOURS, true);
    wxCommandEvent toggle(wxEVT_MENU, ID_SLICE_COLOURS);
    toggle.SetInt(1);
    window->ProcessWindowEvent(toggle);
    SliceView* axial = Panel()->View(SliceAxis::Axial);
    const auto colourAt = [axial]
    {
        const wxImage picture = axial->Picture(200, 200);
        return std::array<int, 3>{picture.GetRed(60, 70), picture.GetGreen(60, 70),
                                  picture.GetBlue(60, 70)};
    };
    const std::vector<PlotPoint> full = {{1.0f, 0}, {1.0f, 255}};
    const std::vector<PlotPoint> none = {{0.0f, 0}, {0.0f, 255}};
    TransferFunctionPlot* plot = window->GetTransferFunctionWidget()->GetPlot();
    struct Row
    {
        const char* what;
        TransferChannels channels;
        std::array<int, 3> colour;
        bool rebuilt;
    } const rows[] = {
        {"red", {full, none, none, full}, {255, 0, 0}, true},
        {"red again", {full, none, none, full}, {255, 0, 0}, false},
        {"green", {none, full, none, full}, {0, 255, 0}, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        colourAt();
        const unsigned builds = axial->PictureBuilds();
        plot->GetDocument().SetChannels(row.channels);
        EXPECT_EQ(colourAt(), row.colour);
        EXPECT_EQ(axial->PictureBuilds(), builds + (row.rebuilt ? 1 : 0));
    }
}
