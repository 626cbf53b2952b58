// How batch work reports a status: on standard error, where the window shows a box.
#include "BatchStatus.h"

#include <cstdio>

bool PrintStatus(const Status& status)
{
    if (!status.message.empty())
        std::fprintf(stderr, "HalcosaRendering: %s\n", status.message.c_str());
    return status.ok;
}
