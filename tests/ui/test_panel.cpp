// The transfer-function panel: its controls and layout, what each control does to the plot
// and the listener, and saving and loading plots through the real file dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "FileDialogDriver.h"
#include "Harness.h"
#include "PlotRows.h"
#include "TransferFunctionWidget.h"

namespace
{

using Channel = std::vector<PlotPoint>;
using harness::Describe;
using harness::P;

// Rises from 0 at data value 0 to 1 at 255, the shape each channel has in a new plot and after
// Reset.
const Channel RAMP = {P(0, 0.0f), P(255, 1.0f)};

::testing::AssertionResult SameChannel(const Channel& actual, const Channel& expected)
{
    // Unequal sizes skip the loop, so with three actual points and two expected ones expected[2]
    // is never read. Values are compared exactly, because the numbers in the test plots are meant
    // to come back as the same floats.
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i)
        same = actual[i].dataValue == expected[i].dataValue && actual[i].value == expected[i].value;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << Describe(actual) << "expected " << Describe(expected);
}

// Filled by brace lists in this member order, so swapping two members would silently swap the
// channels in the constants below.
struct Channels
{
    Channel red, green, blue, alpha;
};

// Copies the four channels, so the result still holds the old points after the plot has changed
// and can serve as a before picture.
Channels ChannelsOf(const TransferFunctionPlot* plot)
{
    return {plot->GetDocument().GetChannels().red, plot->GetDocument().GetChannels().green, plot->GetDocument().GetChannels().blue,
            plot->GetDocument().GetChannels().alpha};
}

// Uses EXPECT for each channel, so one wrong channel does not hide the state of the others.
void ExpectChannels(const TransferFunctionPlot* plot, const Channels& expected)
{
    EXPECT_TRUE(SameChannel(plot->GetDocument().GetChannels().red, expected.red)) << "red";
    EXPECT_TRUE(SameChannel(plot->GetDocument().GetChannels().green, expected.green)) << "green";
    EXPECT_TRUE(SameChannel(plot->GetDocument().GetChannels().blue, expected.blue)) << "blue";
    EXPECT_TRUE(SameChannel(plot->GetDocument().GetChannels().alpha, expected.alpha)) << "alpha";
}

const Channels DEFAULT_CHANNELS = {RAMP, RAMP, RAMP, RAMP};

// A plot unlike the default in every channel, and the channels it gives.
const char* const PREPARED_PLOT = "r 3\n0 0.2\n100 0.9\n255 0.1\n"
                                  "g 2\n0 1\n255 0\n"
                                  "b 2\n0 0.5\n255 0.5\n"
                                  "a 4\n0 0\n50 0.25\n200 0.75\n255 1\n";
// Has to be kept in step with the text above: "r 3" announces three red points, and its line "100
// 0.9" becomes P(100, 0.9f).
const Channels PREPARED_CHANNELS = {
    {P(0, 0.2f), P(100, 0.9f), P(255, 0.1f)},
    {P(0, 1.0f), P(255, 0.0f)},
    {P(0, 0.5f), P(255, 0.5f)},
    {P(0, 0.0f), P(50, 0.25f), P(200, 0.75f), P(255, 1.0f)},
};

using harness::CountingListener;

