// The Add tool in the plot's margins: a press above or below the plot area adds a point of value
// 1 or 0, reads out as such, and the saved file holds only values in 0..1.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>

#include "FileDialogDriver.h"
#include "Harness.h"
#include "PlotFile.h"
#include "PlotRows.h"
#include "TransferFunctionWidget.h"

namespace
{

using Channel = std::vector<PlotPoint>;
using harness::Describe;
using harness::P;

// The band of the "Value = ..." readout (window rows 0..15, columns 20..439) as the plot draws
// it, next to the text alone drawn there on black as the plot draws its readouts.
::testing::AssertionResult ReadoutShows(const TransferFunctionPlot& plot, const wxString& text)
{
    const int w = TransferFunctionPlot::WIDTH;
    const int h = TransferFunctionPlot::HEIGHT;
    wxBitmap drawn(w, h, 24);
    wxBitmap expected(w, h, 24);
    {
        wxMemoryDC dc(drawn);
        plot.Draw(dc);
    }
    {
        wxMemoryDC dc(expected);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetTextForeground(wxColour(255, 255, 255));
        dc.SetFont(
            wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, ""));
        dc.DrawText(text, 20, 3);
    }
    const wxImage a = drawn.ConvertToImage();
    const wxImage b = expected.ConvertToImage();
    // The left half: the "Data Value" readout on the right moves left for long numbers.
    for (int y = 0; y < 16; ++y)
        for (int x = 20; x < 275; ++x)
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                a.GetBlue(x, y) != b.GetBlue(x, y))
                return ::testing::AssertionFailure()
                       << "the readout is not '" << text << "' (pixel " << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

// Reads a saved file back: it must be a usable plot file whose every value lies in 0..1.
::testing::AssertionResult SavedValuesWithinZeroToOne(const std::string& path,
                                                      std::vector<Channel>& channels)
{
    std::ifstream file(path);
    channels.assign(4, Channel());
    if (!ReadPlotChannels(file, channels[0], channels[1], channels[2], channels[3]))
        return ::testing::AssertionFailure() << "'" << path << "' does not read back:\n"
                                             << harness::ReadFile(path);
    for (const Channel& channel : channels)
        for (const PlotPoint& p : channel)
            if (!(p.value >= 0.0f && p.value <= 1.0f))
                return ::testing::AssertionFailure()
                       << "'" << path << "' holds the value " << p.value << ":\n"
                       << harness::ReadFile(path);
    return ::testing::AssertionSuccess();
}

// The transfer-function panel in a frame of its own, with the Add tool chosen.
class PlotMargins : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Plot margins test", wxPoint(30, 30));
        panel = new TransferFunctionWidget(frame);
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel);
        frame->SetSizerAndFit(sizer);
        frame->Show(true);
        harness::Pump(200);
        plot = panel->GetPlot();
        folder = harness::TempDir();

        // As the user's choice of "Add" under "Point Mode".
        harness::ChooseItem(panel, ID_POINT_MODE, 1);
        ASSERT_EQ(plot->GetOptions().pointMode, PointMode::Add);
    }

    void TearDown() override
    {
        frame->Destroy();
        harness::Pump(50);
    }

    // A press and release at a window position of the plot, as the toolkit delivers them.
    void ClickPlot(int x, int y)
    {
        for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
        {
            wxMouseEvent event(type);
            event.SetPosition(wxPoint(x, y));
            event.m_leftDown = type == wxEVT_LEFT_DOWN;
            event.SetEventObject(plot);
            event.SetId(plot->GetId());
            plot->HandleWindowEvent(event);
        }
    }

    wxFrame* frame = nullptr;
    TransferFunctionWidget* panel = nullptr;
    TransferFunctionPlot* plot = nullptr;
    std::string folder;
};

}  // namespace

