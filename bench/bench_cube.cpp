// Slicing-plane rebuilds: the arithmetic alone, the buffer upload alone, and both together.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "CoreTestUtil.h"
#include "Cube.h"
#include "Harness.h"

namespace
{

// A camera orbit: every iteration slices along a new direction, as while the user drags.
const std::vector<Vector3>& Directions()
{
    // Built on the first call only. The benchmarks fetch the reference before their timed loops,
    // so no sine or cosine is counted.
    static const std::vector<Vector3> directions = []
    {
        std::vector<Vector3> result;
        for (int i = 0; i < 1024; ++i)
        {
            // Over the 1024 steps the yaw makes a little over two turns, while the pitch swings
            // between 0.05 and 0.55 radians, so the view never points straight up or down. Step 0
            // has yaw 0 and pitch 0.3, which gives about (0, -0.296, -0.955).
            const float yaw = 0.0137f * static_cast<float>(i);
            const float pitch = 0.3f + 0.25f * std::sin(0.011f * static_cast<float>(i));
            result.push_back(Normalize(Vector3(std::sin(yaw) * std::cos(pitch), -std::sin(pitch),
                                               -std::cos(yaw) * std::cos(pitch))));
        }
        return result;
    }();
    return directions;
}

using testutil::UnitFrame;

// Sized by the limits and not by the plane count, so one block serves every argument of a
// benchmark.
struct Scratch
{
    SliceVertex vertices[MAX_SLICE_VERTICES];
    uint16_t indices[MAX_SLICE_INDICES];
};

void BM_ComputeSlices(benchmark::State& state)
{
    const int planes = static_cast<int>(state.range(0));
    const CubeFrame frame = UnitFrame();
    const auto& directions = Directions();
    auto scratch = std::make_unique<Scratch>();
    size_t i = 0;
    for (auto _ : state)
    {
        // The index wraps after the last direction, so the loop can run for as many iterations as
        // the library chooses.
        const SliceCounts counts = BuildSlices(frame, directions[i++ % directions.size()], planes,
                                               scratch->vertices, scratch->indices);
        // Nothing reads the slices, so without these two calls the compiler could drop the work
        // being measured.
        benchmark::DoNotOptimize(counts);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComputeSlices)->Arg(1)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

// The same glBufferSubData calls as Cube::UpdatePlanes, on slices computed beforehand.
void BM_UploadSlices(benchmark::State& state)
{
    const int planes = static_cast<int>(state.range(0));
    harness::GLWindow::Get().MakeCurrent();
    auto cube = std::make_unique<Cube>();
    cube->Init();
    const CubeFrame frame = UnitFrame();
    const auto& directions = Directions();
    // The largest index used below is 15 * 37 = 555, inside the 1024 directions. Neighbouring
    // variants lie about half a radian of yaw apart.
    const size_t variants = 16;
    std::vector<std::unique_ptr<Scratch>> data;
    std::vector<SliceCounts> counts;
    for (size_t v = 0; v < variants; ++v)
    {
        data.push_back(std::make_unique<Scratch>());
        counts.push_back(BuildSlices(frame, directions[v * 37], planes, data.back()->vertices,
                                     data.back()->indices));
    }
    size_t i = 0;
    for (auto _ : state)
    {
        const size_t v = i++ % variants;
        glBindBuffer(GL_ARRAY_BUFFER, cube->GetSliceVertexBuffer());
        // Only the filled front part is sent. Its size follows this variant's own counts, which
        // can differ from one direction to the next.
        glBufferSubData(GL_ARRAY_BUFFER, 0, counts[v].vertexCount * sizeof(SliceVertex),
                        data[v]->vertices);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, cube->GetSliceIndexBuffer());
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, counts[v].indexCount * sizeof(uint16_t),
                        data[v]->indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // Outside the timed loop, so the figure is the cost of issuing the uploads; waiting here keeps
    // leftover work out of the next benchmark.
    glFinish();
}
BENCHMARK(BM_UploadSlices)->Arg(1)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

// What the renderer pays when the camera turns: Cube::SetViewDirection (normalise, compute,
// upload).
void BM_FullRebuild(benchmark::State& state)
{
    const int planes = static_cast<int>(state.range(0));
    harness::GLWindow::Get().MakeCurrent();
    auto cube = std::make_unique<Cube>();
    cube->Init();
    cube->SetNumberOfPlanes(planes);
    const auto& directions = Directions();
    size_t i = 0;
    for (auto _ : state)
        cube->SetViewDirection(directions[i++ % directions.size()]);
    glFinish();
    // Read once after the loop, so it describes the last direction sliced and is no average.
    state.counters["triangles"] = cube->GetTriangleCount();
}
BENCHMARK(BM_FullRebuild)->Arg(1)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

// The rebuild between frames that draw the slices, so the driver may have to wait for or copy
// a buffer that a previous draw still uses.
void BM_RebuildAndDraw(benchmark::State& state)
{
    const int planes = static_cast<int>(state.range(0));
    harness::GLWindow::Get().MakeCurrent();
    auto cube = std::make_unique<Cube>();
    cube->Init();
    cube->SetNumberOfPlanes(planes);
    // A fixed, small viewport keeps the pixel work the same from run to run.
    glViewport(0, 0, 320, 240);
    const auto& directions = Directions();
    size_t i = 0;
    // There is no glFinish between iterations, so earlier draws may still be pending when the next
    // rebuild writes the buffers.
    for (auto _ : state)
    {
        cube->SetViewDirection(directions[i++ % directions.size()]);
        cube->DrawPlanes();
    }
    glFinish();
}
BENCHMARK(BM_RebuildAndDraw)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The library takes its own flags out of argv first; whatever is still there after the
    // toolkit's start is reported as an error below.
    benchmark::Initialize(&argc, argv);
    if (!harness::InitWx(argc, argv))
    {
        std::fprintf(stderr,
                     "The toolkit could not start: is DISPLAY set to a running X server?\n");
        return 1;
    }
    harness::GLWindow::Get();
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // _exit does not flush stdio, so results still buffered for a pipe or file would be lost
    // without this.
    std::fflush(stdout);
    // Skip toolkit and driver tear-down, as the tests do.
    _exit(0);
}
