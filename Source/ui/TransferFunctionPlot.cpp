// The transfer-function plot: channels, ".plot" files, drawing and the Move, Add and Remove tools.
#include "TransferFunctionPlot.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <utility>

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>

#include "ErrorMessage.h"
#include "FileAccess.h"
#include "PlotFile.h"
#include "TransferFile.h"
#include "Resources.h"
#include "WxColour.h"

namespace
{

const int HIT_RADIUS = 4;
const int MARKER_SIZE = 8;
const wxPoint HISTOGRAM_POSITION(22, 21);
const unsigned char HISTOGRAM_GREY = 25;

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

TransferFunctionPlot::TransferFunctionPlot(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(WIDTH, HEIGHT), 0, "panel"),
      deferUpdates(false),
      showHistogram(false),
      drawAll(false),
      dataValueReadout(0),
      valueReadout(0.0f),
      pointMode(PointMode::Move),
      selectedPoint(-1),
      activeChannel(&alphaPoints),
      activeColor(GRAY),
      listener(nullptr)
{
    SetBackgroundColour(*wxBLACK);
    Reset();
    // The start is no change the user made.
    history.Clear();
    SelectChannel(alphaPoints, GRAY);

    LoadGridBitmap(GetResourcePath("grid", "bmp"));

    histogramCounts.assign(256, 0);
    RenderHistogram();
}

TransferFunctionPlot::~TransferFunctionPlot() {}

bool TransferFunctionPlot::LoadGridBitmap(const wxString& path)
{
    // A missing or unreadable background is not worth a box: the plot works on black.
    wxBitmap bitmap;
    if (wxFileName::FileExists(path))
    {
        wxLogNull quiet;
        bitmap.LoadFile(path, wxBITMAP_TYPE_BMP);
    }
    gridBitmap = bitmap.IsOk() ? bitmap : wxNullBitmap;
    Refresh();
    return gridBitmap.IsOk();
}

void TransferFunctionPlot::SetListener(TransferPlotChangeListner* newListener)
{
    listener = newListener;
    NotifyListener();
}

void TransferFunctionPlot::NotifyListener()
{
    if (!listener)
        return;
    listener->OnClassificationChanged(classification);
    listener->OnTransferPlotChanged(
        TransferChannels{redPoints, greenPoints, bluePoints, alphaPoints});
}

void TransferFunctionPlot::SetHistogram(const unsigned int* counts)
{
    histogramCounts.assign(counts, counts + 256);
    RenderHistogram();
}

void TransferFunctionPlot::SetLogScale(bool scale)
{
    logScale = scale;
    RenderHistogram();
}

int TransferFunctionPlot::HistogramBarHeight(unsigned int count, unsigned int maxCount,
                                             bool logScale)
{
    if (maxCount == 0)
        return 0;
    // In double: log1p keeps the small counts exact, and 2^32 - 1 stays far from overflow.
    double ratio =
        logScale
            ? std::log1p(static_cast<double>(count)) / std::log1p(static_cast<double>(maxCount))
            : static_cast<double>(static_cast<float>(count) / static_cast<float>(maxCount));
    if (ratio > 1.0)
        ratio = 1.0;
    if (logScale)
        return static_cast<int>(static_cast<double>(HISTOGRAM_HEIGHT) * ratio);
    // The linear bars as they have always been computed, in single precision.
    const float scaled = static_cast<float>(HISTOGRAM_HEIGHT) * static_cast<float>(ratio);
    return scaled > 0.0f ? static_cast<int>(scaled) : 0;
}

void TransferFunctionPlot::SetGradientHistogram(const unsigned int* counts)
{
    gradientCounts.assign(counts, counts + 256);
    RenderHistogram();
}

namespace
{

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
        const int height =
            TransferFunctionPlot::HistogramBarHeight(counts[j], maxCount, logScale);
        const int column = 2 * (j - 1);
        for (int row = HISTOGRAM_HEIGHT - 1; row > HISTOGRAM_HEIGHT - 1 - height; --row)
        {
            image.SetRGB(column, row, HISTOGRAM_GREY, HISTOGRAM_GREY, HISTOGRAM_GREY);
            image.SetRGB(column + 1, row, HISTOGRAM_GREY, HISTOGRAM_GREY, HISTOGRAM_GREY);
        }
    }
    return wxBitmap(image);
}

}  // namespace