TEST_F(PlotMargins, AddAboveOrBelowThePlotAreaGivesValueOneOrZero)
{
    // Window positions: the plot area spans x 20..530 and y 20..148 of the 550 x 168 window.
    const struct
    {
        const char* name;
        int x, y;
        Channel expected;  // the alpha channel after the press, from the grey ramp
        int dataValue;     // the readout
        float value;
    } cases[] = {
        {"top margin", 220, 5, {P(0, 0.0f), P(100, 1.0f), P(255, 1.0f)}, 100, 1.0f},
        {"top row of the window", 320, 0, {P(0, 0.0f), P(150, 1.0f), P(255, 1.0f)}, 150, 1.0f},
        {"just above the area", 400, 19, {P(0, 0.0f), P(190, 1.0f), P(255, 1.0f)}, 190, 1.0f},
        {"bottom margin", 220, 160, {P(0, 0.0f), P(100, 0.0f), P(255, 1.0f)}, 100, 0.0f},
        {"bottom row of the window", 320, 167, {P(0, 0.0f), P(150, 0.0f), P(255, 1.0f)}, 150, 0.0f},
        {"just below the area", 400, 149, {P(0, 0.0f), P(190, 0.0f), P(255, 1.0f)}, 190, 0.0f},
        // The first and last columns beside the ends, in the top and bottom margins.
        {"top left corner", 21, 2, {P(0, 0.0f), P(0, 1.0f), P(255, 1.0f)}, 0, 1.0f},
        {"top right corner", 529, 2, {P(0, 0.0f), P(254, 1.0f), P(255, 1.0f)}, 254, 1.0f},
        {"bottom left corner", 21, 166, {P(0, 0.0f), P(0, 0.0f), P(255, 1.0f)}, 0, 0.0f},
        {"bottom right corner", 529, 166, {P(0, 0.0f), P(254, 0.0f), P(255, 1.0f)}, 254, 0.0f},
        // The window's own corners hold to the ends, where a point already is: none is added,
        // and the readout gives the curve there (0 at data value 0, 1 at 255).
        {"window's top left corner", 0, 0, {P(0, 0.0f), P(255, 1.0f)}, 0, 0.0f},
        {"window's top right corner", 549, 0, {P(0, 0.0f), P(255, 1.0f)}, 255, 1.0f},
        {"window's bottom left corner", 0, 167, {P(0, 0.0f), P(255, 1.0f)}, 0, 0.0f},
        {"window's bottom right corner", 549, 167, {P(0, 0.0f), P(255, 1.0f)}, 255, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        plot->GetDocument().Reset();
        ClickPlot(c.x, c.y);
        EXPECT_EQ(Describe(plot->GetDocument().GetChannels().alpha), Describe(c.expected));
        EXPECT_EQ(plot->GetReadout().dataValue, c.dataValue);
        EXPECT_EQ(plot->GetReadout().value, c.value);
        EXPECT_TRUE(ReadoutShows(*plot, wxString::Format("Value = %f", c.value)));

        const std::string path = folder + "/margins.plot";
        SaveTransferFunction(plot->GetDocument(), path.c_str());
        std::vector<Channel> saved;
        ASSERT_TRUE(SavedValuesWithinZeroToOne(path, saved));
        EXPECT_EQ(Describe(saved[3]), Describe(c.expected));
    }
}

TEST_F(PlotMargins, RealClicksInTheMarginsThenSaveWriteOnlyValuesInZeroToOne)
{
    // Through the X server and the toolkit, as a user's mouse gives it, then the panel's
    // "Save" answered in the real file dialog.
    frame->Raise();
    harness::Pump(200);
    const wxPoint origin = plot->GetScreenPosition();
    for (const wxPoint at : {wxPoint(220, 1), wxPoint(320, 166), wxPoint(21, 0), wxPoint(529, 167)})
    {
        SCOPED_TRACE(testing::Message() << "click at " << at.x << ", " << at.y);
        harness::xinput::MoveTo(origin.x + at.x, origin.y + at.y);
        harness::Pump(60);
        harness::xinput::Click(1);
        harness::Pump(100);
        EXPECT_EQ(plot->GetReadout().value, at.y < 20 ? 1.0f : 0.0f);
    }
    harness::xinput::MoveTo(0, 0);
    harness::Pump(50);
    const Channel expected = {P(0, 0.0f),   P(0, 1.0f),   P(100, 1.0f),
                              P(150, 0.0f), P(254, 0.0f), P(255, 1.0f)};
    EXPECT_EQ(Describe(plot->GetDocument().GetChannels().alpha), Describe(expected));

    harness::ModalRecorder boxes(harness::LetFileDialogsShow());
    harness::FileDialogAnswer answer;
    answer.title = "Save Plot";
    answer.path = folder + "/clicked.plot";
    const harness::FileDialogResult result =
        harness::DriveFileDialog(answer, [this] { harness::PressButton(panel, ID_SAVE_PLOT); });
    ASSERT_TRUE(result.driven) << result.log;
    ASSERT_EQ(result.returnCode, wxID_OK) << result.log;
    EXPECT_TRUE(boxes.ErrorMessages().empty());
    std::vector<Channel> saved;
    ASSERT_TRUE(SavedValuesWithinZeroToOne(answer.path, saved));
    EXPECT_EQ(Describe(saved[3]), Describe(expected));
}
