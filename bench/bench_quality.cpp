// Picture quality and its cost, 640 x 480 from the start camera, opacities corrected to the planes
// drawn: the RMS difference of frames at 128, 256 and 512 planes, plain and pre-integrated, each
// blended in the window's 8 bits and in the float buffer ("High Precision"), to a reference of
// 2048 planes blended in 32-bit floats, over the pixels either covers; for the sample head,
// engine and caffeine with their ".plot" files, the CT head with "CT Soft Tissue and Bone" and an
// MRI-like volume; each way also with jittered planes. Then the head's frame times at 256 and
// 512 planes in every way, in turns. One run ends with a closing note of the figures and the
// target (pre-integrated with High Precision at 256 planes at most half the error of plain 8-bit
// slicing at 256 planes).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fstream>
#include <wx/frame.h>

#include "BenchSupport.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "TransferFunctionPlot.h"
#include "TransferFunctionWidget.h"

namespace
{

const int WIDTH = 640;
const int HEIGHT = 480;
const int PLANE_COUNTS[] = {128, 256, 512};

RendererCanvas* renderer = nullptr;
TransferFunctionPlot* plot = nullptr;

struct DataSet
{
    std::string label;
    std::string folder;  // ends in a separator
    std::string description;
    std::string plotFile;  // a ".plot" file, or a ".preset" file placed on the data
};

struct Way
{
    bool preIntegrated;
    bool precise;
    const char* name;
    bool jittered;
};
const Way WAYS[] = {{false, false, "plain 8-bit", false},
                    {false, true, "plain float", false},
                    {true, false, "pre-integrated 8-bit", false},
                    {true, true, "pre-integrated float", false},
                    {false, false, "plain 8-bit jittered", true},
                    {false, true, "plain float jittered", true},
                    {true, false, "pre-integrated 8-bit jittered", true},
                    {true, true, "pre-integrated float jittered", true}};

bool Use(const DataSet& set)
{
    VolumeInfo info{};
    if (!renderer->LoadDataSet(set.description, set.folder, &info))
        return false;
    const std::string path = set.folder + set.plotFile;
    if (path.size() < 7 || path.compare(path.size() - 7, 7, ".preset") != 0)
        return LoadTransferFunction(plot->GetDocument(), path.c_str());
    // Placed as the window places a preset: on the data's value range and histogram.
    std::ifstream in(path);
    PresetDefinition preset;
    if (!ReadPresetDefinition(in, &preset))
        return false;
    DataValueScale range;
    range.mapped = info.mapped;
    range.minimum = info.minimum;
    range.maximum = info.maximum;
    unsigned int counts[256] = {};
    renderer->Renderer().Parts().volume.GetHistogram(counts, 256);
    plot->GetDocument().SetChannels(PlacePreset(preset, range, counts));
    return true;
}

void Configure(const Way& way, int planes)
{
    harness::Set(renderer->Renderer(), &RenderSettings::preIntegration, way.preIntegrated);
    harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, way.precise);
    harness::Set(renderer->Renderer(), &RenderSettings::jitter, way.jittered);
    harness::Set(renderer->Renderer(), &RenderSettings::planes, planes);
}

// RMS difference in 0..1 over the pixels that the frame or the reference covers.
double Rms(const std::vector<uint8_t>& rgb, const std::vector<float>& reference)
{
    double sum = 0.0;
    long covered = 0;
    for (size_t p = 0; p + 2 < rgb.size(); p += 3)
    {
        if (rgb[p] + rgb[p + 1] + rgb[p + 2] == 0 &&
            reference[p] + reference[p + 1] + reference[p + 2] <= 0.0f)
            continue;
        ++covered;
        for (int c = 0; c < 3; ++c)
        {
            const double d = rgb[p + c] / 255.0 - reference[p + c];
            sum += d * d;
        }
    }
    return covered == 0 ? 0.0 : std::sqrt(sum / (3.0 * covered));
}

// errors[label][way][planes]
std::map<std::string, std::map<std::string, std::map<int, double>>> errors;
std::map<std::string, double> frameMs;

bool MeasureErrors(const DataSet& set)
{
    if (!Use(set))
    {
        std::printf("%s: cannot be loaded, left out\n", set.label.c_str());
        return false;
    }
    std::vector<float> reference;
    wxString error;
    if (!renderer->DrawReferenceImage(MAX_REFERENCE_PLANES, &reference, &error))
    {
        std::printf("no reference picture: %s\n", error.utf8_str().data());
        return false;
    }
    for (const Way& way : WAYS)
        for (const int planes : PLANE_COUNTS)
        {
            Configure(way, planes);
            std::vector<uint8_t> rgb;
            if (!renderer->DrawImage(WIDTH, HEIGHT, 1.0f, &rgb, &error))
                return false;
            errors[set.label][way.name][planes] = Rms(rgb, reference);
        }
    return true;
}

