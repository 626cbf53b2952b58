// A slice view: the picture, the cursor, stepping through slices and the grey window.
#include "SliceView.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

namespace
{

// Shows one slice from a cached copy of its values. SetDataSet, SetCursorSample and StepSlice
// choose the slice and have FetchSlice fill the cache; changes to the cursor or the window only
// ask for a repaint, and OnPaint then builds a new Picture. The cursor is a full 3D sample held
// apart from the slice number, so stepping can leave it on another slice. Left clicks and drags
// report the new cursor to the listener, while the calls from outside do not, which keeps linked
// views from answering each other.
const wxColour CURSOR_COLOUR(255, 220, 0);
const wxColour LETTER_COLOUR(255, 160, 60);

}  // namespace

wxBEGIN_EVENT_TABLE(SliceView, wxWindow)
    EVT_PAINT(SliceView::OnPaint)
    EVT_MOUSE_EVENTS(SliceView::OnMouse)
    EVT_KEY_DOWN(SliceView::OnKey)
wxEND_EVENT_TABLE()

SliceView::SliceView(wxWindow* parent, SliceAxis view_)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(256, 256), wxWANTS_CHARS),
      view(view_)
{
    // wxAutoBufferedPaintDC requires this style. The empty frame on the next line lets the view
    // paint black before it has data.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    frame = MakeSliceFrame(view, {0, 0, 0}, {1.0, 1.0, 1.0});
}

void SliceView::SetDataSet(const std::array<uint32_t, 3>& dims,
                           const std::array<double, 3>& spacing, SliceFetch fetch_,
                           const GreyWindow& window_)
{
    // The frame comes first: its sliceAxis picks the cursor's coordinate that becomes the slice.
    frame = MakeSliceFrame(view, dims, spacing);
    fetch = std::move(fetch_);
    window = window_;
    // Fixed for the data set, so a right-button drag keeps the same sensitivity however narrow the
    // window has become.
    valueSpan = std::max(window.width, 1e-6);
    cursor = {dims[0] / 2, dims[1] / 2, dims[2] / 2};
    slice = cursor[frame.sliceAxis];
    FetchSlice();
    Refresh(false);
}

void SliceView::FetchSlice()
{
    // An empty cache means nothing to draw. A callback that delivers the wrong number of values is
    // treated the same way, because Picture writes one pixel for each value into an image of
    // columns x rows.
    values.clear();
    if (fetch && slice < frame.slices)
        fetch(frame, slice, values);
    if (values.size() != static_cast<size_t>(frame.columns) * frame.rows)
        values.clear();
}

void SliceView::SetCursorSample(const std::array<uint32_t, 3>& sample)
{
    cursor = sample;
    // Fetches only when the slice changes. Comparing with the slice shown, not with the old
    // cursor, also brings the view back after StepSlice has moved it away.
    if (frame.slices > 0 && cursor[frame.sliceAxis] != slice)
    {
        slice = std::min(cursor[frame.sliceAxis], frame.slices - 1);
        FetchSlice();
    }
    Refresh(false);
}

void SliceView::StepSlice(int steps)
{
    if (frame.slices == 0)
        return;
    // Signed 64-bit arithmetic: one step down from slice 0 gives -1 and is held to 0, where
    // unsigned arithmetic would wrap to 4294967295.
    const int64_t next = std::clamp<int64_t>(static_cast<int64_t>(slice) + steps, 0,
                                             static_cast<int64_t>(frame.slices) - 1);
    if (static_cast<uint32_t>(next) == slice)
        return;
    slice = static_cast<uint32_t>(next);
    FetchSlice();
    Refresh(false);
}

void SliceView::SetWindow(const GreyWindow& window_)
{
    window = window_;
    // Written as a negation so that NaN is replaced too.
    if (!(window.width > 0.0))
        window.width = 1e-6;
    Refresh(false);
}

