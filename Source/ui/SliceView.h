// One slice view (axial, coronal or sagittal) of a data set: grey values through a window,
// the sides' letters, the slice number and a cursor shared with the other views.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/window.h>

#include "SliceViews.h"
#include "VolumePlacement.h"

class SliceView : public wxWindow
{
public:
    // Fills values with the data values of one slice as ExtractSlice lays it out (columns x
    // rows, row 0 at the top) in the data's own units.
    using SliceFetch =
        std::function<void(const SliceFrame& frame, uint32_t slice, std::vector<float>& values)>;
    // Told the cursor's new sample (display coordinates) after a click or drag in the view.
    using CursorListener = std::function<void(const std::array<uint32_t, 3>& sample)>;
    // Told the crop range while a side of the crop rectangle is dragged.
    using CropListener = std::function<void(const CropRange& crop)>;
    // Colours instead of grey: 256 RGB triples, and the index of a data value among them.
    using ColourIndex = std::function<uint8_t(double value)>;

    SliceView(wxWindow* parent, SliceAxis view);

    // The data set shown: dims samples (display x, y, z), their spacing in millimetres, where
    // the values come from and the window they start with. The slice and cursor go to the
    // data set's centre. Dims of 0 show nothing.
    void SetDataSet(const std::array<uint32_t, 3>& dims, const std::array<double, 3>& spacing,
                    SliceFetch fetch, const GreyWindow& window);
    void SetCursorListener(CursorListener listener) { cursorListener = std::move(listener); }
    void SetCropListener(CropListener listener) { cropListener = std::move(listener); }
    // In measure mode a click tells the measure listener its sample instead of moving the
    // cursor.
    void SetMeasureMode(bool on) { measuring = on; }
    void SetMeasureListener(CursorListener listener) { measureListener = std::move(listener); }

    // Moves the cursor to the sample and this view to the sample's slice; tells no one.
    void SetCursorSample(const std::array<uint32_t, 3>& sample);
    const std::array<uint32_t, 3>& CursorSample() const { return cursor; }

    uint32_t Slice() const { return slice; }
    // Steps through the slices, held to the first and last; the cursor stays where it is.
    void StepSlice(int steps);

    const GreyWindow& Window() const { return window; }
    void SetWindow(const GreyWindow& window);

    // The part drawn (display axes): its sides show as a rectangle, which the left button
    // drags, when it is not the whole data set. Tells no one.
    void SetCropRange(const CropRange& crop);
    const CropRange& GetCropRange() const { return crop; }
    // The measured line's ends (display coordinates): each end on this view's slice shows as
    // a mark, the line when both are, with its length in millimetres. None: nothing shown.
    void SetMeasureEnds(const std::optional<std::array<uint32_t, 3>>& first,
                        const std::optional<std::array<uint32_t, 3>>& second, double millimetres);
    // Colours for values instead of the grey window (an empty table: grey again).
    void SetColours(std::vector<uint8_t> rgb, ColourIndex index);

    const SliceFrame& Frame() const { return frame; }
    // The picture the view paints at the given size.
    wxImage Picture(int width, int height) const;
    // How often the slice's picture was made (the slice, window, colours or size changed):
    // the cursor's lines and the letters are drawn over the kept picture.
    unsigned PictureBuilds() const { return pictureBuilds; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void MoveCursorTo(const wxPoint& point);
    void FetchSlice();
    // Everything the view shows, at width x height, on dc.
    void DrawView(wxDC& dc, int width, int height) const;
    // The slice's picture at its shown size, made again only when the slice, the window, the
    // colours or the size changed.
    const wxBitmap& SliceBitmap(int width, int height) const;
    void DropPicture() { pictureSize = wxSize(); }
    // The crop rectangle's sides in view pixels: left, right, top, bottom.
    std::array<double, 4> CropSides(const SliceFit& fit) const;
    // Which side (0..3, as CropSides) lies within reach of the point; -1 for none.
    int CropSideAt(const wxPoint& point) const;
    void DragCropSide(const wxPoint& point);

    SliceAxis view;
    SliceFrame frame;
    SliceFetch fetch;
    CursorListener cursorListener;
    CropListener cropListener;
    CursorListener measureListener;
    bool measuring = false;
    CropRange crop;
    int draggedSide = -1;  // the crop side a left drag moves, -1 for none
    std::optional<std::array<uint32_t, 3>> measureFirst;
    std::optional<std::array<uint32_t, 3>> measureSecond;
    double measureLength = 0.0;
    std::vector<uint8_t> colours;
    ColourIndex colourIndex;
    // The cached picture of the slice and the shown size it was made for (0 x 0: none).
    mutable wxBitmap picture;
    mutable wxSize pictureSize;
    mutable unsigned pictureBuilds = 0;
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
