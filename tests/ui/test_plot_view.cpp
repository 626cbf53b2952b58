// The plot view: its drawing read back from pixels, the Move, Add and Remove tools driven by
// mouse events on the window, which actions repaint and notify, and the resource folder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/panel.h>

#include "Harness.h"
#include "PlotRows.h"
#include "Resources.h"
#include "TransferFunctionPlot.h"
#include "TransferFunctionWidget.h"
#include "TransferPlotChangeListner.h"
#include "TransferFunctionTexture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{

using Channel = std::vector<PlotPoint>;
using harness::P;

// Checks the plot view by drawing it into a memory bitmap, by handing it mouse events directly and
// by moving the real pointer through the X server. The fixture links one document to a plot and a
// counting listener, so an action can be judged by the points it leaves, its repaint and its
// notification. Positions are window pixels: data value d lies at x = 20 + 2d and value v at y =
// 148 - 128v, so (220, 84) means data value 100 and value 0.5. The last test covers the search
// order for the resource folder.
const Channel RAMP = {P(0, 0.0f), P(255, 1.0f)};

// The components are int because wxImage returns unsigned char, which a stream would print as a
// character and not as a number in failure messages.
struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

const Rgb BLACK_RGB = {0, 0, 0};
const Rgb GREY_RGB = {127, 127, 127};
const Rgb BAR_RGB = {25, 25, 25};

Rgb At(const wxImage& image, int x, int y)
{
    return Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// What a repaint of the plot draws, through the same drawing code, on a memory bitmap.
wxImage Render(const TransferFunctionPlot& plot)
{
    wxBitmap bitmap(TransferFunctionPlot::WIDTH, TransferFunctionPlot::HEIGHT, 24);
    {
        // The DC lives in its own scope so that the bitmap is deselected before ConvertToImage
        // reads it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);  // anything the plot fails to cover shows up
        dc.Clear();
        plot.Draw(dc);
    }
    return bitmap.ConvertToImage();
}

// The text drawn as the plot draws its readouts, in white on black.
wxImage RenderText(const wxString& text, int x, int y)
{
    wxBitmap bitmap(TransferFunctionPlot::WIDTH, TransferFunctionPlot::HEIGHT, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetTextForeground(wxColour(255, 255, 255));
        dc.SetFont(
            wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, ""));
        dc.DrawText(text, x, y);
    }
    return bitmap.ConvertToImage();
}

// Compares the readout band (window rows 0..15) between x0 and x1.
void ExpectReadout(const wxImage& image, const wxString& text, int x, int x1)
{
    const wxImage expected = RenderText(text, x, 3);
    // Two black bands would compare equal as well, so the bright pixels are counted to prove that
    // there was text to compare. A mismatching pixel leaves this helper at once, but the calling
    // test goes on.
    int ink = 0;
    for (int py = 0; py < 16; ++py)
        for (int px = x; px < x1; ++px)
        {
            ASSERT_EQ(At(image, px, py), At(expected, px, py))
                << "'" << text << "' at " << px << ", " << py;
            ink += At(expected, px, py).r > 128;
        }
    EXPECT_GT(ink, 20) << "no text was drawn for '" << text << "'";
}

using harness::CountingListener;

class PlotView : public testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "plot view test", wxPoint(40, 40), wxSize(600, 220));
        // The plot keeps its own size inside a panel, as in the program.
        plot = new TransferFunctionPlot(new wxPanel(frame), document);
        frame->Show(true);
        plot->Bind(wxEVT_PAINT,
                   [this](wxPaintEvent& event)
                   {
                       ++paints;
                       // Passes the event on, so the plot still paints itself while its paints are
                       // counted.
                       event.Skip();
                   });
        harness::Pump(100);
        // The link notifies a new listener immediately; StartCounting then clears that call, so
        // each test starts from zero.
        link.SetListener(&listener);
        StartCounting();
    }

    void TearDown() override
    {
        frame->Destroy();
        harness::Pump(20);
    }

    void StartCounting()
    {
        // Repaints already requested have to arrive before the reset, or they would be taken for
        // the effect of the next action.
        harness::Pump(60);
        paints = 0;
        listener.calls = 0;
    }

    // Mouse events at window positions, as the toolkit delivers them to the plot.
    void Mouse(wxEventType type, int x, int y, bool leftDown)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        // A motion event does not imply a button, so the held state is set by hand: DragTo passes
        // true, a plain pointer move false.
        event.m_leftDown = leftDown;
        event.SetEventObject(plot);
        event.SetId(plot->GetId());
        // The handlers run inside this call, so points, selection and readout can be checked right
        // after it. Only paints need a Pump.
        plot->HandleWindowEvent(event);
    }
    void Press(int x, int y) { Mouse(wxEVT_LEFT_DOWN, x, y, true); }
    void DragTo(int x, int y) { Mouse(wxEVT_MOTION, x, y, true); }
    void Release(int x, int y) { Mouse(wxEVT_LEFT_UP, x, y, false); }
    void Leave() { Mouse(wxEVT_LEAVE_WINDOW, 600, 100, false); }
    void Drag(int x0, int y0, int x1, int y1)
    {
        Press(x0, y0);
        DragTo(x1, y1);
        Release(x1, y1);
    }
    // Presses with the Add tool at a data value and value, by window position.
    void AddAt(int x, int y)
    {
        // The tool is Move afterwards, whatever it was before. A test that wants another tool must
        // choose it after AddAt, as the "removed point" row does.
        plot->SetPointMode(PointMode::Add);
        Press(x, y);
        Release(x, y);
        plot->SetPointMode(PointMode::Move);
    }

    std::string LoadFile(const std::string& content)
    {
        const std::string path = harness::TempDir() + "/view.plot";
        harness::WriteFile(path, content);
        harness::ModalRecorder recorder;
        LoadTransferFunction(plot->GetDocument(), path.c_str());
        EXPECT_TRUE(recorder.Records().empty());
        return path;
    }

    wxFrame* frame = nullptr;
    TransferDocument document;
    // Built from document, which therefore has to be declared before it.
    TransferListenerLink link{document};
    TransferFunctionPlot* plot = nullptr;
    CountingListener listener;
    int paints = 0;
};

}  // namespace

