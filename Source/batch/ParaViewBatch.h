// A view handed to ParaView from the command line ("--export-paraview OUT.py DATA ..." or with
// "--scene FILE"): the script for pvbatch and, where needed, the data set's MetaImage copy, with
// no window system and no GL at all.
#pragma once

#include "RenderOptions.h"

// Builds the scene --render would draw (the data set framed and turned as --render frames it,
// the transfer function, planes, size and background; or the scene file with what the command
// line gave after it), writes the files and says on standard output what it wrote. The exit
// status: 0, or 1 after a message on standard error (a file that cannot be read or written).
int RunParaViewExport(const RenderOptions& options);
