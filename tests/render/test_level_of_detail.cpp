// Interaction at full quality: one input event moves the view by a thirtieth of a second's
// worth whatever the frame rate, a real drag draws frames of fewer planes and the
// full-quality frame follows when it stops (real-time and on-demand), transfer-function edits
// count as input, and with "Fast Interaction" off the frames are today's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "Harness.h"
#include "MainWindow.h"
#include "RendererCanvas.h"
#include "TransferFunctionWidget.h"

namespace
{

const int WIDTH = 640;
const int HEIGHT = 480;

// A soft ball of values up to 250 in air of 0, side x side x side samples.
std::string BallSamples(int side)
{
    std::string raw(static_cast<size_t>(side) * side * side, '\0');
    const float centre = (side - 1) / 2.0f;
    for (int z = 0; z < side; ++z)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const float r =
                    std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre) +
                              (z - centre) * (z - centre)) /
                    centre;
                const float v = r < 0.9f ? 250.0f * (1.0f - r) + 25.0f : 0.0f;
                raw[x + side * (y + static_cast<size_t>(side) * z)] =
                    static_cast<char>(static_cast<uint8_t>(std::min(v, 255.0f)));
            }
    return raw;
}

// The eye's angle about the world's y axis (what A, D and horizontal drags turn).
double Azimuth(const Camera& camera)
{
    const Point3& p = camera.GetPosition();
    return std::atan2(static_cast<double>(p.x), static_cast<double>(p.z));
}

double AzimuthChange(const Camera& before, const Camera& after)
{
    double change = Azimuth(after) - Azimuth(before);
    if (change > M_PI)
        change -= 2 * M_PI;
    if (change < -M_PI)
        change += 2 * M_PI;
    return change;
}

double Distance(const Camera& camera)
{
    const Point3& p = camera.GetPosition();
    return std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
}

// Passes of the frame loop for about the given time, as the toolkit's idle handling runs them.
void RunLoop(int milliseconds)
{
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    while (wxGetLocalTimeMillis() < end)
    {
        wxTheApp->ProcessIdle();
        harness::Pump(0);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Steady input steps
// ---------------------------------------------------------------------------

class SteadyInput : public ::testing::Test
{
protected:
    wxFrame* frame = nullptr;
    RendererCanvas* renderer = nullptr;

    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Steady input", wxPoint(0, 0),
                            wxSize(WIDTH + 40, HEIGHT + 60));
        frame->Show(true);
        renderer = new RendererCanvas(frame, WIDTH, HEIGHT);
        harness::Settle(renderer, renderer->GetContext());
    }

    void TearDown() override
    {
        frame->Hide();
        frame->Destroy();
        harness::Pump(20);
    }

    void Send(wxEvent& event)
    {
        event.SetEventObject(renderer);
        renderer->GetEventHandler()->ProcessEvent(event);
    }

    void Key(int code)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        Send(event);
    }

    void Mouse(wxEventType type, int x, int y, bool leftDown, int rotation = 0)
    {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.SetLeftDown(leftDown);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        Send(event);
    }
};

// At every frame rate one event moves the view by the same amount, a thirtieth of a second's
// worth: at 5 frames a second as at 60. Scaled by the frame time, one press of D at 5 frames a
// second turned the view by 1 radian (57 degrees).
TEST_F(SteadyInput, OneEventMovesTheViewByAThirtiethOfASecondsWorthAtAnyFrameRate)
{
    const struct
    {
        const char* name;
        float frameTime;
    } rates[] = {
        {"5 frames a second", 0.2f},          {"6 frames a second", 1.0f / 6.0f},
        {"10 frames a second", 0.1f},         {"30 frames a second", 1.0f / 30.0f},
        {"60 frames a second", 1.0f / 60.0f}, {"a frame of 2 seconds", 2.0f},
        {"no frame time yet", 0.0f},
    };
    const double step = 1.0 / 30.0;
    std::vector<double> keyTurns, wheelZooms, dragTurns;
    for (const auto& rate : rates)
    {
        SCOPED_TRACE(rate.name);
        renderer->Renderer().SetFrameTime(rate.frameTime);

        Camera before = renderer->Renderer().Parts().camera;
        Key('D');
        const double keyTurn = AzimuthChange(before, renderer->Renderer().Parts().camera);
        EXPECT_NEAR(keyTurn, 5.0 * step, 1e-5) << "one press of D";

        // A wheel notch away from the volume, so the zoom never reaches the minimum distance.
        before = renderer->Renderer().Parts().camera;
        Mouse(wxEVT_MOUSEWHEEL, 10, 10, false, -120);
        const double zoom = Distance(renderer->Renderer().Parts().camera) - Distance(before);
        EXPECT_NEAR(zoom, 25.0 * step, 1e-4) << "one wheel notch";

        // A 20-pixel drag to the left turns the eye to the right.
        Mouse(wxEVT_LEFT_DOWN, 300, 200, true);
        before = renderer->Renderer().Parts().camera;
        Mouse(wxEVT_MOTION, 280, 200, true);
        Mouse(wxEVT_LEFT_UP, 280, 200, false);
        const double dragTurn = AzimuthChange(before, renderer->Renderer().Parts().camera);
        EXPECT_NEAR(dragTurn, 20 * 0.5 * step, 1e-5) << "a 20-pixel drag";

        keyTurns.push_back(keyTurn);
        wheelZooms.push_back(zoom);
        dragTurns.push_back(dragTurn);
    }
    // The same step per event at 5 and at 60 frames a second.
    EXPECT_NEAR(keyTurns[0], keyTurns[4], 1e-6);
    EXPECT_NEAR(wheelZooms[0], wheelZooms[4], 1e-5);
    EXPECT_NEAR(dragTurns[0], dragTurns[4], 1e-6);
    EXPECT_LT(keyTurns[0] * 180.0 / M_PI, 10.0) << "degrees for one press at 5 frames a second";
}