void PrintTo(const PlotPoint& point, std::ostream* out)
{
    *out << "(" << static_cast<int>(point.dataValue) << ", " << point.value << ")";
}

// ---------------------------------------------------------------------------
// Start-up and drawing
// ---------------------------------------------------------------------------

TEST_F(PlotView, StartUpState)
{
    EXPECT_EQ(plot->GetSize(), wxSize(550, 168));
    EXPECT_EQ(plot->GetName(), "panel");
    EXPECT_EQ(plot->GetBackgroundColour(), *wxBLACK);
    for (const Channel* channel : {&plot->GetDocument().GetChannels().red, &plot->GetDocument().GetChannels().green,
                                   &plot->GetDocument().GetChannels().blue, &plot->GetDocument().GetChannels().alpha})
        EXPECT_EQ(*channel, RAMP);
    EXPECT_EQ(plot->GetActiveCurve(), 3);
    // The addresses are compared: the active channel is the document's own vector and not a copy
    // that could fall behind.
    EXPECT_EQ(&plot->GetActiveChannel(), &plot->GetDocument().GetChannels().alpha);
    EXPECT_EQ(plot->GetActiveColor().r, GRAY.r);
    EXPECT_EQ(plot->GetOptions().pointMode, PointMode::Move);
    EXPECT_EQ(plot->GetSelectedPoint(), -1);
    // The readout starts true: the alpha ramp is 0 at data value 0.
    EXPECT_EQ(plot->GetReadout().dataValue, 0);
    EXPECT_EQ(plot->GetReadout().value, 0.0f);
    EXPECT_FALSE(plot->GetDocument().GetDeferUpdates());
    EXPECT_FALSE(plot->GetOptions().drawAll);
    EXPECT_FALSE(plot->GetOptions().showHistogram);
    ASSERT_TRUE(plot->GetGridBitmap().IsOk());
    EXPECT_EQ(plot->GetGridBitmap().GetSize(), wxSize(550, 168));
    // Bins 1 to 254 take two columns each, 254 * 2 = 508, and the 126 rows fill window rows 21 to
    // 146.
    EXPECT_EQ(plot->GetHistogramBitmap().GetSize(), wxSize(508, 126));
}

TEST_F(PlotView, StartUpDrawingShowsTheGreyRampMarkersAndReadouts)
{
    const wxImage image = Render(*plot);

    // The line from (20, 148) to (530, 20): one grey pixel in every column, near the ideal y.
    for (int x = 25; x <= 525; ++x)
    {
        // The line falls 128 rows over 510 columns, so x = 275 gives 148 - 255 * 128 / 510 = 84.
        // The loop stays within 25..525 because the markers cover columns 16..23 and 526..533, and
        // their grey would pass for the line.
        const double ideal = 148.0 - (x - 20) * 128.0 / 510.0;
        int found = -1;
        for (int y = static_cast<int>(ideal) - 1; y <= static_cast<int>(ideal) + 2; ++y)
            if (At(image, x, y) == GREY_RGB)
                found = y;
        ASSERT_NE(found, -1) << "no grey line pixel in column " << x;
    }

    // 8 x 8 markers centred on (20, 148) and (530, 20): filled grey, nothing grey around them
    // except where the line leaves the marker.
    for (const wxPoint centre : {wxPoint(20, 148), wxPoint(530, 20)})
    {
        // The marker spans centre - 4 up to centre + 3: columns 16..23 and rows 144..151 for the
        // first point.
        for (int y = centre.y - 4; y < centre.y + 4; ++y)
            for (int x = centre.x - 4; x < centre.x + 4; ++x)
                ASSERT_EQ(At(image, x, y), GREY_RGB) << "marker pixel " << x << ", " << y;
        // The sides that the line does not leave through: left and below the first marker,
        // right and above the last.
        const bool first = centre.x == 20;
        for (int i = -4; i < 4; ++i)
        {
            // One pixel outside the marker: column 15 and row 152 for the first point, column 534
            // and row 15 for the last.
            EXPECT_NE(At(image, first ? centre.x - 5 : centre.x + 4, centre.y + i), GREY_RGB) << i;
            EXPECT_NE(At(image, centre.x + i, first ? centre.y + 4 : centre.y - 5), GREY_RGB) << i;
        }
    }

    // The data value's readout ends inside the plot area, its place measured from its text.
    int width = 0;
    {
        // Measuring text needs a DC with the font set but no room to draw, so a one-pixel bitmap
        // is enough.
        wxBitmap bitmap(1, 1, 24);
        wxMemoryDC dc(bitmap);
        dc.SetFont(
            wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, ""));
        width = dc.GetTextExtent("Data Value = 0").GetWidth();
    }
    const int x = PlotReadoutX(width, TransferFunctionPlot::MARGIN);
    EXPECT_LE(x + width, 530);
    EXPECT_GT(x, 300);
    // The left band is compared only up to x, where the second readout starts.
    ExpectReadout(image, "Value = 0.000000", 20, x);
    ExpectReadout(image, "Data Value = 0", x, 550);
}