void TransferFunctionPlot::RenderHistogram()
{
    histogramBitmap = HistogramBitmap(histogramCounts.data(), logScale);
    if (gradientCounts.size() != 256)
        gradientCounts.assign(256, 0);
    gradientHistogramBitmap = HistogramBitmap(gradientCounts.data(), logScale);
    Refresh();
}

void TransferFunctionPlot::SetDeferUpdates(bool defer)
{
    deferUpdates = defer;
}

void TransferFunctionPlot::SetDrawAll(bool draw)
{
    drawAll = draw;
    Refresh();
}

void TransferFunctionPlot::SetShowHistogram(bool show)
{
    showHistogram = show;
    Refresh();
}

void TransferFunctionPlot::SelectRed()
{
    SelectChannel(redPoints, RED);
}

void TransferFunctionPlot::SelectGreen()
{
    SelectChannel(greenPoints, GREEN);
}

void TransferFunctionPlot::SelectBlue()
{
    SelectChannel(bluePoints, BLUE);
}

void TransferFunctionPlot::SelectAlpha()
{
    SelectChannel(alphaPoints, GRAY);
}

void TransferFunctionPlot::SelectGradient()
{
    SelectChannel(classification.gradient, Color(1.0f, 0.6f, 0.1f));
}

void TransferFunctionPlot::SelectChannel(std::vector<PlotPoint>& channel, const Color& color)
{
    EndDrag();
    selectedPoint = -1;
    activeChannel = &channel;
    activeColor = color;
    readoutPoint = -1;
    UpdateReadout();
    Refresh();
}

void TransferFunctionPlot::SetPointMode(int mode)
{
    pointMode = mode;
}

int TransferFunctionPlot::GetActiveChannelIndex() const
{
    if (activeChannel == &redPoints)
        return 0;
    if (activeChannel == &greenPoints)
        return 1;
    if (activeChannel == &bluePoints)
        return 2;
    if (activeChannel == &classification.gradient)
        return 4;
    return 3;
}

TransferChannels TransferFunctionPlot::GetChannels() const
{
    return TransferChannels{redPoints, greenPoints, bluePoints, alphaPoints};
}

void TransferFunctionPlot::Commit(const TransferState& before)
{
    if (history.Record(before, GetState()) && changeCallback)
        changeCallback();
}

void TransferFunctionPlot::EndDrag()
{
    selectedPoint = -1;
    if (!dragging)
        return;
    dragging = false;
    Commit(dragStart);
    dragStart = TransferState();
}

bool TransferFunctionPlot::Undo()
{
    return Restore(true);
}

bool TransferFunctionPlot::Redo()
{
    return Restore(false);
}

bool TransferFunctionPlot::Restore(bool undo)
{
    EndDrag();
    widgetsChanging = false;
    TransferState state;
    const TransferState current = GetState();
    if (!(undo ? history.Undo(current, &state) : history.Redo(current, &state)))
        return false;
    // Assigned into the members: the active channel keeps pointing at its own.
    redPoints = std::move(state.channels.red);
    greenPoints = std::move(state.channels.green);
    bluePoints = std::move(state.channels.blue);
    alphaPoints = std::move(state.channels.alpha);
    classification.gradient = std::move(state.classification.gradient);
    classification.widgets = std::move(state.classification.widgets);
    readoutPoint = -1;
    UpdateReadout();
    Refresh();
    NotifyListener();
    if (changeCallback)
        changeCallback();
    return true;
}

