// What the benchmarks share: starting the toolkit and a GL context, and the resident memory of
// the benchmark's own process for peak-memory counters.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "RendererCanvas.h"
#include "Harness.h"
#include "TransferFunctionPlot.h"
#include "TransferFunctionWidget.h"
#include "TransferPlotChangeListner.h"

namespace bench
{

// A resident set figure of this process ("VmRSS:", "VmHWM:"), in KiB (Linux); -1 if unknown.
inline long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::stol(line.substr(length + 1));
    return -1;
}

// Resets the kernel's high-water mark of resident memory, so that a later "VmHWM:" shows the
// peak from here on.
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Starts the toolkit and the harness's GL window; says why on stderr and returns false when
// there is no display to start them on.
inline bool StartGL(int argc, char** argv)
{
    if (!harness::InitWx(argc, argv))
    {
        std::fprintf(stderr,
                     "The toolkit could not start: is DISPLAY set to a running X server?\n");
        return false;
    }
    harness::GLWindow::Get();
    return true;
}

// The median of the values; -1 for none.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? -1.0 : (n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

// One frame of the canvas, timed to the finished drawing, in milliseconds.
inline double FrameMs(RendererCanvas* renderer)
{
    const auto start = std::chrono::steady_clock::now();
    renderer->Draw();
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Starts the toolkit and shows a frame whose client area is a canvas of width x height, settled,
// with a hidden transfer-function plot that feeds it and "Use Texture" on. False, with the
// reason on stderr, when there is no display.
inline bool OpenCanvas(int argc, char** argv, const char* title, int width, int height,
                       RendererCanvas** renderer, TransferFunctionPlot** plot)
{
    if (!harness::InitWx(argc, argv))
    {
        std::fprintf(stderr,
                     "The toolkit could not start: is DISPLAY set to a running X server?\n");
        return false;
    }
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, title);
    frame->Show(true);
    *renderer = new RendererCanvas(frame, width, height);
    frame->SetClientSize(width, height);
    harness::Settle(*renderer, (*renderer)->GetContext());
    // The plot's document and its link to the canvas last as long as the program.
    TransferDocument* document = new TransferDocument();
    *plot = new TransferFunctionPlot(frame, *document);
    (*plot)->Hide();
    (new TransferListenerLink(*document))->SetListener(*renderer);
    harness::Set((*renderer)->Renderer(), &RenderSettings::useTexture, true);
    return true;
}

// An MRI-like head, 256^3, as "mri.vt", "mri.raw" and "mri.plot" in the folder (ending in a
// separator): noisy air (0..35) around an ellipsoid with a bright scalp, a dark skull, grey brain
// with folds and dark ventricles. Its transfer function hides everything below 45 (the air) and
// shows the scalp faintly and the brain more.
inline void WriteMriLike(const std::string& folder)
{
    const uint32_t n = 256;
    std::string samples(size_t(n) * n * n, '\0');
    uint32_t noise = 31337;
    size_t i = 0;
    for (uint32_t z = 0; z < n; ++z)
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x, ++i)
            {
                noise = noise * 1664525u + 1013904223u;
                const float jitter = static_cast<float>(noise >> 26);  // 0..63
                const float dx = (x - 127.5f) / 92.0f, dy = (y - 134.0f) / 110.0f,
                            dz = (z - 127.5f) / 100.0f;
                const float r = std::sqrt(dx * dx + dy * dy + dz * dz);
                float v = jitter * 0.55f;  // air: 0..35
                if (r < 1.0f)
                    v = 150.0f + jitter * 0.3f;  // scalp
                if (r < 0.93f)
                    v = 30.0f + jitter * 0.2f;  // skull, dark in MRI
                if (r < 0.86f)
                    v = 95.0f +
                        35.0f * std::sin(14.0f * dx) * std::sin(11.0f * dy) * std::sin(9.0f * dz) +
                        jitter * 0.2f;  // brain
                const float vx = dx / 0.18f, vy = (dy - 0.05f) / 0.3f, vz = dz / 0.35f;
                if (vx * vx + vy * vy + vz * vz < 1.0f)
                    v = 20.0f;  // ventricles
                samples[i] = static_cast<char>(static_cast<uint8_t>(std::min(v, 255.0f)));
            }
    harness::WriteFile(folder + "mri.raw", samples);
    harness::WriteFile(folder + "mri.vt", "1\n256 256 256 1\nRAW mri.raw\n");
    harness::WriteFile(folder + "mri.plot",
                       "r 3\n0 0.8\n100 0.9\n255 1\n"
                       "g 3\n0 0.6\n100 0.7\n255 0.9\n"
                       "b 3\n0 0.5\n100 0.6\n255 0.8\n"
                       "a 6\n0 0\n45 0\n60 0.01\n110 0.03\n140 0.02\n255 0.15\n");
}

}  // namespace bench