TEST_F(PlotView, WindowShowsWhatTheDrawingCodeDraws)
{
    // Read the plot's pixels off the screen and compare them with the memory rendering.
    frame->Raise();
    // The pixels are read from the root window, so anything lying over the plot would be read too.
    // The frame is raised, Update paints without waiting for the event loop, and the pump leaves
    // time for the result to reach the screen.
    plot->Refresh();
    plot->Update();
    harness::Pump(200);
    const wxPoint origin = plot->GetScreenPosition();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XImage* screen = XGetImage(display, DefaultRootWindow(display), origin.x, origin.y, 550, 168,
                               AllPlanes, ZPixmap);
    ASSERT_NE(screen, nullptr);
    const wxImage image = Render(*plot);
    wxImage shown(550, 168);
    for (int y = 0; y < 168; ++y)
        for (int x = 0; x < 550; ++x)
        {
            // The shifts take red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, so
            // the test needs a screen with that pixel layout.
            const unsigned long value = XGetPixel(screen, x, y);
            shown.SetRGB(x, y, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
        }
    XDestroyImage(screen);

    // The window's surface may step a slanted line one row apart from the memory bitmap's;
    // anything else must match exactly.
    auto lineNear = [](const wxImage& picture, int x, int y)
    {
        for (int dy = -1; dy <= 1; ++dy)
            if (y + dy >= 0 && y + dy < 168 && At(picture, x, y + dy) == GREY_RGB)
                return true;
        return false;
    };
    int differences = 0;
    int screenInk = 0, drawnInk = 0;
    for (int y = 0; y < 168; ++y)
        for (int x = 0; x < 550; ++x)
        {
            const Rgb seen = At(shown, x, y);
            const Rgb drawn = At(image, x, y);
            // The window smooths text with the screen's font settings: in the readout band
            // (rows 0..17) only the amount of ink is compared.
            if (y < 18)
            {
                screenInk += seen.r > 100;
                drawnInk += drawn.r > 100;
                continue;
            }
            if (seen == drawn)
                continue;
            // A difference is excused when one picture has line grey here and the other has it in
            // the same column at most one row away.
            const bool lineStep = (seen == GREY_RGB && lineNear(image, x, y)) ||
                                  (drawn == GREY_RGB && lineNear(shown, x, y));
            // The increment stands behind the lineStep test, so excused pixels are not counted.
            // Further differences are still counted after the tenth, but only the first ten are
            // printed.
            if (!lineStep && differences++ < 10)
                ADD_FAILURE() << x << ", " << y << " shows " << seen << ", drawn " << drawn;
        }
    XCloseDisplay(display);
    EXPECT_EQ(differences, 0);
    EXPECT_GT(drawnInk, 100);
    // The check above guarantees more than 100 inked pixels, so the allowed fifth is at least 20.
    EXPECT_NEAR(screenInk, drawnInk, drawnInk / 5);
}

TEST_F(PlotView, DrawAllShowsEveryChannelInItsColour)
{
    // Red, green and blue are flat, so each is a horizontal line on a known row, and alpha stays a
    // ramp that crosses them.
    LoadFile(
        "r 2\n0 0.75\n255 0.75\ng 2\n0 0.5\n255 0.5\nb 2\n0 0.25\n255 0.25\na 2\n0 0\n255 1\n");
    const wxImage single = Render(*plot);
    plot->SetDrawAll(true);
    const wxImage all = Render(*plot);
    // Data value 100 lies at window x 220; values 0.75, 0.5, 0.25 at rows 52, 84, 116.
    EXPECT_EQ(At(all, 220, 52), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(all, 220, 84), (Rgb{0, 255, 0}));
    EXPECT_EQ(At(all, 220, 116), (Rgb{0, 0, 255}));
    // With drawAll off and alpha active, the red and green lines must be absent; otherwise the
    // checks above would pass without SetDrawAll.
    EXPECT_NE(At(single, 220, 52), (Rgb{255, 0, 0}));
    EXPECT_NE(At(single, 220, 84), (Rgb{0, 255, 0}));

    // The active channel draws with markers in its own colour, on top.
    plot->SelectCurve(GREEN_CURVE);
    EXPECT_EQ(plot->GetActiveCurve(), 1);
    const wxImage green = Render(*plot);
    // The first green point, value 0.5 at data value 0, is centred on (20, 84), so its marker
    // covers columns 16..23 and rows 80..87.
    for (int y = 80; y < 88; ++y)
        for (int x = 16; x < 24; ++x)
            ASSERT_EQ(At(green, x, y), (Rgb{0, 255, 0}));
    plot->SetDrawAll(false);
    plot->SelectCurve(RED_CURVE);
    const wxImage red = Render(*plot);
    EXPECT_EQ(At(red, 300, 52), (Rgb{255, 0, 0}));
    EXPECT_NE(At(red, 300, 84), (Rgb{0, 255, 0}));
    plot->SelectCurve(BLUE_CURVE);
    EXPECT_EQ(At(Render(*plot), 300, 116), (Rgb{0, 0, 255}));
    plot->SelectCurve(ALPHA_CURVE);
    EXPECT_EQ(plot->GetActiveCurve(), 3);
}

TEST_F(PlotView, HistogramBarsStandUnderTheirDataValues)
{
    // Height of bin j's bar in the histogram image (columns 2(j - 1) and 2(j - 1) + 1, growing
    // up from row 125); -1 when the two columns are not one clean bar on black.
    auto barHeight = [](const wxImage& histogram, int j)
    {
        // The left column is climbed from the bottom to get a height, then both columns are
        // checked over all 126 rows against it. For a height of 50, rows 76..125 must be bar and
        // the rest black; a gap, a stray pixel or unequal columns give -1.
        int height = 0;
        while (height < 126 && At(histogram, 2 * (j - 1), 125 - height) == BAR_RGB)
            ++height;
        for (int x = 2 * (j - 1); x <= 2 * (j - 1) + 1; ++x)
            for (int row = 0; row < 126; ++row)
                if (At(histogram, x, row) != (row > 125 - height ? BAR_RGB : BLACK_RGB))
                    return -1;
        return height;
    };
    auto onlyBlackOrGrey = [](const wxImage& image)
    {
        // These are the window pixels that the histogram image covers, rows 21..146 and columns
        // 22..529. Grey is allowed because the alpha curve is drawn over it.
        for (int y = 21; y < 147; ++y)
            for (int x = 22; x < 530; ++x)
                if (At(image, x, y) != BLACK_RGB && At(image, x, y) != GREY_RGB)
                    return false;
        return true;
    };

    // Before any data set: a black rectangle over the grid.
    EXPECT_FALSE(onlyBlackOrGrey(Render(*plot)));
    plot->SetShowHistogram(true);
    EXPECT_TRUE(onlyBlackOrGrey(Render(*plot)));

    unsigned int counts[256] = {};
    counts[0] = 1000000;
    counts[255] = 1000000;
    plot->SetHistogram(counts);
    EXPECT_TRUE(onlyBlackOrGrey(Render(*plot))) << "bins 0 and 255 must never show";

    // The scale comes from the largest of bins 1 to 254, here 5, and not from the million in bins
    // 0 and 255. Bins 1 and 100 thus reach 126 rows, bin 200 gets 126 * 2 / 5 = 50.4, cut to 50,
    // and bin 254 gets 25.2, cut to 25.
    counts[1] = 5;
    counts[100] = 5;
    counts[200] = 2;
    counts[254] = 1;
    plot->SetHistogram(counts);
    const wxImage histogram = plot->GetHistogramBitmap().ConvertToImage();
    ASSERT_EQ(histogram.GetWidth(), 508);
    ASSERT_EQ(histogram.GetHeight(), 126);
    for (int j = 1; j <= 254; ++j)
    {
        const int expected = j == 1 || j == 100 ? 126
                             : j == 200         ? static_cast<int>(126.0f * (2.0f / 5.0f))
                             : j == 254         ? static_cast<int>(126.0f * (1.0f / 5.0f))
                                                : 0;
        ASSERT_EQ(barHeight(histogram, j), expected) << "bin " << j;
    }

    // On the window the bar stands under its data value (x = 20 + 2j), filling rows 21..146.
    const wxImage image = Render(*plot);
    // Bin 100 covers columns 20 + 200 = 220 and 221. Its neighbours are black because bins 99 and
    // 101 are empty, and the three rows keep clear of the grey curve, which passes near row 98
    // here.
    for (const int y : {21, 60, 146})
    {
        EXPECT_EQ(At(image, 220, y), BAR_RGB) << y;
        EXPECT_EQ(At(image, 221, y), BAR_RGB) << y;
        EXPECT_EQ(At(image, 219, y), BLACK_RGB) << y;
        EXPECT_EQ(At(image, 222, y), BLACK_RGB) << y;
    }
    EXPECT_EQ(At(image, 220, 20), At(Render(*plot), 220, 20));
    EXPECT_NE(At(image, 220, 147), BAR_RGB);

    // A single non-empty bin is a full bar; the view hides it when switched off.
    unsigned int single[256] = {};
    single[37] = 1;
    plot->SetHistogram(single);
    EXPECT_EQ(barHeight(plot->GetHistogramBitmap().ConvertToImage(), 37), 126);
    // Column 94 is 20 + 2 * 37, the left column of the bar of bin 37.
    EXPECT_EQ(At(Render(*plot), 94, 30), BAR_RGB);
    plot->SetShowHistogram(false);
    EXPECT_NE(At(Render(*plot), 94, 30), BAR_RGB);
}

TEST_F(PlotView, MissingOrUnreadableGridGivesABlackBackgroundWithoutABox)
{
    const std::string dir = harness::TempDir();
    harness::WriteFile(dir + "/broken.bmp", "this is not a bitmap");
    harness::ModalRecorder recorder;
    for (const std::string& path : {dir + "/missing.bmp", dir + "/broken.bmp"})
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(plot->LoadGridBitmap(path));
        // wxLog can hold messages back and show them later in a box; flushing brings such a box
        // forward to where the recorder check sees it.
        wxLog::FlushActive();
        EXPECT_TRUE(recorder.Records().empty());
        // A failed load also drops the grid that was there before, so the old picture does not
        // stay on show.
        EXPECT_FALSE(plot->GetGridBitmap().IsOk());
        const wxImage image = Render(*plot);
        EXPECT_EQ(At(image, 5, 5), BLACK_RGB);
        EXPECT_EQ(At(image, 545, 160), BLACK_RGB);
        EXPECT_EQ(At(image, 100, 100), BLACK_RGB);
        // The curve and its markers are still drawn without a grid: this is the first point's
        // marker.
        EXPECT_EQ(At(image, 20, 148), GREY_RGB);
    }
    EXPECT_TRUE(plot->LoadGridBitmap(GetResourcePath("grid", "bmp")));
    EXPECT_NE(At(Render(*plot), 20 + 64, 100), BLACK_RGB) << "the grid marks data value 32";
}

