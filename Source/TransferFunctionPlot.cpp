// The transfer-function plot: channels, ".plot" files, drawing and the Move, Add and Remove tools.
#include "TransferFunctionPlot.h"

#include <fstream>
#include <locale>
#include <sstream>
#include <string>

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>

#include "ErrorMessage.h"
#include "Resources.h"

namespace
{

// Half of MARKER_SIZE, so the area that reacts to a press matches the marker drawn around the
// point.
const int HIT_RADIUS = 4;
const int MARKER_SIZE = 8;
const wxPoint HISTOGRAM_POSITION(22, 21);
const unsigned char HISTOGRAM_GREY = 25;

wxColour ToColour(const Color& color)
{
    uint8_t r = 0, g = 0, b = 0;
    color.ToBytes(r, g, b);
    return wxColour(r, g, b, 255);
}

// Paths come in as narrow strings; the messages show them as they were given even when the
// C library's locale cannot convert them.
wxString PathText(const char* fileName)
{
    // A failed conversion leaves the string empty, so an empty text from a non-empty name is the
    // sign to try the next one. The 8-bit conversion comes last because it maps each byte to one
    // character and cannot fail.
    wxString text(fileName);
    if (text.empty() && fileName[0] != '\0')
        text = wxString::FromUTF8(fileName);
    if (text.empty() && fileName[0] != '\0')
        text = wxString::From8BitData(fileName);
    return text;
}

// A channel has to span the whole data range: first point at 0, last at 255, never decreasing
// between. Equal neighbours pass and give a vertical step. One point alone cannot be both ends, so
// a usable channel has at least two.
bool IsUsableChannel(const std::vector<PlotPoint>& points)
{
    if (points.empty() || points.front().dataValue != 0 || points.back().dataValue != 255)
        return false;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].dataValue < points[i - 1].dataValue)
            return false;
    return true;
}

// A section is a header with tag and point count, then one line per point. A plain ramp in red
// gives "r 2", "0 0", "255 1".
void WriteSection(std::ostream& out, char tag, const std::vector<PlotPoint>& points)
{
    out << tag << ' ' << points.size() << '\n';
    TransferFunctionPlot::WriteChannel(out, points);
}

}  // namespace

// ---------------------------------------------------------------------------
// ".plot" files
// ---------------------------------------------------------------------------

bool ReadPlotChannels(std::istream& in, std::vector<PlotPoint>& red, std::vector<PlotPoint>& green,
                      std::vector<PlotPoint>& blue, std::vector<PlotPoint>& alpha)
{
    // Everything is parsed into local channels, so the caller's vectors stay untouched when any
    // section turns out bad.
    std::vector<PlotPoint> channels[4];
    std::string line;
    while (std::getline(in, line))
    {
        // Also needed between sections: reading the points with >> stops before the line end of
        // the last one, and getline then returns that rest as an empty line or a lone carriage
        // return.
        if (line.empty() || line[0] == '\n' || line[0] == '\r')
            continue;

        std::istringstream header(line);
        // A new string stream starts with the global locale, not with that of the input, so the
        // count needs its own setting.
        header.imbue(std::locale::classic());
        char tag = 0;
        int count = 0;
        if (!(header >> tag >> count) || count < 0)
            return false;

        // A count that is too small leaves point lines to be read as headers. "255 1" then gives
        // tag '2' and count 55, and the default case rejects the file.
        int index = -1;
        switch (tag)
        {
            case 'r': index = 0; break;
            case 'g': index = 1; break;
            case 'b': index = 2; break;
            case 'a': index = 3; break;
            default: return false;
        }

        // A repeated section replaces the earlier one. The count is not trusted for
        // allocation: points are appended as they are actually read.
        std::vector<PlotPoint>& channel = channels[index];
        channel.clear();
        const bool complete = TransferFunctionPlot::ReadChannel(in, channel, count);
        // A count of 0 reads completely but leaves the channel empty, so it needs its own test.
        if (channel.empty() || !complete || !IsUsableChannel(channel))
            return false;
    }
    // A missing section leaves its channel empty.
    for (const std::vector<PlotPoint>& channel : channels)
        if (channel.empty())
            return false;

    // Reached only when all four channels are complete and usable. Swapping hands them over
    // without copying, and the callers' old points go away with the locals.
    red.swap(channels[0]);
    green.swap(channels[1]);
    blue.swap(channels[2]);
    alpha.swap(channels[3]);
    return true;
}

