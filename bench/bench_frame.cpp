// A full textured frame of the renderer: 640 x 480, a 256^3 data set, 64 to 512 planes; lit with
// a specular highlight; and the cost of switching the gradient operator.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/frame.h>

#include "RendererCanvas.h"
#include "Harness.h"
#include "TransferFunctionPlot.h"
#include "TransferFunctionWidget.h"
#include "TransferPlotChangeListner.h"

namespace
{

RendererCanvas* renderer = nullptr;

// A 256^3 volume with nested soft shells and some texture, written once to a temporary folder.
std::string MakeVolume()
{
    const std::string dir = harness::TempDir() + "/";
    const int n = 256;
    std::vector<uint8_t> samples(static_cast<size_t>(n) * n * n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                const float fx = (x - 127.5f) / 128.0f, fy = (y - 127.5f) / 128.0f,
                            fz = (z - 127.5f) / 128.0f;
                const float r = std::sqrt(fx * fx + fy * fy + fz * fz);
                float v = 0.0f;
                if (r < 0.9f)
                    v = 60.0f + 40.0f * std::sin(12.0f * fx) * std::cos(9.0f * fy);
                if (r < 0.6f)
                    v = 180.0f + 30.0f * std::sin(20.0f * fz);
                if (r < 0.3f)
                    v = 250.0f;
                samples[static_cast<size_t>(x) + n * (y + static_cast<size_t>(n) * z)] =
                    static_cast<uint8_t>(v);
            }
    harness::WriteFile(dir + "bench.raw", std::string(samples.begin(), samples.end()));
    harness::WriteFile(dir + "bench.vt", "# benchmark volume\n1\n256 256 256 1\nRAW bench.raw\n");
    return dir;
}

TransferFunctionPlot* plot = nullptr;

void BM_TexturedFrame(benchmark::State& state)
{
    harness::Set(renderer->Renderer(), &RenderSettings::planes, static_cast<int>(state.range(0)));
    renderer->Draw();
    glFinish();
    for (auto _ : state)
    {
        renderer->Draw();
        glFinish();
    }
    state.counters["planes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_TexturedFrame)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same frame lit with the light following the view and a specular highlight: the cost of
// the highlight's per-fragment power and of the light's vectors, against BM_TexturedFrame.
void BM_TexturedFrameSpecular(benchmark::State& state)
{
    LightSettings light;
    light.followsView = true;
    light.specular = 0.5f;
    harness::Change(renderer->Renderer(), [&](RenderSettings& s) { s.light = light; });
    BM_TexturedFrame(state);
    harness::Change(renderer->Renderer(), [&](RenderSettings& s) { s.light = LightSettings(); });
}
BENCHMARK(BM_TexturedFrameSpecular)
    ->Arg(256)
    ->Arg(512)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Switching "Smooth Gradients" on and off again: the texture read back, its normals recomputed
// by each operator and uploaded in place, twice per iteration.
void BM_SmoothGradientsToggle(benchmark::State& state)
{
    for (auto _ : state)
    {
        renderer->SetSmoothGradients(true);
        renderer->SetSmoothGradients(false);
        glFinish();
    }
}
BENCHMARK(BM_SmoothGradientsToggle)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame with the sample head and its own transfer function, where one is built.
void BM_TexturedFrameHeadPlot(benchmark::State& state)
{
    const std::string plotFile = std::string(HALCOSA_SOURCE_DIR) + "/DataSets/head.plot";
    LoadTransferFunction(plot->GetDocument(), plotFile.c_str());
    BM_TexturedFrame(state);
    plot->GetDocument().Reset();
}

// The head's frame classified by gradient magnitude (CT Bone's curve: the low magnitudes
// hidden) and by a widget over value and magnitude, against BM_TexturedFrameHeadPlot: the
// second texture's fetch and the two-dimensional lookup. Also the texture memory of each.
// `kind`: 0 CT Bone's gradient curve, 1 a widget on the bone's boundary, 2 a widget of opacity 0
// (the table over value and magnitude then equals the plain one in every row: the same picture,
// so the difference is the cost of the second texture and the lookup alone, without the early
// termination that more opaque pictures reach sooner).
void HeadPlotClassified(benchmark::State& state, int kind)
{
    const bool widget = kind != 0;
    const std::string plotFile = std::string(HALCOSA_SOURCE_DIR) + "/DataSets/head.plot";
    LoadTransferFunction(plot->GetDocument(), plotFile.c_str());
    TransferState classified = plot->GetDocument().GetState();
    classified.classification.gradient = {{0.0f, 0}, {0.0f, 20}, {1.0f, 45}, {1.0f, 255}};
    if (widget)
    {
        ClassWidget w;
        w.valueMin = 150.0f;
        w.valueMax = 220.0f;
        w.gradientMin = 60.0f;
        w.gradientMax = 255.0f;
        w.opacity = 0.4f;
        w.softness = 0.3f;
        if (kind == 2)
            w.opacity = 0.0f;
        classified.classification.gradient = Classification().gradient;
        classified.classification.widgets = {w};
    }
    plot->GetDocument().SetState(classified);
    if (!renderer->Renderer().Parts().classified)
        state.SkipWithError("not classified");
    const VolumeTexture& texture = renderer->Renderer().Parts().volume;
    const double texels =
        double(texture.TextureWidth()) * texture.TextureHeight() * texture.TextureDepth();
    state.counters["volume_MiB"] = 4.0 * texels / (1 << 20);
    state.counters["magnitude_MiB"] =
        texture.MagnitudeTextureName() != 0 ? texels / (1 << 20) : 0.0;
    BM_TexturedFrame(state);
    plot->GetDocument().Reset();
}

void BM_TexturedFrameHeadPlotGradient(benchmark::State& state)
{
    HeadPlotClassified(state, 0);
}

void BM_TexturedFrameHeadPlotWidget(benchmark::State& state)
{
    HeadPlotClassified(state, 1);
}

void BM_TexturedFrameHeadPlotSameTable(benchmark::State& state)
{
    HeadPlotClassified(state, 2);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!harness::InitWx(argc, argv))
        return 1;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "frame benchmark");
    frame->Show(true);
    renderer = new RendererCanvas(frame, 640, 480);
    frame->SetClientSize(640, 480);
    harness::Settle(renderer, renderer->GetContext());

    // The plot's document and its link to the canvas last as long as the program.
    TransferDocument* document = new TransferDocument();
    plot = new TransferFunctionPlot(frame, *document);
    plot->Hide();
    // Builds the default transfer-function texture.
    (new TransferListenerLink(*document))->SetListener(renderer);
    VolumeInfo info{};
    // The sample head when the build has made it, else a synthetic volume of the same size.
    const std::string dataSets = std::string(HALCOSA_SOURCE_DIR) + "/DataSets/";
    FILE* head = std::fopen((dataSets + "head.raw").c_str(), "rb");
    if (head)
    {
        std::fclose(head);
        if (!renderer->LoadDataSet("head.vt", dataSets, &info))
            return 1;
        std::printf("data set: DataSets/head.vt (%ux%ux%u)\n", info.width, info.height, info.depth);
        benchmark::RegisterBenchmark("BM_TexturedFrameHeadPlot", BM_TexturedFrameHeadPlot)
            ->Arg(64)
            ->Arg(128)
            ->Arg(256)
            ->Arg(512)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (const auto& classified :
             {std::make_pair("BM_TexturedFrameHeadPlotGradient", BM_TexturedFrameHeadPlotGradient),
              std::make_pair("BM_TexturedFrameHeadPlotWidget", BM_TexturedFrameHeadPlotWidget),
              std::make_pair("BM_TexturedFrameHeadPlotSameTable",
                             BM_TexturedFrameHeadPlotSameTable)})
            benchmark::RegisterBenchmark(classified.first, classified.second)
                ->Arg(256)
                ->Arg(512)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    else if (!renderer->LoadDataSet("bench.vt", MakeVolume(), &info))
        return 1;
    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    _exit(0);
}
