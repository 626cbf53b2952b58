// Shadows by half-angle slicing against the same frame without them: the sample head at
// 640 x 480 with its transfer function, 256 and 512 planes, hard and soft shadows at both light
// buffer sizes, and the interactive frame while the view is dragged against the frame budget.
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "TransferFunctionPlot.h"
#include "TransferFunctionWidget.h"

namespace
{

RendererCanvas* renderer = nullptr;
TransferFunctionPlot* plot = nullptr;
std::map<std::string, double> meanMs;

enum Mode
{
    NO_SHADOWS,
    HARD_HALF,
    HARD_FULL,
    SOFT_HALF,
};
const char* const MODE_NAMES[] = {"without shadows", "shadows, half", "shadows, full",
                                  "soft shadows, half"};

void Apply(Mode mode)
{
    LightSettings light;
    // From the upper right, towards the viewer: the shadows fall down and to the left.
    light.direction = Vector3(1.0f, 1.0f, 1.0f);
    light.followsView = true;
    harness::Change(renderer->Renderer(), [&](RenderSettings& s) { s.light = light; });
    harness::Set(renderer->Renderer(), &RenderSettings::shadows, mode != NO_SHADOWS);
    harness::Set(renderer->Renderer(), &RenderSettings::softShadows, mode == SOFT_HALF);
    harness::Set(renderer->Renderer(), &RenderSettings::shadowQuality,
                 mode == HARD_FULL ? ShadowQuality::Full : ShadowQuality::Half);
}

void BM_Frame(benchmark::State& state, Mode mode)
{
    Apply(mode);
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    const int planes = static_cast<int>(state.range(0));
    harness::Set(renderer->Renderer(), &RenderSettings::planes, planes);
    bench::FrameMs(renderer);
    double total = 0.0;
    for (auto _ : state)
        total += bench::FrameMs(renderer);
    meanMs[std::string(MODE_NAMES[mode]) + " " + std::to_string(planes)] =
        total / state.iterations();
    state.counters["planes"] = planes;
}

// Frames while the view is dragged a pixel at a time, at a 512-plane setting: the planes the
// level of detail gives them and their time against the budget.
void BM_Interactive(benchmark::State& state, Mode mode)
{
    Apply(mode);
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, true);
    harness::Set(renderer->Renderer(), &RenderSettings::planes, 512);
    renderer->Renderer().SetFrameTime(1.0f / 30.0f);
    int x = 300;
    auto dragStep = [&x]()
    {
        wxMouseEvent motion(wxEVT_MOTION);
        x = x == 300 ? 301 : 300;
        motion.m_x = x;
        motion.m_y = 240;
        motion.SetLeftDown(true);
        motion.SetEventObject(renderer);
        renderer->GetEventHandler()->ProcessEvent(motion);
    };
    renderer->Draw();
    for (int frame = 0; frame < 15; ++frame)
    {
        dragStep();
        renderer->Draw();
    }
    glFinish();
    double planes = 0.0;
    std::vector<double> times;
    for (auto _ : state)
    {
        dragStep();
        times.push_back(bench::FrameMs(renderer));
        planes += renderer->Renderer().Figures().planes;
    }
    state.counters["planes"] = planes / state.iterations();
    state.counters["median_ms"] = bench::Median(times);
    state.counters["budget_ms"] = 1000.0 * renderer->Renderer().Parts().detail.GetBudget();
}

}  // namespace

int main(int argc, char** argv)
{
    if (!bench::OpenCanvas(argc, argv, "shadows benchmark", 640, 480, &renderer, &plot))
        return 1;
    const std::string dataSets = std::string(HALCOSA_SOURCE_DIR) + "/DataSets/";
    VolumeInfo info{};
    if (!renderer->LoadDataSet("head.vt", dataSets, &info))
        return 1;
    LoadTransferFunction(plot->GetDocument(), (dataSets + "head.plot").c_str());
    std::printf("data set: DataSets/head.vt (%ux%ux%u), 640 x 480\n", info.width, info.height,
                info.depth);
    for (const Mode mode : {NO_SHADOWS, HARD_HALF, HARD_FULL, SOFT_HALF})
    {
        benchmark::RegisterBenchmark((std::string("BM_Frame/") + MODE_NAMES[mode]).c_str(),
                                     BM_Frame, mode)
            ->Arg(16)
            ->Arg(64)
            ->Arg(256)
            ->Arg(512)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (mode == NO_SHADOWS || mode == HARD_HALF)
            benchmark::RegisterBenchmark(
                (std::string("BM_Interactive/") + MODE_NAMES[mode]).c_str(), BM_Interactive, mode)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Each shadowed frame against the frame without shadows at the same plane count.
    for (const int planes : {256, 512})
    {
        const double plain = meanMs[std::string(MODE_NAMES[NO_SHADOWS]) + " " +
                                    std::to_string(planes)];
        for (const Mode mode : {HARD_HALF, HARD_FULL, SOFT_HALF})
        {
            const double ms = meanMs[std::string(MODE_NAMES[mode]) + " " + std::to_string(planes)];
            if (plain > 0.0 && ms > 0.0)
                std::printf("%d planes, %s: %.1f ms, %.2fx the frame without shadows (%.1f ms)\n",
                            planes, MODE_NAMES[mode], ms, ms / plain, plain);
        }
    }
    std::fflush(stdout);
    _exit(0);
}