void TransferFunctionPlot::Reset()
{
    EndDrag();
    const TransferState before = GetState();
    std::vector<PlotPoint>* channels[] = {&redPoints, &greenPoints, &bluePoints, &alphaPoints};
    for (std::vector<PlotPoint>* channel : channels)
    {
        channel->clear();
        channel->push_back(PlotPoint{0.0f, 0});
        channel->push_back(PlotPoint{1.0f, 255});
    }
    // Assigned into the members: the gradient curve may be the active one.
    const Classification neutral;
    classification.gradient = neutral.gradient;
    classification.widgets.clear();
    readoutPoint = -1;
    UpdateReadout();
    NotifyListener();
    Refresh();
    Commit(before);
}

void TransferFunctionPlot::SavePlot(const char* fileName)
{
    std::string reason;
    const FileWriteStatus status = WriteFileAtomically(
        fileName,
        [this, fileName](std::ostream& out)
        {
            // The period as decimal separator whatever the program's locale.
            out.imbue(std::locale::classic());
            if (HasTransferFileExtension(fileName))
                WriteTransferFile(out, GetState());
            else
                WritePlotChannels(out, redPoints, greenPoints, bluePoints, alphaPoints);
        },
        &reason);
    if (status != FileWriteStatus::Ok)
        ShowError(ToWx(FileWriteMessage(status, fileName, reason)));
}

bool TransferFunctionPlot::LoadPlot(const char* fileName)
{
    TransferState state;
    std::string message;
    if (!ReadTransferFunctionFile(fileName, &state, &message))
    {
        ShowError(ToWx(message));
        return false;
    }
    SetState(std::move(state));
    return true;
}

void TransferFunctionPlot::SetChannels(TransferChannels channels)
{
    SetState(TransferState{std::move(channels), classification});
}

void TransferFunctionPlot::SetWidgets(std::vector<ClassWidget> widgets, bool final)
{
    EndDrag();
    if (!widgetsChanging)
        widgetsStart = classification.widgets;
    widgetsChanging = !final;
    TransferState before = GetState();
    before.classification.widgets = widgetsStart;
    classification.widgets = std::move(widgets);
    NotifyListener();
    if (final)
        Commit(before);
}

