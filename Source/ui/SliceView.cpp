// A slice view: the picture, the cursor, stepping through slices and the grey window.
#include "SliceView.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

namespace
{

const wxColour CURSOR_COLOUR(255, 220, 0);
const wxColour LETTER_COLOUR(255, 160, 60);
const wxColour CROP_COLOUR(90, 200, 255);
const wxColour MEASURE_COLOUR(80, 255, 120);
// How near a crop side the pointer must be to drag it, in view pixels.
constexpr double CROP_REACH = 5.0;

}  // namespace

// EVT_MOUSE_EVENTS sends every kind of mouse event to OnMouse, buttons, motion and wheel alike, so
// that one handler has to tell them apart.
wxBEGIN_EVENT_TABLE(SliceView, wxWindow)
    EVT_PAINT(SliceView::OnPaint)
    EVT_MOUSE_EVENTS(SliceView::OnMouse)
    EVT_KEY_DOWN(SliceView::OnKey)
wxEND_EVENT_TABLE()

SliceView::SliceView(wxWindow* parent, SliceAxis view_)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(256, 256), wxWANTS_CHARS),
      view(view_)
{
    // wxAutoBufferedPaintDC in OnPaint needs this style. It also keeps the system from erasing the
    // background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // A frame without samples makes every method usable before SetDataSet: values stays empty, so
    // DrawView paints plain black and CropSideAt finds no side.
    frame = MakeSliceFrame(view, {0, 0, 0}, {1.0, 1.0, 1.0});
}

// Replaces the frame, source, window and position together, then fetches the first slice. The crop
// range, colours and measured ends are kept, so a caller that wants them gone resets them itself.
void SliceView::SetDataSet(const std::array<uint32_t, 3>& dims,
                           const std::array<double, 3>& spacing, SliceFetch fetch_,
                           const GreyWindow& window_)
{
    frame = MakeSliceFrame(view, dims, spacing);
    fetch = std::move(fetch_);
    window = window_;
    // The span scales right-button drags in OnMouse. The floor keeps it positive, as a span of 0
    // would leave a drag without effect.
    valueSpan = std::max(window.width, 1e-6);
    // Integer halves: 5 samples give index 2, the middle one, and 4 also give 2, the upper of the
    // two middle ones.
    cursor = {dims[0] / 2, dims[1] / 2, dims[2] / 2};
    // FetchSlice reads frame, fetch and slice, so all three must be set before it is called.
    slice = cursor[frame.sliceAxis];
    FetchSlice();
    Refresh(false);
}

// Refills values for the current slice and drops the kept picture, which was made from the old
// ones. Afterwards values either holds exactly columns x rows entries or is empty, and the drawing
// code takes empty as nothing to show.
void SliceView::FetchSlice()
{
    DropPicture();
    values.clear();
    if (fetch && slice < frame.slices)
        fetch(frame, slice, values);
    // SliceBitmap writes one pixel per value into an image of columns x rows, so a longer result
    // would run past its end. The cast makes the product 64 bits wide on 64-bit builds.
    if (values.size() != static_cast<size_t>(frame.columns) * frame.rows)
        values.clear();
}

// Calls no listener, so a cursor listener may pass the sample on to several views without setting
// off a loop.
void SliceView::SetCursorSample(const std::array<uint32_t, 3>& sample)
{
    cursor = sample;
    // Compares with the slice shown, not with the old cursor: after StepSlice the two can differ,
    // and setting the same sample again then brings the view back to the cursor's slice.
    if (frame.slices > 0 && cursor[frame.sliceAxis] != slice)
    {
        slice = std::min(cursor[frame.sliceAxis], frame.slices - 1);
        FetchSlice();
    }
    Refresh(false);
}

void SliceView::StepSlice(int steps)
{
    // Without slices the upper bound below would be -1, under the lower bound 0, which std::clamp
    // does not allow.
    if (frame.slices == 0)
        return;
    // Signed 64-bit arithmetic, since slice is unsigned: one step back from slice 0 gives -1, held
    // to 0, instead of wrapping round to a huge index.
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
    // Written as a negated comparison so that NaN is caught as well as zero and negative widths.
    if (!(window.width > 0.0))
        window.width = 1e-6;
    // Only the picture is dropped. The values do not depend on the window, so no new fetch is
    // needed.
    DropPicture();
    Refresh(false);
}

void SliceView::SetCropRange(const CropRange& crop_)
{
    crop = ValidCropRange(crop_);
    Refresh(false);
}

void SliceView::SetMeasureEnds(const std::optional<std::array<uint32_t, 3>>& first,
                               const std::optional<std::array<uint32_t, 3>>& second,
                               double millimetres)
{
    measureFirst = first;
    measureSecond = second;
    measureLength = millimetres;
    Refresh(false);
}

