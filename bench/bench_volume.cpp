// Loading a 256^3 data set: the CPU side against a floor pass, allocation alone, the texel
// arithmetic alone (per kernel, and on uniform and random data), the whole load with the
// upload, and the peak memory of a load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "BenchSupport.h"
#include "VolumeTexture.h"

namespace
{

constexpr uint32_t SIDE = 256;
constexpr double SAMPLES = double(SIDE) * SIDE * SIDE;

// A sphere-like density with noise, written once per run.
struct DataSet
{
    std::string folder;
    std::string name = "bench.vt";
    std::string raw;
    std::vector<uint8_t> samples;

    DataSet()
    {
        folder = harness::TempDir() + "/";
        raw = folder + "bench.raw";
        samples.resize(size_t(SIDE) * SIDE * SIDE);
        uint32_t noise = 12345;
        size_t i = 0;
        for (uint32_t z = 0; z < SIDE; ++z)
            for (uint32_t y = 0; y < SIDE; ++y)
                for (uint32_t x = 0; x < SIDE; ++x, ++i)
                {
                    const int dx = int(x) - 128, dy = int(y) - 128, dz = int(z) - 128;
                    const int r2 = dx * dx + dy * dy + dz * dz;
                    noise = noise * 1664525u + 1013904223u;
                    const int density = r2 < 100 * 100 ? 200 - r2 / 60 : 20;
                    samples[i] = static_cast<uint8_t>(density + int(noise >> 29));
                }
        harness::WriteFile(folder + name, "# benchmark\n1\n256 256 256 1\nRAW bench.raw\n");
        harness::WriteFile(raw, std::string(samples.begin(), samples.end()));
    }