// ---------------------------------------------------------------------------
// Mouse tools
// ---------------------------------------------------------------------------

TEST_F(PlotView, MoveGrabsWithinFourPixelsOfAMarker)
{
    // The limit is inclusive and applies to x and y separately, so the area is a square: (4, 4)
    // grabs although it is more than four pixels away in a straight line.
    struct Case
    {
        int dx, dy;
        bool grabbed;
    } cases[] = {
        {0, 0, true},  {4, 4, true},  {-4, -4, true}, {4, -4, true},  {-4, 4, true},
        {5, 0, false}, {0, 5, false}, {-5, 0, false}, {0, -5, false}, {5, 5, false},
    };
    for (const wxPoint centre : {wxPoint(20, 148), wxPoint(530, 20)})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << "press at " << c.dx << ", " << c.dy << " from " << centre.x);
            // A press and release without motion must leave the point where it was, since the
            // later rows aim at the same centre.
            Press(centre.x + c.dx, centre.y + c.dy);
            EXPECT_EQ(plot->GetSelectedPoint(), c.grabbed ? (centre.x == 20 ? 0 : 1) : -1);
            Release(centre.x + c.dx, centre.y + c.dy);
            EXPECT_EQ(plot->GetSelectedPoint(), -1);
        }

    // Overlapping markers: the lower index wins.
    AddAt(24, 148);  // data value 2, value 0, at x 4 of the plot area
    ASSERT_EQ(plot->GetDocument().GetChannels().alpha.size(), 3u);
    // x = 22 lies within four pixels of both markers, at 20 and 24. x = 26 is six away from the
    // first, so only the second can be grabbed there.
    Press(22, 148);
    EXPECT_EQ(plot->GetSelectedPoint(), 0);
    Release(22, 148);
    Press(26, 148);
    EXPECT_EQ(plot->GetSelectedPoint(), 1);
    Leave();
    EXPECT_EQ(plot->GetSelectedPoint(), -1);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha.size(), 3u);
}