// ---------------------------------------------------------------------------
// Interactive frames in the running program
// ---------------------------------------------------------------------------

// The main window with a textured volume at 512 planes and the frame loop run as the program
// runs it. Interactive frames get a budget that no frame meets, so that they always take the
// fewest planes, whatever the machine.
class FastInteraction : public ::testing::Test
{
protected:
    MainWindow* window = nullptr;
    RendererCanvas* renderer = nullptr;

    void SetUp() override
    {
        window = new MainWindow("HalcosaRendering");
        window->Show(true);
        window->Raise();
        renderer = window->GetRenderer();
        harness::Pump(200);
        harness::Settle(renderer, renderer->GetContext());
        const std::string dir = harness::TempDir() + "/";
        harness::WriteFile(dir + "ball.raw", BallSamples(48));
        harness::WriteFile(dir + "ball.vt", "1\n48 48 48 1\nRAW ball.raw\n");
        ASSERT_TRUE(renderer->LoadDataSet("ball.vt", dir, nullptr));
        harness::SetCheckBox(window, ID_USE_TEXTURE, true);
        harness::Set(renderer->Renderer(), &RenderSettings::planes, 512);
        harness::Tune(renderer->Renderer(), [&](RendererTuning& t) { t.frameBudget = 1e-9; });
    }

    void TearDown() override
    {
        harness::xinput::MoveTo(0, 0);
        window->Destroy();
        harness::Pump(50);
    }

    // Lets input stop long enough for the full-quality frame to come, and more.
    void LetInputStop() { RunLoop(static_cast<int>(DetailControl::REFINE_DELAY * 1000) + 400); }

    // A real drag across the canvas through the X server; returns the fewest planes of the
    // frames drawn while the button was held.
    int Drag()
    {
        const wxPoint origin = renderer->GetScreenPosition();
        harness::xinput::MoveTo(origin.x + 300, origin.y + 240);
        RunLoop(50);
        harness::xinput::Press(1);
        RunLoop(50);
        int fewest = 1 << 30;
        for (int step = 1; step <= 8; ++step)
        {
            harness::xinput::MoveTo(origin.x + 300 + 8 * step, origin.y + 240 - 3 * step);
            RunLoop(40);
            fewest = std::min(fewest, renderer->Renderer().Figures().planes);
        }
        harness::xinput::Release(1);
        RunLoop(20);
        return fewest;
    }
};

TEST_F(FastInteraction, ADragDrawsFewerPlanesAndTheFullFrameFollowsWhenItStops)
{
    EXPECT_TRUE(renderer->Renderer().Settings().fastInteraction) << "on by default";
    for (const bool realTime : {true, false})
    {
        SCOPED_TRACE(realTime ? "Real-Time on" : "Real-Time off");
        harness::SetCheckBox(window, ID_REAL_TIME, realTime);
        LetInputStop();
        ASSERT_EQ(renderer->Renderer().Figures().planes, 512) << "a full frame before the drag";
        const unsigned interactive = renderer->Renderer().Figures().interactiveFrames;
        const double azimuth = Azimuth(renderer->Renderer().Parts().camera);

        const int fewest = Drag();
        EXPECT_NE(Azimuth(renderer->Renderer().Parts().camera), azimuth)
            << "the drag turned the view";
        EXPECT_GT(renderer->Renderer().Figures().interactiveFrames, interactive);
        EXPECT_EQ(fewest, DetailControl::MIN_PLANES) << "planes of the frames while dragging";
        EXPECT_EQ(renderer->Renderer().Figures().quickFrames, 0u) << "no outline-only frames";

        LetInputStop();
        EXPECT_EQ(renderer->Renderer().Figures().planes, 512) << "the full frame after the drag";
        EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().refinePending);
        EXPECT_EQ(renderer->Renderer().Parts().cube.GetSlicedPlanes(), 512);
        if (!realTime)
        {
            // One full frame, then the loop idles again.
            const unsigned swaps = renderer->Renderer().Figures().swaps;
            RunLoop(300);
            EXPECT_EQ(renderer->Renderer().Figures().swaps, swaps);
        }
    }
}

