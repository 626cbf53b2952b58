// Benchmarks of the transfer function: sampling the four channels, the whole Build with its
// texture upload (also with the pre-integrated table), the pre-integrated table alone, and
// reading a ".plot" file from memory.
#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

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

}  // namespace

int main(int argc, char** argv)
{
    if (!harness::InitWx(argc, argv))
        return 1;
    harness::GLWindow::Get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
