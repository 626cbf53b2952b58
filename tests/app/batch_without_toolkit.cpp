// A program of the batch library alone: it links only if batch work and the drawing need nothing
// of the toolkit (the test of the layers reads its link line too).
#include "BatchRender.h"

int main(int argc, char**)
{
    // Never run: the call only makes the linker resolve the whole batch path.
    if (argc > 1000)
        return RunBatchRender(RenderOptions());
    return 0;
}