// Writes in the fixed order r, g, b, a, though the reader takes the sections in any order. The
// caller sets the stream's locale, which decides the decimal separator.
void WritePlotChannels(std::ostream& out, const std::vector<PlotPoint>& red,
                       const std::vector<PlotPoint>& green, const std::vector<PlotPoint>& blue,
                       const std::vector<PlotPoint>& alpha)
{
    WriteSection(out, 'r', red);
    WriteSection(out, 'g', green);
    WriteSection(out, 'b', blue);
    WriteSection(out, 'a', alpha);
}

void TransferFunctionPlot::WriteChannel(std::ostream& out, const std::vector<PlotPoint>& points)
{
    // The cast matters: an 8-bit data value would be written as a character instead of a number.
    for (const PlotPoint& point : points)
        out << static_cast<int>(point.dataValue) << " " << point.value << "\n";
}

// Appends up to count points and reports whether all were there; after a failure the points read
// so far stay in the vector. The file holds the data value first, while PlotPoint holds it second.
bool TransferFunctionPlot::ReadChannel(std::istream& in, std::vector<PlotPoint>& points, int count)
{
    for (int i = 0; i < count; ++i)
    {
        int dataValue = 0;
        float value = 0.0f;
        if (!(in >> dataValue >> value))
            return false;
        points.push_back(PlotPoint{value, static_cast<uint8_t>(dataValue & 0xFF)});
    }
    return true;
}

// ---------------------------------------------------------------------------
// Window
// ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(TransferFunctionPlot, wxWindow) EVT_PAINT(TransferFunctionPlot::OnPaint)
    EVT_LEFT_DOWN(TransferFunctionPlot::OnLeftDown) EVT_MOTION(TransferFunctionPlot::OnMotion)
        EVT_LEFT_UP(TransferFunctionPlot::OnLeftUp)
            EVT_LEAVE_WINDOW(TransferFunctionPlot::OnLeaveWindow)
                EVT_MOUSEWHEEL(TransferFunctionPlot::OnMouseWheel) wxEND_EVENT_TABLE()

                    TransferFunctionPlot::TransferFunctionPlot(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(WIDTH, HEIGHT), 0, "panel"),
      deferUpdates(false),
      showHistogram(false),
      drawAll(false),
      dataValueReadout(0),
      valueReadout(1.0f),
      pointMode(PointMode::Move),
      selectedPoint(-1),
      activeChannel(&alphaPoints),
      activeColor(GRAY),
      listener(nullptr)
{
    SetBackgroundColour(*wxBLACK);
    // Fills the four channels before anything can draw or edit them. No listener is set yet, so
    // its notification reaches nobody.
    Reset();
    SelectChannel(alphaPoints, GRAY);

    LoadGridBitmap(GetResourcePath("grid", "bmp"));

    // A cleared image is black, so showing the histogram before SetHistogram has run draws a valid
    // bitmap without bars.
    wxImage histogramImage(HISTOGRAM_WIDTH, HISTOGRAM_HEIGHT, true);
    histogramBitmap = wxBitmap(histogramImage);
}

TransferFunctionPlot::~TransferFunctionPlot() {}

bool TransferFunctionPlot::LoadGridBitmap(const wxString& path)
{
    // A missing or unreadable background is not worth a box: the plot works on black.
    wxBitmap bitmap;
    if (wxFileName::FileExists(path))
    {
        // Silences the toolkit's own log messages while this block runs, so a bad file stays
        // quiet.
        wxLogNull quiet;
        bitmap.LoadFile(path, wxBITMAP_TYPE_BMP);
    }
    // A failed load also drops an earlier grid, and Draw then fills the window black.
    gridBitmap = bitmap.IsOk() ? bitmap : wxNullBitmap;
    Refresh();
    return gridBitmap.IsOk();
}

// The new listener is told at once, so it starts from the current channels and not from the next
// edit. The plot does not own it: it must outlive the plot or be replaced with null first.
void TransferFunctionPlot::SetListener(TransferPlotChangeListner* newListener)
{
    listener = newListener;
    NotifyListener();
}

void TransferFunctionPlot::NotifyListener()
{
    if (listener)
        listener->OnTransferPlotChanged(this);
}

void TransferFunctionPlot::UpdateTexture(TransferFunctionTexture* texture) const
{
    if (texture)
        texture->Build(redPoints, greenPoints, bluePoints, alphaPoints);
}

