// The colour swatch: its panel, the colour chooser on double-click, the 8-bit round trip and
// the listener.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/colordlg.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "ColorBox.h"
#include "Harness.h"
#include "WxColour.h"

namespace
{

// Counts the notifications and the colour the swatch showed to each.
class RecordingListener final : public ColorBoxListner
{
public:
    // The expectations run inside the callback, so they check the box's state at the moment of
    // notification and not after the double-click has returned.
    void OnColorChanged(const ColorBox* box, const Color& color) override
    {
        boxes.push_back(box);
        colours.push_back(color);
        // The swatch holds the new colour before it tells anyone.
        EXPECT_EQ(box->GetColor().r, color.r);
        EXPECT_EQ(box->GetColor().b, color.b);
    }

    // Entries at the same index in both vectors belong to one notification. The box pointers are
    // only compared; the frame owns the boxes.
    std::vector<const ColorBox*> boxes;
    std::vector<Color> colours;
};

// What the chooser was opened with, and the answer it gives.
struct Chooser
{
    // The modal result handed back to the code that opened the chooser. With choose left false the
    // dialog keeps the colour it opened with, so wxID_OK then means confirming it unchanged.
    int answer = wxID_OK;
    bool choose = false;
    wxColour chosen;

    std::vector<wxColour> openedWith;
    std::vector<wxWindow*> parents;

    // The lambda captures this, so the Chooser must outlive the recorder that holds the handler;
    // the tests declare it first. Its fields are read at each call, so a test can change them
    // between two double-clicks.
    harness::ModalRecorder::Handler Handler()
    {
        return [this](wxDialog* dialog)
        {
            // Any other kind of dialog is cancelled and leaves openedWith empty, which makes the
            // size checks in the tests fail.
            wxColourDialog* chooser = dynamic_cast<wxColourDialog*>(dialog);
            if (!chooser)
                return static_cast<int>(wxID_CANCEL);
            // Read before ChooseColour runs, so this is the swatch's own starting colour and not
            // the chosen one.
            openedWith.push_back(chooser->GetColourData().GetColour());
            parents.push_back(chooser->GetParent());
            if (choose)
                harness::ChooseColour(chooser, chosen);
            return answer;
        };
    }
};

// One pixel of the screen as the X server shows it.
wxColour ScreenPixel(const wxPoint& at)
{
    // A separate connection to the X server, so the pixel comes from what is displayed and not
    // from the toolkit's idea of it. On failure the result is an invalid wxColour, which equals no
    // valid colour.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return wxColour();
    // Reading from the root window makes the position a screen coordinate and includes whatever
    // window is visible there.
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), at.x, at.y, 1, 1, AllPlanes, ZPixmap);
    wxColour colour;
    if (image)
    {
        const unsigned long value = XGetPixel(image, 0, 0);
        // The shifts expect eight bits per channel with red highest and blue lowest: 0xFF7F3F
        // gives (255, 127, 63).
        colour = wxColour((value & image->red_mask) >> 16, (value & image->green_mask) >> 8,
                          value & image->blue_mask);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return colour;
}

// The channels are unsigned char; std::to_string promotes them to int, so failures print numbers
// and not characters.
std::string Text(const wxColour& c)
{
    return "(" + std::to_string(c.Red()) + ", " + std::to_string(c.Green()) + ", " +
           std::to_string(c.Blue()) + ", " + std::to_string(c.Alpha()) + ")";
}

// Compares floats exactly, so an expected value must come from the same arithmetic as the actual
// one, such as byte / 255.0f.
void ExpectColor(const Color& actual, const Color& expected, const std::string& what)
{
    EXPECT_EQ(actual.r, expected.r) << what;
    EXPECT_EQ(actual.g, expected.g) << what;
    EXPECT_EQ(actual.b, expected.b) << what;
    EXPECT_EQ(actual.a, expected.a) << what;
}

}  // namespace

