// The main window's slice views: the View menu's slice items, the linked cursor between the slice
// views, the 3D view and the status line, picking in the 3D view and the crop shown in the
// slices.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>

#include "SettingsText.h"
#include "VolumePlacement.h"

class RendererCanvas;
class SettingsPanel;
class SlicePanel;
class WindowFiles;

class WindowSlices
{
public:
    // The menu items' events are bound on the frame, whose status line shows the cursor.
    explicit WindowSlices(wxFrame* frame);
    WindowSlices(const WindowSlices&) = delete;
    WindowSlices& operator=(const WindowSlices&) = delete;

    // Appends "Layout" (its choices call chooseLayout), "Cursor in 3D View", "Measure" and
    // "Slice Colours" to the View menu.
    void BuildMenuItems(wxMenu* viewMenu, std::function<void(WindowLayout)> chooseLayout);
    // The views the slices link, once they exist: the cursor, the crop, picks and loads are
    // connected between them.
    void SetViews(RendererCanvas* renderer, SlicePanel* slicePanel, SettingsPanel* settings,
                  WindowFiles* files);

    SlicePanel* GetPanel() const { return slicePanel; }
    // What the layout shows: a layout with slices shows its slice views and hands them the
    // loaded data set (WindowFiles::GetDataSet) the first time; its file is not read again.
    void ShowLayout(WindowLayout layout);
    // The crop of the settings, shown in the slices when it differs from theirs.
    void CropChanged(const CropRange& crop);
    // The one place the slice views hear of a changed transfer function: after the 3D view
    // has built its table from it.
    void TransferFunctionChanged();
    // A Ctrl+click in the 3D view at window pixel (x, y): the cursor goes to the first sample
    // along the ray whose opacity, accumulated front to back from the transfer function as
    // the planes composite it, reaches one half (FirstVisibleSampleWithin, on the CPU, within
    // the crop). False, with a note in the status line, when nothing visible lies there.
    bool PickAt(int x, int y);

private:
    // Hands the loaded data set to the slice panel unless it holds it already; false when
    // there is none or it has no samples.
    bool EnsureSlices();
    // After each good load: the slices show the new data set when they show, otherwise the old
    // one's samples and cursor go.
    void OnDataSetLoaded();
    // With "Slice Colours" on, the slices take the 3D view's table unless they show it already.
    void ApplySliceColours();
    // The cursor moved to a sample (display coordinates): the 3D view's lines and the status
    // line follow.
    void OnCursorMoved(const std::array<uint32_t, 3>& sample);

    wxFrame* frame;
    wxMenu* viewMenu = nullptr;
    RendererCanvas* renderer = nullptr;
    SlicePanel* slicePanel = nullptr;
    SettingsPanel* settings = nullptr;
    WindowFiles* files = nullptr;
    WindowLayout layout = WindowLayout::ThreeDOnly;
    // The crop the slice panel shows.
    CropRange slicesCrop;
    // The transfer function's table the slices' colours were made from (empty: grey).
    std::vector<float> slicesColours;
};