// Scales the bars to the tallest of bins 1 to 254 and renders them once into a bitmap that Draw
// reuses. The array must be readable up to index 254.
void TransferFunctionPlot::SetHistogram(const unsigned int* counts)
{
    // Bins 0 and 255 (empty space and saturation in most data sets) would dwarf the rest.
    uint32_t maxCount = 0;
    for (int j = 1; j <= 254; ++j)
        if (counts[j] > maxCount)
            maxCount = counts[j];

    wxImage image(HISTOGRAM_WIDTH, HISTOGRAM_HEIGHT, true);
    for (int j = 1; j <= 254; ++j)
    {
        int height = 0;
        // With all these bins at zero the ratio would be 0 / 0, so the bars keep height 0.
        if (maxCount > 0)
        {
            float ratio = static_cast<float>(counts[j]) / static_cast<float>(maxCount);
            if (ratio > 1.0f)
                ratio = 1.0f;
            const float scaled = static_cast<float>(HISTOGRAM_HEIGHT) * ratio;
            height = scaled > 0.0f ? static_cast<int>(scaled) : 0;
        }
        // Two columns per bin, the same scale as DataValueToX. Bin 1 takes columns 0 and 1, bin
        // 254 columns 506 and 507, so the bitmap must be at least 508 wide.
        const int column = 2 * (j - 1);
        // Image rows count downwards, so a bar grows from the bottom row up. Height 0 paints
        // nothing, and the full height ends at row 0.
        for (int row = HISTOGRAM_HEIGHT - 1; row > HISTOGRAM_HEIGHT - 1 - height; --row)
        {
            image.SetRGB(column, row, HISTOGRAM_GREY, HISTOGRAM_GREY, HISTOGRAM_GREY);
            image.SetRGB(column + 1, row, HISTOGRAM_GREY, HISTOGRAM_GREY, HISTOGRAM_GREY);
        }
    }
    histogramBitmap = wxBitmap(image);
    Refresh();
}

// Holds back the notifications of the mouse tools only; Reset, LoadPlot and SetListener still
// notify. Switching it off sends nothing by itself, so held-back edits reach the listener with the
// next notification.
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

void TransferFunctionPlot::SelectChannel(std::vector<PlotPoint>& channel, const Color& color)
{
    // The index belongs to the channel that was active before and would pick an unrelated point in
    // the new one.
    selectedPoint = -1;
    activeChannel = &channel;
    activeColor = color;
    Refresh();
}

void TransferFunctionPlot::SetPointMode(int mode)
{
    pointMode = mode;
}

// The active channel is recognised by its address, so no separate index has to be kept in step;
// what is not red, green or blue is alpha.
int TransferFunctionPlot::GetActiveChannelIndex() const
{
    if (activeChannel == &redPoints)
        return 0;
    if (activeChannel == &greenPoints)
        return 1;
    if (activeChannel == &bluePoints)
        return 2;
    return 3;
}

// Gives each channel the straight ramp from value 0 at data value 0 to value 1 at 255. The active
// channel stays selected, since the vectors are refilled and not replaced.
void TransferFunctionPlot::Reset()
{
    std::vector<PlotPoint>* channels[] = {&redPoints, &greenPoints, &bluePoints, &alphaPoints};
    for (std::vector<PlotPoint>* channel : channels)
    {
        channel->clear();
        channel->push_back(PlotPoint{0.0f, 0});
        channel->push_back(PlotPoint{1.0f, 255});
    }
    NotifyListener();
    Refresh();
}

void TransferFunctionPlot::SavePlot(const char* fileName)
{
    // Opening truncates, so the former content of the file is gone before the first section is
    // written.
    std::ofstream file(fileName, std::ios::out | std::ios::trunc);
    if (!file.is_open())
    {
        ShowError("Could not create or open the file '" + PathText(fileName) + "'");
        return;
    }
    // The period as decimal separator whatever the program's locale.
    file.imbue(std::locale::classic());
    WritePlotChannels(file, redPoints, greenPoints, bluePoints, alphaPoints);
}

