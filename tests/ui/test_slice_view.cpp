// A slice view on screen: the samples it shows where, the cursor moved by real clicks, slices
// stepped by keys and the grey window dragged with the right button.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/frame.h>
#include <wx/sizer.h>

#include "Harness.h"
#include "Screen.h"
#include "SliceFixtures.h"
#include "SliceView.h"

namespace
{

const std::array<uint32_t, 3> DIMS = {7, 5, 4};
const std::array<double, 3> SPACING = {2.0, 1.0, 1.5};

// Every sample holds its own index.
const std::vector<float>& IndexPhantom()
{
    static std::vector<float> samples;
    if (samples.empty())
        for (uint32_t i = 0; i < DIMS[0] * DIMS[1] * DIMS[2]; ++i)
            samples.push_back(static_cast<float>(i));
    return samples;
}

float ValueOf(const std::array<uint32_t, 3>& s)
{
    return static_cast<float>(s[0] + DIMS[0] * (s[1] + DIMS[1] * s[2]));
}

// A shown frame whose client area is one slice view of 280 x 210 pixels.
struct ViewFrame
{
    wxFrame* frame = nullptr;
    SliceView* view = nullptr;

    explicit ViewFrame(SliceAxis axis)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "slices", wxPoint(0, 0), wxDefaultSize);
        view = new SliceView(frame, axis);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(280, 210);
        frame->Show();
        view->SetDataSet(DIMS, SPACING,
                         [](const SliceFrame& f, uint32_t slice, std::vector<float>& values)
                         { ExtractSlice(f, slice, IndexPhantom().data(), DIMS, values); },
                         {69.5, 140.0});
        harness::Pump(300);
    }
    ~ViewFrame()
    {
        frame->Destroy();
        harness::Pump(50);
    }

    // The screen position of the centre of a slice pixel.
    wxPoint CentreOf(uint32_t column, uint32_t row) const
    {
        return harness::SlicePixelOnScreen(view, column, row);
    }
};

}  // namespace

TEST(SliceView, ShowsEachSampleOfTheSliceWhereTheFrameSays)
{
    for (SliceAxis axis : {SliceAxis::Axial, SliceAxis::Coronal, SliceAxis::Sagittal})
    {
        SCOPED_TRACE(static_cast<int>(axis));
        ViewFrame shown(axis);
        const SliceFrame& frame = shown.view->Frame();
        const wxPoint origin = shown.view->GetScreenPosition();
        const wxSize size = shown.view->GetClientSize();
        const wxImage screen = harness::GrabScreen(wxRect(origin, size));
        const std::array<uint32_t, 3> cursor = shown.view->CursorSample();
        const std::array<uint32_t, 3> cursorPixel = PixelOfSample(frame, cursor);
        int checked = 0;
        for (uint32_t row = 0; row < frame.rows; ++row)
            for (uint32_t column = 0; column < frame.columns; ++column)
            {
                // The cursor's lines cross the centres of its row and column.
                if (row == cursorPixel[2] || column == cursorPixel[1])
                    continue;
                const wxPoint at = shown.CentreOf(column, row) - origin;
                // The letters and the slice number sit in the margins.
                if (at.x < 24 || at.y < 20 || at.x > size.x - 24 || at.y > size.y - 20)
                    continue;
                const auto sample = SampleAtPixel(frame, shown.view->Slice(), column, row);
                const int expected = GreyOf(shown.view->Window(), ValueOf(sample));
                ASSERT_EQ(screen.GetRed(at.x, at.y), expected)
                    << "column " << column << " row " << row;
                ++checked;
            }
        EXPECT_GT(checked, 4);
    }
}

TEST(SliceView, ClicksMoveTheCursorKeysStepSlicesRightDragSetsTheWindow)
{
    ViewFrame shown(SliceAxis::Coronal);
    std::vector<std::array<uint32_t, 3>> told;
    shown.view->SetCursorListener([&](const std::array<uint32_t, 3>& s) { told.push_back(s); });
    const uint32_t slice = shown.view->Slice();

    harness::ClickAt(shown.CentreOf(1, 0));
    ASSERT_EQ(told.size(), 1u);
    // Coronal: column 1 is x = 1 (the patient's right on the left), row 0 the top (y = 4).
    EXPECT_EQ(told.back(), (std::array<uint32_t, 3>{1, 4, slice}));
    EXPECT_EQ(shown.view->CursorSample(), told.back());

    // The click gave the view the focus: Page Up goes one slice on, Page Down back.
    harness::xinput::Key("Prior");
    harness::Pump(100);
    EXPECT_EQ(shown.view->Slice(), slice + 1);
    harness::xinput::Key("Next");
    harness::xinput::Key("Next");
    harness::Pump(100);
    EXPECT_EQ(shown.view->Slice(), slice - 1);
    for (int i = 0; i < 10; ++i)
        harness::xinput::Key("Next");
    harness::Pump(100);
    EXPECT_EQ(shown.view->Slice(), 0u);

    // Dragging right with the right button widens the window; down lowers the level.
    const GreyWindow before = shown.view->Window();
    const wxPoint start = shown.CentreOf(3, 2);
    harness::xinput::MoveTo(start.x, start.y);
    harness::Pump(50);
    harness::xinput::Press(3);
    harness::Pump(50);
    harness::xinput::MoveTo(start.x + 70, start.y + 30);
    harness::Pump(50);
    harness::xinput::Release(3);
    harness::Pump(50);
    EXPECT_GT(shown.view->Window().width, before.width);
    EXPECT_LT(shown.view->Window().level, before.level);
    EXPECT_EQ(told.size(), 1u);  // the right button moves no cursor
}