// Each test gets its own frame, panel, listener and folder, so unlike a shared window nothing
// carries over. Tests work the controls through the helpers, then look at the plot's document and
// options and at the listener's call count to see what arrived.
class PanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Panel test");
        panel = new TransferFunctionWidget(frame);
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel);
        frame->SetSizerAndFit(sizer);
        frame->Show(true);
        // Lets the pending show and size events be handled, so that the layout test reads final
        // positions.
        harness::Pump(200);
        plot = panel->GetPlot();
        // This call already notifies once, so the count is 1 when a test body begins. The tests
        // therefore compare with a count they take themselves.
        panel->SetListener(&listener);
        folder = harness::TempDir();
    }

    void TearDown() override
    {
        // Destroy on a top-level window only queues the deletion. Pumping events afterwards lets
        // it happen while the listener, a member of this fixture, still exists.
        frame->Destroy();
        harness::Pump(50);
    }

    template <class T>
    T* Control(int id)
    {
        // The cast checks the kind of control as well as its id, so a check box that became a
        // button is reported with the id in the message.
        T* control = dynamic_cast<T*>(panel->FindWindow(id));
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }

    // What the toolkit sends when the user uses a control.
    void Press(int id) { harness::PressButton(panel, id); }
    void Check(int id, bool checked) { harness::SetCheckBox(panel, id, checked); }
    void Choose(int id, int item) { harness::ChooseItem(panel, id, item); }

    // Presses a Save or Load button and answers its file dialog.
    harness::FileDialogResult Dialog(int buttonId, const harness::FileDialogAnswer& answer)
    {
        // The press does not return while the modal dialog is open, so it is handed over as a
        // callable for the driver to run and answer.
        return harness::DriveFileDialog(answer, [this, buttonId] { Press(buttonId); });
    }

    // The frame is the panel's parent and the panel is the plot's, so destroying the frame deletes
    // all three and these pointers are never deleted directly.
    wxFrame* frame = nullptr;
    TransferFunctionWidget* panel = nullptr;
    TransferFunctionPlot* plot = nullptr;
    CountingListener listener;
    std::string folder;
};