void TransferFunctionPlot::LoadPlot(const char* fileName)
{
    std::ifstream file(fileName);
    if (!file.is_open())
    {
        ShowError("Could not open the file '" + PathText(fileName) + "'");
        return;
    }
    file.imbue(std::locale::classic());
    // Read into locals first, so a malformed file leaves the current plot as it was.
    std::vector<PlotPoint> red, green, blue, alpha;
    if (!ReadPlotChannels(file, red, green, blue, alpha))
    {
        ShowError("The plot file '" + PathText(fileName) + "' is improperly formatted.");
        return;
    }
    // Swapping changes the contents but not the vector objects, so activeChannel still points to a
    // live channel.
    redPoints.swap(red);
    greenPoints.swap(green);
    bluePoints.swap(blue);
    alphaPoints.swap(alpha);
    Refresh();
    NotifyListener();
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

int TransferFunctionPlot::DataValueToX(int dataValue)
{
    // Two pixels per data value: 0 lies at 0, 128 at 256 and 255 at 510.
    return 2 * dataValue;
}

int TransferFunctionPlot::ValueToY(float value)
{
    const float y = static_cast<float>(AREA_HEIGHT) * (1.0f - value);
    // Loaded files may give any finite value; keep the conversion to int
    // defined and the coordinates inside what the drawing system takes.
    const float limit = 30000.0f;
    // Written as a negated comparison so that NaN, which compares false with everything, is caught
    // here too and never reaches the cast.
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

// The inverse of ToPlotArea up to rounding: x 100 and 101 both give data value 50. The mask wraps
// outside the range, -2 to 255 and 512 to 0, so callers clamp x first.
void TransferFunctionPlot::FromPlotArea(int x, int y, PlotPoint& point)
{
    point.dataValue = static_cast<uint8_t>((x / 2) & 0xFF);
    point.value = 1.0f - static_cast<float>(y) / static_cast<float>(AREA_HEIGHT);
}

// Takes plot-area coordinates, without the margin. Where hit boxes overlap the point with the
// lowest index wins; -1 means no hit.
int TransferFunctionPlot::HitTest(int x, int y, const std::vector<PlotPoint>& points)
{
    for (size_t i = 0; i < points.size(); ++i)
    {
        int px = 0, py = 0;
        ToPlotArea(points[i], px, py);
        // Screen y grows downwards, so the second entry is the lower edge: a point at (100, 50)
        // gives {96, 54, 104, 46}.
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
    // A paint handler has to create this context even if it draws nothing, or the platform may
    // keep sending paint events.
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
        dc.DrawBitmap(histogramBitmap, HISTOGRAM_POSITION, false);

    // Lines and markers sit on whole pixels, as on a plain window device context; the
    // readouts keep the toolkit's smooth text.
    wxGraphicsContext* context = dc.GetGraphicsContext();
    // Null when the device context is not backed by a graphics context; there is then no smoothing
    // to switch off.
    if (context)
        context->SetAntialiasMode(wxANTIALIAS_NONE);
    if (drawAll)
    {
        DrawLines(dc, redPoints, RED);
        DrawLines(dc, greenPoints, GREEN);
        DrawLines(dc, bluePoints, BLUE);
        DrawLines(dc, alphaPoints, GRAY);
    }
    // Drawn after the others so that it lies on top where lines cross. Only this channel gets
    // markers, because the mouse tools act on it alone.
    DrawLines(dc, *activeChannel, activeColor);
    DrawMarkers(dc, *activeChannel, activeColor);
    if (context)
        context->SetAntialiasMode(wxANTIALIAS_DEFAULT);

    dc.SetTextForeground(wxColour(255, 255, 255));
    dc.SetFont(
        wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, ""));
    dc.DrawText("Value = " + wxString::Format("%f", valueReadout), 20, 3);
    dc.DrawText("Data Value = " + wxString::Format("%d", dataValueReadout), 447, 3);
}

void TransferFunctionPlot::DrawLines(wxDC& dc, const std::vector<PlotPoint>& points,
                                     const Color& color)
{
    dc.SetPen(wxPen(ToColour(color), 1, wxPENSTYLE_SOLID));
    // Adding to i instead of subtracting from size() keeps an empty channel from wrapping the
    // unsigned bound.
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
        // Half the marker size is taken off to centre the square on the point; adding MARGIN turns
        // plot-area into window coordinates.
        dc.DrawRectangle(x + MARGIN - MARKER_SIZE / 2, y + MARGIN - MARKER_SIZE / 2, MARKER_SIZE,
                         MARKER_SIZE);
    }
}

// ---------------------------------------------------------------------------
// Mouse tools
// ---------------------------------------------------------------------------

void TransferFunctionPlot::OnLeftDown(wxMouseEvent& event)
{
    const int x = event.GetX() - MARGIN;
    const int y = event.GetY() - MARGIN;
    // The tools get the unclamped position, because the hit box of a point on the edge reaches
    // into the margin: one at x = 0 starts at -4.
    switch (pointMode)
    {
        case PointMode::Move: PickPoint(x, y); break;
        case PointMode::Add: AddPoint(x, y); break;
        case PointMode::Remove: RemovePoint(x, y); break;
        default: break;
    }
    // A press in a margin reads as the nearest point of the plot area, as the Add tool takes
    // it: the side margins give the end data values, not wrapped ones, the top and bottom
    // margins the values 1 and 0.
    PlotPoint readout;
    FromPlotArea(Clamp(x, 0, AREA_WIDTH), Clamp(y, 0, AREA_HEIGHT), readout);
    dataValueReadout = readout.dataValue;
    valueReadout = readout.value;
}

void TransferFunctionPlot::PickPoint(int x, int y)
{
    // A miss stores -1, which also drops an earlier selection. A hit is dragged by OnMotion until
    // the button is released or the pointer leaves.
    selectedPoint = HitTest(x, y, *activeChannel);
}

void TransferFunctionPlot::AddPoint(int x, int y)
{
    std::vector<PlotPoint>& channel = *activeChannel;
    if (channel.size() == static_cast<size_t>(MAX_PLOT_POINTS))
        return;
    // A press in a side margin would wrap to a data value out of order, one in the top or
    // bottom margin gives a value outside 0..1; hold it to the area, as the Move tool does.
    x = Clamp(x, 0, AREA_WIDTH);
    y = Clamp(y, 0, AREA_HEIGHT);
    auto position = channel.begin();
    // Finds the first point to the right of the press, so inserting before it keeps the data
    // values in order. A press at the x of an existing point adds nothing, so nothing can come
    // before the first point at 0.
    for (; position != channel.end(); ++position)
    {
        const int px = DataValueToX(position->dataValue);
        if (px == x)
            return;
        if (px > x)
            break;
    }
    PlotPoint point;
    FromPlotArea(x, y, point);
    channel.insert(position, point);
    Refresh();
    if (!deferUpdates)
        NotifyListener();
}

void TransferFunctionPlot::RemovePoint(int x, int y)
{
    std::vector<PlotPoint>& channel = *activeChannel;
    const int index = HitTest(x, y, channel);
    // Covers a miss (-1) and both end points, which must stay for the channel to span 0 to 255.
    // With three points only index 1 can be removed.
    if (index <= 0 || index >= static_cast<int>(channel.size()) - 1)
        return;
    channel.erase(channel.begin() + index);
    Refresh();
    if (!deferUpdates)
        NotifyListener();
}

void TransferFunctionPlot::OnMotion(wxMouseEvent& event)
{
    std::vector<PlotPoint>& channel = *activeChannel;
    // The size is tested as well because Reset or LoadPlot may have shortened the channel while a
    // point was still selected.
    if (selectedPoint == -1 || pointMode != PointMode::Move ||
        selectedPoint >= static_cast<int>(channel.size()))
        return;

    int x = event.GetX() - MARGIN;
    int y = event.GetY() - MARGIN;
    int lower = 0;
    int upper = AREA_WIDTH;
    const int last = static_cast<int>(channel.size()) - 1;
    // The end points move only up and down. An inner point stays between its neighbours: with data
    // values 40 and 60 beside it, x is held to 80..120. It may meet a neighbour but not pass it,
    // so the order holds.
    if (selectedPoint == 0)
        x = 0;
    else
        lower = DataValueToX(channel[selectedPoint - 1].dataValue);
    if (selectedPoint == last)
        x = AREA_WIDTH;
    else
        upper = DataValueToX(channel[selectedPoint + 1].dataValue);
    x = Clamp(x, lower, upper);
    // Keeps the value within 0..1, with 1 at the top edge.
    y = Clamp(y, 0, AREA_HEIGHT);

    PlotPoint& point = channel[selectedPoint];
    FromPlotArea(x, y, point);
    dataValueReadout = point.dataValue;
    valueReadout = point.value;
    Refresh();
    // Unless deferred, this runs for every mouse step of a drag, so the listener follows the point
    // live.
    if (!deferUpdates)
        NotifyListener();
}

void TransferFunctionPlot::OnLeftUp(wxMouseEvent&)
{
    selectedPoint = -1;
}

void TransferFunctionPlot::OnLeaveWindow(wxMouseEvent&)
{
    // The mouse is not captured, so a release outside the window would go unnoticed and the point
    // would still follow the pointer when it came back.
    selectedPoint = -1;
}

void TransferFunctionPlot::OnMouseWheel(wxMouseEvent&)
{
    // Consumed: the wheel does nothing over the plot.
}
