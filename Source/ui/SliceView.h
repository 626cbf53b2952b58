// One slice view (axial, coronal or sagittal) of a data set: grey values through a window,
// the sides' letters, the slice number and a cursor shared with the other views.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/image.h>
#include <wx/window.h>

#include "SliceViews.h"

class SliceView : public wxWindow
{
public:
    // Fills values with the data values of one slice as ExtractSlice lays it out (columns x
    // rows, row 0 at the top) in the data's own units.
    using SliceFetch =
        std::function<void(const SliceFrame& frame, uint32_t slice, std::vector<float>& values)>;
    // Told the cursor's new sample (display coordinates) after a click or drag in the view.
    using CursorListener = std::function<void(const std::array<uint32_t, 3>& sample)>;

    SliceView(wxWindow* parent, SliceAxis view);

    // The data set shown: dims samples (display x, y, z), their spacing in millimetres, where
    // the values come from and the window they start with. The slice and cursor go to the
    // data set's centre. Dims of 0 show nothing.
    void SetDataSet(const std::array<uint32_t, 3>& dims, const std::array<double, 3>& spacing,
                    SliceFetch fetch, const GreyWindow& window);
    void SetCursorListener(CursorListener listener) { cursorListener = std::move(listener); }

    // Moves the cursor to the sample and this view to the sample's slice; tells no one.
    void SetCursorSample(const std::array<uint32_t, 3>& sample);
    const std::array<uint32_t, 3>& CursorSample() const { return cursor; }

    uint32_t Slice() const { return slice; }
    // Steps through the slices, held to the first and last; the cursor stays where it is.
    void StepSlice(int steps);

    const GreyWindow& Window() const { return window; }
    void SetWindow(const GreyWindow& window);

    const SliceFrame& Frame() const { return frame; }
    // The picture the view paints at the given size.
    wxImage Picture(int width, int height) const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void MoveCursorTo(const wxPoint& point);
    void FetchSlice();

    SliceAxis view;
    SliceFrame frame;
    SliceFetch fetch;
    CursorListener cursorListener;
    std::vector<float> values;  // the slice shown, fetched once per slice change
    std::array<uint32_t, 3> cursor = {0, 0, 0};
    uint32_t slice = 0;
    GreyWindow window;
    // A right-button drag: where it started and the window it started from.
    wxPoint dragStart;
    GreyWindow dragWindow;
    double valueSpan = 255.0;

    wxDECLARE_EVENT_TABLE();
};