TEST_F(PanelTest, ControlsLabelsTooltipsIdsAndInitialState)
{
    EXPECT_EQ(panel->GetName(), "panel");
    EXPECT_EQ(panel->GetParent(), frame);
    EXPECT_EQ(plot->GetParent(), panel);
    EXPECT_EQ(plot->GetSize(), wxSize(550, 168));

    // Children in creation (tab) order.
    const struct
    {
        int id;  // -1: the group box and the plot have none of their own
        const char* label;
        const char* name;
        const char* tooltip;
    } controls[] = {
        {-1, "Transfer Function", "groupBox", ""},
        {ID_SAVE_PLOT, "Save", "button", "Saves the current transfer function to a file."},
        {ID_LOAD_PLOT, "Load", "button", "Loads a transfer function form a file."},
        {ID_REFRESH_PLOT, "Refresh", "button",
         "Updates the renderer with the transfer function (only needed if Realtime mode is "
         "disabled)."},
        {ID_RESET_PLOT, "Reset", "button", "Reverts the transfer function to its original state."},
        {-1, "", "panel", ""},
        {ID_SELECT_CHANNEL, "Select", "radioBox", "Select the active function."},
        {ID_DRAW_ALL, "Draw All", "check", "Draws the Red, Green, Blue and Alpha functions."},
        {ID_HISTOGRAM, "Histogram", "check", "Enables/Disables drawing of the histogram."},
        {ID_LOG_HISTOGRAM, "Log", "check",
         "Draws the histogram's counts on a logarithmic scale, so that small bins stay visible "
         "beside a tall one."},
        {ID_POINT_MODE, "Point Mode", "radioBox",
         "Choose the tool for altering the transfer function:\n"
         " *Move - Allows for moving the individual plot points.\n"
         " *Add - Allows for new plot points to be created.\n"
         " *Remove - Allows for the removal of plot points."},
        {-1, "Preset", "groupBox", ""},
        {ID_PRESET, "", "choice",
         "Replaces the transfer function with a built-in one placed on the loaded data, which can "
         "then be edited (Edit > Undo goes back)."},
        {-1, "", "classificationEditor", ""},
        {ID_TWO_DIMENSIONAL, "2D", "check",
         "Shows the two-dimensional editor in place of the plot: widgets over the histogram of "
         "data value and gradient magnitude."},
    };
    const wxWindowList& children = panel->GetChildren();
    // Must stop the test on a mismatch, because the loop below indexes the table once for each
    // child.
    ASSERT_EQ(children.size(), std::size(controls));
    size_t row = 0;
    for (wxWindow* child : children)
    {
        const auto& c = controls[row++];
        SCOPED_TRACE(c.label);
        // Rows with -1 are skipped because the toolkit makes up those ids, leaving no fixed value
        // to compare.
        if (c.id != -1)
        {
            EXPECT_EQ(child->GetId(), c.id);
        }
        EXPECT_EQ(child->GetLabel(), c.label);
        EXPECT_EQ(child->GetName(), c.name);
        EXPECT_EQ(child->GetToolTipText(), c.tooltip);
    }
    EXPECT_EQ(children[0]->GetClassInfo()->GetClassName(), wxString("wxStaticBox"));
    // Counting from 0, the group box and the four buttons take places 0 to 4, which puts the plot
    // at 5.
    EXPECT_EQ(children[5], plot);

    wxRadioBox* select = Control<wxRadioBox>(ID_SELECT_CHANNEL);
    ASSERT_EQ(select->GetCount(), 5u);
    EXPECT_EQ(select->GetString(0), "Red");
    EXPECT_EQ(select->GetString(1), "Green");
    EXPECT_EQ(select->GetString(2), "Blue");
    EXPECT_EQ(select->GetString(3), "Alpha");
    EXPECT_EQ(select->GetString(4), "Gradient");
    EXPECT_TRUE(select->HasFlag(wxRA_SPECIFY_ROWS));
    EXPECT_EQ(select->GetRowCount(), 5u);
    // Item 3 is Alpha, and the plot's active curve is checked against the same number below.
    EXPECT_EQ(select->GetSelection(), 3);

    wxRadioBox* mode = Control<wxRadioBox>(ID_POINT_MODE);
    ASSERT_EQ(mode->GetCount(), 3u);
    EXPECT_EQ(mode->GetString(0), "Move");
    EXPECT_EQ(mode->GetString(1), "Add");
    EXPECT_EQ(mode->GetString(2), "Remove");
    EXPECT_TRUE(mode->HasFlag(wxRA_SPECIFY_COLS));
    EXPECT_EQ(mode->GetColumnCount(), 3u);
    EXPECT_EQ(mode->GetSelection(), 0);

    EXPECT_FALSE(Control<wxCheckBox>(ID_DRAW_ALL)->GetValue());
    EXPECT_FALSE(Control<wxCheckBox>(ID_HISTOGRAM)->GetValue());
    EXPECT_FALSE(Control<wxCheckBox>(ID_LOG_HISTOGRAM)->GetValue());

    // The plot agrees with the controls: alpha, Move, both switches off, the default ramps.
    EXPECT_EQ(plot->GetActiveCurve(), 3);
    EXPECT_EQ(plot->GetOptions().pointMode, Move);
    EXPECT_FALSE(plot->GetOptions().drawAll);
    EXPECT_FALSE(plot->GetOptions().showHistogram);
    EXPECT_FALSE(plot->GetOptions().logScale);
    ExpectChannels(plot, DEFAULT_CHANNELS);
    // SetListener notified once, as it always does.
    EXPECT_EQ(listener.calls, 1);
    // The notification has to carry the plot's present channels; red and alpha are checked as
    // samples of the four.
    EXPECT_EQ(listener.last.red, plot->GetDocument().GetChannels().red);
    EXPECT_EQ(listener.last.alpha, plot->GetDocument().GetChannels().alpha);
}

