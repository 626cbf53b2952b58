// The File menu's "Recent Data Sets": the toolkit's file history showing every entry with its
// whole path, and a greyed "(none)" while it is empty.
#pragma once

#include <wx/filehistory.h>

class RecentDataSets : public wxFileHistory
{
public:
    // Up to 9 entries with the ids wxID_FILE1 to wxID_FILE9.
    RecentDataSets();

    // The menu the entries go to; "(none)" shows in it at once while there are none.
    void UseMenu(wxMenu* menu) override;
    void AddFileToHistory(const wxString& file) override;
    void RemoveFileFromHistory(size_t i) override;
    void Load(const wxConfigBase& config) override;

private:
    // "(none)" in the menu exactly while the history is empty.
    void ShowNone(bool show);
};
