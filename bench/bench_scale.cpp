// Large data sets: a 512 x 512 x 1000 ".vt" load with its peak memory against samples + tight
// texel block, a load beyond the driver's per-side limit (halved), and the frame at 512 planes
// of a 301 x 370 x 316 data set in its tight texture against the centred cube texture.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/frame.h>

#include "BenchSupport.h"
#include "ErrorMessage.h"
#include "RendererCanvas.h"
#include "TexelBlock.h"
#include "TransferFunctionPlot.h"
#include "TransferPlotChangeListner.h"
#include "VolumeTexture.h"

namespace
{

RendererCanvas* renderer = nullptr;

// Soft nested shells with some texture: x fastest.
std::vector<uint8_t> Shells(uint32_t w, uint32_t h, uint32_t d)
{
    std::vector<uint8_t> samples(size_t(w) * h * d);
    size_t i = 0;
    for (uint32_t z = 0; z < d; ++z)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x, ++i)
            {
                const float fx = (x + 0.5f) / w * 2 - 1, fy = (y + 0.5f) / h * 2 - 1,
                            fz = (z + 0.5f) / d * 2 - 1;
                const float r2 = fx * fx + fy * fy + fz * fz;
                uint8_t v = 0;
                if (r2 < 0.81f)
                    v = uint8_t(60 + (x * 7 + y * 3) % 40);
                if (r2 < 0.36f)
                    v = uint8_t(180 + (z % 30));
                if (r2 < 0.09f)
                    v = 250;
                samples[i] = v;
            }
    return samples;
}

// A ".vt" data set of the shells, written once per run; returns its folder.
std::string WriteDataSet(const std::string& name, uint32_t w, uint32_t h, uint32_t d)
{
    const std::string folder = harness::TempDir() + "/";
    const std::vector<uint8_t> samples = Shells(w, h, d);
    harness::WriteFile(folder + name + ".raw", std::string(samples.begin(), samples.end()));
    harness::WriteFile(folder + name + ".vt", "1\n" + std::to_string(w) + " " + std::to_string(h) +
                                                  " " + std::to_string(d) + " 1\nRAW " + name +
                                                  ".raw\n");
    return folder;
}

// One load of the data set into a texture of its own, timed, with the peak resident memory it
// added and the peak that the target allows: samples + tight texel block + 10 %.
void LoadOnce(benchmark::State& state, const std::string& name, uint32_t w, uint32_t h, uint32_t d)
{
    static std::string folder;
    static std::string written;
    if (written != name)
    {
        folder = WriteDataSet(name, w, h, d);
        written = name;
    }
    harness::MakeCurrent(renderer);
    for (auto _ : state)
    {
        VolumeInfo info;
        bench::ResetPeak();
        const long before = bench::StatusKiB("VmRSS:");
        {
            VolumeTexture texture;
            if (!texture.Load(name + ".vt", folder, &info))
                state.SkipWithError("load failed");
            glFinish();
            state.PauseTiming();
            const double samples = double(w) * h * d;
            const double texels =
                double(info.shownWidth) * info.shownHeight * info.shownDepth * 4.0;
            state.counters["peak_MiB"] = double(bench::StatusKiB("VmHWM:") - before) / 1024.0;
            state.counters["target_MiB"] = (samples + texels) * 1.1 / (1 << 20);
            state.counters["samples_MiB"] = samples / (1 << 20);
            state.counters["texels_MiB"] = texels / (1 << 20);
            state.counters["halvings"] = info.halvings;
            state.ResumeTiming();
        }
    }
}

void BM_LoadCt512x512x1000(benchmark::State& state)
{
    LoadOnce(state, "ct", 512, 512, 1000);
}
BENCHMARK(BM_LoadCt512x512x1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Beyond the driver's per-side limit (2048 for llvmpipe): loads halved once.
void BM_LoadBeyondSide4096x512x512(benchmark::State& state)
{
    GLint side = 0;
    harness::MakeCurrent(renderer);
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &side);
    state.counters["driver_side"] = side;
    LoadOnce(state, "wide", 4096, 512, 512);
}
BENCHMARK(BM_LoadBeyondSide4096x512x512)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The frame at 512 planes of a 301 x 370 x 316 data set: range(0) 0 = its tight texture with
// the centred box, 1 = the centred cube texture of 370^3 that spans the whole cube.
void BM_Frame301x370x316(benchmark::State& state)
{
    const uint32_t w = 301, h = 370, d = 316;
    const std::vector<uint8_t> samples = Shells(w, h, d);
    const bool cube = state.range(0) != 0;
    const TexelLayout layout = cube ? MakeTexelLayout(w, h, d) : MakeTightLayout(w, h, d);
    TexelBlock block;
    uint32_t counts[256];
    if (!block.Allocate(layout.BlockBytes()))
    {
        state.SkipWithError("no memory");
        return;
    }
    FillTexelBlock(samples.data(), layout, block.Data(), counts);
    harness::MakeCurrent(renderer);
    if (!ShowStatus(renderer->Renderer().GetVolumeTexture().Upload(
            layout, block.Data(), counts, cube ? VolumeBox() : CentredBox(w, h, d), "bench")))
    {
        state.SkipWithError("upload failed");
        return;
    }
    block.Free();
    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
    harness::Set(renderer->Renderer(), &RenderSettings::planes, 512);
    renderer->Draw();
    glFinish();
    for (auto _ : state)
    {
        renderer->Draw();
        glFinish();
    }
    state.counters["texture_MiB"] = double(layout.BlockBytes()) / (1 << 20);
}
BENCHMARK(BM_Frame301x370x316)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("cube")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!harness::InitWx(argc, argv))
        return 1;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "scale benchmark");
    frame->Show(true);
    renderer = new RendererCanvas(frame, 640, 480);
    frame->SetClientSize(640, 480);
    harness::Settle(renderer, renderer->GetContext());
    // The plot's document and its link to the canvas last as long as the program.
    TransferDocument* document = new TransferDocument();
    TransferFunctionPlot* plot = new TransferFunctionPlot(frame, *document);
    plot->Hide();
    // Builds the default transfer-function texture.
    (new TransferListenerLink(*document))->SetListener(renderer);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    _exit(0);
}
