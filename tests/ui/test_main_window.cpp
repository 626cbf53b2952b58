// The main window: frame loop pacing and readout, layout and size, the canvas cleared each pass.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"

// Checks the frame loop's timing and text helpers with tables of inputs and results, then examines
// one real main window. The window tests share that window, which is built and pumped once for the
// suite, so a change made by one test is still there for the next. The loop test relies on this
// order: it expects the readout to hold its starting text after 300 ms, so tests before it must
// not run the loop for long.
TEST(FrameLoop, SleepsOnlyForPassesSoonerThan16Milliseconds)
{
    // The sleep is 16 minus the elapsed time, held between 0 and 16. An elapsed 10 gives 6, 17
    // gives 0 instead of wrapping round in the unsigned result, and a negative time gives 16, not
    // a longer wait.
    const struct
    {
        long long elapsed;
        unsigned sleep;
    } cases[] = {{0, 16}, {1, 15},   {10, 6},  {15, 1},      {16, 0},
                 {17, 0}, {1000, 0}, {-5, 16}, {-100000, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameSleepMilliseconds(wxLongLong(c.elapsed)), c.sleep)
            << "elapsed " << c.elapsed;
}

TEST(FrameLoop, RateIsShownWithSixSignificantDigits)
{
    // The digits count from the first significant one, not from the decimal point: 59.940119 is
    // cut to 59.9401, while 1234567 no longer fits and takes exponent form.
    const struct
    {
        float fps;
        const char* text;
    } cases[] = {{59.940119f, "FPS: 59.9401"},
                 {60.0f, "FPS: 60"},
                 {61.5f, "FPS: 61.5"},
                 {1234567.0f, "FPS: 1.23457e+06"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatFrameRate(c.fps), c.text);
}

class MainWindowTest : public ::testing::Test
{
protected:
    // Static because gtest builds a new fixture object for each test, and the window has to
    // outlive them.
    static MainWindow* window;

    static void SetUpTestSuite()
    {
        window = new MainWindow("HalcosaRendering");
        window->Show(true);
        harness::Pump(200);
    }
};

MainWindow* MainWindowTest::window = nullptr;

TEST_F(MainWindowTest, StartsWithTitleMenuAboutAndReadout)
{
    EXPECT_EQ(window->GetTitle(), "HalcosaRendering");
    EXPECT_EQ(window->GetName(), "frame");
    EXPECT_TRUE(window->HasFlag(wxRESIZE_BORDER));
    ASSERT_NE(window->GetMenuBar(), nullptr);
    // File, Edit, View, then Help last (the File menu's items: test_file_menu, the View menu's:
    // test_view_menu).
    ASSERT_EQ(window->GetMenuBar()->GetMenuCount(), 4u);
    EXPECT_EQ(window->GetMenuBar()->GetMenuLabel(0), "&File");
    EXPECT_EQ(window->GetMenuBar()->GetMenuLabel(1), "&Edit");
    EXPECT_EQ(window->GetMenuBar()->GetMenuLabel(2), "&View");
    EXPECT_EQ(window->GetMenuBar()->GetMenuLabel(3), "&Help");
    wxMenuItem* about = window->GetMenuBar()->FindItem(wxID_ABOUT);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->GetItemLabel(), "About...");
    EXPECT_EQ(about->GetHelp(), "Presents information about this application.");

    const wxAboutDialogInfo& info = window->GetAboutInfo();
    EXPECT_EQ(info.GetName(), "Halcosa Rendering");
    EXPECT_EQ(info.GetVersion(), "v1.0");
    EXPECT_EQ(info.GetDescription(), "The Halcosa Rendering program provides a Real-Time texture "
                                     "based approch for rendering volume data.");
    ASSERT_EQ(info.GetDevelopers().size(), 1u);
    EXPECT_EQ(info.GetDevelopers()[0], "Quennick");

    EXPECT_EQ(window->GetFpsText()->GetLabel(), "FPS: 00.0000");
    EXPECT_EQ(window->GetFpsText()->GetToolTipText(),
              "The frames per second of the volume renderer (fixd at 60fps).");
}

TEST_F(MainWindowTest, FrameFitsTheCanvasNot800x600)
{
    RendererCanvas* renderer = window->GetRenderer();
    EXPECT_EQ(renderer->GetSize(), wxSize(640, 480));
    EXPECT_EQ(renderer->GetName(), "Volume Renderer");
    const wxSize size = window->GetSize();
    EXPECT_NE(size, wxSize(800, 600));
    const wxSize client = window->GetClientSize();
    EXPECT_GE(client.x, 640 + 10);
    EXPECT_GE(client.y, 480 + 10);
    // Fitted: not much more than the canvas and the settings column (whose light fields and
    // switches set the height, and whose resolution and shadow quality lists the width).
    EXPECT_LT(client.x, 640 + 420);
    EXPECT_LT(client.y, 480 + 470);

    // A size event changes nothing in the layout.
    const wxPoint canvasPosition = renderer->GetPosition();
    // The event goes straight to the handler while the real window keeps its size, so a handler
    // that laid out the children for 900 x 900 would move or stretch the canvas here.
    wxSizeEvent event(wxSize(900, 900), window->GetId());
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(renderer->GetPosition(), canvasPosition);
    EXPECT_EQ(renderer->GetSize(), wxSize(640, 480));
}

TEST_F(MainWindowTest, LoopClearsTheCanvasAndShowsARateNear60AfterASecond)
{
    RendererCanvas* renderer = window->GetRenderer();
    harness::Settle(renderer, renderer->GetContext());
    harness::Set(renderer->Renderer(), &RenderSettings::background, Color(0.0f, 1.0f, 0.0f));
    const unsigned swapsBefore = renderer->Renderer().Figures().swaps;
    // Under a second of looping: swaps must already be counted, while the readout keeps its
    // starting text.
    harness::RunLoopFor(300);
    EXPECT_EQ(window->GetFpsText()->GetLabel(), "FPS: 00.0000");
    EXPECT_GT(renderer->Renderer().Figures().swaps, swapsBefore);
    renderer->SetCurrent(*renderer->GetContext());
    const harness::Pixels pixels = harness::ReadFrontBuffer(640, 480);
    for (const auto& at : {wxPoint(0, 0), wxPoint(639, 479), wxPoint(320, 5)})
    {
        const uint8_t* p = pixels.At(at.x, at.y);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[1], 255);
        EXPECT_EQ(p[2], 0);
    }
    // The window is shared, so the green background must not stay behind for later tests.
    harness::Set(renderer->Renderer(), &RenderSettings::background, BLACK);

    harness::RunLoopFor(1300);
    const wxString label = window->GetFpsText()->GetLabel();
    ASSERT_TRUE(label.StartsWith("FPS: "));
    double rate = 0;
    // Mid(5) skips the five characters of "FPS: ", and ToCDouble expects a decimal point whatever
    // the locale.
    ASSERT_TRUE(label.Mid(5).ToCDouble(&rate)) << label;
    // Paced by the 16 ms sleep: near 60, never much above. The machine may be slow, so only
    // the upper side is tight.
    EXPECT_GT(rate, 20.0) << label;
    // A 16 ms pass gives at most 1000 / 16 = 62.5 frames a second, so 64 leaves only a small
    // margin for timer error.
    EXPECT_LT(rate, 64.0) << label;
    EXPECT_NEAR(window->GetFps(), static_cast<float>(rate), 0.001f);
    EXPECT_GT(renderer->Renderer().Parts().frameTime, 0.0f);
}