// Gives each test a fresh visible frame. Boxes are children of that frame and are destroyed with
// it, so no test deletes one.
class ColorBoxTest : public ::testing::Test
{
protected:
    wxFrame* frame = nullptr;
    wxBoxSizer* sizer = nullptr;

    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Colour boxes", wxPoint(0, 0), wxSize(300, 200));
        sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
        frame->Show(true);
    }

    void TearDown() override
    {
        frame->Hide();
        // Destroy defers the deletion of a top-level window to the event loop; the pump lets it
        // happen before the next test builds its frame.
        frame->Destroy();
        harness::Pump(20);
    }

    // Can be called repeatedly in one test. Boxes stack downwards, each taking 15 pixels plus two
    // 10-pixel margins, so four need 140 of the frame's 200. The pump lets the new box be mapped
    // and painted before its pixels are read.
    ColorBox* AddBox(const Color& colour, wxWindowID id = wxID_ANY)
    {
        ColorBox* box = new ColorBox(frame, id, colour);
        sizer->Add(box, 0, wxALL, 10);
        frame->Layout();
        harness::Pump(50);
        return box;
    }

    // Sends the event straight to the box's handlers, without the X server. The chooser opens and
    // is answered inside this call, so results can be checked as soon as it returns; the recorder
    // has to be in place beforehand.
    void DoubleClick(ColorBox* box)
    {
        wxMouseEvent event(wxEVT_LEFT_DCLICK);
        event.m_x = 10;
        event.m_y = 5;
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    }

    // The middle of the swatch on screen, inside its border.
    wxColour Shown(ColorBox* box)
    {
        // Pending painting has to reach the X server first, because ScreenPixel reads over another
        // connection.
        box->Update();
        harness::Pump(100);
        const wxPoint origin = box->GetScreenPosition();
        return ScreenPixel(origin + wxPoint(25, 7));
    }
};

TEST_F(ColorBoxTest, IsASunkenFiftyByFifteenPanelShowingItsColour)
{
    // Half and quarter tell truncation from rounding: 127.5 must become 127 and 63.75 must become
    // 63, not 128 and 64. The distinct components also expose swapped channels.
    ColorBox* box = AddBox(Color(1.0f, 0.5f, 0.25f, 0.3f), 6010);
    EXPECT_EQ(box->GetSize(), wxSize(50, 15));
    EXPECT_EQ(box->GetName(), "panel");
    EXPECT_EQ(box->GetId(), 6010);
    EXPECT_EQ(box->GetParent(), frame);
    EXPECT_EQ(box->GetBorder(), wxBORDER_SUNKEN);
    EXPECT_TRUE(dynamic_cast<wxPanel*>(box) != nullptr);
    ExpectColor(box->GetColor(), Color(1.0f, 0.5f, 0.25f, 0.3f), "all four components copied");
    // 255 x c truncated; the toolkit colour is opaque.
    EXPECT_EQ(box->GetBackgroundColour(), wxColour(255, 127, 63, 255))
        << Text(box->GetBackgroundColour());
    EXPECT_EQ(Shown(box), wxColour(255, 127, 63)) << Text(Shown(box));
}

TEST_F(ColorBoxTest, EveryByteComesBackUnchangedThroughTheFloatColour)
{
    // All three channels run through every byte value in different orders, since 7 has no common
    // factor with 256. For v = 200 the colour is (200, 55, 120).
    for (int v = 0; v < 256; ++v)
    {
        Color colour(0.0f, 0.0f, 0.0f, 0.7f);
        FromColour(wxColour(v, 255 - v, (v * 7) % 256), colour);
        EXPECT_EQ(colour.a, 0.7f);
        // Because ToColour truncates, a quotient that lands slightly low could come back one less
        // than v, which is why the whole range is tried.
        const wxColour back = ToColour(colour);
        EXPECT_EQ(back, wxColour(v, 255 - v, (v * 7) % 256, 255))
            << "byte " << v << " came back as " << Text(back);
    }
}

