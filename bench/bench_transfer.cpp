// Benchmarks of the transfer function: sampling the four channels, the whole Build with its
// texture upload (also with the pre-integrated table), the pre-integrated table alone, and
// reading a ".plot" file from memory, and one drag step of a transfer-function point through the
// renderer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "RendererCanvas.h"
#include "Harness.h"
#include "PlotFile.h"
#include "TransferFunctionPlot.h"
#include "TransferFunctionTexture.h"

namespace
{

// A channel of n points spread over 0..255 (n >= 2), zig-zagging in value.
std::vector<PlotPoint> MakeChannel(int n)
{
    std::vector<PlotPoint> points;
    for (int i = 0; i < n; ++i)
    {
        const int dataValue = i == n - 1 ? 255 : i * 255 / (n - 1);
        points.push_back(PlotPoint{(i % 2) ? 0.9f : 0.1f, static_cast<uint8_t>(dataValue)});
    }
    return points;
}

void BM_SampleFourChannels(benchmark::State& state)
{
    const std::vector<PlotPoint> channel = MakeChannel(static_cast<int>(state.range(0)));
    float table[256 * 4];
    for (auto _ : state)
    {
        for (int c = 0; c < 4; ++c)
            benchmark::DoNotOptimize(TransferFunctionTexture::SampleChannel(channel, table + c, 4));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256 * 4);
}
BENCHMARK(BM_SampleFourChannels)->Arg(2)->Arg(16)->Arg(64);

void BM_BuildWithUpload(benchmark::State& state)
{
    harness::GLWindow::Get();
    const std::vector<PlotPoint> channel = MakeChannel(static_cast<int>(state.range(0)));
    TransferFunctionTexture texture;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(texture.Build(channel, channel, channel, channel));
        glFinish();
    }
    state.SetBytesProcessed(state.iterations() * 256 * 4 * static_cast<int64_t>(sizeof(float)));
}
BENCHMARK(BM_BuildWithUpload)->Arg(2)->Arg(64)->Unit(benchmark::kMicrosecond);

// The 256 x 256 pre-integrated table from a sampled table, as every change of the transfer
// function or of the plane count builds it with pre-integration on.
void BM_PreIntegratedTable(benchmark::State& state)
{
    const std::vector<PlotPoint> channel = MakeChannel(64);
    float table[256 * 4];
    BuildTransferTable(channel, channel, channel, channel, table);
    std::vector<float> destination(4 * PRE_INTEGRATED_TABLE_SIZE);
    for (auto _ : state)
    {
        BuildPreIntegratedTable(table, 0.5f, destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PRE_INTEGRATED_TABLE_SIZE);
}
BENCHMARK(BM_PreIntegratedTable)->Unit(benchmark::kMicrosecond);

// Build with pre-integration on: the 1D texture, the pre-integrated table and both uploads.
void BM_BuildWithPreIntegration(benchmark::State& state)
{
    harness::GLWindow::Get();
    const std::vector<PlotPoint> channel = MakeChannel(64);
    TransferFunctionTexture texture;
    texture.SetPreIntegration(true);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(texture.Build(channel, channel, channel, channel));
        glFinish();
    }
}
BENCHMARK(BM_BuildWithPreIntegration)->Unit(benchmark::kMicrosecond);

void BM_ReadPlotFile(benchmark::State& state)
{
    const std::vector<PlotPoint> channel = MakeChannel(static_cast<int>(state.range(0)));
    std::ostringstream file;
    WritePlotChannels(file, channel, channel, channel, channel);
    const std::string text = file.str();
    for (auto _ : state)
    {
        std::istringstream in(text);
        std::vector<PlotPoint> r, g, b, a;
        benchmark::DoNotOptimize(ReadPlotChannels(in, r, g, b, a));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadPlotFile)->Arg(2)->Arg(64)->Unit(benchmark::kMicrosecond);

RendererCanvas* renderer = nullptr;

// A 128^3 volume of nested shells, so that the transfer function decides which bricks show.
bool LoadShells()
{
    const std::string dir = harness::TempDir() + "/";
    const int n = 128;
    std::vector<char> samples(static_cast<size_t>(n) * n * n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                const float fx = (x - 63.5f) / 64.0f, fy = (y - 63.5f) / 64.0f,
                            fz = (z - 63.5f) / 64.0f;
                const float r = std::sqrt(fx * fx + fy * fy + fz * fz);
                samples[static_cast<size_t>(x) + n * (y + static_cast<size_t>(n) * z)] =
                    static_cast<char>(r < 0.3f   ? 250
                                      : r < 0.6f ? 180
                                                 : 0);
            }
    harness::WriteFile(dir + "drag.raw", std::string(samples.begin(), samples.end()));
    harness::WriteFile(dir + "drag.vt",
                       "# drag benchmark volume\n1\n128 128 128 1\nRAW drag.raw\n");
    VolumeInfo info{};
    return renderer->LoadDataSet("drag.vt", dir, &info);
}

// One step of dragging an opacity point: the change notification through the renderer until
// the texture holds the new table (glFinish). The point moves up and down in opacity only, as
// a vertical drag does, so the visible bricks stay the same; value 0 stays transparent.
void BM_DragStep(benchmark::State& state)
{
    harness::MakeCurrent(renderer);
    harness::Set(renderer->Renderer(), &RenderSettings::preIntegration, state.range(0) != 0);
    TransferChannels channels;
    channels.red = MakeChannel(8);
    channels.green = channels.red;
    channels.blue = channels.red;
    channels.alpha = MakeChannel(8);
    channels.alpha.front().value = 0.0f;
    renderer->OnTransferPlotChanged(channels);
    renderer->Draw();
    glFinish();
    int step = 0;
    for (auto _ : state)
    {
        channels.alpha[3].value = 0.2f + 0.01f * static_cast<float>(step++ % 50);
        renderer->OnTransferPlotChanged(channels);
        glFinish();
    }
    harness::Set(renderer->Renderer(), &RenderSettings::preIntegration, false);
    harness::GLWindow::Get().MakeCurrent();
    state.counters["preintegrated"] = static_cast<double>(state.range(0));
}

}  // namespace

int main(int argc, char** argv)
{
    if (!harness::InitWx(argc, argv))
        return 1;
    harness::GLWindow::Get();
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "transfer benchmark");
    frame->Show(true);
    renderer = new RendererCanvas(frame, 320, 240);
    frame->SetClientSize(320, 240);
    harness::Settle(renderer, renderer->GetContext());
    if (!LoadShells())
        return 1;
    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
    // Full frames of 256 planes, cut at the visible bricks.
    harness::Set(renderer->Renderer(), &RenderSettings::planes, 256);
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    benchmark::RegisterBenchmark("BM_DragStep", BM_DragStep)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMicrosecond);
    harness::GLWindow::Get().MakeCurrent();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
