// What the X server shows, read back, and real clicks on it.
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/window.h>

namespace harness
{

// The screen's pixels in rect, read through the X server on a connection of its own (all black
// when there is no display).
wxImage GrabScreen(const wxRect& rect);

// The screen position of the window's centre.
wxPoint ScreenCentre(wxWindow* window);

// A real left click at a screen position, the toolkit's events handled before and after.
void ClickAt(const wxPoint& at);

}  // namespace harness
