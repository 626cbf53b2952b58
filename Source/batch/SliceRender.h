// One slice view written into a PNG file ("--render OUT.png DATA --slice VIEW[:N]"), with no
// window system at all.
#pragma once

#include "RenderOptions.h"

// Reads the data set, draws the slice and writes the file; the exit status: 0, or 1 after a
// message on standard error (a file that cannot be read or written, a slice number beyond the
// data set).
int RunSliceRender(const RenderOptions& options);