void TransferFunctionPlot::SetState(TransferState state)
{
    EndDrag();
    widgetsChanging = false;
    const TransferState before = GetState();
    redPoints.swap(state.channels.red);
    greenPoints.swap(state.channels.green);
    bluePoints.swap(state.channels.blue);
    alphaPoints.swap(state.channels.alpha);
    classification.gradient.swap(state.classification.gradient);
    classification.widgets.swap(state.classification.widgets);
    readoutPoint = -1;
    UpdateReadout();
    Refresh();
    NotifyListener();
    Commit(before);
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

int TransferFunctionPlot::DataValueToX(int dataValue)
{
    return 2 * dataValue;
}

int TransferFunctionPlot::ValueToY(float value)
{
    const float y = static_cast<float>(AREA_HEIGHT) * (1.0f - value);
    // Loaded files may give any finite value; keep the conversion to int
    // defined and the coordinates inside what the drawing system takes.
    const float limit = 30000.0f;
    if (!(y > -limit))
        return -static_cast<int>(limit);
    if (y > limit)
        return static_cast<int>(limit);
    return static_cast<int>(y);
}

void TransferFunctionPlot::ToPlotArea(const PlotPoint& point, int& x, int& y)
{
    x = DataValueToX(point.dataValue);
    y = ValueToY(point.value);
}

void TransferFunctionPlot::FromPlotArea(int x, int y, PlotPoint& point)
{
    point.dataValue = static_cast<uint8_t>((x / 2) & 0xFF);
    point.value = 1.0f - static_cast<float>(y) / static_cast<float>(AREA_HEIGHT);
}

int TransferFunctionPlot::HitTest(int x, int y, const std::vector<PlotPoint>& points)
{
    for (size_t i = 0; i < points.size(); ++i)
    {
        int px = 0, py = 0;
        ToPlotArea(points[i], px, py);
        const ScreenRect box = {px - HIT_RADIUS, py + HIT_RADIUS, px + HIT_RADIUS, py - HIT_RADIUS};
        if (Inside(x, y, box))
            return static_cast<int>(i);
    }
    return -1;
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
    if (showHistogram)
        dc.DrawBitmap(IsGradientActive() ? gradientHistogramBitmap : histogramBitmap,
                      HISTOGRAM_POSITION, false);

    // Lines and markers sit on whole pixels, as on a plain window device context; the
    // readouts keep the toolkit's smooth text.
    wxGraphicsContext* context = dc.GetGraphicsContext();
    if (context)
        context->SetAntialiasMode(wxANTIALIAS_NONE);
    if (drawAll)
    {
        DrawLines(dc, redPoints, RED);
        DrawLines(dc, greenPoints, GREEN);
        DrawLines(dc, bluePoints, BLUE);
        DrawLines(dc, alphaPoints, GRAY);
    }
    DrawLines(dc, *activeChannel, activeColor);
    DrawMarkers(dc, *activeChannel, activeColor);
    if (context)
        context->SetAntialiasMode(wxANTIALIAS_DEFAULT);

    dc.SetTextForeground(wxColour(255, 255, 255));
    dc.SetFont(
        wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, ""));
    dc.DrawText("Value = " + wxString::Format("%f", valueReadout), 20, 3);
    const wxString dataValue = IsGradientActive()
                                   ? wxString::Format("Gradient = %d", dataValueReadout)
                                   : "Data Value = " + DataValueText(dataValueReadout);
    dc.DrawText(dataValue, DataValueReadoutX(dc.GetTextExtent(dataValue).GetWidth()), 3);
    if (rangeMapped && !IsGradientActive())
        DrawValueAxis(dc);
}

int TransferFunctionPlot::DataValueReadoutX(int textWidth)
{
    // Measured, not assumed: original values of mapped data ("-1024", "3071.5") and the
    // fonts of other systems are wider than the three digits the usual place leaves room for.
    return std::max(0, std::min(447, MARGIN + AREA_WIDTH - textWidth));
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
        const int x = std::max(0, std::min(WIDTH - width, MARGIN + DataValueToX(d) - width / 2));
        dc.DrawText(label, x, top + 1);
    }
}

void TransferFunctionPlot::SetDataRange(bool mapped, double minimum, double maximum, bool integer)
{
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
    return FormatDataValue(dataValue, rangeMapped, rangeMinimum, rangeMaximum, rangeInteger);
}

wxString TransferFunctionPlot::FormatDataValue(int dataValue, bool mapped, double minimum,
                                               double maximum, bool integer)
{
    if (!mapped)
        return wxString::Format("%d", dataValue);
    // Byte d stands for the values around minimum + d (maximum - minimum) / 255.
    const double value = minimum + dataValue * (maximum - minimum) / 255.0;
    if (integer)
        return wxString::Format("%.0f", std::round(value));
    // Six significant digits: "3071.5" of a float CT stays whole.
    return wxString::Format("%.6g", value);
}

void TransferFunctionPlot::DrawLines(wxDC& dc, const std::vector<PlotPoint>& points,
                                     const Color& color)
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

void TransferFunctionPlot::DrawMarkers(wxDC& dc, const std::vector<PlotPoint>& points,
                                       const Color& color)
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

void TransferFunctionPlot::WriteChannel(std::ostream& out, const std::vector<PlotPoint>& points)
{
    WritePlotChannel(out, points);
}

bool TransferFunctionPlot::ReadChannel(std::istream& in, std::vector<PlotPoint>& points, int count)
{
    return ReadPlotChannel(in, points, count);
}
