// The transfer-function plot: drawing a document's curves, and the Move, Add and Remove tools,
// the double-click and right-click that work whatever the tool, and the readout that follows the
// pointer.
#include "TransferFunctionPlot.h"

#include <algorithm>
#include <cmath>

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/event.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>

#include "Resources.h"
#include "WxColour.h"

namespace
{

const int MARKER_SIZE = 8;
const wxPoint HISTOGRAM_POSITION(22, 21);
const unsigned char HISTOGRAM_GREY = 25;
const int MARGIN = TransferFunctionPlot::MARGIN;
const int AREA_WIDTH = TransferFunctionPlot::AREA_WIDTH;
const int AREA_HEIGHT = TransferFunctionPlot::AREA_HEIGHT;

// The colour each curve is drawn in, by TransferCurve index.
Color CurveColor(int curve)
{
    switch (curve)
    {
        case RED_CURVE: return RED;
        case GREEN_CURVE: return GREEN;
        case BLUE_CURVE: return BLUE;
        case GRADIENT_CURVE: return Color(1.0f, 0.6f, 0.1f);
        default: return GRAY;
    }
}

// The bars of 256 counts. Bins 0 and 255 (empty space and saturation in most data sets; for
// magnitudes the regions of one value and the largest ones) would dwarf the rest.
wxBitmap HistogramBitmap(const unsigned int* counts, bool logScale)
{
    uint32_t maxCount = 0;
    for (int j = 1; j <= 254; ++j)
        if (counts[j] > maxCount)
            maxCount = counts[j];

    const int HISTOGRAM_WIDTH = TransferFunctionPlot::HISTOGRAM_WIDTH;
    const int HISTOGRAM_HEIGHT = TransferFunctionPlot::HISTOGRAM_HEIGHT;
    wxImage image(HISTOGRAM_WIDTH, HISTOGRAM_HEIGHT, true);
    for (int j = 1; j <= 254; ++j)
    {
        const int height = HistogramBarHeight(counts[j], maxCount, logScale);
        const int column = 2 * (j - 1);
        for (int row = HISTOGRAM_HEIGHT - 1; row > HISTOGRAM_HEIGHT - 1 - height; --row)
        {
            image.SetRGB(column, row, HISTOGRAM_GREY, HISTOGRAM_GREY, HISTOGRAM_GREY);
            image.SetRGB(column + 1, row, HISTOGRAM_GREY, HISTOGRAM_GREY, HISTOGRAM_GREY);
        }
    }
    return wxBitmap(image);
}

void DrawLines(wxDC& dc, const std::vector<PlotPoint>& points, const Color& color)
{
    dc.SetPen(wxPen(ToColour(color), 1, wxPENSTYLE_SOLID));
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ToPlotArea(points[i], x0, y0);
        ToPlotArea(points[i + 1], x1, y1);
        dc.DrawLine(x0 + MARGIN, y0 + MARGIN, x1 + MARGIN, y1 + MARGIN);
    }
}

