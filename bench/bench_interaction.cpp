// Frames at full quality and while interacting, 640 x 480 at 512 planes: the sample head with its
// ".plot" and an MRI-like volume whose noisy air is hidden, each with empty-space skipping
// against without; the head blended in the window's 8 bits against the float buffer; the
// interactive frame at a 512-plane setting; the brick ranges of a 512^3 load; and, as the peer,
// VTK's GPU ray caster on the same head at 512 samples a ray (bench/vtk_peer.py). One run ends
// with a closing note of the figures, their ratios and their targets.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/frame.h>

#include "BenchSupport.h"
#include "EmptySpace.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "TexelBlock.h"
#include "TransferFunctionPlot.h"
#include "TransferFunctionWidget.h"

namespace
{

const int WIDTH = 640;
const int HEIGHT = 480;
const int PLANES = 512;

RendererCanvas* renderer = nullptr;
TransferFunctionPlot* plot = nullptr;

struct DataSet
{
    std::string key;  // in the benchmarks' names
    std::string label;
    std::string folder;  // ends in a separator
    std::string description;
    std::string raw;
    std::string plotFile;
    uint32_t width, height, depth;
};

std::vector<DataSet> dataSets;
std::string loaded;
// Mean milliseconds of each measured configuration, by name, for the closing note.
std::map<std::string, double> meanMs;
std::map<std::string, double> meanPlanes;

// The MRI-like volume of the benchmarks (see bench::WriteMriLike).
DataSet MakeMriLike()
{
    DataSet set;
    set.key = "mri_like";
    set.label = "MRI-like 256^3, air hidden";
    set.folder = harness::TempDir() + "/";
    set.description = "mri.vt";
    set.raw = set.folder + "mri.raw";
    set.plotFile = set.folder + "mri.plot";
    set.width = set.height = set.depth = 256;
    bench::WriteMriLike(set.folder);
    return set;
}

bool Use(const DataSet& set)
{
    if (loaded == set.label)
        return true;
    if (!renderer->LoadDataSet(set.description, set.folder, nullptr))
        return false;
    LoadTransferFunction(plot->GetDocument(), set.plotFile.c_str());
    loaded = set.label;
    return true;
}

// Full-quality frames at 512 planes without and with empty-space skipping, in turns, so that
// both meet the same load of a shared machine; the figures are the medians of each.
void BM_FullFrame(benchmark::State& state, const DataSet* set)
{
    if (!Use(*set))
    {
        state.SkipWithError("the data set cannot be loaded");
        return;
    }
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    harness::Set(renderer->Renderer(), &RenderSettings::planes, PLANES);
    std::vector<double> without, with;
    for (const bool skipping : {false, true})
    {
        harness::Set(renderer->Renderer(), &RenderSettings::emptySpaceSkipping, skipping);
        bench::FrameMs(renderer);
    }
    for (auto _ : state)
    {
        harness::Set(renderer->Renderer(), &RenderSettings::emptySpaceSkipping, false);
        without.push_back(bench::FrameMs(renderer));
        harness::Set(renderer->Renderer(), &RenderSettings::emptySpaceSkipping, true);
        with.push_back(bench::FrameMs(renderer));
    }
    meanMs[set->label + " without"] = bench::Median(without);
    meanMs[set->label + " with"] = bench::Median(with);
    state.counters["without_ms"] = bench::Median(without);
    state.counters["with_ms"] = bench::Median(with);
    state.counters["ratio"] = bench::Median(with) / bench::Median(without);
}

// Full-quality frames at 512 planes (with skipping) blended straight into the window's 8 bits
// and in the offscreen float buffer ("High Precision"), in turns; the medians of each.
void BM_HighPrecision(benchmark::State& state, const DataSet* set)
{
    if (!Use(*set))
    {
        state.SkipWithError("the data set cannot be loaded");
        return;
    }
    if (!renderer->Renderer().Capabilities().highPrecision)
    {
        state.SkipWithError("the driver has no offscreen buffer");
        return;
    }
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    harness::Set(renderer->Renderer(), &RenderSettings::emptySpaceSkipping, true);
    harness::Set(renderer->Renderer(), &RenderSettings::planes, PLANES);
    std::vector<double> window, offscreen;
    for (const bool precise : {false, true})
    {
        harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, precise);
        bench::FrameMs(renderer);
    }
    for (auto _ : state)
    {
        harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, false);
        window.push_back(bench::FrameMs(renderer));
        harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, true);
        offscreen.push_back(bench::FrameMs(renderer));
    }
    meanMs[set->label + " 8-bit"] = bench::Median(window);
    meanMs[set->label + " float"] = bench::Median(offscreen);
    state.counters["window_ms"] = bench::Median(window);
    state.counters["float_ms"] = bench::Median(offscreen);
    state.counters["ratio"] = bench::Median(offscreen) / bench::Median(window);
}

