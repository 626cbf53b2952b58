// Encoding movie frames: seconds per frame for MP4 (H.264) and WebM (VP9) at 640 x 480 and
// 1920 x 1080, with the cost of staging a frame (GIF's palette, a PNG frame) beside them; and
// the program itself: seconds per frame of "--movie" against one "--render" a frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "MovieWriter.h"

namespace
{

// A rendered-looking frame: a soft disc whose shading moves with the frame number, so that
// the encoder sees motion, not a still.
std::vector<uint8_t> Frame(int width, int height, int index)
{
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    const double cx = width * (0.4 + 0.2 * ((index % 20) / 20.0));
    const double cy = height * 0.5;
    const double radius = height * 0.4;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const double dx = (x - cx) / radius;
            const double dy = (y - cy) / radius;
            const double inside = 1.0 - (dx * dx + dy * dy);
            uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            const double shade = inside > 0.0 ? inside : 0.0;
            p[0] = uint8_t(255.0 * shade);
            p[1] = uint8_t(200.0 * shade * (0.5 + 0.5 * dx * dx));
            p[2] = uint8_t(40 + 120.0 * shade * shade);
        }
    }
    return rgb;
}

constexpr int kFramesPerMovie = 24;

// Whole movies of kFramesPerMovie frames (Open, the frames, Finish: the encoder's start and its
// delayed frames are part of the cost), reported as wall-clock seconds per frame (the encoders
// run threads of their own).
void BM_EncodeFrame(benchmark::State& state, MovieFormat format, const char* name)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < kFramesPerMovie; ++i)
    {
        frames.push_back(Frame(width, height, i));
    }
    char folder[] = "/tmp/halcosa-bench-movie-XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/" + name;
    std::string error;
    for (auto _ : state)
    {
        MovieWriter writer;
        bool written = writer.Open(path, format, width, height, 25, &error);
        for (size_t i = 0; written && i < frames.size(); ++i)
        {
            written = writer.AddFrame(frames[i].data(), size_t(width) * 3, false, &error);
        }
        if (!written || !writer.Finish(&error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["s/frame"] =
        benchmark::Counter(kFramesPerMovie, benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
    for (int i = 1; i <= kFramesPerMovie; ++i)
    {
        std::string frame = path;
        MovieFramePath(path, i, &frame);
        unlink(format == MovieFormat::PngSeries ? frame.c_str() : path.c_str());
    }
    rmdir(folder);
}

constexpr int kProgramFrames = 24;

// The program as a user runs it, on the caffeine data set with its transfer function: a
// "--movie" of kProgramFrames full-quality frames (start, load, drawing, encoding), or as many
// "--render" runs, one process a frame (what a script turning the view would cost). Reported as
// wall-clock seconds per frame. Needs an X display with GLX (xvfb-run).
void BM_ProgramFrames(benchmark::State& state, const char* format)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    char folder[] = "/tmp/halcosa-bench-program-XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string data = HALCOSA_SOURCE_DIR "/DataSets/caffeine";
    std::ostringstream common;
    common << "'" << data << ".vt' --plot '" << data << ".plot' --size " << width << "x" << height;
    const bool movie = std::string(format) != "render";
    const std::string out = std::string(folder) + "/out." + (movie ? format : "png");
    for (auto _ : state)
    {
        for (int i = 0; i < (movie ? 1 : kProgramFrames); ++i)
        {
            std::ostringstream command;
            command << "'" << HALCOSA_EXECUTABLE << "' " << common.str();
            if (movie)
                command << " --movie '" << out << "' --frames " << kProgramFrames;
            else
                command << " --render '" << out << "' --turn " << 360.0 * i / kProgramFrames
                        << ",0";
            command << " >/dev/null 2>&1";
            if (std::system(command.str().c_str()) != 0)
            {
                state.SkipWithError(("failed: " + command.str()).c_str());
                break;
            }
        }
    }
    state.counters["s/frame"] =
        benchmark::Counter(kProgramFrames, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
    unlink(out.c_str());
    rmdir(folder);
}

}  // namespace

BENCHMARK_CAPTURE(BM_ProgramFrames, MovieMp4, "mp4")
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ProgramFrames, RenderEachFrame, "render")
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_EncodeFrame, Mp4, MovieFormat::Mp4H264, "bench.mp4")
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.1);
BENCHMARK_CAPTURE(BM_EncodeFrame, WebM, MovieFormat::WebmVp9, "bench.webm")
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.1);
BENCHMARK_CAPTURE(BM_EncodeFrame, Gif, MovieFormat::Gif, "bench.gif")
    ->Args({640, 480})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.1);
BENCHMARK_CAPTURE(BM_EncodeFrame, PngSeries, MovieFormat::PngSeries, "bench_%04d.png")
    ->Args({640, 480})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.1);

BENCHMARK_MAIN();