TEST_F(PanelTest, LayoutButtonRowAbovePlotAboveToolsWithChannelColumnBeside)
{
    // All these controls are children of the panel, so their rectangles share its coordinates and
    // can be compared directly.
    const wxRect reset = Control<wxButton>(ID_RESET_PLOT)->GetRect();
    const wxRect refresh = Control<wxButton>(ID_REFRESH_PLOT)->GetRect();
    const wxRect save = Control<wxButton>(ID_SAVE_PLOT)->GetRect();
    const wxRect load = Control<wxButton>(ID_LOAD_PLOT)->GetRect();
    const wxRect plotRect = plot->GetRect();
    const wxRect select = Control<wxRadioBox>(ID_SELECT_CHANNEL)->GetRect();
    const wxRect drawAll = Control<wxCheckBox>(ID_DRAW_ALL)->GetRect();
    const wxRect histogram = Control<wxCheckBox>(ID_HISTOGRAM)->GetRect();
    const wxRect mode = Control<wxRadioBox>(ID_POINT_MODE)->GetRect();
    const wxRect log = Control<wxCheckBox>(ID_LOG_HISTOGRAM)->GetRect();
    const wxRect preset = Control<wxChoice>(ID_PRESET)->GetRect();
    // The box has no id of its own, so it is found by its place in the creation order, which the
    // controls table in the previous test fixes: the Preset row is at index 11. Adding a control
    // before it shifts this number.
    const wxRect presetBox = panel->GetChildren()[11]->GetRect();
    const wxRect group = panel->GetChildren()[0]->GetRect();

    // Reset, 25, Refresh, 25, Save, 4, Load on one row.
    EXPECT_EQ(refresh.x - reset.GetRight() - 1, 25);
    EXPECT_EQ(save.x - refresh.GetRight() - 1, 25);
    EXPECT_EQ(load.x - save.GetRight() - 1, 4);
    EXPECT_EQ(reset.y, refresh.y);
    EXPECT_EQ(reset.y, save.y);
    EXPECT_EQ(reset.y, load.y);
    // The row is centred over the plot, the plot has a 5-pixel border, the tools sit below it.
    const int rowCentre = (reset.x + load.GetRight()) / 2;
    // Halving whole pixels loses up to half a pixel on either side and centring may leave an odd
    // one over, so 2 pixels of difference are allowed.
    EXPECT_NEAR(rowCentre, plotRect.x + plotRect.width / 2, 2);
    // GetBottom() + 1 is the first row below the buttons, and the border's 5 pixels follow it.
    EXPECT_EQ(plotRect.y, reset.GetBottom() + 1 + 5);
    EXPECT_EQ(mode.y, plotRect.GetBottom() + 1 + 5);
    // The tools and, 20 pixels to their right, the presets' box with its list: one row centred
    // under the plot.
    EXPECT_EQ(presetBox.x, mode.GetRight() + 1 + 20);
    EXPECT_EQ(presetBox.y, mode.y);
    EXPECT_TRUE(presetBox.Contains(preset));
    EXPECT_NEAR((mode.x + presetBox.GetRight()) / 2, plotRect.x + plotRect.width / 2, 2);
    // Channel column right of the plot column: Select, 5 pixels, Draw All, Histogram.
    EXPECT_GT(select.x, plotRect.GetRight() + 5);
    EXPECT_EQ(drawAll.y, select.GetBottom() + 1 + 5);
    EXPECT_EQ(histogram.y, drawAll.GetBottom() + 1);
    EXPECT_EQ(log.y, histogram.GetBottom() + 1);
    EXPECT_EQ(drawAll.x, select.x);
    EXPECT_EQ(log.x, select.x);
    // Everything inside the group box.
    for (const wxRect& r : {reset, load, plotRect, select, histogram, log, mode, presetBox})
        EXPECT_TRUE(group.Contains(r)) << r.x << "," << r.y;
}

TEST_F(PanelTest, SwitchesChannelsAndToolsReachThePlotWithoutNotifying)
{
    // Taken after the set-up's own notification, so the final comparison covers just the switches
    // and choices made here.
    const int before = listener.calls;

    Check(ID_DRAW_ALL, true);
    EXPECT_TRUE(plot->GetOptions().drawAll);
    Check(ID_DRAW_ALL, false);
    EXPECT_FALSE(plot->GetOptions().drawAll);
    Check(ID_HISTOGRAM, true);
    EXPECT_TRUE(plot->GetOptions().showHistogram);
    // Turning on the histogram must not bring Draw All back, which shows that each box reaches its
    // own option.
    EXPECT_FALSE(plot->GetOptions().drawAll);
    Check(ID_HISTOGRAM, false);
    EXPECT_FALSE(plot->GetOptions().showHistogram);

    // The last row goes back from Alpha to Green, so the choice is also tried downwards. It leaves
    // curve 1 active, which is checked again once the tools have been changed.
    const struct
    {
        int item;
        int channel;
        Color color;
    } channels[] = {{0, 0, RED}, {1, 1, GREEN}, {2, 2, BLUE}, {3, 3, GRAY}, {1, 1, GREEN}};
    for (const auto& c : channels)
    {
        Choose(ID_SELECT_CHANNEL, c.item);
        EXPECT_EQ(plot->GetActiveCurve(), c.channel) << "item " << c.item;
        EXPECT_EQ(plot->GetActiveColor().r, c.color.r) << "item " << c.item;
        EXPECT_EQ(plot->GetActiveColor().g, c.color.g) << "item " << c.item;
        EXPECT_EQ(plot->GetActiveColor().b, c.color.b) << "item " << c.item;
    }

    // Visits all three tools and returns to Move from Remove. The item number is compared directly
    // with the option, so the radio box's order must match the values of the point mode enum.
    for (int item : {1, 2, 0, 2})
    {
        Choose(ID_POINT_MODE, item);
        EXPECT_EQ(plot->GetOptions().pointMode, item);
    }
    // Tools and channel choice leave the channels alone.
    EXPECT_EQ(plot->GetActiveCurve(), 1);
    ExpectChannels(plot, DEFAULT_CHANNELS);
    EXPECT_EQ(listener.calls, before);
}

