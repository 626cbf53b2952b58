// Drawing one frame of a data set into a PNG file without showing a window ("--render").
#pragma once

#include "RenderOptions.h"

// Draws the frame the options describe as the interactive view would show it with the same
// settings, and writes it. Needs the toolkit started (an X display with GLX) but maps no
// window: the canvas lives in a frame that is realised and never shown. Every message the
// program would show in a box is printed on standard error instead. Returns the exit status:
// 0 written; 1 the data set, the transfer function or the output file failed (its message
// printed); 2 a size beyond the graphics driver's limit. With options.movie, writes the movie
// instead (see WriteBatchMovie; 2 also for a movie name of no known format).
int RunBatchRender(const RenderOptions& options);
