// The slice views' speed: a 512 x 512 slice view repainted on screen after the cursor moves
// within its slice and after a step to the next slice, and the 3D view's frame time while the
// linked cursor moves against while it rests.
#include <benchmark/benchmark.h>

#include <wx/sizer.h>

#include "BenchSupport.h"
#include "SliceSource.h"
#include "SliceView.h"

namespace
{

constexpr uint32_t SIDE = 512;
constexpr uint32_t SLICES = 64;

SliceSource source;
SliceView* view = nullptr;
RendererCanvas* renderer = nullptr;
TransferFunctionPlot* plot = nullptr;
bool haveHead = false;

// A CT-like volume as a DICOM series keeps it: int16 stored values with a rescale of -1024,
// air around a disc of tissue with a bright rim.
void MakeSource()
{
    ScalarVolume volume;
    volume.width = SIDE;
    volume.height = SIDE;
    volume.depth = SLICES;
    volume.type = ComponentType::Int16;
    volume.samples.Allocate(uint64_t(SIDE) * SIDE * SLICES * sizeof(int16_t));
    int16_t* stored = reinterpret_cast<int16_t*>(volume.samples.Data());
    for (uint32_t z = 0; z < SLICES; ++z)
        for (uint32_t y = 0; y < SIDE; ++y)
            for (uint32_t x = 0; x < SIDE; ++x)
            {
                const double r = std::hypot(x - SIDE / 2.0, y - SIDE / 2.0);
                *stored++ = static_cast<int16_t>(r < 200 ? 1064 + (x ^ y ^ z) % 64
                                                         : (r < 215 ? 2000 : 24));
            }
    volume.intercept = -1024.0;
    UpdateValueRange(&volume);
    source.Adopt(std::move(volume));
}

// Paints the view now, as the toolkit does after a Refresh.
void Repaint()
{
    view->Refresh(false);
    view->Update();
}

// The cursor moved within the slice: the kept picture with new lines.
void BM_SliceCursorMove(benchmark::State& state)
{
    uint32_t step = 0;
    const unsigned builds = view->PictureBuilds();
    const std::array<uint32_t, 3>& dims = source.Dims();
    for (auto _ : state)
    {
        ++step;
        // Axial: the slice is display y; x and z move.
        view->SetCursorSample({(step * 7) % dims[0], view->Slice(), (step * 5) % dims[2]});
        Repaint();
    }
    state.counters["picture_builds"] = view->PictureBuilds() - builds;
}

// A step to the next slice: its values fetched from the volume, its picture made and painted.
void BM_SliceStep(benchmark::State& state)
{
    int direction = 1;
    const unsigned builds = view->PictureBuilds();
    for (auto _ : state)
    {
        if (view->Slice() + 1 >= view->Frame().slices)
            direction = -1;
        else if (view->Slice() == 0)
            direction = 1;
        view->StepSlice(direction);
        Repaint();
    }
    // One per step: each paint happened before the next step.
    state.counters["picture_builds"] = view->PictureBuilds() - builds;
}

// A full 3D frame of the head with the cursor resting (0) or moved before each frame (1).
void BM_ThreeDFrame(benchmark::State& state)
{
    const bool moving = state.range(0) != 0;
    const unsigned swaps = renderer->Renderer().Figures().swaps;
    renderer->Renderer().SetCursor(Point3(0.1f, 0.0f, -0.1f));
    renderer->Draw();
    std::vector<double> frames;
    int step = 0;
    for (auto _ : state)
    {
        if (moving)
        {
            ++step;
            renderer->Renderer().SetCursor(
                Point3(0.3f * std::sin(step * 0.1f), 0.2f * std::cos(step * 0.1f), 0.0f));
        }
        frames.push_back(bench::FrameMs(renderer));
    }
    state.counters["median_ms"] = bench::Median(frames);
    state.counters["frames"] = renderer->Renderer().Figures().swaps - swaps;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!bench::OpenCanvas(argc, argv, "slices benchmark", 640, 480, &renderer, &plot))
        return 1;
    MakeSource();
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "slice view", wxPoint(700, 0));
    view = new SliceView(frame, SliceAxis::Axial);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(SIDE, SIDE);
    frame->Show();
    view->SetDataSet(source.Dims(), source.Spacing(),
                     [](const SliceFrame& f, uint32_t slice, std::vector<float>& values)
                     { source.FillSlice(f, slice, values); },
                     source.DefaultWindow());
    harness::Pump(300);
    benchmark::RegisterBenchmark("BM_SliceCursorMove/512x512", BM_SliceCursorMove)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_SliceStep/512x512", BM_SliceStep)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    const std::string folder = std::string(HALCOSA_SOURCE_DIR) + "/DataSets/";
    haveHead = renderer->LoadDataSet("head.vt", folder, nullptr);
    if (haveHead)
    {
        LoadTransferFunction(plot->GetDocument(), (folder + "head.plot").c_str());
        harness::Set(renderer->Renderer(), &RenderSettings::showCursor, true);
        harness::Set(renderer->Renderer(), &RenderSettings::planes, 256);
        harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
        benchmark::RegisterBenchmark("BM_ThreeDFrame/head/cursor", BM_ThreeDFrame)
            ->Arg(0)
            ->Arg(1)
            ->Iterations(30)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    else
        std::printf("DataSets/head.vt could not be loaded: the 3D frames are left out\n");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
