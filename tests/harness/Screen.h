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

// How many Down presses after opening the File menu with its mnemonic (which selects its first
// item) reach the item of the given id: its place among the items that are not separators; -1
// when the menu bar's first menu does not hold it.
int FileMenuSteps(wxWindow* frame, int id);
// The same for the item with the given label (without its accelerator), a submenu's too.
int FileMenuSteps(wxWindow* frame, const wxString& label);

// Chooses the File menu's item `steps` Down presses from its first (see FileMenuSteps) with
// the keyboard of the window that has the focus: Alt+F, the presses, Return.
void TypeFileMenuChoice(int steps);

}  // namespace harness
