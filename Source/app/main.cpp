// Entry point: parses the command line, then draws a batch render or hands control to the toolkit.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "App.h"
#include "BatchRender.h"
#include "ParaViewBatch.h"
#include "SliceRender.h"
#include "CommandLine.h"

wxIMPLEMENT_APP_NO_MAIN(VolumeRenderingApp);

namespace
{

// Restarts the program once with huge pages for its large blocks; returns if it cannot.
void RestartWithHugePages(char** argv)
{
    // A loaded volume lives in blocks of up to 64 MiB (our texel block, the driver's copy of
    // the texture). Faulted in 4 KiB at a time they cost about 200 ms per load; backed by
    // transparent huge pages, a few milliseconds. The allocator reads this setting only at
    // start-up, so the program starts itself again once with it; if that fails it just runs.
    // HALCOSA_NO_RESTART (any value) skips this, for example under a debugger, and so does a
    // GLIBC_TUNABLES that is already set.
    if (!std::getenv("GLIBC_TUNABLES") && !std::getenv("HALCOSA_NO_RESTART"))
    {
        setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1);
        execv("/proc/self/exe", argv);
    }
}

// Draws one frame (or a movie) into a file with an offscreen context: no toolkit, no display.
int RenderWithoutWindow(char** argv, const RenderOptions& options)
{
    RestartWithHugePages(argv);
    return RunBatchRender(options);
}

}  // namespace

int main(int argc, char** argv)
{
    // The command line is checked before anything starts: "--help" and mistakes need no window.
    // The file names stay the bytes they were given.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(arguments, &line, &error))
    {
        std::fprintf(stderr, "HalcosaRendering: %s\n%s", error.c_str(), CommandLineUsage());
        return 2;
    }
    // Batch work needs no window system: it is done before the toolkit starts (a slice view
    // and a ParaView export need no GL either).
    if (line.render && line.renderOptions.paraView)
        return RunParaViewExport(line.renderOptions);
    if (line.render && line.renderOptions.sliceView)
        return RunSliceRender(line.renderOptions);
    if (line.render)
        return RenderWithoutWindow(argv, line.renderOptions);
    if (line.help)
    {
        std::fputs(CommandLineUsage(), stdout);
        return 0;
    }

    RestartWithHugePages(argv);
    // The toolkit takes this application object instead of making its own.
    auto* app = new VolumeRenderingApp;
    app->SetCommandLine(line);
    wxApp::SetInstance(app);
    // The toolkit gets the program's name only: the command line has been parsed, and the
    // toolkit would refuse a file name that is not UTF-8 with a message box of its own.
    int toolkitArgc = argc > 0 ? 1 : 0;
    return wxEntry(toolkitArgc, argv);
}