TEST_F(PanelTest, RefreshNotifiesEvenWithoutChangeAndWhileDeferred)
{
    const int before = listener.calls;
    Press(ID_REFRESH_PLOT);
    EXPECT_EQ(listener.calls, before + 1);
    EXPECT_EQ(listener.last.red, plot->GetDocument().GetChannels().red);
    EXPECT_EQ(listener.last.alpha, plot->GetDocument().GetChannels().alpha);

    panel->SetDeferUpdates(true);
    // The panel's setting has to reach the plot's document, since that is where the flag is read
    // back.
    EXPECT_TRUE(plot->GetDocument().GetDeferUpdates());
    Press(ID_REFRESH_PLOT);
    Press(ID_REFRESH_PLOT);
    // One press before deferral and two during it make three, so presses are neither held back nor
    // merged into one call.
    EXPECT_EQ(listener.calls, before + 3);
    ExpectChannels(plot, DEFAULT_CHANNELS);
    panel->SetDeferUpdates(false);
    EXPECT_FALSE(plot->GetDocument().GetDeferUpdates());
}

TEST_F(PanelTest, ResetReturnsAllFourChannelsToTheRampsAndNotifiesWhileDeferred)
{
    const std::string path = folder + "/prepared.plot";
    harness::WriteFile(path, PREPARED_PLOT);
    // Loads straight into the document, without the dialog, so that Reset has something to undo in
    // every channel.
    LoadTransferFunction(plot->GetDocument(), path.c_str());
    ExpectChannels(plot, PREPARED_CHANNELS);
    // Red differs from the initial Alpha, so a Reset that also put the channel choice back would
    // be seen.
    Choose(ID_SELECT_CHANNEL, 0);

    panel->SetDeferUpdates(true);
    // Counted after the load and the switch to deferred updates, so the one extra call expected
    // below can come only from Reset.
    const int before = listener.calls;
    Press(ID_RESET_PLOT);
    // The ramps, not the last loaded file; the channel choice stays.
    ExpectChannels(plot, DEFAULT_CHANNELS);
    EXPECT_EQ(plot->GetActiveCurve(), 0);
    EXPECT_EQ(listener.calls, before + 1);
    EXPECT_TRUE(plot->GetDocument().GetDeferUpdates());
}

