// What a data set load tells while it runs: repaints, then a "Loading" dialog with Cancel.
#pragma once

#include <functional>
#include <memory>

#include <wx/busyinfo.h>
#include <wx/dialog.h>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>
#include <wx/string.h>
#include <wx/window.h>

#include "LoadPipeline.h"

// For the first half second nothing but repaints, then a "Loading" dialog naming the stage and
// the file, with a Cancel button.
class LoadProgressDialog final : public LoadProgress
{
public:
    // Shows the busy message "Loading <name>..." at once; the dialog takes its place later and
    // is handed to shown (if set) once it is up.
    LoadProgressDialog(wxWindow* parent, const wxString& name,
                       std::function<void(wxDialog*)> shown);

    bool Update(LoadStage stage, double done) override;

private:
    wxWindow* parent;
    wxString name;
    std::function<void(wxDialog*)> shown;
    std::unique_ptr<wxBusyInfo> busy;
    wxStopWatch clock;
    std::unique_ptr<wxProgressDialog> dialog;
    wxString shownMessage;
};