TEST_F(PlotView, DraggingKeepsPointsInOrderAndInsideThePlot)
{
    // The ends move only up and down.
    Drag(20, 148, 300, 100);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha[0], P(0, 1.0f - 80.0f / 128.0f));
    Drag(530, 20, 100, 84);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha[1], P(255, 0.5f));
    EXPECT_EQ(plot->GetReadout().dataValue, 255);
    EXPECT_EQ(plot->GetReadout().value, 0.5f);

    // Middle points at 100 and 150; the first one dragged.
    AddAt(220, 84);
    AddAt(320, 84);
    ASSERT_EQ(plot->GetDocument().GetChannels().alpha.size(), 4u);
    // A position is turned into a data value and then held between the neighbours: x = 450 would
    // be 215 but stops at 150, and x = 2 stops at 0. Rows above or below the plot area give 1 or
    // 0.
    struct Case
    {
        const char* name;
        int x, y;
        PlotPoint expected;
    } cases[] = {
        {"inside", 250, 52, P(115, 0.75f)},
        {"beyond the right neighbour", 450, 52, P(150, 0.75f)},
        {"beyond the left neighbour", 2, 52, P(0, 0.75f)},
        {"above the plot", 200, -40, P(90, 1.0f)},
        {"below the plot", 200, 400, P(90, 0.0f)},
        {"left of the window", -100, 84, P(0, 0.5f)},
    };
    // The rows share one drag, so each starts where the last one ended. This shows that being held
    // at a neighbour does not stick: after stopping at 0, the point still goes to 90.
    Press(220, 84);
    ASSERT_EQ(plot->GetSelectedPoint(), 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DragTo(c.x, c.y);
        EXPECT_EQ(plot->GetDocument().GetChannels().alpha[1], c.expected);
        EXPECT_EQ(plot->GetReadout().dataValue, c.expected.dataValue);
        EXPECT_EQ(plot->GetReadout().value, c.expected.value);
    }
    Release(200, 84);
    DragTo(400, 84);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha[1], P(0, 0.5f)) << "no drag after release";

    // Motion outside the Move tool does not drag, nor after a channel change.
    Press(20, 84);
    ASSERT_EQ(plot->GetSelectedPoint(), 1);
    plot->SetPointMode(PointMode::Remove);
    DragTo(300, 84);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha[1], P(0, 0.5f));
    plot->SetPointMode(PointMode::Move);
    plot->SelectCurve(RED_CURVE);
    // The selected index belongs to the old channel and would name an unrelated point in the new
    // one, so changing the channel clears it.
    EXPECT_EQ(plot->GetSelectedPoint(), -1);
    DragTo(300, 84);
    EXPECT_EQ(plot->GetDocument().GetChannels().red, RAMP);
}

TEST_F(PlotView, AddInsertsInOrderAndStopsAtSixtyFourPoints)
{
    // At x = 2d of an existing point nothing is added; at 2d + 1 a point with d comes after it.
    AddAt(220, 52);
    ASSERT_EQ(plot->GetDocument().GetChannels().alpha, (Channel{P(0, 0.0f), P(100, 0.75f), P(255, 1.0f)}));
    EXPECT_EQ(plot->GetReadout().dataValue, 100);
    EXPECT_EQ(plot->GetReadout().value, 0.75f);
    AddAt(220, 100);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha.size(), 3u);
    // (221 - 20) / 2 is 100 after integer division, the same data value as the existing point, yet
    // the column differs, so a point is added behind it.
    AddAt(221, 116);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha,
              (Channel{P(0, 0.0f), P(100, 0.75f), P(100, 0.25f), P(255, 1.0f)}));
    AddAt(21, 84);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha[1], P(0, 0.5f));

    // The top and bottom margins are held to the plot area too: values 1 and 0.
    AddAt(400, 4);
    AddAt(402, 164);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha[4], P(190, 1.0f));
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha[5], P(191, 0.0f));

    // The side margins are held to the plot area: nothing lands out of order.
    const Channel before = plot->GetDocument().GetChannels().alpha;
    for (const wxPoint press :
         {wxPoint(2, 84), wxPoint(19, 60), wxPoint(531, 84), wxPoint(548, 100)})
    {
        AddAt(press.x, press.y);
        EXPECT_EQ(plot->GetDocument().GetChannels().alpha, before) << press.x;
        // Although no point was added, the readout still moves to the end of the curve nearest the
        // press.
        EXPECT_EQ(plot->GetReadout().dataValue, press.x < 20 ? 0 : 255);
    }

    // Up to exactly 64 points, then nothing.
    plot->GetDocument().Reset();
    // The ramp's two points grow to 64 with d from 1 to 62, the last at x = 144. The extra press
    // at data value 200 is on a free spot, so only the limit can refuse it.
    for (int d = 1; plot->GetDocument().GetChannels().alpha.size() < 64; ++d)
        AddAt(20 + 2 * d, 84);
    AddAt(20 + 2 * 200, 84);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha.size(), 64u);
    for (size_t i = 1; i < 64; ++i)
        ASSERT_LE(plot->GetDocument().GetChannels().alpha[i - 1].dataValue, plot->GetDocument().GetChannels().alpha[i].dataValue);

    // A channel that a file gave 65 points still accepts new ones.
    std::string file = "r 2\n0 0\n255 1\ng 2\n0 0\n255 1\nb 2\n0 0\n255 1\na 65\n";
    // Data values 0 to 63 give 64 points, and the line "255 1" added below makes the 65 that the
    // header announces.
    for (int i = 0; i < 64; ++i)
        file += std::to_string(i) + " 0.5\n";
    LoadFile(file + "255 1\n");
    AddAt(20 + 2 * 200, 84);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha.size(), 66u);
}

