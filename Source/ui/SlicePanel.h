// The three slice views of a data set with one cursor: axial, coronal and sagittal in a 2 x 2
// grid, the fourth cell holding the cursor's voxel and value and the grey window's fields.
#pragma once

#include <array>
#include <functional>
#include <string>

#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "SliceSource.h"
#include "SliceView.h"

class SlicePanel : public wxPanel
{
public:
    explicit SlicePanel(wxWindow* parent);

    // Reads the data set's samples (as the 3D view's load would, within the memory budget) and
    // shows its middle slices, the cursor at its centre. False with one sentence for the user
    // in *error; what was shown stays.
    bool ShowDataSet(const std::string& path, std::string* error);
    // Shows nothing and lets the samples go.
    void Clear();

    SliceView* View(SliceAxis axis) const { return views[static_cast<int>(axis)]; }
    const SliceSource& Source() const { return source; }
    // "Voxel i, j, k" in the file's own axes, for image files the position in millimetres,
    // and "Value v" in the data's units.
    wxString CursorText() const { return cursorText->GetLabel(); }

    // Moves the cursor of every view (display coordinates) and updates the text.
    void SetCursorSample(const std::array<uint32_t, 3>& sample);
    // Told after the user moved the cursor in a view.
    void SetCursorListener(std::function<void(const std::array<uint32_t, 3>&)> listener)
    {
        cursorListener = std::move(listener);
    }
    // Sets every view's grey window and the fields.
    void SetWindow(const GreyWindow& window);

private:
    void OnViewCursor(const std::array<uint32_t, 3>& sample);
    void OnWindowEntered(wxCommandEvent& event);
    void UpdateCursorText();

    SliceSource source;
    std::array<SliceView*, 3> views{};
    wxStaticText* cursorText = nullptr;
    wxTextCtrl* windowWidthField = nullptr;
    wxTextCtrl* windowLevelField = nullptr;
    std::function<void(const std::array<uint32_t, 3>&)> cursorListener;
};
