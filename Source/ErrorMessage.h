// The two message functions through which every user-visible failure is reported.
#pragma once

#include <wx/string.h>

// Modal box titled "ERROR" with the text, an OK button and the error icon, without a parent.
// Returns when the user dismisses it.
void ShowError(const wxString& text);

// ShowError, then ends the process with the exit status.
[[noreturn]] void FatalError(const wxString& text, int status);