    static const DataSet& Get()
    {
        static const DataSet dataSet;
        return dataSet;
    }
};

template <typename Work>
double PeakMiB(Work work)
{
    bench::ResetPeak();
    const long before = bench::StatusKiB("VmRSS:");
    work();
    return double(bench::StatusKiB("VmHWM:") - before) / 1024.0;
}

void SetPerSample(benchmark::State& state)
{
    state.counters["per_sample"] = benchmark::Counter(
        SAMPLES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What LoadRaw does short of GL: parse, open, allocate, read, gradients, histogram.
bool LoadCpuSide(TexelKernel kernel, TexelBlock* block, uint32_t histogram[256])
{
    const DataSet& data = DataSet::Get();
    std::ifstream description(data.folder + data.name);
    VolumeDescription parsed;
    if (ParseVolumeDescription(description, &parsed) != VolumeDescriptionStatus::Ok)
        return false;
    const TexelLayout layout = MakeTexelLayout(parsed.width, parsed.height, parsed.depth);
    return ReadRawVolume(data.folder + parsed.dataFile, layout, block, histogram, kernel) ==
           RawVolumeStatus::Ok;
}

void BM_LoadCpuSide(benchmark::State& state)
{
    const TexelKernel kernel = state.range(0) ? TexelKernel::Fastest : TexelKernel::Scalar;
    uint32_t histogram[256];
    state.counters["peak_MiB"] = PeakMiB(
        [&]
        {
            TexelBlock block;
            LoadCpuSide(kernel, &block, histogram);
        });
    for (auto _ : state)
    {
        TexelBlock block;
        if (!LoadCpuSide(kernel, &block, histogram))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(block.Data());
        // The block is freed inside the iteration, as a load does.
    }
    SetPerSample(state);
}
BENCHMARK(BM_LoadCpuSide)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("vector")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The least a load can do: read the samples and put each into the R byte of a block that is
// already allocated and touched.
void BM_FloorPass(benchmark::State& state)
{
    const DataSet& data = DataSet::Get();
    const TexelLayout layout = MakeTexelLayout(SIDE, SIDE, SIDE);
    TexelBlock block;
    block.Allocate(layout.BlockBytes());
    std::memset(block.Data(), 0, block.Size());
    std::vector<uint8_t> slice(size_t(SIDE) * SIDE);
    for (auto _ : state)
    {
        std::ifstream in(data.raw, std::ios::binary);
        uint8_t* texels = block.Data();
        for (uint32_t z = 0; z < SIDE; ++z)
        {
            in.read(reinterpret_cast<char*>(slice.data()), std::streamsize(slice.size()));
            const uint8_t* s = slice.data();
            uint8_t* out = texels + layout.TexelOffset(0, 0, z);
            for (size_t i = 0; i < slice.size(); ++i)
                out[4 * i] = s[i];
        }
        benchmark::DoNotOptimize(texels);
        benchmark::ClobberMemory();
    }
    SetPerSample(state);
}
BENCHMARK(BM_FloorPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fresh 64 MiB block touched once per 4 KiB page, then freed: huge pages (the loader's
// block) against plain 4 KiB pages.
void BM_AllocateAndTouch(benchmark::State& state)
{
    const size_t bytes = size_t(SIDE) * SIDE * SIDE * 4;
    for (auto _ : state)
    {
        if (state.range(0))
        {
            TexelBlock block;
            block.Allocate(bytes);
            for (size_t i = 0; i < bytes; i += 4096)
                block.Data()[i] = 1;
            benchmark::DoNotOptimize(block.Data());
        }
        else
        {
            void* p =
                mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            madvise(p, bytes, MADV_NOHUGEPAGE);
            for (size_t i = 0; i < bytes; i += 4096)
                static_cast<uint8_t*>(p)[i] = 1;
            benchmark::DoNotOptimize(p);
            munmap(p, bytes);
        }
    }
    SetPerSample(state);
}
BENCHMARK(BM_AllocateAndTouch)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("huge_pages")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The gradient, histogram and texel arithmetic alone, samples in memory, block touched; per
// kernel (0 scalar, 1 AVX2, 2 AVX-512).
void BM_FillOnly(benchmark::State& state)
{
    const TexelKernel kernels[] = {TexelKernel::Scalar, TexelKernel::Avx2, TexelKernel::Avx512};
    const TexelKernel kernel = kernels[state.range(0)];
    if (!TexelKernelAvailable(kernel))
    {
        state.SkipWithError("this processor cannot run the kernel");
        return;
    }
    const DataSet& data = DataSet::Get();
    const TexelLayout layout = MakeTexelLayout(SIDE, SIDE, SIDE);
    TexelBlock block;
    block.Allocate(layout.BlockBytes());
    std::memset(block.Data(), 0, block.Size());
    uint32_t histogram[256];
    for (auto _ : state)
    {
        FillTexelBlock(data.samples.data(), layout, block.Data(), histogram, kernel);
        benchmark::DoNotOptimize(block.Data());
    }
    SetPerSample(state);
}
BENCHMARK(BM_FillOnly)
    ->Arg(2)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("kernel")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same on data without noise: a zero field (as the air around a scan), where every
// histogram count lands in one bin and every gradient is zero, and random bytes.
void BM_FillOther(benchmark::State& state)
{
    const TexelLayout layout = MakeTexelLayout(SIDE, SIDE, SIDE);
    std::vector<uint8_t> samples(layout.SampleCount(), 0);
    if (state.range(0))
    {
        uint32_t noise = 777;
        for (uint8_t& s : samples)
        {
            noise = noise * 1664525u + 1013904223u;
            s = static_cast<uint8_t>(noise >> 24);
        }
    }
    TexelBlock block;
    block.Allocate(layout.BlockBytes());
    std::memset(block.Data(), 0, block.Size());
    uint32_t histogram[256];
    for (auto _ : state)
    {
        FillTexelBlock(samples.data(), layout, block.Data(), histogram);
        benchmark::DoNotOptimize(block.Data());
    }
    SetPerSample(state);
}
BENCHMARK(BM_FillOther)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("random")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// VolumeTexture::Load from the description file to the uploaded texture, with the gradient
// magnitudes and their histograms (magnitudes:1, what a load does) or without them.
void BM_LoadWithUpload(benchmark::State& state)
{
    const DataSet& data = DataSet::Get();
    harness::GLWindow::Get().MakeCurrent();
    VolumeTexture texture;
    LoadOptions options;
    options.magnitudes = state.range(0) != 0;
    texture.SetLoadTesting(options);
    state.counters["peak_MiB"] = PeakMiB([&] { texture.Load(data.name, data.folder, nullptr); });
    for (auto _ : state)
    {
        if (!texture.Load(data.name, data.folder, nullptr))
            state.SkipWithError("load failed");
        glFinish();
    }
    SetPerSample(state);
}
BENCHMARK(BM_LoadWithUpload)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("magnitudes")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!bench::StartGL(argc, argv))
        return 1;
    DataSet::Get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
