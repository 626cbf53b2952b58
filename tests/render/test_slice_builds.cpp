// The planes are sliced once from opening a data set to its first frame, however many settings
// the load changes on the way.
#include <gtest/gtest.h>

#include <string>

#include "Harness.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "RendererCanvas.h"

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
        ASSERT_TRUE(window->LoadDataSetFile(folder + row.name));
        // Repaints while the load runs show the previous frame, without slicing again.
        renderer->Draw();
        const FrameFigures after = drawing.Figures();
        EXPECT_GT(after.swaps, before.swaps);
        EXPECT_EQ(after.planes, drawing.Parts().cube.GetSlicedPlanes());
        EXPECT_EQ(after.sliceBuilds, before.sliceBuilds + 1);
    }
}

}  // namespace
