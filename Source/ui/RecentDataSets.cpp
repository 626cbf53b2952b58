// The recent data sets of the File menu, with whole paths and a greyed "(none)".
#include "RecentDataSets.h"

#include <wx/menu.h>

#include "ControlIds.h"

RecentDataSets::RecentDataSets()
    : wxFileHistory(9, wxID_FILE1)
{
    // Two files of the same name in different folders stay apart: no entry drops its folder.
    SetMenuPathStyle(wxFH_PATH_SHOW_ALWAYS);
}

void RecentDataSets::UseMenu(wxMenu* menu)
{
    wxFileHistory::UseMenu(menu);
    ShowNone(GetCount() == 0);
}

void RecentDataSets::AddFileToHistory(const wxString& file)
{
    // The toolkit puts a separator before the first entry of a menu that has items.
    ShowNone(false);
    wxFileHistory::AddFileToHistory(file);
}

void RecentDataSets::RemoveFileFromHistory(size_t i)
{
    wxFileHistory::RemoveFileFromHistory(i);
    ShowNone(GetCount() == 0);
}

void RecentDataSets::Load(const wxConfigBase& config)
{
    ShowNone(false);
    wxFileHistory::Load(config);
    ShowNone(GetCount() == 0);
}

void RecentDataSets::ShowNone(bool show)
{
    for (wxList::compatibility_iterator node = GetMenus().GetFirst(); node; node = node->GetNext())
    {
        auto* menu = static_cast<wxMenu*>(node->GetData());
        wxMenuItem* none = menu->FindChildItem(ID_RECENT_NONE);
        if (show && !none)
            menu->Append(ID_RECENT_NONE, "(none)", "No data set has been opened yet.")
                ->Enable(false);
        else if (!show && none)
            menu->Destroy(none);
    }
}