TEST_F(ColorBoxTest, ConfirmingUnchangedHalfGreyOpensAt127AndKeeps127Over255)
{
    RecordingListener listener;
    ColorBox* box = AddBox(Color(0.5f, 0.5f, 0.5f));
    box->SetListener(&listener);
    Chooser chooser;
    harness::ModalRecorder recorder(chooser.Handler());
    DoubleClick(box);

    ASSERT_EQ(recorder.Records().size(), 1u);
    EXPECT_EQ(recorder.Records()[0].className, "wxColourDialog");
    ASSERT_EQ(chooser.openedWith.size(), 1u);
    EXPECT_EQ(chooser.openedWith[0], wxColour(127, 127, 127, 255)) << Text(chooser.openedWith[0]);
    // The toolkit parents a modal dialog to the swatch's top-level window.
    EXPECT_EQ(chooser.parents[0], wxGetTopLevelParent(box));
    // Confirming is not a no-op: 0.5 becomes 127 / 255, about 0.498, because the colour passes
    // through bytes.
    ExpectColor(box->GetColor(), Color(127 / 255.0f, 127 / 255.0f, 127 / 255.0f, 1.0f), "after OK");
    ASSERT_EQ(listener.boxes.size(), 1u);
    EXPECT_EQ(listener.boxes[0], box);
    ExpectColor(listener.colours[0], box->GetColor(), "the listener sees the new colour");
    EXPECT_EQ(box->GetBackgroundColour(), wxColour(127, 127, 127));
}

TEST_F(ColorBoxTest, ChosenColourComesBackExactlyWhenReopenedAndAlphaNeverChanges)
{
    // The starting alphas differ, so a fixed alpha written back would be caught; the chosen bytes
    // include both ends of the range.
    const struct
    {
        Color start;
        wxColour chosen;
    } rows[] = {
        {Color(0.0f, 0.0f, 0.0f, 1.0f), wxColour(13, 200, 255)},
        {Color(0.9f, 0.1f, 0.333f, 0.25f), wxColour(1, 2, 254)},
        {Color(1.0f, 1.0f, 1.0f, 0.0f), wxColour(0, 0, 0)},
        {Color(0.2f, 0.4f, 0.6f, 0.5f), wxColour(128, 64, 33)},
    };
    for (const auto& row : rows)
    {
        const std::string what = "choosing " + Text(row.chosen);
        RecordingListener listener;
        ColorBox* box = AddBox(row.start);
        box->SetListener(&listener);
        Chooser chooser;
        chooser.choose = true;
        chooser.chosen = row.chosen;
        harness::ModalRecorder recorder(chooser.Handler());
        DoubleClick(box);
        ExpectColor(box->GetColor(),
                    Color(row.chosen.Red() / 255.0f, row.chosen.Green() / 255.0f,
                          row.chosen.Blue() / 255.0f, row.start.a),
                    what);
        EXPECT_EQ(box->GetBackgroundColour(),
                  wxColour(row.chosen.Red(), row.chosen.Green(), row.chosen.Blue()))
            << what;
        EXPECT_EQ(Shown(box), wxColour(row.chosen.Red(), row.chosen.Green(), row.chosen.Blue()))
            << what << ", shown " << Text(Shown(box));

        // Reopened: the chooser starts at exactly the chosen bytes; confirming keeps them.
        chooser.choose = false;
        // The handler now leaves the dialog alone, so it returns the colour it was opened with.
        DoubleClick(box);
        ASSERT_EQ(chooser.openedWith.size(), 2u) << what;
        EXPECT_EQ(chooser.openedWith[1],
                  wxColour(row.chosen.Red(), row.chosen.Green(), row.chosen.Blue(), 255))
            << what << ": reopened at " << Text(chooser.openedWith[1]);
        EXPECT_EQ(box->GetColor().a, row.start.a) << what;
        // Confirming the same colour again still notifies.
        EXPECT_EQ(listener.boxes.size(), 2u) << what;
    }
}

