// Benchmarks of the two-dimensional editor: the joint histogram's picture made from 256 x 256
// counts, and one repaint of the view with a number of widgets (what every drag step costs),
// beside one repaint of the one-dimensional plot as the floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "ClassificationEditor.h"
#include "Harness.h"
#include "TransferFunctionPlot.h"

namespace
{

wxFrame* frame = nullptr;
ClassificationEditor* editor = nullptr;
TransferFunctionPlot* plot = nullptr;

// Counts like a CT's: three materials at gradient 0 and arches between them, over noise.
std::vector<uint32_t> MakeHistogram()
{
    std::vector<uint32_t> counts(256 * 256);
    for (int g = 0; g < 256; ++g)
        for (int v = 0; v < 256; ++v)
            counts[g * 256 + v] = static_cast<uint32_t>((v * 7 + g * 13) % 5);
    for (int v = 20; v <= 210; ++v)
    {
        const int g = static_cast<int>(200.0 * std::sin(M_PI * (v - 20) / 190.0));
        counts[g * 256 + v] += 3000;
    }
    for (int m : {20, 110, 210})
        counts[m] += 1000000;
    return counts;
}

void BM_JointHistogramPicture(benchmark::State& state)
{
    const std::vector<uint32_t> counts = MakeHistogram();
    for (auto _ : state)
        benchmark::DoNotOptimize(editor->SetJointHistogram(counts));
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_JointHistogramPicture)->Unit(benchmark::kMillisecond);

// One repaint of the view with range(0) widgets of 64 x 64 units, soft-edged, spread over the
// area, onto a memory bitmap of the view's size.
void BM_EditorRepaint(benchmark::State& state)
{
    editor->SetJointHistogram(MakeHistogram());
    std::vector<ClassWidget> widgets;
    for (int i = 0; i < state.range(0); ++i)
    {
        ClassWidget widget;
        widget.valueMin = static_cast<float>((i * 37) % 190);
        widget.valueMax = widget.valueMin + 64.0f;
        widget.gradientMin = static_cast<float>((i * 53) % 190);
        widget.gradientMax = widget.gradientMin + 64.0f;
        widget.softness = 0.5f;
        widgets.push_back(widget);
    }
    editor->SetWidgets(widgets);
    editor->Select(0);
    wxBitmap bitmap(ClassificationEditor::VIEW_WIDTH, ClassificationEditor::HEIGHT, 24);
    wxMemoryDC dc(bitmap);
    for (auto _ : state)
        editor->Draw(dc);
    state.counters["widgets"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_EditorRepaint)->Arg(0)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

// The floor: one repaint of the one-dimensional plot with its histogram shown.
void BM_PlotRepaint(benchmark::State& state)
{
    plot->SetShowHistogram(true);
    wxBitmap bitmap(TransferFunctionPlot::WIDTH, TransferFunctionPlot::HEIGHT, 24);
    wxMemoryDC dc(bitmap);
    for (auto _ : state)
        plot->Draw(dc);
}
BENCHMARK(BM_PlotRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!harness::InitWx(argc, argv))
    {
        std::fprintf(stderr,
                     "The toolkit could not start: is DISPLAY set to a running X server?\n");
        return 1;
    }
    frame = new wxFrame(nullptr, wxID_ANY, "classification editor benchmark");
    TransferDocument document;
    editor = new ClassificationEditor(frame, document);
    plot = new TransferFunctionPlot(frame, document);
    frame->Show(true);
    harness::Pump(100);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    frame->Destroy();
    harness::Pump(20);
}
