// The three slice views of a data set with one cursor: axial, coronal and sagittal in a 2 x 2
// grid, the fourth cell holding the cursor's voxel and value and the grey window's fields.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "LoadedDataSet.h"
#include "SliceView.h"

class SlicePanel : public wxPanel
{
public:
    explicit SlicePanel(wxWindow* parent);

    // Shows the data set's samples, held until the next data set or Clear: its middle slices,
    // the cursor at its centre. False, showing nothing, for a data set without samples.
    bool ShowDataSet(std::shared_ptr<const LoadedDataSet> dataSet);
    // Shows nothing and lets the data set go.
    void Clear();

    SliceView* View(SliceAxis axis) const { return views[static_cast<int>(axis)]; }
    // The data set shown (null for none) and its samples (empty for none).
    const std::shared_ptr<const LoadedDataSet>& GetDataSet() const { return dataSet; }
    const SliceSource& Source() const { return dataSet ? dataSet->samples : noSamples; }
    // "Voxel i, j, k" in the file's own axes, for image files the position in millimetres,
    // and "Value v" in the data's units.
    wxString CursorText() const { return cursorText->GetLabel(); }
    // The same on one line, as the main window's status line shows it.
    wxString CursorStatusText() const;
    // The cursor's sample (display coordinates).
    const std::array<uint32_t, 3>& CursorSample() const { return views[0]->CursorSample(); }

    // The three views in a 2 x 2 grid with the readout in the fourth cell, or one view alone
    // with the readout beside it.
    void ShowOnly(std::optional<SliceAxis> axis);

    // The crop range the views show as rectangles; dragging a side tells the listener.
    void SetCropRange(const CropRange& crop);
    void SetCropListener(std::function<void(const CropRange&)> listener)
    {
        cropListener = std::move(listener);
    }

    // The measure tool: while on, a click in a view sets the first end of a line, the next
    // click its second end (then the next a new first end). The length and the values along
    // the line show below the readout.
    void SetMeasureMode(bool on);
    bool IsMeasureMode() const { return measuring; }
    // The ends placed (display coordinates); told to the views. For tools and tests.
    void SetMeasureEnd(const std::array<uint32_t, 3>& sample);
    bool HasMeasuredLine() const { return measureSecond.has_value(); }
    // Millimetres between the two ends' centres, and the values along the line (first end
    // first); 0 and none before a line is whole.
    double MeasuredLength() const { return measureLength; }
    const std::vector<double>& Profile() const { return profile; }
    wxString MeasureText() const { return measureText->GetLabel(); }

    // The transfer function's colours (256 RGBA floats, from 0 to 1) instead of the grey
    // window; null for grey.
    void SetColours(const float* rgbaTable);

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
    void UpdateMeasure();

    std::shared_ptr<const LoadedDataSet> dataSet;
    const SliceSource noSamples;
    std::array<SliceView*, 3> views{};
    wxSizer* info = nullptr;
    wxStaticText* cursorText = nullptr;
    wxStaticText* measureText = nullptr;
    wxWindow* profilePlot = nullptr;
    std::function<void(const CropRange&)> cropListener;
    bool measuring = false;
    std::optional<std::array<uint32_t, 3>> measureFirst;
    std::optional<std::array<uint32_t, 3>> measureSecond;
    double measureLength = 0.0;
    std::vector<double> profile;
    wxTextCtrl* windowWidthField = nullptr;
    wxTextCtrl* windowLevelField = nullptr;
    std::function<void(const std::array<uint32_t, 3>&)> cursorListener;
};