void SliceView::SetColours(std::vector<uint8_t> rgb, ColourIndex index)
{
    // The table and its index are kept together or not at all, so SliceBitmap need only test
    // colours before calling colourIndex. An index is a uint8_t, so 3 * 255 + 2 = 767 is the last
    // byte it can reach in the 768.
    colours = rgb.size() == 3 * 256 && index ? std::move(rgb) : std::vector<uint8_t>();
    colourIndex = colours.empty() ? ColourIndex() : std::move(index);
    DropPicture();
    Refresh(false);
}

// Returns the kept picture while the view size matches. DropPicture resets the size to 0 x 0,
// which forces a rebuild. Only one size is kept: Picture at another size replaces what OnPaint
// uses, and the next paint makes it again. The members are mutable because drawing is const.
const wxBitmap& SliceView::SliceBitmap(int width, int height) const
{
    const wxSize size(width, height);
    if (size == pictureSize)
        return picture;
    pictureSize = size;
    ++pictureBuilds;
    const SliceFit fit = FitSlice(frame, width, height);
    // A thin slice can round to nothing, and Rescale needs positive sizes: 3 rows at 0.3 view
    // pixels make 0.9, rounded to 1, but at 0.1 they make 0.3, rounded to 0 and raised to 1.
    const int shownWidth = std::max(static_cast<int>(std::lround(fit.pixelWidth * frame.columns)), 1);
    const int shownHeight = std::max(static_cast<int>(std::lround(fit.pixelHeight * frame.rows)), 1);
    // The slice at one pixel a sample, then scaled with nearest-neighbour so that each sample
    // stays a sharp block at the true aspect.
    wxImage slicePicture(static_cast<int>(frame.columns), static_cast<int>(frame.rows), false);
    // The image's memory was not cleared on creation. The loops below fill all of it because
    // values has one entry per pixel.
    unsigned char* rgb = slicePicture.GetData();
    if (colours.empty())
    {
        // One grey per value step would be no faster: the window's arithmetic is two
        // operations a sample.
        for (size_t i = 0; i < values.size(); ++i)
        {
            const uint8_t grey = GreyOf(window, values[i]);
            rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = grey;
        }
    }
    else
        for (size_t i = 0; i < values.size(); ++i)
        {
            const uint8_t* colour = &colours[3 * size_t(colourIndex(values[i]))];
            rgb[3 * i] = colour[0];
            rgb[3 * i + 1] = colour[1];
            rgb[3 * i + 2] = colour[2];
        }
    slicePicture.Rescale(shownWidth, shownHeight, wxIMAGE_QUALITY_NEAREST);
    picture = wxBitmap(slicePicture);
    return picture;
}

std::array<double, 4> SliceView::CropSides(const SliceFit& fit) const
{
    // A share s of the column axis lies s x columns samples from that axis' low end, which is
    // the right side when the columns are flipped; the same for rows downwards.
    const auto across = [&](float share)
    {
        const double c = frame.columnsFlipped ? 1.0 - share : share;
        return fit.left + c * frame.columns * fit.pixelWidth;
    };
    const auto down = [&](float share)
    {
        const double r = frame.rowsFlipped ? 1.0 - share : share;
        return fit.top + r * frame.rows * fit.pixelHeight;
    };
    const uint32_t c = frame.columnAxis, r = frame.rowAxis;
    // On a flipped axis the low end comes out on the right. With left 10, 200 columns of 2 pixels
    // and a crop from 0.25 to 0.75, across gives 310 and 110; the sorting below returns them as
    // left 110 and right 310.
    const double a = across(crop.min[c]), b = across(crop.max[c]);
    const double t = down(crop.min[r]), u = down(crop.max[r]);
    return {std::min(a, b), std::max(a, b), std::min(t, u), std::max(t, u)};
}

int SliceView::CropSideAt(const wxPoint& point) const
{
    const wxSize size = GetClientSize();
    const SliceFit fit = FitSlice(frame, size.x, size.y);
    // A side is offered only when there is a listener, a picture and a usable scale. DragCropSide
    // relies on this when it calls the listener and divides by the pixel size.
    if (!cropListener || values.empty() || !(fit.pixelWidth > 0.0))
        return -1;
    const std::array<double, 4> sides = CropSides(fit);
    const double x = point.x, y = point.y;
    // The reach is added at both ends, so a side can also be caught just beyond its corners. Sides
    // of an uncropped range count too: no rectangle is drawn, but dragging in from the slice's
    // edge starts a crop.
    const bool withinRows = y >= sides[2] - CROP_REACH && y <= sides[3] + CROP_REACH;
    const bool withinColumns = x >= sides[0] - CROP_REACH && x <= sides[1] + CROP_REACH;
    // The first match wins, so at a corner the left or right side is taken before the top or
    // bottom.
    for (int side = 0; side < 4; ++side)
    {
        const bool vertical = side < 2;
        const double distance = std::abs((vertical ? x : y) - sides[side]);
        if (distance <= CROP_REACH && (vertical ? withinRows : withinColumns))
            return side;
    }
    return -1;
}