TEST_F(PlotView, RemoveSparesTheEnds)
{
    AddAt(220, 84);
    AddAt(320, 84);
    plot->SetPointMode(PointMode::Remove);
    // Neither end may go, and (270, 84) lies 50 pixels from both middle points, so each of these
    // presses has to leave all four points.
    for (const wxPoint press : {wxPoint(20, 148), wxPoint(530, 20), wxPoint(270, 84)})
    {
        Press(press.x, press.y);
        EXPECT_EQ(plot->GetDocument().GetChannels().alpha.size(), 4u);
    }
    // Three pixels off the marker at (320, 84) in both directions, which is still within reach.
    Press(323, 87);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha, (Channel{P(0, 0.0f), P(100, 0.5f), P(255, 1.0f)}));
    Press(220, 84);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha, RAMP);
    // The readout stays at the removed point's data value.
    EXPECT_EQ(plot->GetReadout().dataValue, 100);
}

// ---------------------------------------------------------------------------
// Repaints and notifications
// ---------------------------------------------------------------------------

TEST_F(PlotView, WhichActionsRepaintAndNotify)
{
    const std::string goodFile = harness::TempDir() + "/good.plot";
    harness::WriteFile(goodFile,
                       "r 2\n0 0\n255 1\ng 2\n0 0\n255 1\nb 2\n0 0\n255 1\na 2\n0 0.5\n255 1\n");
    unsigned int counts[256] = {};
    counts[10] = 3;

    // UNLESS_DEFERRED marks edits made with the mouse tools, which SetDeferUpdates(true) keeps
    // from the listener. ALWAYS marks actions that reach it even then, such as a load or a Resend.
    enum Notify
    {
        NEVER,
        UNLESS_DEFERRED,
        ALWAYS
    };
    // prepare brings the plot into the state that a row needs and runs before the counters are
    // cleared. Only what act causes is measured.
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> act;
        bool repaint;
        Notify notify;
    } cases[] = {
        {"drag step", [&] { Press(530, 20); }, [&] { DragTo(530, 60); }, true, UNLESS_DEFERRED},
        {"added point", [&] { plot->SetPointMode(PointMode::Add); }, [&] { Press(220, 84); }, true,
         UNLESS_DEFERRED},
        {"removed point",
         [&]
         {
             AddAt(220, 84);
             plot->SetPointMode(PointMode::Remove);
         },
         [&] { Press(220, 84); }, true, UNLESS_DEFERRED},
        {"Reset", [] {}, [&] { plot->GetDocument().Reset(); }, true, ALWAYS},
        {"successful load", [] {}, [&] { LoadTransferFunction(plot->GetDocument(), goodFile.c_str()); }, true, ALWAYS},
        {"SetListener", [] {}, [&] { link.SetListener(&listener); }, false, ALWAYS},
        {"Refresh button", [] {}, [&] { plot->GetDocument().Resend(); }, false, ALWAYS},
        {"SetHistogram", [] {}, [&] { plot->SetHistogram(counts); }, true, NEVER},
        {"SetDrawAll", [] {}, [&] { plot->SetDrawAll(true); }, true, NEVER},
        {"SetShowHistogram", [] {}, [&] { plot->SetShowHistogram(true); }, true, NEVER},
        {"channel selection", [] {}, [&] { plot->SelectCurve(BLUE_CURVE); }, true, NEVER},
        {"SetPointMode", [] {}, [&] { plot->SetPointMode(PointMode::Remove); }, false, NEVER},
        {"SetDeferUpdates", [] {}, [&] { plot->GetDocument().SetDeferUpdates(!plot->GetDocument().GetDeferUpdates()); }, false,
         NEVER},
        // The readout follows the press and the motion, away from where it started.
        {"pick", [] {}, [&] { Press(530, 20); }, true, NEVER},
        {"release", [&] { Press(530, 20); }, [&] { Release(530, 20); }, false, NEVER},
        {"leave", [&] { Press(530, 20); }, [&] { Leave(); }, false, NEVER},
        {"wheel", [] {}, [&] { Mouse(wxEVT_MOUSEWHEEL, 300, 80, false); }, false, NEVER},
        {"motion without a selection", [] {}, [&] { DragTo(300, 80); }, true, NEVER},
        {"motion where the readout is", [] {}, [&] { Mouse(wxEVT_MOTION, 22, 146, false); }, false,
         NEVER},
        {"Add at an existing point", [&] { plot->SetPointMode(PointMode::Add); },
         [&] { Press(20, 100); }, false, NEVER},
        {"Remove on an end", [&] { plot->SetPointMode(PointMode::Remove); },
         [&] { Press(20, 148); }, false, NEVER},
    };
    for (const bool deferred : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << (deferred ? ", deferred" : ""));
            // Each row starts from the ramps, the Move tool and no selection. drawAll,
            // showHistogram and the selected curve are not put back: rows after "channel
            // selection" work on blue, which Reset has made the same ramp, and the deferred pass
            // sets the same values again and still expects a repaint.
            plot->GetDocument().Reset();
            plot->SetPointMode(PointMode::Move);
            // Ends a drag that the previous row may have left open, as "pick" does.
            Release(0, 0);
            // The readout on the first point, the same place for every row.
            Mouse(wxEVT_MOTION, 20, 148, false);
            // Set anew for each row, because the "SetDeferUpdates" row flips it.
            plot->GetDocument().SetDeferUpdates(deferred);
            c.prepare();
            StartCounting();
            c.act();
            harness::Pump(60);
            EXPECT_EQ(paints > 0, c.repaint);
            const bool notified = c.notify == ALWAYS || (c.notify == UNLESS_DEFERRED && !deferred);
            // The count must be exact: one action sends one notification, also when a load
            // replaces four channels.
            EXPECT_EQ(listener.calls, notified ? 1 : 0);
        }
}

