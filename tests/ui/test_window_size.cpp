// The main window's size: a frame its user resizes, the view following it, the settings column
// scrolling when the frame is too short for it, and the Resolution list fitting the frame to the
// view within the screen.
#include <gtest/gtest.h>

#include <string>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/slider.h>

#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "Screen.h"
#include "TransferFunctionWidget.h"

namespace
{

class WindowSize : public harness::MainWindowFixture
{
protected:
    // Resizes the frame as the window manager does when its user drags a border.
    void ResizeFrame(const wxSize& size)
    {
        window->SetSize(size);
        harness::PumpUntil([&] { return window->GetSize() == size; });
        harness::Pump(100);
    }

    // The view as the frame loop draws it next, read through the X server.
    harness::Pixels ShownView()
    {
        harness::RunFrames(6);
        harness::MakeCurrent(renderer);
        return harness::ReadFrontBuffer(renderer->Renderer().Parts().canvasWidth,
                                        renderer->Renderer().Parts().canvasHeight);
    }
};

}  // namespace

// Larger and smaller than the start: the view takes all the room beside the settings column and
// above the transfer-function panel, and draws all of it; back at the size the frame was fitted
// to, the view is the chosen 640 x 480 again.
TEST_F(WindowSize, TheViewFollowsTheFrameItsUserResizes)
{
    ASSERT_TRUE(window->HasFlag(wxRESIZE_BORDER));
    const wxSize start = window->GetSize();
    harness::Set(renderer->Renderer(), &RenderSettings::background, Color(0.0f, 1.0f, 0.0f));
    const struct
    {
        const char* name;
        wxSize change;
    } rows[] = {{"larger", wxSize(300, 150)},
                {"wider only", wxSize(200, 0)},
                {"shorter", wxSize(0, -150)},
                {"back", wxSize(0, 0)}};
    wxSize firstView;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ResizeFrame(start + row.change);
        const bool back = row.change == wxSize(0, 0);
        const wxSize view = renderer->GetSize();
        EXPECT_EQ(renderer->Renderer().Parts().canvasWidth, view.x);
        EXPECT_EQ(renderer->Renderer().Parts().canvasHeight, view.y);
        if (back)
            EXPECT_EQ(view, wxSize(640, 480));
        else
        {
            // At least the chosen view plus the frame's change, and it changes as the frame does.
            EXPECT_GE(view.x, 640 + row.change.x);
            EXPECT_GE(view.y, 480 + row.change.y);
            if (firstView == wxSize())
                firstView = view - row.change;
            EXPECT_EQ(view, firstView + row.change);
            // No room left: the view reaches the settings column and the panel below it, which
            // reaches the frame's bottom.
            const wxRect canvas(renderer->GetPosition(), view);
            const wxWindow* column = window->GetSettingsColumn();
            const wxWindow* panel = window->GetTransferFunctionWidget();
            EXPECT_EQ(canvas.GetRight() + 1 + 5, column->GetPosition().x);
            EXPECT_EQ(canvas.GetBottom() + 1 + 5, panel->GetPosition().y);
            EXPECT_EQ(panel->GetRect().GetBottom() + 1 + 5, window->GetClientSize().y);
            EXPECT_EQ(column->GetSize().y, window->GetClientSize().y);
        }
        const harness::Pixels shown = ShownView();
        for (const wxPoint& at : {wxPoint(0, 0), wxPoint(view.x - 1, view.y - 1),
                                  wxPoint(view.x - 1, 0), wxPoint(0, view.y - 1)})
        {
            const uint8_t* p = shown.At(at.x, at.y);
            EXPECT_TRUE(p[0] == 0 && p[1] == 255 && p[2] == 0)
                << at.x << "," << at.y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
        }
    }
}

// Too short for the settings: their column scrolls, and the crop section's "Reset" at its
// bottom is reached by scrolling and clicked for real.
TEST_F(WindowSize, TheSettingsScrollWhenTheFrameIsTooShort)
{
    wxScrolledWindow* column = window->GetSettingsColumn();
    EXPECT_LE(column->GetVirtualSize().y, column->GetClientSize().y) << "whole at the start";
    const wxSize start = window->GetSize();
    ResizeFrame(wxSize(start.x, start.y - 300));
    EXPECT_EQ(window->GetSize().y, start.y - 300);
    EXPECT_GT(column->GetVirtualSize().y, column->GetClientSize().y);
    EXPECT_GE(renderer->GetSize().y, MIN_VIEW_SIZE.y);

    auto* slider = dynamic_cast<wxSlider*>(window->FindWindow(ID_CROP_FIRST));
    wxWindow* reset = window->FindWindow(ID_RESET_CROP);
    ASSERT_TRUE(slider && reset);
    CropRange crop;
    crop.min[0] = 0.4f;
    window->GetSettings()->ApplyCropRange(crop);
    ASSERT_EQ(slider->GetValue(), 40);
    const wxRect visible(column->GetScreenPosition(), column->GetClientSize());
    EXPECT_FALSE(visible.Contains(wxRect(reset->GetScreenPosition(), reset->GetSize())))
        << "below the frame's bottom before scrolling";
    column->Scroll(0, column->GetVirtualSize().y);
    harness::Pump(150);
    const wxRect button(reset->GetScreenPosition(), reset->GetSize());
    ASSERT_TRUE(visible.Contains(button));
    harness::ClickAt(harness::ScreenCentre(reset));
    harness::Pump(100);
    EXPECT_EQ(slider->GetValue(), 0);
    EXPECT_TRUE(renderer->Renderer().Settings().crop.IsWhole());
}

// The largest resolution fits the frame on the screen's client area.
TEST_F(WindowSize, TheLargestResolutionKeepsTheFrameOnTheScreen)
{
    harness::ChooseItem(window, ID_RESOLUTION, 3);
    harness::Pump(200);
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxRect frame = window->GetRect();
    EXPECT_TRUE(area.Contains(frame)) << frame.width << "x" << frame.height;
    EXPECT_LE(renderer->GetSize().x, 1024);
    EXPECT_LE(renderer->GetSize().y, 768);
    const wxRect canvas(renderer->GetPosition(), renderer->GetSize());
    EXPECT_TRUE(wxRect(wxPoint(0, 0), window->GetClientSize()).Contains(canvas));
}