TEST_F(ColorBoxTest, CancelChangesNothingAndCallsNoListener)
{
    const int answers[] = {wxID_CANCEL, wxID_NO, wxID_CLOSE};
    for (int answer : answers)
    {
        RecordingListener listener;
        ColorBox* box = AddBox(Color(0.2f, 0.4f, 0.6f, 0.8f));
        box->SetListener(&listener);
        const wxColour shownBefore = Shown(box);
        Chooser chooser;
        // The dialog really holds red when it is dismissed; otherwise an unchanged swatch would
        // prove nothing.
        chooser.choose = true;
        chooser.chosen = wxColour(255, 0, 0);
        chooser.answer = answer;
        harness::ModalRecorder recorder(chooser.Handler());
        DoubleClick(box);
        EXPECT_EQ(chooser.openedWith.size(), 1u) << answer;
        ExpectColor(box->GetColor(), Color(0.2f, 0.4f, 0.6f, 0.8f),
                    "answer " + std::to_string(answer));
        // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153; the stored alpha of 0.8 does not show here.
        EXPECT_EQ(box->GetBackgroundColour(), wxColour(51, 102, 153)) << answer;
        EXPECT_EQ(Shown(box), shownBefore) << answer;
        EXPECT_TRUE(listener.boxes.empty()) << answer;
    }
}

TEST_F(ColorBoxTest, WithoutAListenerItStillTakesTheColourAndRepaints)
{
    ColorBox* box = AddBox(Color(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Shown(box), wxColour(0, 0, 255));
    Chooser chooser;
    chooser.choose = true;
    chooser.chosen = wxColour(0, 255, 0);
    harness::ModalRecorder recorder(chooser.Handler());
    DoubleClick(box);
    ExpectColor(box->GetColor(), Color(0.0f, 1.0f, 0.0f, 1.0f), "no listener");
    EXPECT_EQ(Shown(box), wxColour(0, 255, 0)) << Text(Shown(box));

    // A listener set later replaces nothing but the pointer, and null stops the notifications.
    RecordingListener first, second;
    box->SetListener(&first);
    box->SetListener(&second);
    // The chooser picks the same green again, and the second listener is still told once.
    DoubleClick(box);
    EXPECT_TRUE(first.boxes.empty());
    EXPECT_EQ(second.boxes.size(), 1u);
    box->SetListener(nullptr);
    DoubleClick(box);
    EXPECT_EQ(second.boxes.size(), 1u);
}

TEST_F(ColorBoxTest, SingleClicksDoNothingAndARealDoubleClickOpensTheChooser)
{
    RecordingListener listener;
    ColorBox* box = AddBox(Color(0.5f, 0.5f, 0.5f));
    box->SetListener(&listener);
    // Real clicks go to the window visible under the pointer, so the frame has to be on top.
    frame->Raise();
    harness::Pump(100);
    Chooser chooser;
    chooser.choose = true;
    chooser.chosen = wxColour(200, 10, 20);
    harness::ModalRecorder recorder(chooser.Handler());

    // Synthetic single-click events.
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_DCLICK,
                             wxEVT_MIDDLE_DCLICK})
    {
        wxMouseEvent event(type);
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_TRUE(recorder.Records().empty());

    // A real single click through the X server.
    const wxPoint centre = box->GetScreenPosition() + wxPoint(25, 7);
    harness::xinput::MoveTo(centre.x, centre.y);
    harness::Pump(50);
    harness::xinput::Click(1);
    // The wait also keeps this click from pairing with the first click of the double click below.
    harness::Pump(600);  // longer than the double-click time
    EXPECT_TRUE(recorder.Records().empty());
    ExpectColor(box->GetColor(), Color(0.5f, 0.5f, 0.5f), "single click");
    EXPECT_TRUE(listener.boxes.empty());

    // A real double click.
    harness::xinput::Click(1);
    // No pump between the two clicks, so they fall within the double-click time.
    harness::xinput::Click(1);
    harness::Pump(200);
    ASSERT_EQ(recorder.Records().size(), 1u);
    EXPECT_EQ(recorder.Records()[0].className, "wxColourDialog");
    ExpectColor(box->GetColor(), Color(200 / 255.0f, 10 / 255.0f, 20 / 255.0f), "double click");
    EXPECT_EQ(listener.boxes.size(), 1u);
    // The pointer position outlives the test, so it is moved off the swatch.
    harness::xinput::MoveTo(0, 0);
    harness::Pump(50);
}