TEST_F(PlotView, ListenerRebuildsTheTextureFromTheChannels)
{
    // The renderer's part: rebuild the texture from inside the notification.
    struct TextureListener final : TransferPlotChangeListner
    {
        TransferFunctionTexture texture;
        void OnTransferPlotChanged(const TransferChannels& channels) override
        {
            texture.Build(channels);
        }
    };
    // The GL window has to come first, since SetListener notifies at once and the texture is built
    // inside that call.
    harness::GLWindow::Get();
    TextureListener renderer;
    link.SetListener(&renderer);
    ASSERT_NE(renderer.texture.GetTextureName(), 0u);

    auto alphaAt = [&](int entry)
    {
        // The texture is read back from GL as 256 RGBA entries, so an entry's alpha is at 4 *
        // entry + 3, which is index 1023 for entry 255.
        harness::GLWindow::Get();
        float texels[256 * 4];
        glBindTexture(GL_TEXTURE_1D, renderer.texture.GetTextureName());
        glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_FLOAT, texels);
        glBindTexture(GL_TEXTURE_1D, 0);
        return texels[4 * entry + 3];
    };
    EXPECT_NEAR(alphaAt(255), 1.0f, 1e-6f);
    Drag(530, 20, 530, 84);  // the last alpha point down to 0.5
    // The tolerance is one step of an eight-bit component, because 0.5 falls between two steps
    // while 0 and 1 are exact.
    EXPECT_NEAR(alphaAt(255), 0.5f, 1.0f / 255.0f);

    plot->GetDocument().SetDeferUpdates(true);
    // The drag changes the document but, with updates deferred, the listener hears nothing. Resend
    // then hands over the channels as they are by now.
    Drag(530, 84, 530, 148);
    EXPECT_NEAR(alphaAt(255), 0.5f, 1.0f / 255.0f)
        << "deferred: the texture keeps the old function";
    plot->GetDocument().Resend();
    EXPECT_NEAR(alphaAt(255), 0.0f, 1e-6f);

    // renderer is local and is destroyed before the fixture's link, so it is detached here;
    // otherwise the link would keep a pointer to a dead object.
    link.SetListener(nullptr);
}

TEST_F(PlotView, RealMouseDragsThePointOnScreen)
{
    // Through the X server and the toolkit, as a user's mouse gives it.
    frame->Raise();
    harness::Pump(200);
    const wxPoint origin = plot->GetScreenPosition();
    // xinput takes screen positions, so the plot's origin is added. The pump after each step lets
    // the toolkit handle that event before the next one is sent.
    harness::xinput::MoveTo(origin.x + 530, origin.y + 20);
    harness::Pump(100);
    harness::xinput::Press(1);
    harness::Pump(100);
    harness::xinput::MoveTo(origin.x + 530, origin.y + 60);
    harness::Pump(100);
    harness::xinput::MoveTo(origin.x + 530, origin.y + 84);
    harness::Pump(100);
    harness::xinput::Release(1);
    harness::Pump(100);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha.back(), P(255, 0.5f));
    EXPECT_EQ(plot->GetSelectedPoint(), -1);
    // The toolkit may merge motion events, so the number of drag steps, and with it the number of
    // notifications, is not fixed.
    EXPECT_GE(listener.calls, 1);
    // The pointer is parked away from the plot, so that it does not hover over the window of a
    // later test.
    harness::xinput::MoveTo(0, 0);
    harness::Pump(50);
}

// ---------------------------------------------------------------------------
// Readout and the tools that work in every mode
// ---------------------------------------------------------------------------

