// main() of every test executable: GoogleTest on top of a running toolkit.
#include <cstdio>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Harness.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!harness::InitWx(argc, argv))
    {
        std::fprintf(stderr,
                     "The toolkit could not start: is DISPLAY set to a running X server?\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    // Skip toolkit and driver tear-down; see harness::ShutdownWx.
    _exit(result);
}
