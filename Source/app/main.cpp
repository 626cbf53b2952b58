// Entry point: hands control to the toolkit, which creates the application object.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "BatchRender.h"
#include "MainWindow.h"

wxIMPLEMENT_APP_NO_MAIN(VolumeRenderingApp);

namespace
{

// "--render" among the options (before any "--") asks for a batch render.
bool AsksForRender(const std::vector<std::string>& arguments, bool* help)
{
    bool render = false;
    for (const std::string& argument : arguments)
    {
        if (argument == "--")
            break;
        render = render || argument == "--render";
        *help = *help || argument == "-h" || argument == "--help";
    }
    return render;
}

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

// Draws one frame into a file with the toolkit started but no main window; the exit status.
int RenderWithoutWindow(int argc, char** argv, const RenderOptions& options)
{
    RestartWithHugePages(argv);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "HalcosaRendering: --render needs an X display with OpenGL "
                             "(is DISPLAY set? without a desktop use xvfb-run)\n");
        return 1;
    }
    const int status = RunBatchRender(options);
    wxEntryCleanup();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // A batch render takes its own options; the file names stay the bytes they were given.
    const std::vector<std::string> rawArguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    bool help = false;
    if (AsksForRender(rawArguments, &help) && !help)
    {
        RenderOptions options;
        std::string error;
        if (!ParseRenderArguments(rawArguments, &options, &error))
        {
            std::fprintf(stderr, "HalcosaRendering: %s\n%s", error.c_str(),
                         CommandLineUsage().utf8_str().data());
            return 2;
        }
        return RenderWithoutWindow(argc, argv, options);
    }

    // The command line is checked before anything starts: "--help" and mistakes need no window.
    wxArrayString arguments;
    for (int i = 1; i < argc; ++i)
        arguments.Add(wxString(argv[i]));
    CommandLine line;
    wxString error;
    if (!ParseCommandLine(arguments, &line, &error))
    {
        std::fprintf(stderr, "HalcosaRendering: %s\n%s", error.utf8_str().data(),
                     CommandLineUsage().utf8_str().data());
        return 2;
    }
    if (line.help)
    {
        std::fputs(CommandLineUsage().utf8_str().data(), stdout);
        return 0;
    }

    RestartWithHugePages(argv);
    return wxEntry(argc, argv);
}