TEST_F(PlotView, ReadoutFollowsThePointerAndStaysTrueAfterEveryChange)
{
    const std::string flat = harness::TempDir() + "/flat.plot";
    harness::WriteFile(flat, "r 2\n0 0.25\n255 0.25\ng 2\n0 0\n255 1\nb 2\n0 0\n255 1\n"
                             "a 2\n0 0.5\n255 0.5\n");
    const float at100 = 100.0f / 255.0f;
    // The rows run in order on one plot without a reset between them. After the end is dragged to
    // 0.5, data value 100 reads 0.5 * 100 / 255; Reset brings back 100 / 255, the flat file gives
    // 0.5, and its red channel gives 0.25.
    struct Row
    {
        const char* name;
        std::function<void()> act;
        int dataValue;
        float value;
        // Index of the marker that the readout is taken from, or -1 when the value is read from
        // the curve. Undo, Redo, Reset and a load keep the data value but give up the point.
        int point;
    } rows[] = {
        {"motion over empty space reads the curve", [&] { Mouse(wxEVT_MOTION, 220, 30, false); },
         100, at100, -1},
        {"motion in the top margin", [&] { Mouse(wxEVT_MOTION, 320, 2, false); }, 150,
         150.0f / 255.0f, -1},
        {"motion near a marker reads the point", [&] { Mouse(wxEVT_MOTION, 527, 23, false); }, 255,
         1.0f, 1},
        {"drag of the end", [&] { Drag(530, 20, 530, 84); }, 255, 0.5f, 1},
        {"Undo", [&] { plot->GetDocument().Undo(); }, 255, 1.0f, -1},
        {"Redo", [&] { plot->GetDocument().Redo(); }, 255, 0.5f, -1},
        {"motion back to 100", [&] { Mouse(wxEVT_MOTION, 220, 140, false); }, 100, 0.5f * at100,
         -1},
        {"Reset", [&] { plot->GetDocument().Reset(); }, 100, at100, -1},
        {"load", [&] { LoadTransferFunction(plot->GetDocument(), flat.c_str()); }, 100, 0.5f, -1},
        {"another channel", [&] { plot->SelectCurve(RED_CURVE); }, 100, 0.25f, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.act();
        EXPECT_EQ(plot->GetReadout().dataValue, row.dataValue);
        EXPECT_EQ(plot->GetReadout().value, row.value);
        EXPECT_EQ(plot->GetReadout().point, row.point);
        ExpectReadout(Render(*plot), wxString::Format("Value = %f", row.value), 20, 300);
    }
}

// "Refresh" hands the same transfer function over again: the readout stays on the point it shows,
// as the plot's own notice always left it.
TEST_F(PlotView, RefreshLeavesTheReadoutOnItsPoint)
{
    Mouse(wxEVT_MOTION, 527, 23, false);
    ASSERT_EQ(plot->GetReadout().point, 1);
    // A baseline is kept because linking the listener and the steps before this may already have
    // notified it.
    const int calls = listener.calls;
    plot->GetDocument().Resend();
    EXPECT_GT(listener.calls, calls);
    // Resend changes no data, so the index stays valid and must not fall back to -1 as it does
    // after Undo.
    EXPECT_EQ(plot->GetReadout().point, 1);
    EXPECT_EQ(plot->GetReadout().dataValue, 255);
    EXPECT_EQ(plot->GetReadout().value, 1.0f);
    ExpectReadout(Render(*plot), wxString::Format("Value = %f", 1.0f), 20, 300);
}

TEST_F(PlotView, DoubleClickAddsAndRightClickRemovesWhateverTheTool)
{
    // Through the X server and the toolkit: the toolkit makes the double-click of two clicks.
    frame->Raise();
    harness::Pump(200);
    const wxPoint origin = plot->GetScreenPosition();
    const auto pointerAt = [&](int x, int y)
    {
        harness::xinput::MoveTo(origin.x + x, origin.y + y);
        harness::Pump(80);
    };
    const auto doubleClick = []
    {
        // No pump runs between the two clicks, so they follow closely enough to count as one
        // double-click.
        harness::xinput::Click(1);
        harness::xinput::Click(1);
        harness::Pump(150);
    };
    const auto rightClick = []
    {
        harness::xinput::Click(3);
        harness::Pump(150);
    };
    const Channel added = {P(0, 0.0f), P(100, 0.5f), P(255, 1.0f)};

    // The readout follows the real pointer, repainting as it goes.
    pointerAt(220, 84);
    EXPECT_EQ(plot->GetReadout().dataValue, 100);
    EXPECT_EQ(plot->GetReadout().value, 100.0f / 255.0f);

    for (const int mode : {PointMode::Move, PointMode::Add, PointMode::Remove})
    {
        SCOPED_TRACE(testing::Message() << "tool " << mode);
        plot->GetDocument().Reset();
        plot->SetPointMode(mode);
        // Taken after the Reset, so that only the edits below are counted: one step for the added
        // point and one for its removal.
        const size_t depth = plot->GetDocument().GetHistory().UndoDepth();

        pointerAt(220, 84);
        // With the Add tool the first click already adds the point, and the double-click must not
        // add a second. With Remove the first click finds nothing, since the curve passes near row
        // 98, 14 rows below.
        doubleClick();
        EXPECT_EQ(plot->GetDocument().GetChannels().alpha, added) << "one point, also where the Add tool added";
        EXPECT_EQ(plot->GetDocument().GetHistory().UndoDepth(), depth + 1);
        EXPECT_EQ(plot->GetReadout().point, 1);
        // Left out for Remove, because the first of the two clicks would take the point away
        // before the double-click arrives.
        if (mode != PointMode::Remove)
        {
            doubleClick();
            EXPECT_EQ(plot->GetDocument().GetChannels().alpha, added) << "a double-click on a point adds nothing";
        }

        rightClick();
        EXPECT_EQ(plot->GetDocument().GetChannels().alpha, RAMP);
        EXPECT_EQ(plot->GetReadout().value, 100.0f / 255.0f) << "the readout is the curve again";
        pointerAt(530, 20);
        rightClick();
        EXPECT_EQ(plot->GetDocument().GetChannels().alpha, RAMP) << "the ends stay";
        // The right-click on the end changed nothing and must not leave an empty step in the
        // history. The Undo below thus brings back the removed point at once.
        EXPECT_EQ(plot->GetDocument().GetHistory().UndoDepth(), depth + 2);
        ASSERT_TRUE(plot->GetDocument().Undo());
        EXPECT_EQ(plot->GetDocument().GetChannels().alpha, added);
        EXPECT_EQ(listener.last.alpha, added);
    }
    plot->SetPointMode(PointMode::Move);
    harness::xinput::MoveTo(0, 0);
    harness::Pump(50);
}

// ---------------------------------------------------------------------------
// Resource folder
// ---------------------------------------------------------------------------

TEST(ResourceFolder, FirstExistingCandidateWins)
{
    const std::string root = harness::TempDir();
    const std::string exeDir = root + "/prefix/bin";
    wxFileName::Mkdir(exeDir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // Makes a path absolute and resolves its dots, so that two spellings of the same folder
    // compare equal.
    auto normal = [](const std::string& path)
    {
        wxFileName name = wxFileName::DirName(path);
        name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        return name.GetPath();
    };

    // Nothing beside the executable: the source tree's folder known at build time.
    EXPECT_EQ(FindResourceFolder(exeDir), normal(HALCOSA_SOURCE_DIR "/Resources"));

    // The folders are created from the lowest rank to the highest, and each new one must win over
    // those already there: share/halcosa/Resources, then Resources beside bin, then Resources
    // beside the executable. The reverse order would show nothing, as the first folder would keep
    // winning.
    const std::string installed = root + "/prefix/share/halcosa/Resources";
    wxFileName::Mkdir(installed, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_EQ(FindResourceFolder(exeDir), normal(installed));

    wxFileName::Mkdir(root + "/prefix/Resources", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_EQ(FindResourceFolder(exeDir), normal(root + "/prefix/Resources"));

    wxFileName::Mkdir(exeDir + "/Resources", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_EQ(FindResourceFolder(exeDir), normal(exeDir + "/Resources"));

    // The running program (in the build folder) uses the copy beside its executable.
    EXPECT_EQ(GetResourceFolder(), normal(HALCOSA_BINARY_DIR "/Resources"));
    EXPECT_TRUE(wxFileExists(GetResourcePath("grid", "bmp")));
}