// The opacities of an interactive frame are corrected from the user's count to the planes
// drawn, so the picture keeps its density; the full frame goes back to the table as sampled.
TEST_F(FastInteraction, InteractiveFramesCorrectOpacityFromTheUsersCount)
{
    auto alphaOf = [this](int entry)
    {
        harness::MakeCurrent(renderer);
        std::vector<float> texels(256 * 4);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_1D, renderer->Renderer().Parts().transfer.GetTextureName());
        glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_FLOAT, texels.data());
        glBindTexture(GL_TEXTURE_1D, 0);
        return texels[4 * entry + 3];
    };
    LetInputStop();
    const float sampled = 2.0f / 255.0f;  // entry 2 of the default grey ramp
    EXPECT_NEAR(alphaOf(2), sampled, 1e-6f);

    Drag();
    ASSERT_EQ(renderer->Renderer().Figures().planes, DetailControl::MIN_PLANES);
    const float exponent = 512.0f / DetailControl::MIN_PLANES;
    // Held in 8 bits by the texture.
    EXPECT_NEAR(alphaOf(2), 1.0f - std::pow(1.0f - sampled, exponent), 0.6f / 255.0f);

    LetInputStop();
    EXPECT_NEAR(alphaOf(2), sampled, 1e-6f);
}

TEST_F(FastInteraction, TransferFunctionEditsAreInputToo)
{
    TransferFunctionPlot* plot = window->GetTransferFunctionWidget()->GetPlot();
    for (const bool realTime : {true, false})
    {
        SCOPED_TRACE(realTime ? "Real-Time on" : "Real-Time off");
        harness::SetCheckBox(window, ID_REAL_TIME, realTime);
        LetInputStop();
        const unsigned interactive = renderer->Renderer().Figures().interactiveFrames;
        // A stream of edits, as dragging a control point sends (the refresh button's
        // notification, in on-demand mode).
        for (int edit = 0; edit < 5; ++edit)
        {
            plot->GetDocument().Resend();
            RunLoop(30);
            EXPECT_EQ(renderer->Renderer().Figures().planes, DetailControl::MIN_PLANES) << edit;
        }
        EXPECT_GE(renderer->Renderer().Figures().interactiveFrames, interactive + 5);
        LetInputStop();
        EXPECT_EQ(renderer->Renderer().Figures().planes, 512);
    }
}

// With "Fast Interaction" off, a drag shows what it showed before: full frames in real-time
// mode, quick outline frames in on-demand mode and a full frame after the release.
TEST_F(FastInteraction, OffKeepsTheFramesAsTheyWere)
{
    harness::SetCheckBox(window, ID_FAST_INTERACTION, false);
    EXPECT_FALSE(renderer->Renderer().Settings().fastInteraction);
    for (const bool realTime : {true, false})
    {
        SCOPED_TRACE(realTime ? "Real-Time on" : "Real-Time off");
        harness::SetCheckBox(window, ID_REAL_TIME, realTime);
        LetInputStop();
        const unsigned interactive = renderer->Renderer().Figures().interactiveFrames;
        const unsigned quick = renderer->Renderer().Figures().quickFrames;
        const int fewest = Drag();
        EXPECT_EQ(renderer->Renderer().Figures().interactiveFrames, interactive);
        EXPECT_EQ(fewest, 512);
        if (realTime)
            EXPECT_EQ(renderer->Renderer().Figures().quickFrames, quick);
        else
            EXPECT_GT(renderer->Renderer().Figures().quickFrames, quick)
                << "outline frames while held";
        LetInputStop();
        EXPECT_EQ(renderer->Renderer().Figures().planes, 512);
        EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
    }

    // Switched back on: the next drag is interactive again.
    harness::SetCheckBox(window, ID_FAST_INTERACTION, true);
    harness::SetCheckBox(window, ID_REAL_TIME, true);
    EXPECT_EQ(Drag(), DetailControl::MIN_PLANES);
}

// Real key presses in the running program: with 512 textured planes each frame is slow, yet
// every press turns the view by a thirtieth of a second's worth.
TEST_F(FastInteraction, RealKeyPressesTurnByTheFixedStepWhateverTheFrameRate)
{
    harness::Tune(renderer->Renderer(),
                  [&](RendererTuning& t) { t.frameBudget = DetailControl::DEFAULT_BUDGET; });
    const wxPoint origin = renderer->GetScreenPosition();
    // A click gives the canvas the keyboard focus.
    harness::xinput::MoveTo(origin.x + 320, origin.y + 240);
    RunLoop(50);
    harness::xinput::Click();
    LetInputStop();
    for (int press = 0; press < 6; ++press)
    {
        const Camera before = renderer->Renderer().Parts().camera;
        harness::xinput::Key("d");
        RunLoop(press % 2 == 0 ? 100 : 400);
        const double turn = AzimuthChange(before, renderer->Renderer().Parts().camera);
        EXPECT_NEAR(turn, 5.0 / 30.0, 1e-5) << "press " << press;
    }
}
