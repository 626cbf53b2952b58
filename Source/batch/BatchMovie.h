// Drawing a turning movie of a data set without showing a window ("--movie").
#pragma once

#include "RenderOptions.h"

class HalcosaRenderer;

// Draws options.frames full-quality frames of options.width x options.height with the
// renderer, its camera turning a whole circle about options.axis from where it stands now, and
// writes them to options.output in the format its extension names. The renderer must hold the
// data set, the transfer function and the settings, its context current. The movie is written
// whole or not at all. Returns the exit status: 0 written; 1 a frame could not be drawn or the
// file could not be written (its message printed on standard error).
int WriteBatchMovie(HalcosaRenderer* renderer, const RenderOptions& options);
