// The two message functions through which every user-visible failure is reported.
#pragma once

#include <string>

#include <wx/string.h>

#include "Status.h"

// Modal box titled "ERROR" with the text, an OK button and the error icon, without a parent.
// Returns when the user dismisses it. Without the toolkit started (no application object, as in
// batch work without a display) the text goes to standard error as "HalcosaRendering: TEXT".
void ShowError(const wxString& text);

// ShowError of the status's message, if it has one (a failure or a note); whether it is ok.
bool ShowStatus(const Status& status);

// ShowError, then ends the process with the exit status.
[[noreturn]] void FatalError(const wxString& text, int status);

// Text from files and paths for a message: UTF-8 where it is, its bytes one by one otherwise,
// so that a name that is not valid UTF-8 still shows.
wxString ToWx(const std::string& text);