// Turns the pointer's position back into a share of the axis, the reverse of CropSides, and moves
// the end of the range that the dragged side stands for. Expects draggedSide to be 0 to 3.
void SliceView::DragCropSide(const wxPoint& point)
{
    const wxSize size = GetClientSize();
    const SliceFit fit = FitSlice(frame, size.x, size.y);
    const bool vertical = draggedSide < 2;
    const uint32_t axis = vertical ? frame.columnAxis : frame.rowAxis;
    const bool flipped = vertical ? frame.columnsFlipped : frame.rowsFlipped;
    const double position = vertical ? (point.x - fit.left) / (fit.pixelWidth * frame.columns)
                                     : (point.y - fit.top) / (fit.pixelHeight * frame.rows);
    // Pointers beyond the slice are held to its edge. With left 10, 400 pixels shown and x = 150
    // the position is 0.35; on a flipped axis the share is 0.65, and dragging the left side then
    // sets the maximum.
    const double share = std::clamp(flipped ? 1.0 - position : position, 0.0, 1.0);
    // The left and top sides are the low ends unless the axis runs the other way.
    const bool lowSide = (draggedSide == 0 || draggedSide == 2) != flipped;
    // The ends may meet but not cross: with a maximum of 0.6, dragging the low side to 0.8 stops
    // it at 0.6.
    CropRange changed = crop;
    if (lowSide)
        changed.min[axis] = static_cast<float>(std::min<double>(share, crop.max[axis]));
    else
        changed.max[axis] = static_cast<float>(std::max<double>(share, crop.min[axis]));
    if (changed.min[axis] == crop.min[axis] && changed.max[axis] == crop.max[axis])
        return;
    // The new range is stored before the listener is told, so a listener that reads it back or
    // sets it again finds the current state.
    crop = changed;
    Refresh(false);
    cropListener(crop);
}

void SliceView::DrawView(wxDC& dc, int width, int height) const
{
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    const SliceFit fit = FitSlice(frame, width, height);
    if (values.empty() || !(fit.pixelWidth > 0.0))
        return;
    const int left = static_cast<int>(std::lround(fit.left));
    const int top = static_cast<int>(std::lround(fit.top));
    const wxBitmap& bitmap = SliceBitmap(width, height);
    dc.DrawBitmap(bitmap, left, top);
    // The bitmap's own rounded size ends the cursor's lines exactly at the picture's edge.
    const int shownWidth = bitmap.GetWidth();
    const int shownHeight = bitmap.GetHeight();

    // The crop rectangle, when there is a crop.
    if (!crop.IsWhole())
    {
        const std::array<double, 4> sides = CropSides(fit);
        dc.SetPen(wxPen(CROP_COLOUR, 1));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        const int x0 = static_cast<int>(std::lround(sides[0]));
        const int y0 = static_cast<int>(std::lround(sides[2]));
        // The width is taken between the two rounded sides, so the right and bottom edges do not
        // drift by a pixel as the rectangle moves. At least 1 keeps a crop of no thickness
        // visible.
        dc.DrawRectangle(x0, y0, std::max(static_cast<int>(std::lround(sides[1])) - x0, 1),
                         std::max(static_cast<int>(std::lround(sides[3])) - y0, 1));
    }

    // The cursor: two lines through its sample's centre, across the slice.
    const auto centreOf = [&](const std::array<uint32_t, 3>& sample)
    {
        // Half a pixel more reaches the sample's centre: column 3 at 4 view pixels each, with left
        // 10, lies at 10 + 3.5 * 4 = 24.
        const std::array<uint32_t, 3> pixel = PixelOfSample(frame, sample);
        return wxPoint(static_cast<int>(std::lround(fit.left + (pixel[1] + 0.5) * fit.pixelWidth)),
                       static_cast<int>(std::lround(fit.top + (pixel[2] + 0.5) * fit.pixelHeight)));
    };
    // Drawn whichever slice is shown, so after StepSlice the lines mark the cursor's column and
    // row, not its depth.
    const wxPoint c = centreOf(cursor);
    dc.SetPen(wxPen(CURSOR_COLOUR, 1));
    dc.DrawLine(left, c.y, left + shownWidth, c.y);
    dc.DrawLine(c.x, top, c.x, top + shownHeight);

    // The measured line's ends on this slice, and the line with its length.
    const auto onSlice = [&](const std::optional<std::array<uint32_t, 3>>& end)
    { return end && (*end)[frame.sliceAxis] == slice; };
    dc.SetPen(wxPen(MEASURE_COLOUR, 2));
    dc.SetBrush(wxBrush(MEASURE_COLOUR));
    for (const auto* end : {&measureFirst, &measureSecond})
        if (onSlice(*end))
            dc.DrawCircle(centreOf(**end), 3);
    if (onSlice(measureFirst) && onSlice(measureSecond))
    {
        const wxPoint a = centreOf(*measureFirst), b = centreOf(*measureSecond);
        dc.DrawLine(a, b);
        dc.SetTextForeground(MEASURE_COLOUR);
        dc.DrawText(wxString::Format("%.1f mm", measureLength), (a.x + b.x) / 2 + 6,
                    (a.y + b.y) / 2 + 4);
    }

    // The letters of the sides, and the slice number (counted from 1) of the count.
    dc.SetTextForeground(LETTER_COLOUR);
    const wxSize letter = dc.GetTextExtent("M");
    dc.DrawText(frame.sideLetters[0], 4, (height - letter.y) / 2);
    dc.DrawText(frame.sideLetters[1], width - 4 - dc.GetTextExtent(frame.sideLetters[1]).x,
                (height - letter.y) / 2);
    dc.DrawText(frame.sideLetters[2], (width - dc.GetTextExtent(frame.sideLetters[2]).x) / 2, 2);
    dc.DrawText(frame.sideLetters[3], (width - dc.GetTextExtent(frame.sideLetters[3]).x) / 2,
                height - letter.y - 2);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(wxString::Format("%u / %u", slice + 1, frame.slices), 4, 2);
}

