// The progress of a data set load: repaints, then the "Loading" dialog.
#include "LoadProgressDialog.h"

#include <algorithm>

#include <wx/evtloop.h>
#include <wx/toplevel.h>

namespace
{

wxString StageText(LoadStage stage)
{
    switch (stage)
    {
        case LoadStage::Reading: return "Reading";
        case LoadStage::Downsampling: return "Averaging to a lower resolution";
        case LoadStage::Filling: return "Mapping values and computing gradients";
        case LoadStage::Uploading: return "Uploading";
    }
    return wxString();
}

}  // namespace

LoadProgressDialog::LoadProgressDialog(wxWindow* parent, const wxString& name,
                                       std::function<void(wxDialog*)> shown)
    : parent(parent),
      name(name),
      shown(std::move(shown)),
      busy(std::make_unique<wxBusyInfo>("Loading " + name + "...", parent))
{
}

bool LoadProgressDialog::Update(LoadStage stage, double done)
{
    const wxString message = StageText(stage) + ": " + name;
    if (!dialog)
    {
        if (clock.Time() < 500)
        {
            // Repaints only: the user's input waits for the dialog, which takes it.
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                loop->YieldFor(wxEVT_CATEGORY_UI);
            return true;
        }
        busy.reset();
        dialog = std::make_unique<wxProgressDialog>("Loading", message, 1000, parent,
                                                    wxPD_APP_MODAL | wxPD_CAN_ABORT);
        // On the main window's centre: the window is disabled while it loads, so the toolkit
        // would not take it as the dialog's parent and centres on the screen.
        const wxRect over = wxGetTopLevelParent(parent)->GetScreenRect();
        const wxSize size = dialog->GetSize();
        dialog->Move(over.x + (over.width - size.x) / 2, over.y + (over.height - size.y) / 2);
        shownMessage = message;
        if (shown)
            shown(dialog.get());
    }
    // Below the maximum, which would turn the dialog into a finished one.
    const int value = std::clamp(int(done * 1000.0), 0, 999);
    const bool goOn = dialog->Update(value, message == shownMessage ? wxString() : message);
    shownMessage = message;
    return goOn;
}
