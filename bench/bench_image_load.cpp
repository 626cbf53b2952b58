// Loading volume image files: the whole load (read, mapping, gradients, texel block, upload)
// and its parts, with the peak memory of a whole load.
//
//     bench_image_load FILE...    (each FILE a volume image, e.g. from bench/image_load_peer.py)
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "VolumeImageFile.h"
#include "VolumeTexture.h"

namespace
{

// Peak resident memory of this process while `work` runs, in MiB, from the kernel's
// high-water mark reset just before.
template <typename Work>
double PeakMiB(Work work)
{
    bench::ResetPeak();
    work();
    return double(bench::StatusKiB("VmHWM:")) / 1024.0;
}

double SampleCount(const ScalarVolume& volume)
{
    return double(volume.width) * volume.height * volume.depth;
}

std::string Folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string Name(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// VolumeTexture::Load from the file to the uploaded texture. The first load, outside the
// timing, gives the peak memory: this process's and the reading child's.
void WholeLoad(benchmark::State& state, const std::string& path, bool magnitudes)
{
    LoadOptions options;
    options.magnitudes = magnitudes;
    harness::GLWindow::Get().MakeCurrent();
    const double before = double(bench::StatusKiB("VmRSS:")) / 1024.0;
    double peak = 0.0;
    {
        VolumeTexture texture;
        texture.SetLoadTesting(options);
        peak = PeakMiB([&] { texture.Load(Name(path), Folder(path), nullptr); });
    }
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    state.counters["peak_MiB"] = peak;
    state.counters["resident_before_MiB"] = before;
    state.counters["reader_peak_MiB"] = double(children.ru_maxrss) / 1024.0;
    VolumeTexture texture;
    texture.SetLoadTesting(options);
    for (auto _ : state)
    {
        if (!texture.Load(Name(path), Folder(path), nullptr))
            state.SkipWithError("load failed");
        glFinish();
    }
}

// ReadVolumeImage alone: the file's samples in memory.
void ReadOnly(benchmark::State& state, const std::string& path)
{
    for (auto _ : state)
    {
        ScalarVolume volume;
        std::string error;
        if (!ReadVolumeImage(path, &volume, &error))
            state.SkipWithError(error.c_str());
    }
}

// FillTexelsFromScalars alone: mapping, gradients and histogram into a tight block.
void FillOnly(benchmark::State& state, const std::string& path)
{
    ScalarVolume volume;
    std::string error;
    if (!ReadVolumeImage(path, &volume, &error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const AxisMap axes = DisplayAxes(volume.direction);
    const std::array<uint32_t, 3> dims = DisplayDimensions(volume, axes);
    const TexelLayout layout = MakeTightLayout(dims[0], dims[1], dims[2]);
    std::vector<uint8_t> texels(layout.BlockBytes());
    uint32_t histogram[256];
    for (auto _ : state)
    {
        FillTexelsFromScalars(volume, axes, layout, texels.data(), histogram);
        benchmark::DoNotOptimize(texels.data());
    }
    state.counters["ns_per_sample"] = benchmark::Counter(
        SampleCount(volume) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!bench::StartGL(argc, argv))
        return 1;
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
    {
        const std::string path = argv[i];
        const std::string name = Name(path);
        // The whole load as the program makes it, and without the gradient magnitudes.
        benchmark::RegisterBenchmark(("WholeLoad/" + name).c_str(), WholeLoad, path, true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(("WholeLoadNoMagnitudes/" + name).c_str(), WholeLoad, path,
                                     false)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(("ReadOnly/" + name).c_str(), ReadOnly, path)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(("FillOnly/" + name).c_str(), FillOnly, path)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
