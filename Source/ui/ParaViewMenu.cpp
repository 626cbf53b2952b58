// "Export for ParaView...": the save dialog, the export and what the window says about it.
#include "ParaViewMenu.h"

#include <string>

#include <wx/busyinfo.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "ControlIds.h"
#include "ErrorMessage.h"
#include "FileAccess.h"
#include "MenuItems.h"
#include "ParaViewFiles.h"
#include "SceneFiles.h"
#include "WindowFiles.h"

ParaViewMenu::ParaViewMenu(wxFrame* frame_)
    : frame(frame_)
{
    // The handler stays bound to this object, so the object must live as long as the frame can
    // send the menu event.
    frame->Bind(wxEVT_MENU, &ParaViewMenu::OnExport, this, ID_EXPORT_PARAVIEW);
}

// Has to be called before the menu item or ExportFile is used, since both use these pointers
// without checking them.
void ParaViewMenu::SetViews(SceneFiles* scenes_, WindowFiles* files_)
{
    scenes = scenes_;
    files = files_;
}

void ParaViewMenu::AddMenuItem(wxMenuBar* menuBar)
{
    size_t position = 0;
    // The item goes after "Export Movie...", so MovieExport::AddMenuItem must have run first;
    // otherwise the item is not found and nothing is added.
    wxMenu* fileMenu = MenuAfterItem(menuBar, ID_EXPORT_MOVIE, &position);
    if (!fileMenu)
        return;
    fileMenu->Insert(position, ID_EXPORT_PARAVIEW, "Export for ParaView...",
                     "Saves a script that draws the view in ParaView (pvbatch), also on a "
                     "cluster, at the data set's full resolution.");
}

bool ParaViewMenu::ExportFile(const wxString& path)
{
    // OnExport opens its dialog even with no data set loaded, so this check is what stops such an
    // export.
    if (files->GetDataSetPath().empty())
    {
        ShowError("Could not export '" + path + "' for ParaView: no data set is shown.");
        return false;
    }
    const std::string script(path.fn_str());
    ParaViewExportReport report;
    std::string error;
    bool exported = false;
    {
        // The application's windows take no input while the export runs, so no second command can
        // start in the middle of it. The block ends both the disabling and the busy notice before
        // an error box or the status text is shown.
        wxWindowDisabler disabler;
        wxBusyInfo busy("Exporting " + wxFileName(path).GetFullName() + " for ParaView...", frame);
        exported = ExportParaViewFiles(scenes->CurrentScene(), script, &report, &error);
    }
    if (!exported)
    {
        ShowError("Could not export '" + path + "' for ParaView: " + ToWx(error));
        return false;
    }
    // The status line is as wide as the window: the path, and the copy's name only.
    wxString status = "Exported " + path + " for ParaView";
    // The path is empty when the report names no MetaImage copy. The closing full stop is added
    // last, so it fits both forms of the sentence.
    if (!report.metaImagePath.empty())
        status += " with " + wxFileName(ToWx(report.metaImagePath)).GetFullName() +
                  ", the data set in MetaImage";
    // SetStatusText needs a status bar, and a frame may have none.
    if (frame->GetStatusBar())
        frame->SetStatusText(status + ".");
    return true;
}

void ParaViewMenu::OnExport(wxCommandEvent&)
{
    const wxString dataSet = files->GetDataSetPath();
    // GetName drops the folder and the extension, so a suggested image name such as "head.png"
    // becomes "head.py".
    const wxString name = wxFileName(ImageNameFor(dataSet)).GetName() + ".py";
    wxFileDialog dialog(frame, "Export for ParaView", folder.empty() ? wxGetCwd() : folder, name,
                        "Python scripts (*.py)|*.py", wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    folder = wxFileName(dialog.GetPath()).GetPath();
    // The result is not needed here, because ExportFile reports both success and failure itself.
    ExportFile(wxString(WithDefaultExtension(std::string(dialog.GetPath().fn_str()), "py").c_str(),
                        *wxConvFileName));
}
