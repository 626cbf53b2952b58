// The view after another window covered it: what the canvas shows once the window has gone, read
// back from the X server, with "Real-Time" off (nothing in the scene changes) and on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "FileDialogDriver.h"
#include "Harness.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "RendererCanvas.h"
#include "TransferFunctionWidget.h"

namespace
{

const int WIDTH = 640;
const int HEIGHT = 480;

int DifferingPixels(const harness::Pixels& a, const harness::Pixels& b)
{
    int count = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            if (!std::equal(a.At(x, y), a.At(x, y) + 3, b.At(x, y)))
                ++count;
    return count;
}

// Pixels of the screen rectangle (the view's place) that differ from the view's picture: what
// a user sees there, read from the root window on a connection of our own.
int ScreenPixelsDiffering(const wxRect& rect, const harness::Pixels& view)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    int count = 0;
    XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width,
                              rect.height, AllPlanes, ZPixmap);
    if (image)
    {
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x)
            {
                const unsigned long p = XGetPixel(image, x, y);
                const uint8_t* expected = view.At(x, y);
                if (((p & image->red_mask) >> 16) != expected[0] ||
                    ((p & image->green_mask) >> 8) != expected[1] ||
                    (p & image->blue_mask) != expected[2])
                    ++count;
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return count;
}

// Looks at the screen over the view every 50 ms while it runs, inside modal loops too, and
// keeps the largest number of pixels that another window hid.
class CoverWatch : public wxTimer
{
public:
    CoverWatch(const wxRect& rect_, const harness::Pixels& view_)
        : rect(rect_),
          view(view_)
    {
        Start(50);
    }

    void Notify() override { mostHidden = std::max(mostHidden, ScreenPixelsDiffering(rect, view)); }

    int mostHidden = 0;

private:
    wxRect rect;
    const harness::Pixels& view;
};

// A plain top-level window in magenta over the rectangle of the screen, shown and closed again.
void ShowAndCloseFrame(const wxRect& rect)
{
    wxFrame* cover = new wxFrame(nullptr, wxID_ANY, "cover", rect.GetPosition(), rect.GetSize(),
                                 wxBORDER_NONE | wxFRAME_NO_TASKBAR);
    cover->SetBackgroundColour(wxColour(255, 0, 255));
    cover->Show(true);
    cover->Raise();
    harness::Pump(300);
    cover->Destroy();
    harness::Pump(50);
}

// A fresh main window for every test, its transfer-function panel's "Save" button at hand.
class Repaint : public testing::Test
{
protected:
    void SetUp() override
    {
        window = new MainWindow("HalcosaRendering");
        window->Show(true);
        renderer = window->GetRenderer();
        harness::Pump(200);
        harness::Settle(renderer, renderer->GetContext());
        // Every loop pass counted, with the swaps it made.
        window->Bind(wxEVT_IDLE,
                     [this](wxIdleEvent& event)
                     {
                         ++passes;
                         event.Skip();
                     });
    }

    void TearDown() override
    {
        window->Destroy();
        harness::Pump(50);
    }

    // As a user's click on the box: the box's state changes, then it sends its event.
    void SetRealTime(bool on) { harness::SetCheckBox(window, ID_REAL_TIME, on); }

    void PressSave() { harness::PressButton(window->GetTransferFunctionWidget(), ID_SAVE_PLOT); }

    harness::Pixels View()
    {
        renderer->SetCurrent(*renderer->GetContext());
        return harness::ReadFrontBuffer(WIDTH, HEIGHT);
    }

    wxRect ViewOnScreen() const
    {
        return wxRect(renderer->GetScreenPosition(), wxSize(WIDTH, HEIGHT));
    }

    MainWindow* window = nullptr;
    RendererCanvas* renderer = nullptr;
    int passes = 0;
};

}  // namespace

TEST_F(Repaint, ViewShowsItsLastFrameAgainAfterAWindowOverItCloses)
{
    const struct
    {
        const char* name;
        std::function<void(const wxRect& view)> coverAndClose;
    } covers[] = {
        {"a frame over the whole view",
         [](const wxRect& view) {
             ShowAndCloseFrame(wxRect(view.x - 10, view.y - 10, view.width + 20, view.height + 20));
         }},
        {"a frame over the middle of the view", [](const wxRect& view)
         { ShowAndCloseFrame(wxRect(view.x + 200, view.y + 150, 240, 180)); }},
        {"the panel's Save dialog, cancelled with Escape",
         [this](const wxRect&)
         {
             harness::ModalRecorder boxes(harness::LetFileDialogsShow());
             harness::FileDialogAnswer answer;
             answer.title = "Save Plot";
             answer.cancel = true;
             const harness::FileDialogResult result =
                 harness::DriveFileDialog(answer, [this] { PressSave(); });
             ASSERT_TRUE(result.driven) << result.log;
             EXPECT_EQ(result.returnCode, wxID_CANCEL) << result.log;
             EXPECT_TRUE(boxes.ErrorMessages().empty());
         }},
    };
    for (const bool realTime : {false, true})
        for (const auto& cover : covers)
        {
            SCOPED_TRACE(testing::Message()
                         << cover.name << (realTime ? ", Real-Time on" : ", Real-Time off"));
            SetRealTime(realTime);
            // A fresh frame to start from, drawn by the loop, with something in every part of
            // the picture: a coloured background, the grey plane and the blue outline.
            harness::Set(renderer->Renderer(), &RenderSettings::background,
                         Color(0.25f, 0.5f, 0.75f));
            harness::RunLoopFor(200);
            ASSERT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
            const harness::Pixels before = View();
            const unsigned swapsBefore = renderer->Renderer().Figures().swaps;
            const int passesBefore = passes;

            {
                CoverWatch watch(ViewOnScreen(), before);
                cover.coverAndClose(ViewOnScreen());
                ASSERT_GT(watch.mostHidden, 1000) << "the window did not come over the view";
            }

            // The program goes on running its loop; nothing in the scene has changed.
            harness::Pixels after = View();
            for (int waited = 0; waited < 3000 && DifferingPixels(after, before) != 0;
                 waited += 100)
            {
                harness::RunLoopFor(100);
                after = View();
            }
            const int differing = DifferingPixels(after, before);
            EXPECT_EQ(differing, 0);
            if (differing != 0)
                after.SavePng(std::string(HALCOSA_BINARY_DIR) + "/test_repaint_failed.png");

            if (realTime)
                // Every pass draws one frame; an exposure adds none.
                EXPECT_EQ(renderer->Renderer().Figures().swaps - swapsBefore,
                          static_cast<unsigned>(passes - passesBefore));
            else
                EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
        }
}