// The brick ranges of a 512^3 data set from its texel block, as every load computes them,
// against the floor of one plain pass over the same sample bytes.
void BM_BrickGrid512(benchmark::State& state)
{
    const uint32_t n = 512;
    const TexelLayout layout = MakeTightLayout(n, n, n);
    TexelBlock block;
    if (!block.Allocate(layout.BlockBytes()))
    {
        state.SkipWithError("no memory for a 512^3 texel block");
        return;
    }
    // A ball of varied values in zeros, with a faint noise everywhere: most bricks hold a range.
    uint8_t* texels = block.Data();
    uint32_t noise = 7;
    for (uint32_t z = 0; z < n; ++z)
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x)
            {
                noise = noise * 1664525u + 1013904223u;
                const int dx = int(x) - 256, dy = int(y) - 256, dz = int(z) - 256;
                const bool inside = dx * dx + dy * dy + dz * dz < 200 * 200;
                texels[layout.TexelOffset(x, y, z)] =
                    static_cast<uint8_t>(inside ? 100 + (noise >> 27) : (noise >> 29));
            }
    std::vector<double> build, floor;
    BrickGrid grid;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        if (!grid.BuildFromTexels(texels, layout))
        {
            state.SkipWithError("the grid could not be built");
            return;
        }
        build.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        start = std::chrono::steady_clock::now();
        uint32_t sum = 0;
        for (uint64_t i = 0; i < layout.BlockBytes(); i += 4)
            sum += texels[i];
        benchmark::DoNotOptimize(sum);
        floor.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    meanMs["brick grid 512"] = bench::Median(build);
    meanMs["brick grid 512 floor"] = bench::Median(floor);
    state.counters["build_ms"] = bench::Median(build);
    state.counters["floor_ms"] = bench::Median(floor);
}

// Interactive frames at a 512-plane setting while the view is dragged a pixel at a time: the
// plane count that the measured frame times give within the frame budget.
void BM_InteractiveFrame(benchmark::State& state, const DataSet* set)
{
    if (!Use(*set))
    {
        state.SkipWithError("the data set cannot be loaded");
        return;
    }
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, true);
    harness::Set(renderer->Renderer(), &RenderSettings::emptySpaceSkipping, true);
    harness::Set(renderer->Renderer(), &RenderSettings::planes, PLANES);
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
    // A full frame first, then enough interactive ones for the plane count to settle.
    renderer->Draw();
    for (int frame = 0; frame < 15; ++frame)
    {
        dragStep();
        renderer->Draw();
    }
    glFinish();
    double planes = 0.0;
    std::vector<double> times;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        dragStep();
        times.push_back(bench::FrameMs(renderer));
        planes += renderer->Renderer().Figures().planes;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    meanMs[set->label + " interactive"] = ms / state.iterations();
    meanMs[set->label + " interactive median"] = bench::Median(times);
    meanPlanes[set->label + " interactive"] = planes / state.iterations();
    state.counters["planes"] = planes / state.iterations();
}

// VTK's GPU ray caster on the same data, through bench/vtk_peer.py; its mean frame time in ms,
// or a negative value when the peer could not run (the reason is printed).
double VtkFrameMs(const DataSet& set, bool shade, std::string* about)
{
    const std::string command = "/usr/bin/python3 " + std::string(HALCOSA_SOURCE_DIR) +
                                "/bench/vtk_peer.py --raw '" + set.raw + "' --size " +
                                std::to_string(set.width) + " " + std::to_string(set.height) + " " +
                                std::to_string(set.depth) + " --plot '" + set.plotFile +
                                "' --width 640 --height 480 --samples 512 --frames 6 --shade " +
                                (shade ? "on" : "off") + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
    {
        *about = "the peer could not be started";
        return -1.0;
    }
    double ms = -1.0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get()))
    {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        double value = 0.0;
        if (std::sscanf(text.c_str(), "vtk_frame_ms %lf", &value) == 1)
            ms = value;
        else if (text.rfind("vtk_", 0) == 0)
            *about += (about->empty() ? "" : ", ") + text.substr(4);
        else
            *about += (about->empty() ? "" : "; ") + text;
    }
    return ms;
}

double Figure(const std::string& name)
{
    const auto found = meanMs.find(name);
    return found == meanMs.end() ? -1.0 : found->second;
}

