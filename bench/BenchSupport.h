// What the benchmarks share: starting the toolkit and a GL context, and the resident memory of
// the benchmark's own process for peak-memory counters.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "Harness.h"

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

}  // namespace bench