void DrawMarkers(wxDC& dc, const std::vector<PlotPoint>& points, const Color& color)
{
    const wxColour colour = ToColour(color);
    dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    for (const PlotPoint& point : points)
    {
        int x = 0, y = 0;
        ToPlotArea(point, x, y);
        dc.DrawRectangle(x + MARGIN - MARKER_SIZE / 2, y + MARGIN - MARKER_SIZE / 2, MARKER_SIZE,
                         MARKER_SIZE);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(TransferFunctionPlot, wxWindow)
    EVT_PAINT(TransferFunctionPlot::OnPaint)
    EVT_LEFT_DOWN(TransferFunctionPlot::OnLeftDown)
    EVT_MOTION(TransferFunctionPlot::OnMotion)
    EVT_LEFT_UP(TransferFunctionPlot::OnLeftUp)
    EVT_LEFT_DCLICK(TransferFunctionPlot::OnLeftDoubleClick)
    EVT_RIGHT_DOWN(TransferFunctionPlot::OnRightDown)
    EVT_LEAVE_WINDOW(TransferFunctionPlot::OnLeaveWindow)
    EVT_MOUSEWHEEL(TransferFunctionPlot::OnMouseWheel)
wxEND_EVENT_TABLE()

TransferFunctionPlot::TransferFunctionPlot(wxWindow* parent, TransferDocument& document_)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(WIDTH, HEIGHT), 0, "panel"),
      document(document_),
      activeColor(CurveColor(ALPHA_CURVE))
{
    SetBackgroundColour(*wxBLACK);
    subscription = document.Subscribe([this](const TransferChange& change)
                                      { OnDocumentChanged(change); });
    SelectCurve(ALPHA_CURVE);

    LoadGridBitmap(GetResourcePath("grid", "bmp"));

    histogramCounts.assign(256, 0);
    RenderHistogram();
}

TransferFunctionPlot::~TransferFunctionPlot()
{
    document.Unsubscribe(subscription);
}

void TransferFunctionPlot::OnDocumentChanged(const TransferChange& change)
{
    // The plot's own edits update the readout where they are made.
    if (editing)
    {
        Refresh();
        return;
    }
    // A replaced state (a load, Reset, undo and redo); the widgets alone and the end of a drag
    // change no curve, and a resend changes nothing.
    if (!change.channels || !change.classification)
        return;
    readout.point = -1;
    UpdateReadout();
    Refresh();
}

bool TransferFunctionPlot::LoadGridBitmap(const wxString& path)
{
    // A missing or unreadable background is not worth a box: the plot works on black.
    wxBitmap bitmap;
    if (wxFileName::FileExists(path))
    {
        // Silences the toolkit's log messages, and so its message box, until the end of this
        // block.
        wxLogNull quiet;
        bitmap.LoadFile(path, wxBITMAP_TYPE_BMP);
    }
    gridBitmap = bitmap.IsOk() ? bitmap : wxNullBitmap;
    Refresh();
    return gridBitmap.IsOk();
}

void TransferFunctionPlot::SetHistogram(const unsigned int* counts)
{
    // The caller's array must hold at least 256 counts. They are copied, so it may go away
    // afterwards.
    histogramCounts.assign(counts, counts + 256);
    RenderHistogram();
}

void TransferFunctionPlot::SetGradientHistogram(const unsigned int* counts)
{
    gradientCounts.assign(counts, counts + 256);
    RenderHistogram();
}

void TransferFunctionPlot::SetLogScale(bool scale)
{
    options.logScale = scale;
    RenderHistogram();
}

void TransferFunctionPlot::RenderHistogram()
{
    histogramBitmap = HistogramBitmap(histogramCounts.data(), options.logScale);
    if (gradientCounts.size() != 256)
        gradientCounts.assign(256, 0);
    gradientHistogramBitmap = HistogramBitmap(gradientCounts.data(), options.logScale);
    Refresh();
}

void TransferFunctionPlot::SetDrawAll(bool draw)
{
    options.drawAll = draw;
    Refresh();
}

void TransferFunctionPlot::SetShowHistogram(bool show)
{
    options.showHistogram = show;
    Refresh();
}

void TransferFunctionPlot::SetPointMode(int mode)
{
    options.pointMode = mode;
}

void TransferFunctionPlot::SelectCurve(int curve)
{
    document.EndDrag();
    activeCurve = curve >= RED_CURVE && curve < CURVE_COUNT ? curve : ALPHA_CURVE;
    activeColor = CurveColor(activeCurve);
    readout.point = -1;
    UpdateReadout();
    Refresh();
}

int TransferFunctionPlot::GetSelectedPoint() const
{
    return document.DraggedCurve() == activeCurve ? document.DraggedPoint() : -1;
}

void TransferFunctionPlot::SetDataRange(bool mapped, double minimum, double maximum, bool integer)
{
    // Changes only the text shown: the points stay in data values 0 to 255.
    rangeMapped = mapped;
    rangeMinimum = minimum;
    rangeMaximum = maximum;
    rangeInteger = integer;
    Refresh();
}

DataValueScale TransferFunctionPlot::GetDataValueScale() const
{
    DataValueScale scale;
    scale.mapped = rangeMapped;
    scale.minimum = rangeMapped ? rangeMinimum : 0.0;
    scale.maximum = rangeMapped ? rangeMaximum : 255.0;
    return scale;
}

wxString TransferFunctionPlot::DataValueText(int dataValue) const
{
    return wxString::FromUTF8(
        FormatDataValue(dataValue, rangeMapped, rangeMinimum, rangeMaximum, rangeInteger));
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void TransferFunctionPlot::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Draw(dc);
}

void TransferFunctionPlot::Draw(wxDC& dc) const
{
    if (gridBitmap.IsOk())
        dc.DrawBitmap(gridBitmap, 0, 0, false);
    else
    {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawRectangle(0, 0, WIDTH, HEIGHT);
    }
    if (options.showHistogram)
        dc.DrawBitmap(IsGradientActive() ? gradientHistogramBitmap : histogramBitmap,
                      HISTOGRAM_POSITION, false);

    // Lines and markers sit on whole pixels, as on a plain window device context; the
    // readouts keep the toolkit's smooth text.
    wxGraphicsContext* context = dc.GetGraphicsContext();
    if (context)
        context->SetAntialiasMode(wxANTIALIAS_NONE);
    if (options.drawAll)
        for (int curve : {RED_CURVE, GREEN_CURVE, BLUE_CURVE, ALPHA_CURVE})
            DrawLines(dc, document.Curve(curve), CurveColor(curve));
    DrawLines(dc, GetActiveChannel(), activeColor);
    DrawMarkers(dc, GetActiveChannel(), activeColor);
    if (context)
        context->SetAntialiasMode(wxANTIALIAS_DEFAULT);

    dc.SetTextForeground(wxColour(255, 255, 255));
    dc.SetFont(
        wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, ""));
    dc.DrawText("Value = " + wxString::Format("%f", readout.value), 20, 3);
    const wxString dataValue = IsGradientActive()
                                   ? wxString::Format("Gradient = %d", readout.dataValue)
                                   : "Data Value = " + DataValueText(readout.dataValue);
    dc.DrawText(dataValue, PlotReadoutX(dc.GetTextExtent(dataValue).GetWidth(), MARGIN), 3);
    if (rangeMapped && !IsGradientActive())
        DrawValueAxis(dc);
}

