// The View menu in the program: its items, the views along the axes on a data set whose six
// sides each have their own colour, and "Reset View" back to the start picture, driven with real
// keys through the X server while the view holds the keyboard focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "Camera.h"
#include "CoreTestUtil.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"

namespace
{

using testutil::ExpectNear;

// The data set: SIDE^3 samples split into six pyramids, each from one face of the cube to its
// centre, each with its own value; the transfer function gives each value its own colour.
const int SIDE = 32;

struct Face
{
    const char* name;
    const char* shortcut;  // of the view that looks at this face
    int axis;              // 0 x, 1 y, 2 z
    int sign;
    uint8_t value;
    int r, g, b;  // 0 or 1
};

const Face FACES[] = {
    {"front", "ctrl+1", 2, +1, 40, 1, 0, 0},    // red
    {"back", "ctrl+2", 2, -1, 80, 0, 1, 1},     // cyan
    {"left", "ctrl+3", 0, +1, 120, 0, 1, 0},    // green
    {"right", "ctrl+4", 0, -1, 160, 1, 0, 1},   // magenta
    {"top", "ctrl+5", 1, +1, 200, 0, 0, 1},     // blue
    {"bottom", "ctrl+6", 1, -1, 240, 1, 1, 0},  // yellow
};

const Face& FaceOf(int axis, int sign)
{
    for (const Face& face : FACES)
        if (face.axis == axis && face.sign == sign)
            return face;
    return FACES[0];
}

// Each sample takes the value of the face it is nearest to.
std::string PyramidSamples()
{
    std::string samples;
    for (int z = 0; z < SIDE; ++z)
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x)
            {
                const float d[3] = {x - (SIDE - 1) / 2.0f, y - (SIDE - 1) / 2.0f,
                                    z - (SIDE - 1) / 2.0f};
                int axis = 0;
                for (int a = 1; a < 3; ++a)
                    if (std::fabs(d[a]) > std::fabs(d[axis]))
                        axis = a;
                samples.push_back(static_cast<char>(FaceOf(axis, d[axis] > 0 ? 1 : -1).value));
            }
    return samples;
}

// Narrow bands around the face values, faintly opaque: the colour comes from the many planes
// inside a pyramid, and the few samples where the value climbs from the border's 0 to a face's
// (passing the smaller values of other faces) add little.
std::string PyramidPlot()
{
    std::string text;
    const char* tags[] = {"r", "g", "b", "a"};
    for (int channel = 0; channel < 4; ++channel)
    {
        std::string lines = "0 0\n";
        for (const Face& face : FACES)
        {
            const int on[] = {face.r, face.g, face.b, 1};
            const std::string level = channel == 3 ? "0.05" : std::to_string(on[channel]);
            for (const auto& point :
                 {std::make_pair(-4, std::string("0")), std::make_pair(-3, level),
                  std::make_pair(3, level), std::make_pair(4, std::string("0"))})
                lines += std::to_string(face.value + point.first) + " " + point.second + "\n";
        }
        text += std::string(tags[channel]) + " " + std::to_string(2 + 4 * std::size(FACES)) + "\n" +
                lines + "255 0\n";
    }
    return text;
}

bool SameCamera(const Camera& a, const Camera& b)
{
    const auto same = [](const auto& u, const auto& v)
    { return u.x == v.x && u.y == v.y && u.z == v.z; };
    return same(a.GetPosition(), b.GetPosition()) && same(a.GetTarget(), b.GetTarget()) &&
           same(a.GetRight(), b.GetRight()) && same(a.GetUp(), b.GetUp()) &&
           same(a.GetForward(), b.GetForward()) && a.GetMinDistance() == b.GetMinDistance();
}

int CountDifferences(const harness::Pixels& a, const harness::Pixels& b)
{
    int differences = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        differences += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] ||
                       a.rgba[i + 2] != b.rgba[i + 2];
    return differences;
}

std::string Describe(const uint8_t* p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
           ")";
}

class ViewMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = harness::ShowMainWindow();
        renderer = window->GetRenderer();
    }

    void TearDown() override
    {
        window->Destroy();
        harness::Pump(50);
    }

    // The pyramids with their colours, every frame at full quality, and a light that falls
    // fully on every sample: the samples' gradients are 0 inside the pyramids, which the shader
    // reads as the normal -(1, 1, 1) / sqrt(3).
    void LoadPyramids()
    {
        const std::string folder = harness::TempDir();
        harness::WriteFile(folder + "/pyramids.vt", "1\n" + std::to_string(SIDE) + " " +
                                                        std::to_string(SIDE) + " " +
                                                        std::to_string(SIDE) + " 1\nRAW p.raw\n");
        harness::WriteFile(folder + "/p.raw", PyramidSamples());
        harness::WriteFile(folder + "/pyramids.plot", PyramidPlot());
        ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(folder + "/pyramids.vt"));
        window->GetFiles()->LoadTransferFunctionFile(folder + "/pyramids.plot");
        harness::SetCheckBox(window, ID_FAST_INTERACTION, false);
        for (wxTextCtrl* field :
             {window->GetSettings()->GetLightXText(), window->GetSettings()->GetLightYText(),
              window->GetSettings()->GetLightZText()})
            field->ChangeValue("-1");
        harness::PressButton(window, ID_SET_LIGHT);
    }

    // Gives the view the keyboard focus with a real click at its centre.
    void ClickIntoView()
    {
        const wxPoint at = renderer->GetScreenPosition() + renderer->GetSize() / 2;
        harness::xinput::MoveTo(at.x, at.y);
        harness::xinput::Click();
        harness::Pump(150);
        ASSERT_EQ(wxWindow::FindFocus(), renderer);
    }

    // A key combination through the X server; pumps until the camera has moved (at most 10 s).
    void KeyThatMoves(const std::string& combo)
    {
        const Camera before = renderer->Renderer().Parts().camera;
        harness::xinput::Key(combo);
        const wxLongLong end = wxGetLocalTimeMillis() + 10000;
        while (SameCamera(renderer->Renderer().Parts().camera, before) &&
               wxGetLocalTimeMillis() < end)
            harness::Pump(10);
        EXPECT_FALSE(SameCamera(renderer->Renderer().Parts().camera, before)) << combo;
    }

    // What the view shows after a few passes of the frame loop, read through the X server.
    harness::Pixels ShownView()
    {
        for (int i = 0; i < 5; ++i)
        {
            wxTheApp->ProcessIdle();
            harness::Pump(0);
        }
        EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
        harness::MakeCurrent(renderer);
        return harness::ReadFrontBuffer(renderer->Renderer().Parts().canvasWidth,
                                        renderer->Renderer().Parts().canvasHeight);
    }

    // Full where the face's colour has the channel, faint where it has not.
    void ExpectCentreShows(const Face& face, const std::string& what)
    {
        const harness::Pixels view = ShownView();
        const uint8_t* centre = view.At(view.width / 2, view.height / 2);
        const int on[] = {face.r, face.g, face.b};
        for (int c = 0; c < 3; ++c)
        {
            if (on[c])
                EXPECT_GE(centre[c], 200) << what << ": " << Describe(centre);
            else
                EXPECT_LE(centre[c], 80) << what << ": " << Describe(centre);
        }
    }

    MainWindow* window = nullptr;
    RendererCanvas* renderer = nullptr;
};

}  // namespace

