// Full frames composited back to front against front to back with early termination, 640 x 480
// at 256 and 512 planes: the sample head with its ".plot", the sample CT head with the "CT Bone"
// preset (opaque bone) and an MRI-like volume with the grey ramp; and, as the peer, VTK's GPU ray
// caster on the same 8-bit samples at as many samples a ray (bench/vtk_peer.py). One run ends
// with a closing note of the figures (with the CPU time of all the driver's threads), their
// ratios and their targets. --no_peer leaves VTK out.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <locale>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "DataPresets.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "PlotFile.h"
#include "TransferFunctionPlot.h"
#include "TransferFunctionWidget.h"

namespace
{

const int WIDTH = 640;
const int HEIGHT = 480;
const int PLANE_COUNTS[] = {256, 512};

RendererCanvas* renderer = nullptr;
TransferFunctionPlot* plot = nullptr;

struct DataSet
{
    std::string key;  // in the benchmarks' names
    std::string label;
    std::string folder;  // ends in a separator
    std::string name;
    std::string plotFile;
    // A ".preset" placed on the loaded data (its placed channels are written to plotFile, for
    // the peer), or empty where plotFile is loaded as it is.
    std::string presetFile;
    // The 8-bit samples for the peer (written from the texture when empty) and their size.
    std::string raw;
    uint32_t width = 0, height = 0, depth = 0;
};

std::vector<DataSet> dataSets;
std::string loaded;
// Median milliseconds by "label planes order", for the closing note.
std::map<std::string, double> medianMs;

std::string Preset(const char* file)
{
    return std::string(HALCOSA_SOURCE_DIR) + "/Resources/Presets/" + file;
}

// The texture's data values (its red channel), as the peer's 8-bit samples.
bool WriteTextureSamples(DataSet* set)
{
    const VolumeTexture& texture = renderer->Renderer().Parts().volume;
    set->width = texture.TextureWidth();
    set->height = texture.TextureHeight();
    set->depth = texture.TextureDepth();
    std::vector<uint8_t> samples(static_cast<size_t>(set->width) * set->height * set->depth);
    glBindTexture(GL_TEXTURE_3D, texture.TextureName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RED, GL_UNSIGNED_BYTE, samples.data());
    glBindTexture(GL_TEXTURE_3D, 0);
    set->raw = harness::TempDir() + "/" + set->key + ".raw";
    harness::WriteFile(set->raw, std::string(samples.begin(), samples.end()));
    return !samples.empty();
}

// Places the preset on the loaded data as the preset list does, and writes the channels placed
// as set->plotFile.
bool PlacePresetFile(DataSet* set, const VolumeInfo& info)
{
    std::ifstream file(set->presetFile);
    file.imbue(std::locale::classic());
    PresetDefinition preset;
    if (!ReadPresetDefinition(file, &preset))
        return false;
    unsigned int counts[256];
    renderer->Renderer().Parts().volume.GetHistogram(counts, 256);
    const DataValueScale range{info.mapped, info.minimum, info.maximum};
    TransferChannels channels = PlacePreset(preset, range, counts);
    std::ofstream out(set->plotFile);
    out.imbue(std::locale::classic());
    WritePlotChannels(out, channels.red, channels.green, channels.blue, channels.alpha);
    plot->GetDocument().SetChannels(std::move(channels));
    return static_cast<bool>(out);
}

bool Use(DataSet* set)
{
    if (loaded == set->label)
        return true;
    VolumeInfo info;
    if (!renderer->LoadDataSet(set->name, set->folder, &info))
        return false;
    if (set->presetFile.empty())
        LoadTransferFunction(plot->GetDocument(), set->plotFile.c_str());
    else if (!PlacePresetFile(set, info))
        return false;
    loaded = set->label;
    return !set->raw.empty() || WriteTextureSamples(set);
}

// The CPU time of this process (the driver's threads included), in milliseconds.
double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return 1e3 * static_cast<double>(now.tv_sec) + 1e-6 * static_cast<double>(now.tv_nsec);
}