// Full-quality frames of the loaded head in the four ways, in turns, so that all meet the same
// load of a shared machine; the medians of each.
void BM_Frame(benchmark::State& state)
{
    const int planes = static_cast<int>(state.range(0));
    std::map<std::string, std::vector<double>> times;
    for (const Way& way : WAYS)
    {
        Configure(way, planes);
        bench::FrameMs(renderer);
    }
    for (auto _ : state)
        for (const Way& way : WAYS)
        {
            Configure(way, planes);
            renderer->Draw();  // the change of settings rebuilds what it needs first
            times[way.name].push_back(bench::FrameMs(renderer));
        }
    for (const Way& way : WAYS)
    {
        const double ms = bench::Median(times[way.name]);
        frameMs[std::string(way.name) + " " + std::to_string(planes)] = ms;
        state.counters[std::string(way.name) + " ms"] = ms;
    }
}

void ClosingNote(const std::vector<DataSet>& sets)
{
    std::printf("\nClosing note (%d x %d, start camera, opacity-corrected, %s):\n", WIDTH, HEIGHT,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("  RMS difference to 2048 planes blended in 32-bit floats, over covered pixels:\n");
    std::printf("  %-34s %-29s %8s %8s %8s\n", "data set", "way", "128", "256", "512");
    for (const DataSet& set : sets)
    {
        if (errors.count(set.label) == 0)
            continue;
        for (const Way& way : WAYS)
        {
            const auto& row = errors[set.label][way.name];
            std::printf("  %-34s %-29s %8.4f %8.4f %8.4f\n", set.label.c_str(), way.name,
                        row.at(128), row.at(256), row.at(512));
        }
        const double plain = errors[set.label]["plain 8-bit"][256];
        const double best = errors[set.label]["pre-integrated float"][256];
        std::printf("  %-34s at 256 planes pre-integrated float / plain 8-bit = %.2f (target at "
                    "most 0.5): %s\n",
                    set.label.c_str(), best / plain, best <= 0.5 * plain ? "met" : "not met");
    }
    std::printf("  Frame times of the head (medians, ms):\n");
    for (const int planes : {256, 512})
    {
        std::printf("    %d planes:", planes);
        for (const Way& way : WAYS)
        {
            const auto found = frameMs.find(std::string(way.name) + " " + std::to_string(planes));
            if (found != frameMs.end())
                std::printf("  %s %.1f", way.name, found->second);
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!bench::OpenCanvas(argc, argv, "quality benchmark", WIDTH, HEIGHT, &renderer, &plot))
        return 1;
    // The volume alone: the reference has no outline.
    harness::Set(renderer->Renderer(), &RenderSettings::drawOutline, false);
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    harness::Set(renderer->Renderer(), &RenderSettings::opacityCorrection, true);
    if (!renderer->Renderer().Capabilities().highPrecision)
    {
        std::fprintf(stderr, "The driver has no offscreen float buffer.\n");
        return 1;
    }

    const std::string folder = std::string(HALCOSA_SOURCE_DIR) + "/DataSets/";
    std::vector<DataSet> sets = {
        {"sample head 256^3, head.plot", folder, "head.vt", "head.plot"},
        {"sample engine 256x256x113, engine.plot", folder, "engine.vt", "engine.plot"},
        {"sample caffeine, caffeine.plot", folder, "caffeine.vt", "caffeine.plot"},
        {"CT head, CT Soft Tissue and Bone", folder, "ct_head.nii.gz",
         "../Resources/Presets/ct_soft_tissue_and_bone.preset"},
    };
    const std::string mri = harness::TempDir() + "/";
    bench::WriteMriLike(mri);
    sets.push_back({"MRI-like 256^3, air hidden", mri, "mri.vt", "mri.plot"});
    for (const DataSet& set : sets)
        MeasureErrors(set);

    // The head last loaded for the frame times.
    if (Use(sets.front()))
        benchmark::RegisterBenchmark("BM_Frame/head", BM_Frame)
            ->Arg(256)
            ->Arg(512)
            ->Iterations(6)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    harness::MakeCurrent(renderer);
    ClosingNote(sets);
    std::fflush(stdout);
    _exit(0);
}
