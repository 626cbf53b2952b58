// The 3D view's overlay on real data: the orientation marker and the scale bar switched from the
// View menu and read back from the canvas, the marker only for image files, and "--render"
// leaving both out unless asked for.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <wx/image.h>
#include <wx/menu.h>

#include "ControlIds.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"

namespace
{

const std::string DATA = HALCOSA_SOURCE_DIR "/DataSets/";

// Light pixels (every channel above 150) in a rectangle of the picture, y = 0 the top row.
int LightPixels(const wxImage& image, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count +=
                image.GetRed(x, y) > 150 && image.GetGreen(x, y) > 150 && image.GetBlue(x, y) > 150;
    return count;
}

// The corners where the marker (lower left) and the bar (lower right) go, on a w x h picture.
int MarkerCorner(const wxImage& image)
{
    return LightPixels(image, 0, image.GetHeight() - 110, 110, image.GetHeight());
}

int BarCorner(const wxImage& image)
{
    return LightPixels(image, image.GetWidth() * 3 / 4 - 30, image.GetHeight() - 50,
                       image.GetWidth(), image.GetHeight());
}

class ViewOverlay : public harness::MainWindowFixture
{
protected:
    // What the menu item does when the user picks it: the item toggled, then its command.
    void Choose(int id, bool checked)
    {
        window->GetMenuBar()->Check(id, checked);
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetInt(checked ? 1 : 0);
        event.SetEventObject(window);
        window->ProcessWindowEvent(event);
    }

    // The canvas after a full frame, as an image with the top row first.
    wxImage Frame()
    {
        harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
        harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
        harness::RunFrames(4);
        harness::MakeCurrent(renderer);
        const harness::Pixels pixels = harness::ReadFrontBuffer(
            renderer->Renderer().Parts().canvasWidth, renderer->Renderer().Parts().canvasHeight);
        wxImage image(pixels.width, pixels.height);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                image.SetRGB(x, y, pixels.At(x, y)[0], pixels.At(x, y)[1], pixels.At(x, y)[2]);
        return image;
    }

    void Save(const wxImage& image, const std::string& name)
    {
        if (const char* folder = std::getenv("HALCOSA_OVERLAY_PICTURES"))
            image.SaveFile(std::string(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
    }
};

}  // namespace

TEST_F(ViewOverlay, ViewMenuSwitchesTheMarkerAndTheScaleBar)
{
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "ct_head.nii.gz"));
    wxMenuBar* menus = window->GetMenuBar();
    // The window starts with the marker and without the bar.
    EXPECT_TRUE(menus->IsChecked(ID_SHOW_ORIENTATION));
    EXPECT_FALSE(menus->IsChecked(ID_SHOW_SCALE_BAR));
    EXPECT_TRUE(renderer->Renderer().Parts().overlay.GetShowOrientation());
    EXPECT_FALSE(renderer->Renderer().Parts().overlay.GetShowScaleBar());

    const struct
    {
        const char* name;
        bool orientation, scaleBar;
    } rows[] = {
        {"neither", false, false},
        {"marker", true, false},
        {"bar", false, true},
        {"both", true, true},
    };
    int markerInk = 0, barInk = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Choose(ID_SHOW_ORIENTATION, row.orientation);
        Choose(ID_SHOW_SCALE_BAR, row.scaleBar);
        const wxImage frame = Frame();
        Save(frame, std::string("overlay_") + row.name);
        if (row.orientation)
            markerInk = MarkerCorner(frame);
        if (row.scaleBar)
            barInk = BarCorner(frame);
        // Letters and lines of the marker, the bar with its label; nothing where they are off.
        EXPECT_EQ(MarkerCorner(frame) > 150, row.orientation) << MarkerCorner(frame);
        EXPECT_EQ(BarCorner(frame) > 60, row.scaleBar) << BarCorner(frame);
    }
    EXPECT_GT(markerInk, 0);
    EXPECT_GT(barInk, 0);

    // A ".vt" data set has no patient axes: the bar still shows, the marker does not.
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "head.vt"));
    const wxImage vt = Frame();
    Save(vt, "overlay_vt");
    EXPECT_LE(MarkerCorner(vt), 150);
    EXPECT_GT(BarCorner(vt), 60);
}

TEST(ViewOverlayRender, LeftOutUnlessAskedFor)
{
    const std::string folder = harness::TempDir();
    const struct
    {
        const char* name;
        const char* options;
        bool marker, bar;
    } rows[] = {
        {"plain", "", false, false},
        {"marker", " --orientation", true, false},
        {"both", " --orientation --scale-bar", true, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string out = folder + "/" + row.name + ".png";
        const std::string command = std::string("'") + HALCOSA_EXECUTABLE + "' --render '" + out +
                                    "' '" + DATA + "ct_head.nii.gz'" + row.options +
                                    " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        wxImage image;
        ASSERT_TRUE(image.LoadFile(out, wxBITMAP_TYPE_PNG));
        EXPECT_EQ(MarkerCorner(image) > 150, row.marker) << MarkerCorner(image);
        EXPECT_EQ(BarCorner(image) > 60, row.bar) << BarCorner(image);
    }
}