TEST_F(ViewMenu, ComesAfterEditAndBeforeHelpWithItsItemsAndShortcuts)
{
    wxMenuBar* bar = window->GetMenuBar();
    const int view = bar->FindMenu("View");
    ASSERT_NE(view, wxNOT_FOUND);
    EXPECT_EQ(bar->GetMenuLabel(view), "&View");
    EXPECT_EQ(bar->FindMenu("Edit"), view - 1);
    EXPECT_EQ(bar->FindMenu("Help"), view + 1);
    const struct
    {
        int id;
        const char* label;
        const char* help;
    } expected[] = {
        {ID_RESET_VIEW, "Reset View\tCtrl+R", "Turns and zooms the view back to where it starts."},
        {wxID_SEPARATOR, "-", ""},
        {ID_VIEW_FRONT, "Front\tCtrl+1", "Looks at the front of the volume."},
        {ID_VIEW_BACK, "Back\tCtrl+2", "Looks at the back of the volume."},
        {ID_VIEW_LEFT, "Left\tCtrl+3",
         "Looks at the left side of the volume (the patient's left)."},
        {ID_VIEW_RIGHT, "Right\tCtrl+4",
         "Looks at the right side of the volume (the patient's right)."},
        {ID_VIEW_TOP, "Top\tCtrl+5", "Looks down on the top of the volume."},
        {ID_VIEW_BOTTOM, "Bottom\tCtrl+6", "Looks up at the bottom of the volume."},
        {wxID_SEPARATOR, "-", ""},
        {ID_SHOW_ORIENTATION, "Orientation Marker\tCtrl+7",
         "Shows the patient's directions (R/L, A/P, S/I) in the lower left corner for image "
         "files."},
        {ID_SHOW_SCALE_BAR, "Scale Bar\tCtrl+8",
         "Shows a bar of a round length in millimetres in the lower right corner, measured at "
         "the volume's centre."},
        {wxID_SEPARATOR, "-", ""},
        // A submenu's id is the toolkit's own: 0 leaves it unchecked.
        {0, "Layout", "What the view area shows: the 3D view, the slice views, or both."},
        {ID_SHOW_CURSOR, "Cursor in 3D View",
         "Shows the slice views' cursor in the 3D view as three short lines along the axes."},
        {ID_MEASURE, "Measure\tCtrl+M",
         "Two clicks in a slice view (or two Ctrl+clicks in the 3D view) measure the distance "
         "between them and plot the values along the line."},
        {ID_SLICE_COLOURS, "Slice Colours",
         "Shows the slices in the transfer function's colours instead of the grey window."},
    };
    const wxMenuItemList& items = bar->GetMenu(view)->GetMenuItems();
    ASSERT_EQ(items.size(), std::size(expected));
    size_t i = 0;
    for (const wxMenuItem* item : items)
    {
        const auto& row = expected[i++];
        SCOPED_TRACE(row.label);
        if (row.id != 0)
            EXPECT_EQ(item->GetId(), row.id);
        EXPECT_EQ(item->IsSeparator() ? "-" : item->GetItemLabel(), row.label);
        EXPECT_EQ(item->GetHelp(), row.help);
    }
}

// Each shortcut, pressed while the view has the keyboard, looks along its axis from where the
// eye stands (zoomed in first), and the centre of the picture shows that face's colour.
TEST_F(ViewMenu, EachViewShowsItsFaceAndKeepsTheDistance)
{
    LoadPyramids();
    ClickIntoView();
    KeyThatMoves("z");
    const float distance = Length(renderer->Renderer().Parts().camera.GetPosition() - Point3());
    ASSERT_LT(distance, std::sqrt(26.0f) - 0.5f);
    for (const Face& face : FACES)
    {
        SCOPED_TRACE(face.name);
        KeyThatMoves(face.shortcut);
        const Camera& camera = renderer->Renderer().Parts().camera;
        const Point3& eye = camera.GetPosition();
        const float coordinates[] = {eye.x, eye.y, eye.z};
        EXPECT_NEAR(coordinates[face.axis], face.sign * distance, 1e-4f);
        EXPECT_NEAR(Length(eye - Point3()), distance, 1e-4f);
        ExpectCentreShows(face, face.name);
    }
    // From Bottom back to Front through the keys once more: the face follows the key, not the
    // order.
    KeyThatMoves("ctrl+1");
    ExpectCentreShows(FACES[0], "front again");
}

// The menu itself, opened and walked with the keyboard: Alt+V, five steps down (past the
// separator) to "Top", Return.
TEST_F(ViewMenu, TopChosenInTheOpenMenuLooksDown)
{
    LoadPyramids();
    ClickIntoView();
    harness::xinput::Key("alt+v");
    harness::Pump(200);
    for (int i = 0; i < 5; ++i)
    {
        harness::xinput::Key("Down");
        harness::Pump(60);
    }
    KeyThatMoves("Return");
    ExpectCentreShows(FACES[4], "top");
    EXPECT_LT(renderer->Renderer().Parts().camera.GetForward().y, -0.999f);
}

