// The program's icon: the About box's and the main window's.
#pragma once

#include <wx/icon.h>

// A side x side picture of what the view shows: grey slicing planes in a blue box outline on
// black. Drawn, not read from a file, so that it is there wherever the program runs.
wxIcon ProgramIcon(int side = 64);
