// Entry point: hands control to the toolkit, which creates the application object.
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "MainWindow.h"

wxIMPLEMENT_APP_NO_MAIN(VolumeRenderingApp);

int main(int argc, char** argv)
{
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
    return wxEntry(argc, argv);
}