// Full-quality frames back to front and front to back with early termination, in turns, so that
// both meet the same load of a shared machine; the medians of each.
void BM_Compositing(benchmark::State& state, DataSet* set)
{
    if (!Use(set))
    {
        state.SkipWithError("the data set cannot be loaded");
        return;
    }
    const int planes = static_cast<int>(state.range(0));
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    harness::Set(renderer->Renderer(), &RenderSettings::planes, planes);
    std::vector<double> backToFront, frontToBack, throughAll, backCpu, frontCpu;
    for (const bool under : {false, true})
    {
        harness::Composite(renderer->Renderer(), under);
        bench::FrameMs(renderer);
    }
    for (auto _ : state)
    {
        harness::Composite(renderer->Renderer(), false);
        double cpu = CpuMs();
        backToFront.push_back(bench::FrameMs(renderer));
        backCpu.push_back(CpuMs() - cpu);
        harness::Composite(renderer->Renderer(), true);
        cpu = CpuMs();
        frontToBack.push_back(bench::FrameMs(renderer));
        frontCpu.push_back(CpuMs() - cpu);
        harness::Composite(renderer->Renderer(), true, false);
        throughAll.push_back(bench::FrameMs(renderer));
    }
    // The fragments let through to blending, once each way (counting waits for the drawing).
    harness::Tune(renderer->Renderer(), [&](RendererTuning& t) { t.countingFragments = true; });
    harness::Composite(renderer->Renderer(), false);
    bench::FrameMs(renderer);
    const double allFragments = static_cast<double>(renderer->Renderer().Figures().fragments);
    harness::Composite(renderer->Renderer(), true);
    bench::FrameMs(renderer);
    const double keptFragments = static_cast<double>(renderer->Renderer().Figures().fragments);
    harness::Tune(renderer->Renderer(), [&](RendererTuning& t) { t.countingFragments = false; });
    const std::string key = set->label + " " + std::to_string(planes);
    medianMs[key + " back"] = bench::Median(backToFront);
    medianMs[key + " front"] = bench::Median(frontToBack);
    state.counters["back_to_front_ms"] = bench::Median(backToFront);
    state.counters["front_to_back_ms"] = bench::Median(frontToBack);
    medianMs[key + " all"] = bench::Median(throughAll);
    medianMs[key + " back cpu"] = bench::Median(backCpu);
    medianMs[key + " front cpu"] = bench::Median(frontCpu);

    medianMs[key + " fragments"] = allFragments > 0.0 ? keptFragments / allFragments : -1.0;
    state.counters["without_termination_ms"] = bench::Median(throughAll);
    state.counters["ratio"] = bench::Median(frontToBack) / bench::Median(backToFront);
}

// VTK's GPU ray caster on the same samples, through bench/vtk_peer.py; its mean frame time in
// ms, or a negative value when the peer could not run (the reason is in *about).
double VtkFrameMs(const DataSet& set, int samples, std::string* about)
{
    const std::string command =
        "/usr/bin/python3 " + std::string(HALCOSA_SOURCE_DIR) + "/bench/vtk_peer.py --raw '" +
        set.raw + "' --size " + std::to_string(set.width) + " " + std::to_string(set.height) + " " +
        std::to_string(set.depth) + " --plot '" + set.plotFile + "' --width " +
        std::to_string(WIDTH) + " --height " + std::to_string(HEIGHT) + " --samples " +
        std::to_string(samples) + " --frames 4 --shade on 2>&1";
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
        else if (text.rfind("vtk_gl_renderer", 0) == 0 || text.rfind("vtk_version", 0) == 0)
            *about += (about->empty() ? "" : ", ") + text.substr(4);
        else if (text.rfind("vtk_", 0) != 0)
            *about += (about->empty() ? "" : "; ") + text;
    }
    return ms;
}