wxImage SliceView::Picture(int width, int height) const
{
    // A bitmap needs at least one pixel each way, even when the size asked for is 0.
    wxBitmap bitmap(std::max(width, 1), std::max(height, 1), 24);
    wxMemoryDC dc(bitmap);
    DrawView(dc, width, height);
    // The bitmap must be released from the memory DC before it is read.
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

void SliceView::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    DrawView(dc, size.x, size.y);
}

// Handles a click or drag at a point in the view; points that PixelAtPoint rejects are ignored.
// The sample is taken on the slice shown, so a click after stepping brings the cursor to that
// slice.
void SliceView::MoveCursorTo(const wxPoint& point)
{
    const wxSize size = GetClientSize();
    uint32_t column = 0;
    uint32_t row = 0;
    if (!PixelAtPoint(frame, FitSlice(frame, size.x, size.y), point.x, point.y, column, row))
        return;
    const std::array<uint32_t, 3> sample = SampleAtPixel(frame, slice, column, row);
    if (measuring)
    {
        if (measureListener)
            measureListener(sample);
        return;
    }
    // Dragging within one sample neither redraws nor tells the listener again.
    if (sample == cursor)
        return;
    cursor = sample;
    Refresh(false);
    if (cursorListener)
        cursorListener(cursor);
}

void SliceView::OnMouse(wxMouseEvent& event)
{
    if (event.LeftDown() || event.RightDown())
        SetFocus();
    // The press decides what the whole left drag does: a crop side within reach is dragged until
    // release, otherwise the cursor follows. In measure mode no side is taken.
    if (event.LeftDown())
        draggedSide = measuring ? -1 : CropSideAt(event.GetPosition());
    if (event.LeftUp())
        draggedSide = -1;
    // A press on a crop side moves nothing until the pointer does. In measure mode only the press
    // counts, as a drag would otherwise set one end after another.
    if (draggedSide >= 0 && event.Dragging() && event.LeftIsDown())
        DragCropSide(event.GetPosition());
    else if (draggedSide < 0 &&
             (event.LeftDown() || (event.Dragging() && event.LeftIsDown() && !measuring)))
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
        // Each step starts from the window at the press, so rounding does not add up and returning
        // to the start restores it. With a span and width of 400 in a 256-pixel view, 128 pixels
        // right give width 600, and 64 pixels up raise the level by 100.
        GreyWindow changed = dragWindow;
        changed.width = std::max(dragWindow.width + dx * valueSpan, valueSpan * 1e-3);
        changed.level = dragWindow.level - dy * valueSpan;
        SetWindow(changed);
    }
    // Only the direction counts: one wheel event is one slice, however far it turned.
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
        // Keys not used here are passed on, so that the normal handling still gets them.
        default: event.Skip(); break;
    }
}