void TransferFunctionPlot::DrawValueAxis(wxDC& dc) const
{
    // The background's labels under the plot give data values 0..255; for mapped data the
    // original values take their place.
    const int top = MARGIN + AREA_HEIGHT + 3;
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, top, WIDTH, HEIGHT - top);
    dc.SetTextForeground(wxColour(110, 110, 116));
    dc.SetFont(wxFont(7, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, ""));
    for (int d : {0, 64, 128, 192, 255})
    {
        const wxString label = DataValueText(d);
        const int width = dc.GetTextExtent(label).GetWidth();
        const int x = std::max(0, std::min(WIDTH - width, MARGIN + PlotDataValueToX(d) - width / 2));
        dc.DrawText(label, x, top + 1);
    }
}

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------

void TransferFunctionPlot::OnLeftDown(wxMouseEvent& event)
{
    const int x = event.GetX() - MARGIN;
    const int y = event.GetY() - MARGIN;
    switch (options.pointMode)
    {
        case PointMode::Move:
            document.BeginDrag(activeCurve, HitTestPlotPoints(x, y, GetActiveChannel()));
            break;
        case PointMode::Add: AddPoint(x, y); break;
        case PointMode::Remove: RemovePoint(x, y); break;
        default: break;
    }
    ReadOutAt(x, y);
}

void TransferFunctionPlot::OnLeftDoubleClick(wxMouseEvent& event)
{
    // The presses of the double-click came first and did what the tool does; on empty space
    // they left nothing under the pointer, so that adding here never doubles the Add tool.
    const int x = event.GetX() - MARGIN;
    const int y = event.GetY() - MARGIN;
    if (HitTestPlotPoints(Clamp(x, 0, AREA_WIDTH), Clamp(y, 0, AREA_HEIGHT), GetActiveChannel()) ==
        -1)
        AddPoint(x, y);
    ReadOutAt(x, y);
}

void TransferFunctionPlot::OnRightDown(wxMouseEvent& event)
{
    document.EndDrag();
    const int x = event.GetX() - MARGIN;
    const int y = event.GetY() - MARGIN;
    RemovePoint(x, y);
    ReadOutAt(x, y);
}