double Figure(const std::string& name)
{
    const auto found = medianMs.find(name);
    return found == medianMs.end() ? -1.0 : found->second;
}

void ClosingNote(bool runPeer)
{
    std::printf("\nClosing note (%d x %d, %s; opaque above %.4f, marked every %d planes):\n", WIDTH,
                HEIGHT, reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                FRONT_TO_BACK_OPAQUE_ALPHA, FRONT_TO_BACK_PLANES_PER_MARK);
    for (const DataSet& set : dataSets)
        for (const int planes : PLANE_COUNTS)
        {
            const std::string key = set.label + " " + std::to_string(planes);
            const double back = Figure(key + " back"), front = Figure(key + " front");
            if (back <= 0.0 || front <= 0.0)
                continue;
            std::string peer;
            if (runPeer)
            {
                std::string about;
                const double vtk = VtkFrameMs(set, planes, &about);
                peer = vtk > 0.0 ? "; VTK " + std::to_string(vtk) + " ms: front to back / VTK " +
                                       std::to_string(front / vtk) + " (target at most 0.15)"
                                 : "; VTK: no figure (" + about + ")";
                if (set.key == dataSets.front().key && planes == PLANE_COUNTS[0])
                    std::printf("  VTK peer: %s\n", about.c_str());
            }
            std::printf("  %s, %d planes: back to front %.1f ms, front to back %.1f ms (%.1f ms "
                        "without termination; medians; CPU %.0f and %.0f ms): %.2fx faster, %.0f%% of the fragments blended%s%s\n",
                        set.label.c_str(), planes, back, front, Figure(key + " all"),
                        Figure(key + " back cpu"), Figure(key + " front cpu"),
                        back / front, 100.0 * Figure(key + " fragments"),
                        set.key == "ct_bone" ? " (target at least 2x)" : "", peer.c_str());
        }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!bench::OpenCanvas(argc, argv, "compositing benchmark", WIDTH, HEIGHT, &renderer, &plot))
        return 1;

    const std::string folder = std::string(HALCOSA_SOURCE_DIR) + "/DataSets/";
    FILE* headRaw = std::fopen((folder + "head.raw").c_str(), "rb");
    if (headRaw)
    {
        std::fclose(headRaw);
        DataSet head{"head",
                     "sample head 256^3 with head.plot",
                     folder,
                     "head.vt",
                     folder + "head.plot",
                     "",
                     folder + "head.raw",
                     256,
                     256,
                     256};
        dataSets.push_back(head);
    }
    FILE* ct = std::fopen((folder + "ct_head.nii.gz").c_str(), "rb");
    if (ct)
    {
        std::fclose(ct);
        dataSets.push_back(DataSet{"ct_bone", "CT head with CT Bone", folder, "ct_head.nii.gz",
                                   harness::TempDir() + "/ct_bone.plot",
                                   Preset("ct_bone.preset"), "", 0, 0, 0});
    }
    if (dataSets.empty())
        std::printf("DataSets/head.raw and ct_head.nii.gz are missing (the build's DataSets "
                    "target makes them): only the MRI-like volume is measured\n");
    DataSet mri{"mri_like",
                "MRI-like 256^3 with the grey ramp",
                harness::TempDir() + "/",
                "mri.vt",
                Preset("grey_ramp.plot"),
                "",
                "",
                0,
                0,
                0};
    bench::WriteMriLike(mri.folder);
    mri.raw = mri.folder + "mri.raw";
    mri.width = mri.height = mri.depth = 256;
    dataSets.push_back(mri);

    for (DataSet& set : dataSets)
        benchmark::RegisterBenchmark(("BM_Compositing/" + set.key).c_str(), BM_Compositing, &set)
            ->Arg(PLANE_COUNTS[0])
            ->Arg(PLANE_COUNTS[1])
            ->Iterations(8)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    bool runPeer = true;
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
