// The two message functions through which every user-visible failure is reported.
#include "ErrorMessage.h"

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/msgdlg.h>

void ShowError(const wxString& text)
{
    // Batch work without a display never starts the toolkit: there is no box to show.
    if (!wxTheApp)
    {
        std::fprintf(stderr, "HalcosaRendering: %s\n", text.utf8_str().data());
        return;
    }
    wxMessageBox(text, "ERROR", wxOK | wxICON_ERROR, nullptr);
}

bool ShowStatus(const Status& status)
{
    if (!status.message.empty())
        ShowError(ToWx(status.message));
    return status.ok;
}

void FatalError(const wxString& text, int status)
{
    ShowError(text);
    std::exit(status);
}

wxString ToWx(const std::string& text)
{
    const wxString converted = wxString::FromUTF8(text.c_str(), text.size());
    if (converted.empty() && !text.empty())
        return wxString::From8BitData(text.c_str(), text.size());
    return converted;
}