wxImage SliceView::Picture(int width, int height) const
{
    // At least 1 x 1, since a bitmap cannot have an empty side and a view may be laid out at size
    // 0.
    wxBitmap bitmap(std::max(width, 1), std::max(height, 1), 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    const SliceFit fit = FitSlice(frame, width, height);
    if (values.empty() || !(fit.pixelWidth > 0.0))
    {
        // The bitmap is taken out of the device context before its pixels are read.
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }

    // The slice at one pixel a sample, then scaled with nearest-neighbour so that each sample
    // stays a sharp block at the true aspect.
    wxImage slicePicture(static_cast<int>(frame.columns), static_cast<int>(frame.rows), false);
    unsigned char* rgb = slicePicture.GetData();
    for (size_t i = 0; i < values.size(); ++i)
    {
        const uint8_t grey = GreyOf(window, values[i]);
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = grey;
    }
    const int left = static_cast<int>(std::lround(fit.left));
    const int top = static_cast<int>(std::lround(fit.top));
    const int shownWidth = static_cast<int>(std::lround(fit.pixelWidth * frame.columns));
    const int shownHeight = static_cast<int>(std::lround(fit.pixelHeight * frame.rows));
    slicePicture.Rescale(std::max(shownWidth, 1), std::max(shownHeight, 1),
                         wxIMAGE_QUALITY_NEAREST);
    dc.DrawBitmap(wxBitmap(slicePicture), left, top);

    // The cursor: two lines through its sample's centre, across the slice.
    const std::array<uint32_t, 3> pixel = PixelOfSample(frame, cursor);
    // The half moves from the pixel's edge to its centre: column 10 at 2 screen pixels a sample,
    // with the slice's left edge at 0, gives x = 21.
    const int cx = static_cast<int>(std::lround(fit.left + (pixel[1] + 0.5) * fit.pixelWidth));
    const int cy = static_cast<int>(std::lround(fit.top + (pixel[2] + 0.5) * fit.pixelHeight));
    dc.SetPen(wxPen(CURSOR_COLOUR, 1));
    dc.DrawLine(left, cy, left + shownWidth, cy);
    dc.DrawLine(cx, top, cx, top + shownHeight);

    // The letters of the sides, and the slice number (counted from 1) of the count.
    dc.SetTextForeground(LETTER_COLOUR);
    const wxSize letter = dc.GetTextExtent("M");
    // The letters' order is left, right, top, bottom.
    dc.DrawText(frame.sideLetters[0], 4, (height - letter.y) / 2);
    dc.DrawText(frame.sideLetters[1], width - 4 - dc.GetTextExtent(frame.sideLetters[1]).x,
                (height - letter.y) / 2);
    dc.DrawText(frame.sideLetters[2], (width - dc.GetTextExtent(frame.sideLetters[2]).x) / 2, 2);
    dc.DrawText(frame.sideLetters[3], (width - dc.GetTextExtent(frame.sideLetters[3]).x) / 2,
                height - letter.y - 2);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(wxString::Format("%u / %u", slice + 1, frame.slices), 4, 2);
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

void SliceView::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.DrawBitmap(wxBitmap(Picture(size.x, size.y)), 0, 0);
}

void SliceView::MoveCursorTo(const wxPoint& point)
{
    const wxSize size = GetClientSize();
    uint32_t column = 0;
    uint32_t row = 0;
    // The fit is computed from the client size that OnPaint uses, so the point maps to the sample
    // drawn under it. A point outside the slice changes nothing.
    if (!PixelAtPoint(frame, FitSlice(frame, size.x, size.y), point.x, point.y, column, row))
        return;
    // Uses the slice shown, so a click after stepping brings the cursor to that slice.
    const std::array<uint32_t, 3> sample = SampleAtPixel(frame, slice, column, row);
    // A drag within one sample neither repaints nor tells the listener again.
    if (sample == cursor)
        return;
    cursor = sample;
    Refresh(false);
    if (cursorListener)
        cursorListener(cursor);
}

void SliceView::OnMouse(wxMouseEvent& event)
{
    // The page keys reach OnKey only while the view has the focus.
    if (event.LeftDown() || event.RightDown())
        SetFocus();
    if (event.LeftDown() || (event.Dragging() && event.LeftIsDown()))
        MoveCursorTo(event.GetPosition());
    if (event.RightDown())
    {
        dragStart = event.GetPosition();
        dragWindow = window;
    }
    else if (event.Dragging() && event.RightIsDown())
    {
        // Across the view's width: the width from nothing to twice the span it started
        // with; down its height: the level by one span (dragging up raises it).
        const wxSize size = GetClientSize();
        const double dx = static_cast<double>(event.GetX() - dragStart.x) / std::max(size.x, 1);
        const double dy = static_cast<double>(event.GetY() - dragStart.y) / std::max(size.y, 1);
        // Each motion starts again from the window at the press, so rounding does not pile up.
        // With a starting width and span of 400 and a level of 40, half the view to the right
        // gives width 600, and a quarter upwards gives level 140.
        GreyWindow changed = dragWindow;
        changed.width = std::max(dragWindow.width + dx * valueSpan, valueSpan * 1e-3);
        changed.level = dragWindow.level - dy * valueSpan;
        SetWindow(changed);
    }
    // One slice for each wheel event, whatever the size of its rotation.
    if (event.GetWheelRotation() != 0)
        StepSlice(event.GetWheelRotation() > 0 ? 1 : -1);
    event.Skip();
}

void SliceView::OnKey(wxKeyEvent& event)
{
    switch (event.GetKeyCode())
    {
        case WXK_PAGEUP: StepSlice(1); break;
        case WXK_PAGEDOWN: StepSlice(-1); break;
        default: event.Skip(); break;
    }
}
