// "Export for ParaView...": the view (the scene "Save Scene..." would save) handed to ParaView as
// a pvbatch script, with a MetaImage copy of the data set where ParaView needs one.
#pragma once

#include <wx/frame.h>
#include <wx/menu.h>

class SceneFiles;
class WindowFiles;

// The menu item and its handler, bound on the frame as the frame's own.
class ParaViewMenu
{
public:
    explicit ParaViewMenu(wxFrame* frame);
    ParaViewMenu(const ParaViewMenu&) = delete;
    ParaViewMenu& operator=(const ParaViewMenu&) = delete;

    // Where the scene and the data set come from, once they exist (both outlive the menu's use).
    void SetViews(SceneFiles* scenes, WindowFiles* files);
    // Puts "Export for ParaView..." into the File menu, after "Export Movie...".
    void AddMenuItem(wxMenuBar* menuBar);

    // Writes the script for the view at path and what goes with it (see ExportParaViewFiles),
    // with a busy message while the data set is read and written, then says on the status line
    // what it wrote. False with one error box naming the file when no data set is shown or the
    // export fails.
    bool ExportFile(const wxString& path);

private:
    void OnExport(wxCommandEvent& event);

    wxFrame* frame;
    SceneFiles* scenes = nullptr;
    WindowFiles* files = nullptr;
    wxString folder;
};
