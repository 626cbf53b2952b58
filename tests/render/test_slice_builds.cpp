// The planes are sliced once from opening a data set to its first frame, however many settings
// the load changes on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlIds.h"
#include "FileDialogDriver.h"
#include "Harness.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "RendererCanvas.h"
#include "SettingsPanel.h"
#include "Screen.h"
#include "WindowFiles.h"

namespace
{

class SliceBuilds : public harness::MainWindowFixture
{
};

TEST_F(SliceBuilds, OpeningADataSetSlicesOnceBeforeItsFirstFrame)
{
    const std::string folder = std::string(HALCOSA_SOURCE_DIR) + "/DataSets/";
    const struct
    {
        const char* name;
        bool textured;
    } rows[] = {
        {"head.vt", false},
        {"engine.vt", true},
        {"caffeine.vt", true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        HalcosaRenderer& drawing = renderer->Renderer();
        harness::Set(drawing, &RenderSettings::useTexture, row.textured);
        harness::RunFrames(3);
        const FrameFigures before = drawing.Figures();
        ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(folder + row.name));
        // Repaints while the load runs show the previous frame, without slicing again.
        renderer->Draw();
        const FrameFigures after = drawing.Figures();
        EXPECT_GT(after.swaps, before.swaps);
        EXPECT_EQ(after.planes, drawing.Parts().cube.GetSlicedPlanes());
        EXPECT_EQ(after.sliceBuilds, before.sliceBuilds + 1);
    }
}

// The same through File > "Open Data Set..." with the keyboard and the file dialog, whose
// progress box lets the view repaint while the load runs: the first data set over the empty
// view, then others over the last, in real time and on demand.
TEST_F(SliceBuilds, OpeningThroughTheFileMenuSlicesOnceBeforeItsFirstFrame)
{
    const std::string folder = std::string(HALCOSA_SOURCE_DIR) + "/DataSets/";
    // The menu's first item: no Down press.
    const int steps = harness::FileMenuSteps(window, wxID_OPEN);
    ASSERT_GE(steps, 0);
    const struct
    {
        const char* name;
        bool realTime;
    } rows[] = {
        {"head.vt", true},
        {"engine.vt", true},
        {"caffeine.vt", false},
        {"head.vt", false},
    };
    for (const auto& row : rows)
    {
        const char* name = row.name;
        SCOPED_TRACE(name);
        window->GetSettings()->ApplyCheckBox(ID_REAL_TIME, row.realTime);
        HalcosaRenderer& drawing = renderer->Renderer();
        harness::RunFrames(3);
        const FrameFigures before = drawing.Figures();
        const wxPoint at = renderer->GetScreenPosition();
        harness::xinput::MoveTo(at.x + 100, at.y + 100);
        harness::xinput::Click();
        harness::Pump(150);
        harness::ModalRecorder boxes(harness::LetFileDialogsShow());
        const harness::FileDialogResult result = harness::DriveFileDialog(
            {"Load Data Set", folder + name}, [steps] { harness::TypeFileMenuChoice(steps); });
        ASSERT_TRUE(result.driven) << result.log;
        ASSERT_TRUE(harness::PumpUntil(
            [&] { return window->GetFiles()->GetDataSetPath().EndsWith(name); }));
        harness::RunFrames(3);
        const FrameFigures after = drawing.Figures();
        EXPECT_GT(after.swaps, before.swaps);
        EXPECT_EQ(after.planes, drawing.Parts().cube.GetSlicedPlanes());
        EXPECT_EQ(after.sliceBuilds, before.sliceBuilds + 1);
        EXPECT_EQ(boxes.ErrorMessages(), std::vector<std::string>());
    }
}

}  // namespace
