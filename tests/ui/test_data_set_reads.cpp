// A data set's file is read once a load: the 3D view, the histograms and the slice views in
// every layout, the readout and picking all take that one read, and the slices show what a
// read of the file alone gives.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/frame.h>

#include "Downsample.h"
#include "Harness.h"
#include "LoadedDataSet.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "RendererCanvas.h"
#include "SliceFixtures.h"
#include "SlicePanel.h"

namespace
{

uint8_t Ramp(uint32_t x, uint32_t y, uint32_t z)
{
    return static_cast<uint8_t>(x * 5 + 3 * y + 7 * z);
}

// The picture each slice view of the window shows, against the one a view of the samples of
// `alone` shows with the same cursor.
void ExpectSameSlices(SlicePanel* panel, const LoadedDataSet& alone, wxWindow* parent)
{
    const SliceSource& samples = alone.samples;
    ASSERT_EQ(panel->Source().Dims(), samples.Dims());
    for (SliceAxis axis : {SliceAxis::Axial, SliceAxis::Coronal, SliceAxis::Sagittal})
    {
        SCOPED_TRACE(static_cast<int>(axis));
        SliceView* reference = new SliceView(parent, axis);
        reference->SetDataSet(
            samples.Dims(), samples.Spacing(),
            [&](const SliceFrame& frame, uint32_t slice, std::vector<float>& values)
            { samples.FillSlice(frame, slice, values); },
            samples.DefaultWindow());
        reference->SetCursorSample(panel->CursorSample());
        const wxImage shown = panel->View(axis)->Picture(160, 160);
        const wxImage expected = reference->Picture(160, 160);
        ASSERT_EQ(shown.GetSize(), expected.GetSize());
        EXPECT_EQ(std::memcmp(shown.GetData(), expected.GetData(), 160 * 160 * 3), 0);
        reference->Destroy();
    }
}

class DataSetReads : public harness::MainWindowFixture
{
};

}  // namespace

TEST_F(DataSetReads, ALoadReadsItsFileOnceForEveryView)
{
    const std::string series = harness::TempDir() + "/read-series";
    mkdir(series.c_str(), 0700);
    const std::string command =
        std::string("'") + HALCOSA_BINARY_DIR + "/MakeDicomFolder' '" + series + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    struct Row
    {
        const char* what;
        std::string path;
    } const rows[] = {
        {"a .vt data set", harness::WriteVolumeTexture("reads", 24, 20, 16, Ramp)},
        {"a NIfTI file", HALCOSA_SOURCE_DIR "/DataSets/ct_head.nii.gz"},
        {"a DICOM series", series + "/IM0001"},
    };
    wxFrame* references = new wxFrame(nullptr, wxID_ANY, "references");
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        window->GetFrameLayout()->SetLayout(WindowLayout::ThreeDOnly);
        harness::RunFrames(3);
        const uint64_t before = DataFileReads();
        ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(row.path));
        harness::RunFrames(5);
        // A pick beside the slices, then the slices in two layouts: all from the load's read.
        window->GetSlices()->PickAt(renderer->Renderer().Parts().canvasWidth / 2,
                                    renderer->Renderer().Parts().canvasHeight / 2);
        window->GetFrameLayout()->SetLayout(WindowLayout::ThreeDAndSlices);
        harness::RunFrames(5);
        window->GetFrameLayout()->SetLayout(WindowLayout::AxialOnly);
        harness::RunFrames(5);
        EXPECT_EQ(DataFileReads() - before, 1u);
        ASSERT_FALSE(window->GetSlices()->GetPanel()->Source().Empty());

        LoadedDataSet alone;
        std::string error;
        ASSERT_TRUE(ReadDataSet(row.path, LoadMemoryBudget(), &alone, &error)) << error;
        ExpectSameSlices(window->GetSlices()->GetPanel(), alone, references);
    }
    references->Destroy();
    window->GetFrameLayout()->SetLayout(WindowLayout::ThreeDOnly);
}