TEST_F(PanelTest, SaveWritesTheTwelveLinesToThePathChosenInTheDialog)
{
    // File dialogs are let through to the driver, while an error box would be recorded and fail
    // the check for empty messages.
    harness::ModalRecorder boxes(harness::LetFileDialogsShow());
    // The busy message may be gone by the time the dialog call returns, so windows are noted as
    // they are shown and counted later.
    harness::ShownWindowRecorder shown;
    const std::string path = folder + "/startup.plot";
    const int before = listener.calls;

    const harness::FileDialogResult result = Dialog(ID_SAVE_PLOT, {"Save Plot", path});
    ASSERT_TRUE(result.shown);
    ASSERT_TRUE(result.driven) << result.log;
    EXPECT_EQ(result.message, "Save Plot");
    EXPECT_EQ(result.directory, "./DataSets");
    EXPECT_EQ(result.wildcard, "Plot (*.plot)|*.plot|Transfer function with gradient (*.htf)|*.htf");
    // The style is a set of bits, so each flag is tested alone and others may be present.
    EXPECT_TRUE(result.style & wxFD_SAVE);
    EXPECT_TRUE(result.style & wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(result.returnCode, wxID_OK) << result.log;
    EXPECT_EQ(result.path, path) << result.log;

    // Each channel takes three lines, a letter with its point count and then two points, which
    // makes twelve for the four default ramps.
    EXPECT_EQ(harness::ReadFile(path),
              "r 2\n0 0\n255 1\ng 2\n0 0\n255 1\nb 2\n0 0\n255 1\na 2\n0 0\n255 1\n");
    EXPECT_EQ(shown.CountContaining("Saving startup.plot..."), 1);
    EXPECT_TRUE(boxes.ErrorMessages().empty());
    // Saving only reads the plot, so the listener has nothing to hear about.
    EXPECT_EQ(listener.calls, before);
    EXPECT_TRUE(frame->IsEnabled());

    // Saving over it asks first; replacing writes the current channels.
    harness::WriteFile(folder + "/prepared.plot", PREPARED_PLOT);
    // Changes every channel first, so the second save cannot pass by leaving the old contents in
    // place.
    LoadTransferFunction(plot->GetDocument(), (folder + "/prepared.plot").c_str());
    const harness::FileDialogResult again = Dialog(ID_SAVE_PLOT, {"Save Plot", path});
    EXPECT_TRUE(again.confirmed) << again.log;
    EXPECT_EQ(again.returnCode, wxID_OK) << again.log;
    EXPECT_EQ(again.path, path);
    // The whole file is compared, so leftovers of the earlier save would show. The text is the
    // same as the prepared plot's, which means that loading and saving again loses nothing.
    EXPECT_EQ(harness::ReadFile(path), "r 3\n0 0.2\n100 0.9\n255 0.1\ng 2\n0 1\n255 0\nb 2\n0 "
                                       "0.5\n255 0.5\na 4\n0 0\n50 0.25\n200 0.75\n255 1\n");
    EXPECT_TRUE(boxes.ErrorMessages().empty());
}

TEST_F(PanelTest, LoadThroughTheDialogReplacesTheChannelsAndNotifies)
{
    harness::ModalRecorder boxes(harness::LetFileDialogsShow());
    harness::ShownWindowRecorder shown;
    const std::string path = folder + "/prepared.plot";
    harness::WriteFile(path, PREPARED_PLOT);
    // Deferred updates hold back mouse edits only: a load still notifies.
    panel->SetDeferUpdates(true);
    // Counted after deferral is switched on, so that the load alone accounts for the one call
    // expected below.
    const int before = listener.calls;

    const harness::FileDialogResult result = Dialog(ID_LOAD_PLOT, {"Load Plot", path});
    ASSERT_TRUE(result.driven) << result.log;
    EXPECT_EQ(result.message, "Load Plot");
    EXPECT_EQ(result.directory, "./DataSets");
    EXPECT_EQ(result.wildcard, "Plot (*.plot)|*.plot|Transfer function with gradient (*.htf)|*.htf");
    EXPECT_TRUE(result.style & wxFD_OPEN);
    EXPECT_TRUE(result.style & wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(result.returnCode, wxID_OK) << result.log;
    EXPECT_EQ(result.path, path) << result.log;

    ExpectChannels(plot, PREPARED_CHANNELS);
    EXPECT_EQ(listener.calls, before + 1);
    EXPECT_EQ(shown.CountContaining("Loading prepared.plot..."), 1);
    EXPECT_TRUE(boxes.ErrorMessages().empty());
    EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(PanelTest, FailedLoadShowsOneErrorWhileBusyAndKeepsThePlot)
{
    harness::WriteFile(folder + "/prepared.plot", PREPARED_PLOT);
    LoadTransferFunction(plot->GetDocument(), (folder + "/prepared.plot").c_str());
    // A copy is needed here, because the plot itself is what a failed load might change.
    const Channels before = ChannelsOf(plot);
    const int notified = listener.calls;

    // A header announcing three points followed by only two.
    const std::string path = folder + "/broken.plot";
    // After "r 3" the lines "0 0" and "255 1" are read as points, and "g 2" then stands where the
    // third point should be.
    harness::WriteFile(path,
                       "r 3\n0 0\n255 1\ng 2\n0 0\n255 1\nb 2\n0 0\n255 1\na 2\n0 0\n255 1\n");
    harness::ShownWindowRecorder shown;
    // Both variables start with values the checks below reject, true where false is expected and
    // -1 where 1 is, so the test also fails if no error box ever appears.
    bool frameEnabledDuringBox = true;
    int busyShownBeforeBox = -1;
    harness::ModalRecorder boxes(
        [&](wxDialog* dialog)
        {
            // wxID_NONE leaves the file dialog to be shown and answered by the driver, while any
            // other box is closed with OK.
            if (dynamic_cast<wxFileDialog*>(dialog))
                return static_cast<int>(wxID_NONE);
            // Looked at from inside the handler, because the frame is enabled again by the time
            // the dialog call returns.
            frameEnabledDuringBox = frame->IsEnabled();
            busyShownBeforeBox = shown.CountContaining("Loading broken.plot...");
            return static_cast<int>(wxID_OK);
        });

    const harness::FileDialogResult result = Dialog(ID_LOAD_PLOT, {"Load Plot", path});
    ASSERT_TRUE(result.driven) << result.log;
    EXPECT_EQ(result.path, path) << result.log;
    // The path in the message is the one typed into the dialog.
    EXPECT_EQ(boxes.ErrorMessages(),
              std::vector<std::string>{"The plot file '" + path + "' is improperly formatted."});
    EXPECT_EQ(busyShownBeforeBox, 1);
    EXPECT_FALSE(frameEnabledDuringBox);
    EXPECT_TRUE(frame->IsEnabled());
    // The load must be all or nothing: neither the two red points already read nor the well-formed
    // channels after them may reach the plot.
    ExpectChannels(plot, before);
    EXPECT_EQ(listener.calls, notified);
}

TEST_F(PanelTest, CancellingEitherDialogChangesNothingAndShowsNoBusyMessage)
{
    harness::WriteFile(folder + "/prepared.plot", PREPARED_PLOT);
    // The prepared channels differ from the default ones, so a cancelled load that reset the plot
    // would be caught as well.
    LoadTransferFunction(plot->GetDocument(), (folder + "/prepared.plot").c_str());
    const int notified = listener.calls;

    const struct
    {
        int button;
        const char* title;
    } dialogs[] = {{ID_SAVE_PLOT, "Save Plot"}, {ID_LOAD_PLOT, "Load Plot"}};
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE(d.title);
        // Made anew for each dialog, so that counts and messages from Save cannot be mistaken for
        // those of Load.
        harness::ModalRecorder boxes(harness::LetFileDialogsShow());
        harness::ShownWindowRecorder shown;
        harness::FileDialogAnswer answer;
        answer.title = d.title;
        // No path is set, since the driver is told to dismiss the dialog instead of accepting a
        // file.
        answer.cancel = true;
        const harness::FileDialogResult result = Dialog(d.button, answer);
        ASSERT_TRUE(result.driven) << result.log;
        EXPECT_EQ(result.returnCode, wxID_CANCEL) << result.log;
        // The text stops before the file name, so a busy message for any file would be counted.
        EXPECT_EQ(shown.CountContaining("Saving "), 0);
        EXPECT_EQ(shown.CountContaining("Loading "), 0);
        EXPECT_TRUE(boxes.ErrorMessages().empty());
        ExpectChannels(plot, PREPARED_CHANNELS);
        EXPECT_EQ(listener.calls, notified);
    }
    // Nothing was written beside the prepared file.
    wxArrayString files;
    // GetAllFiles returns how many files it found, subfolders included, and the prepared plot is
    // the one expected.
    EXPECT_EQ(wxDir::GetAllFiles(folder, &files), 1u);
}

}  // namespace
