// Drawing one frame of a data set into a PNG file without any window ("--render").
#pragma once

#include "RenderOptions.h"

// Draws the frame the options describe as the interactive view would show it with the same
// settings (the same pixels), and writes it. Needs no window system: the toolkit is not started
// and the frame is drawn with an offscreen OpenGL context of EGL (see EglContext), so it runs
// without X and without DISPLAY. Every message the program would show in a box is printed on
// standard error instead. Returns the exit status: 0 written; 1 the data set, the transfer
// function or the output file failed, or EGL gives no OpenGL (its message printed); 2 a size
// beyond the graphics driver's limit. With options.movie, writes the movie instead (see
// WriteBatchMovie; 2 also for a movie name of no known format).
int RunBatchRender(const RenderOptions& options);