void PrintSkipping(const DataSet& set)
{
    const double without = Figure(set.label + " without"), with = Figure(set.label + " with");
    if (without <= 0.0 || with <= 0.0)
        return;
    std::printf("  %s: full frame %.1f ms without skipping, %.1f ms with (medians): %.2fx (target "
                "at most 0.6x)\n",
                set.label.c_str(), without, with, with / without);
}

void ClosingNote(bool runPeer)
{
    std::printf("\nClosing note (%d x %d, %d planes, %s):\n", WIDTH, HEIGHT, PLANES,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    for (const DataSet& set : dataSets)
        PrintSkipping(set);
    for (const DataSet& set : dataSets)
    {
        const double interactive = Figure(set.label + " interactive");
        if (interactive > 0.0)
            std::printf("  %s: interactive frame at a %d-plane setting %.1f ms on average, %.1f ms "
                        "median, %.0f planes (target at most 33 ms)\n",
                        set.label.c_str(), PLANES, interactive,
                        Figure(set.label + " interactive median"),
                        meanPlanes[set.label + " interactive"]);
    }
    for (const DataSet& set : dataSets)
    {
        const double window = Figure(set.label + " 8-bit"),
                     offscreen = Figure(set.label + " float");
        if (window > 0.0 && offscreen > 0.0)
            std::printf("  %s: full frame (with skipping) %.1f ms blended in the window's 8 bits, "
                        "%.1f ms in the float buffer (medians): %.2fx (High Precision is on by "
                        "default up to 1.2x)\n",
                        set.label.c_str(), window, offscreen, offscreen / window);
    }
    if (Figure("brick grid 512") > 0.0)
        std::printf(
            "  brick ranges of a 512^3 data set from its texel block: %.1f ms (median); one "
            "plain pass over its sample bytes %.1f ms\n",
            Figure("brick grid 512"), Figure("brick grid 512 floor"));
    const DataSet& head = dataSets.front();
    const double with = Figure(head.label + " with"), without = Figure(head.label + " without");
    if (!runPeer || with <= 0.0 || without <= 0.0)
        return;
    std::string about, aboutUnlit;
    const double lit = VtkFrameMs(head, true, &about);
    const double unlit = VtkFrameMs(head, false, &aboutUnlit);
    if (lit <= 0.0 || unlit <= 0.0)
    {
        std::printf("  VTK peer: no figure (%s)\n", (lit <= 0.0 ? about : aboutUnlit).c_str());
        return;
    }
    std::printf("  VTK peer (%s) on %s, 512 samples a ray:\n"
                "    lit as ours (gradients taken in its shader) %.1f ms a frame, unlit %.1f ms\n"
                "    ours with skipping %.1f ms: ratio ours / VTK %.2f lit, %.2f unlit\n"
                "    ours without skipping %.1f ms: ratio ours / VTK %.2f lit, %.2f unlit\n",
                about.c_str(), head.label.c_str(), lit, unlit, with, with / lit, with / unlit,
                without, without / lit, without / unlit);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!bench::OpenCanvas(argc, argv, "interaction benchmark", WIDTH, HEIGHT, &renderer, &plot))
        return 1;

    const std::string folder = std::string(HALCOSA_SOURCE_DIR) + "/DataSets/";
    FILE* headRaw = std::fopen((folder + "head.raw").c_str(), "rb");
    const bool haveHead = headRaw != nullptr;
    if (haveHead)
    {
        std::fclose(headRaw);
        dataSets.push_back(DataSet{"head", "sample head 256^3 with head.plot", folder, "head.vt",
                                   folder + "head.raw", folder + "head.plot", 256, 256, 256});
    }
    else
        std::printf("DataSets/head.raw is missing (the build's DataSets target makes it): the "
                    "head's figures and the VTK peer are left out\n");
    dataSets.push_back(MakeMriLike());

    for (const DataSet& set : dataSets)
    {
        const std::string& name = set.key;
        benchmark::RegisterBenchmark(("BM_FullFrame/" + name).c_str(), BM_FullFrame, &set)
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_InteractiveFrame/" + name).c_str(), BM_InteractiveFrame,
                                     &set)
            ->Iterations(30)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    if (haveHead)
        benchmark::RegisterBenchmark("BM_HighPrecision/head", BM_HighPrecision, &dataSets.front())
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::RegisterBenchmark("BM_BrickGrid512", BM_BrickGrid512)
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // --no_peer leaves VTK out (it takes some seconds a frame on a software renderer).
    bool runPeer = haveHead;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no_peer")
            runPeer = false;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    harness::MakeCurrent(renderer);
    ClosingNote(runPeer);
    std::fflush(stdout);
    _exit(0);
}