// Looking straight down or up the world's vertical axis, A and D spin the picture about its
// centre and W and S tip it: the camera stays finite and the face stays in the middle.
TEST_F(ViewMenu, KeysAfterTopAndBottomTurnTheView)
{
    LoadPyramids();
    ClickIntoView();
    for (const Face* face : {&FACES[4], &FACES[5]})
    {
        for (const char* key : {"a", "d", "w", "s"})
        {
            const std::string what = std::string(face->name) + ", then " + key;
            KeyThatMoves(face->shortcut);
            const harness::Pixels before = ShownView();
            KeyThatMoves(key);
            const Camera& camera = renderer->Renderer().Parts().camera;
            for (const Vector3& axis : {camera.GetRight(), camera.GetUp(), camera.GetForward()})
                EXPECT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z))
                    << what;
            EXPECT_NEAR(Length(camera.GetRight()), 1.0f, 1e-5f) << what;
            EXPECT_GT(CountDifferences(ShownView(), before), 1000) << what;
            ExpectCentreShows(*face, what);
        }
    }
}

// Turned with keys and the wheel, sent to a view along an axis, then Ctrl+R: the camera is the
// start camera to the bit and the picture the start picture to the pixel.
TEST_F(ViewMenu, ResetViewGivesTheStartPictureExactly)
{
    LoadPyramids();
    const harness::Pixels start = ShownView();
    ClickIntoView();
    for (const char* key : {"d", "d", "w", "z", "z", "x", "a"})
        KeyThatMoves(key);
    KeyThatMoves("ctrl+4");
    harness::xinput::Click(5);  // a wheel notch away
    harness::Pump(100);
    EXPECT_GT(CountDifferences(ShownView(), start), 10000);

    KeyThatMoves("ctrl+r");
    // The start camera framed on the data set, as the load left it.
    EXPECT_TRUE(
        SameCamera(renderer->Renderer().Parts().camera,
                   FramedStartCamera(renderer->Renderer().Parts().volume.Box(), 640.0f / 480.0f)));
    EXPECT_EQ(CountDifferences(ShownView(), start), 0);
}

namespace
{

// The rows and columns of the view that show anything but the black background.
wxRect DrawnExtent(const harness::Pixels& view)
{
    int left = view.width, right = -1, top = view.height, bottom = -1;
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
        {
            const uint8_t* p = view.At(x, y);
            if (p[0] + p[1] + p[2] > 30)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    return right < 0 ? wxRect() : wxRect(left, top, right - left + 1, bottom - top + 1);
}

}  // namespace

// A load frames the data set: it fills most of the view's height, centred, from the direction
// the view looked before; a data set loaded with the view turned keeps the turn.
TEST_F(ViewMenu, ALoadFramesTheDataSetToFillMostOfTheView)
{
    const float startDistance =
        Length(renderer->Renderer().Parts().camera.GetPosition() - Point3());
    LoadPyramids();
    const Camera& camera = renderer->Renderer().Parts().camera;
    EXPECT_LT(Length(camera.GetPosition() - Point3()), startDistance - 1.0f);
    const wxRect drawn = DrawnExtent(ShownView());
    EXPECT_GT(drawn.height, 480 * 6 / 10) << drawn.y << " to " << drawn.GetBottom();
    EXPECT_LT(drawn.height, 480);
    EXPECT_NEAR(drawn.x + drawn.width / 2, 320, 8);
    EXPECT_NEAR(drawn.y + drawn.height / 2, 240, 40);

    ClickIntoView();
    KeyThatMoves("ctrl+3");
    KeyThatMoves("x");
    const Vector3 turned = renderer->Renderer().Parts().camera.GetForward();
    LoadPyramids();
    ExpectNear(renderer->Renderer().Parts().camera.GetForward(), turned, 1e-5f, "the turn stays");
    EXPECT_TRUE(SameCamera(renderer->Renderer().Parts().camera,
                           FrameBox(renderer->Renderer().Parts().camera,
                                    renderer->Renderer().Parts().volume.Box(), 640.0f / 480.0f)));
}