void TransferFunctionPlot::ReadOutAt(int x, int y)
{
    // A place in a margin reads as the nearest one of the plot area, as the Add tool takes it:
    // the side margins give the end data values, not wrapped ones.
    x = Clamp(x, 0, AREA_WIDTH);
    y = Clamp(y, 0, AREA_HEIGHT);
    const std::vector<PlotPoint>& channel = GetActiveChannel();
    const int dragged = GetSelectedPoint();
    readout.point = dragged >= 0 ? dragged : HitTestPlotPoints(x, y, channel);
    PlotPoint place;
    FromPlotArea(x, y, place);
    readout.dataValue = readout.point == -1 ? place.dataValue : channel[readout.point].dataValue;
    UpdateReadout();
}

void TransferFunctionPlot::UpdateReadout()
{
    const std::vector<PlotPoint>& channel = GetActiveChannel();
    if (readout.point >= static_cast<int>(channel.size()))
        readout.point = -1;
    const float before = readout.value;
    if (readout.point == -1)
        readout.value = ChannelValueAt(channel, readout.dataValue);
    else
    {
        readout.dataValue = channel[readout.point].dataValue;
        readout.value = channel[readout.point].value;
    }
    if (readout.value != before || readout.dataValue != shownDataValue)
        Refresh();
    shownDataValue = readout.dataValue;
}

void TransferFunctionPlot::AddPoint(int x, int y)
{
    const std::vector<PlotPoint>& channel = GetActiveChannel();
    if (channel.size() == static_cast<size_t>(MAX_PLOT_POINTS))
        return;
    // A press in a side margin would wrap to a data value out of order, one in the top or
    // bottom margin gives a value outside 0..1; hold it to the area, as the Move tool does.
    x = Clamp(x, 0, AREA_WIDTH);
    y = Clamp(y, 0, AREA_HEIGHT);
    size_t position = 0;
    for (; position < channel.size(); ++position)
    {
        const int px = PlotDataValueToX(channel[position].dataValue);
        if (px == x)
            return;
        if (px > x)
            break;
    }
    PlotPoint point;
    FromPlotArea(x, y, point);
    editing = true;
    document.InsertPoint(activeCurve, position, point);
    editing = false;
}

void TransferFunctionPlot::RemovePoint(int x, int y)
{
    const int index = HitTestPlotPoints(x, y, GetActiveChannel());
    if (index <= 0 || index >= static_cast<int>(GetActiveChannel().size()) - 1)
        return;
    editing = true;
    document.RemovePoint(activeCurve, static_cast<size_t>(index));
    editing = false;
}

void TransferFunctionPlot::OnMotion(wxMouseEvent& event)
{
    const std::vector<PlotPoint>& channel = GetActiveChannel();
    const int selectedPoint = GetSelectedPoint();
    int x = event.GetX() - MARGIN;
    int y = event.GetY() - MARGIN;
    if (selectedPoint == -1 || options.pointMode != PointMode::Move)
    {
        ReadOutAt(x, y);
        return;
    }

    int lower = 0;
    int upper = AREA_WIDTH;
    const int last = static_cast<int>(channel.size()) - 1;
    if (selectedPoint == 0)
        x = 0;
    else
        lower = PlotDataValueToX(channel[selectedPoint - 1].dataValue);
    if (selectedPoint == last)
        x = AREA_WIDTH;
    else
        upper = PlotDataValueToX(channel[selectedPoint + 1].dataValue);
    x = Clamp(x, lower, upper);
    y = Clamp(y, 0, AREA_HEIGHT);

    PlotPoint point;
    FromPlotArea(x, y, point);
    editing = true;
    document.DragPoint(point);
    editing = false;
    readout.point = selectedPoint;
    UpdateReadout();
}

void TransferFunctionPlot::OnLeftUp(wxMouseEvent&)
{
    document.EndDrag();
}

void TransferFunctionPlot::OnLeaveWindow(wxMouseEvent&)
{
    document.EndDrag();
}

void TransferFunctionPlot::OnMouseWheel(wxMouseEvent&)
{
    // Consumed: the wheel does nothing over the plot.
}
