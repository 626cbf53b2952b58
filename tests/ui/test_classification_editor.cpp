// The two-dimensional editor in the transfer-function panel: the swap with the plot, the joint
// histogram's picture read off the screen, and the widgets placed, moved, resized, recoloured
// and deleted with real mouse and keys, with the change callback's final flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/frame.h>
#include <wx/spinctrl.h>

#include "ClassificationEditor.h"
#include "Harness.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "RendererCanvas.h"
#include "Screen.h"
#include "TransferFunctionWidget.h"

namespace
{

using harness::ClickAt;
using harness::GrabScreen;
using harness::ScreenCentre;
namespace xinput = harness::xinput;

using Editor = ClassificationEditor;

ClassWidget Widget(float v0, float v1, float g0, float g1)
{
    ClassWidget widget;
    widget.valueMin = v0;
    widget.valueMax = v1;
    widget.gradientMin = g0;
    widget.gradientMax = g1;
    return widget;
}

std::string Describe(const ClassWidget& w)
{
    return "value " + std::to_string(w.valueMin) + ".." + std::to_string(w.valueMax) +
           ", gradient " + std::to_string(w.gradientMin) + ".." + std::to_string(w.gradientMax) +
           ", rgb " + std::to_string(w.red) + " " + std::to_string(w.green) + " " +
           std::to_string(w.blue) + ", opacity " + std::to_string(w.opacity) + ", soft " +
           std::to_string(w.softness);
}

struct Call
{
    std::vector<ClassWidget> widgets;
    bool final;
};

class ClassificationEditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "classification editor test", wxPoint(0, 100),
                            wxSize(900, 400));
        panel = new TransferFunctionWidget(frame);
        frame->Show(true);
        harness::Pump(100);
        editor = panel->GetClassificationEditor();
        ASSERT_NE(editor, nullptr);
        panel->ShowClassificationEditor(true);
        // The editor's edits as the document takes them.
        TransferDocument& document = panel->GetDocument();
        document.Subscribe(
            [this, &document](const TransferChange& change)
            {
                if (change.classification)
                    calls.push_back(Call{document.GetClassification().widgets, !change.step});
            });
        frame->Raise();
        harness::Pump(150);
    }

    void TearDown() override
    {
        frame->Destroy();
        harness::Pump(50);
    }

    // Screen position of a view position.
    wxPoint Screen(int x, int y) const
    {
        return editor->GetView()->GetScreenPosition() + wxPoint(x, y);
    }
    // Screen position of (value, gradient) in the area.
    wxPoint ScreenAt(double value, double gradient) const
    {
        return Screen(static_cast<int>(std::lround(Editor::ValueToX(value))),
                      static_cast<int>(std::lround(Editor::GradientToY(gradient))));
    }

    // A real drag between two screen positions in eight steps.
    void Drag(const wxPoint& from, const wxPoint& to)
    {
        xinput::MoveTo(from.x, from.y);
        harness::Pump(50);
        xinput::Press();
        harness::Pump(50);
        for (int step = 1; step <= 8; ++step)
        {
            xinput::MoveTo(from.x + (to.x - from.x) * step / 8,
                           from.y + (to.y - from.y) * step / 8);
            harness::Pump(20);
        }
        xinput::Release();
        harness::Pump(80);
    }

    void DoubleClickAt(const wxPoint& at)
    {
        xinput::MoveTo(at.x, at.y);
        harness::Pump(50);
        xinput::Click();
        xinput::Click();
        harness::Pump(150);
    }

    // The view as the screen shows it.
    wxImage Shown()
    {
        editor->GetView()->Refresh();
        editor->GetView()->Update();
        harness::Pump(150);
        return GrabScreen(wxRect(Screen(0, 0), wxSize(Editor::VIEW_WIDTH, Editor::HEIGHT)));
    }

    int Finals() const
    {
        int finals = 0;
        for (const Call& call : calls)
            finals += call.final;
        return finals;
    }

    wxFrame* frame = nullptr;
    TransferFunctionWidget* panel = nullptr;
    Editor* editor = nullptr;
    std::vector<Call> calls;
};

// Grey level of a view pixel (the red channel).
int Grey(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y);
}

}  // namespace

// ---------------------------------------------------------------------------
// The panel
// ---------------------------------------------------------------------------

TEST(ClassificationPanel, TwoDSwitchSwapsThePlotForTheEditorInPlace)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "panel test", wxPoint(0, 0), wxSize(900, 400));
    TransferFunctionWidget* panel = new TransferFunctionWidget(frame);
    frame->Show(true);
    frame->Raise();
    harness::Pump(150);
    TransferFunctionPlot* plot = panel->GetPlot();
    Editor* editor = panel->GetClassificationEditor();
    const wxSize panelSize = panel->GetSize();
    const wxPoint plotPlace = plot->GetPosition();
    EXPECT_TRUE(plot->IsShown());
    EXPECT_FALSE(editor->IsShown());
    EXPECT_FALSE(panel->IsClassificationEditorShown());

    wxWindow* check = panel->FindWindow(ID_TWO_DIMENSIONAL);
    ASSERT_NE(check, nullptr);
    const int plotOnly[] = {ID_SELECT_CHANNEL, ID_DRAW_ALL, ID_HISTOGRAM, ID_LOG_HISTOGRAM,
                            ID_POINT_MODE};
    for (bool twoD : {true, false})
    {
        SCOPED_TRACE(twoD ? "2D on" : "2D off");
        ClickAt(ScreenCentre(check));
        harness::Pump(100);
        EXPECT_EQ(panel->IsClassificationEditorShown(), twoD);
        EXPECT_EQ(plot->IsShown(), !twoD);
        EXPECT_EQ(panel->GetSize(), panelSize);
        EXPECT_EQ((twoD ? static_cast<wxWindow*>(editor) : plot)->GetPosition(), plotPlace);
        EXPECT_EQ(editor->GetSize(), plot->GetSize());
        for (int id : plotOnly)
            EXPECT_EQ(panel->FindWindow(id)->IsEnabled(), !twoD) << id;
    }
    frame->Destroy();
    harness::Pump(50);
}

// ---------------------------------------------------------------------------
// The joint histogram
// ---------------------------------------------------------------------------

TEST_F(ClassificationEditorTest, JointHistogramShowsItsArchLogScaled)
{
    // Empty before any data: a black area with a note in its middle.
    const int middleX = Editor::MARGIN + Editor::AREA_WIDTH / 2;
    const int middleY = Editor::MARGIN + Editor::AREA_HEIGHT / 2;
    int noteInk = 0;
    wxImage empty = Shown();
    for (int y = middleY - 10; y < middleY + 10; ++y)
        for (int x = middleX - 60; x < middleX + 60; ++x)
            noteInk += Grey(empty, x, y) > 60;
    EXPECT_GT(noteInk, 30);
    EXPECT_EQ(Grey(empty, Editor::MARGIN + 10, Editor::MARGIN + 10), 0);

    // An arch from value 40 to 200 peaking at gradient 200, a million counts in the air
    // (value 0) and single counts on a line at value 220.
    std::vector<uint32_t> counts(256 * 256, 0);
    auto arch = [](int v) { return static_cast<int>(200.0 * std::sin(M_PI * (v - 40) / 160.0)); };
    for (int v = 40; v <= 200; ++v)
        counts[arch(v) * 256 + v] = 5000;
    counts[0] = 1000000;
    for (int g = 0; g < 256; ++g)
        counts[g * 256 + 220] = 1;
    ASSERT_TRUE(editor->SetJointHistogram(counts));
    const wxImage image = Shown();
    for (int v = 45; v <= 195; v += 10)
    {
        SCOPED_TRACE("value " + std::to_string(v));
        const int x = static_cast<int>(Editor::ValueToX(v + 0.5));
        const int y = static_cast<int>(Editor::GradientToY(arch(v) + 0.5));
        EXPECT_EQ(Grey(image, x, y), 255);
        // Beneath the arch, away from it, nothing.
        EXPECT_EQ(Grey(image, x, static_cast<int>(Editor::GradientToY(arch(v) / 2 + 0.5))), 0);
    }
    // The single counts show faint but not black: log(2) / log(5001) of white.
    const int faint = Grey(image, static_cast<int>(Editor::ValueToX(220.5)), middleY);
    EXPECT_NEAR(faint, 255.0 * std::log(2.0) / std::log(5001.0), 1.5);
    // The air's column is clamped to white rather than darkening everything else.
    EXPECT_EQ(Grey(image, Editor::MARGIN, Editor::MARGIN + Editor::AREA_HEIGHT - 1), 255);
    // No note over data.
    EXPECT_EQ(Grey(image, middleX - 50, middleY), 0);

    // A histogram of the wrong size: one error box, the picture kept.
    for (size_t size : {size_t(256), size_t(256 * 256 - 1), size_t(256 * 256 + 1)})
    {
        SCOPED_TRACE(size);
        harness::ModalRecorder recorder;
        EXPECT_FALSE(editor->SetJointHistogram(std::vector<uint32_t>(size, 7)));
        EXPECT_EQ(recorder.ErrorMessages().size(), 1u);
        EXPECT_TRUE(editor->HasJointHistogram());
    }
    const wxImage after = Shown();
    EXPECT_TRUE(std::equal(after.GetData(),
                           after.GetData() + 3 * after.GetWidth() * after.GetHeight(),
                           image.GetData()));

    // Empty again: no data, the note back.
    ASSERT_TRUE(editor->SetJointHistogram({}));
    EXPECT_FALSE(editor->HasJointHistogram());
    EXPECT_EQ(Grey(Shown(), static_cast<int>(Editor::ValueToX(120.5)),
                   static_cast<int>(Editor::GradientToY(arch(120) + 0.5))),
              0);
}

// ---------------------------------------------------------------------------
// Widgets by mouse and keys
// ---------------------------------------------------------------------------

TEST_F(ClassificationEditorTest, AddSelectAndDeleteWithButtonsClicksAndKeys)
{
    // "Add Widget": one in the middle, selected, one final change.
    ClickAt(ScreenCentre(editor->FindWindow(ID_ADD_WIDGET)));
    ASSERT_EQ(editor->GetWidgets().size(), 1u);
    EXPECT_EQ(editor->GetSelection(), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].final);
    const ClassWidget first = editor->GetWidgets()[0];
    EXPECT_NEAR((first.valueMin + first.valueMax) / 2, 128, 1);
    EXPECT_NEAR((first.gradientMin + first.gradientMax) / 2, 128, 1);
    EXPECT_EQ(first.valueMax - first.valueMin, Editor::NEW_SIZE);

    // A click on empty space selects none and changes nothing.
    ClickAt(ScreenAt(20, 20));
    EXPECT_EQ(editor->GetSelection(), -1);
    EXPECT_FALSE(editor->FindWindow(ID_DELETE_WIDGET)->IsEnabled());

    // A double-click on empty space adds one centred there (near a corner: held inside).
    DoubleClickAt(ScreenAt(40, 60));
    ASSERT_EQ(editor->GetWidgets().size(), 2u);
    EXPECT_EQ(editor->GetSelection(), 1);
    const ClassWidget second = editor->GetWidgets()[1];
    EXPECT_NEAR((second.valueMin + second.valueMax) / 2, 40, 2);
    EXPECT_NEAR((second.gradientMin + second.gradientMax) / 2, 60, 3);
    DoubleClickAt(ScreenAt(250, 250));
    ASSERT_EQ(editor->GetWidgets().size(), 3u);
    EXPECT_EQ(editor->GetWidgets()[2].valueMax, 255.0f);
    EXPECT_EQ(editor->GetWidgets()[2].gradientMax, 255.0f);
    EXPECT_EQ(Finals(), 3);
    EXPECT_EQ(static_cast<int>(calls.size()), 3);

    // A double-click on a widget adds nothing; a click selects it.
    DoubleClickAt(ScreenAt(128, 128));
    EXPECT_EQ(editor->GetWidgets().size(), 3u);
    EXPECT_EQ(editor->GetSelection(), 0);
    EXPECT_EQ(static_cast<int>(calls.size()), 3);

    // The Delete key deletes the selected widget.
    xinput::Key("Delete");
    harness::Pump(100);
    ASSERT_EQ(editor->GetWidgets().size(), 2u);
    EXPECT_EQ(editor->GetWidgets()[0], second);
    EXPECT_EQ(editor->GetSelection(), -1);
    EXPECT_EQ(Finals(), 4);
    // With nothing selected it deletes nothing.
    xinput::Key("Delete");
    harness::Pump(100);
    EXPECT_EQ(editor->GetWidgets().size(), 2u);

    // A right-click on a widget deletes it, selected or not; on empty space nothing.
    const wxPoint secondPlace = ScreenAt(40, 60);
    xinput::MoveTo(secondPlace.x, secondPlace.y);
    harness::Pump(50);
    xinput::Click(3);
    harness::Pump(100);
    ASSERT_EQ(editor->GetWidgets().size(), 1u);
    EXPECT_EQ(editor->GetWidgets()[0].valueMax, 255.0f);
    xinput::Click(3);
    harness::Pump(100);
    EXPECT_EQ(editor->GetWidgets().size(), 1u);

    // "Delete Widget" deletes the selected one.
    ClickAt(ScreenAt(240, 240));
    EXPECT_EQ(editor->GetSelection(), 0);
    ClickAt(ScreenCentre(editor->FindWindow(ID_DELETE_WIDGET)));
    EXPECT_TRUE(editor->GetWidgets().empty());
    EXPECT_EQ(Finals(), 6);
    EXPECT_EQ(static_cast<int>(calls.size()), 6);
    EXPECT_TRUE(calls.back().widgets.empty());
}

TEST_F(ClassificationEditorTest, DragsMoveAndResizeHeldInsideTheArea)
{
    // Each row starts from the same widget, 100..160 x 80..140, and drags from a place on it
    // (value, gradient) by a distance; far drags end at the area's edges or the smallest size.
    const ClassWidget start = Widget(100, 160, 80, 140);
    const float m = Editor::MIN_SIZE;
    struct Row
    {
        const char* name;
        double fromValue, fromGradient;  // where the press lands
        double byValue, byGradient;
        ClassWidget expected;
    } rows[] = {
        {"move", 130.5, 110.5, -40, 32, Widget(60, 120, 112, 172)},
        {"move against the corner", 130.5, 110.5, -200, -200, Widget(0, 60, 0, 60)},
        {"move against the far corner", 130.5, 110.5, 300, 300, Widget(195, 255, 195, 255)},
        {"right edge", 161, 110.5, 40, 0, Widget(100, 200, 80, 140)},
        {"right edge beyond the area", 161, 110.5, 200, 0, Widget(100, 255, 80, 140)},
        {"right edge past the left", 161, 110.5, -200, 0, Widget(100, 100 + m, 80, 140)},
        {"left edge past the right", 100, 110.5, 200, 0, Widget(160 - m, 160, 80, 140)},
        {"top edge", 130.5, 141, 0, 40, Widget(100, 160, 80, 180)},
        {"bottom edge below the area", 130.5, 80, 0, -200, Widget(100, 160, 0, 140)},
        {"top-left corner", 100, 141, -30, 60, Widget(70, 160, 80, 200)},
        {"bottom-right corner past the widget", 161, 80, -200, 200,
         Widget(100, 100 + m, 140 - m, 140)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        editor->SetWidgets({start});
        calls.clear();
        const wxPoint from = ScreenAt(row.fromValue, row.fromGradient);
        // Pixels per value and per magnitude.
        const double sx = double(Editor::AREA_WIDTH) / 256, sy = double(Editor::AREA_HEIGHT) / 256;
        const wxPoint to = from + wxPoint(static_cast<int>(std::lround(row.byValue * sx)),
                                          -static_cast<int>(std::lround(row.byGradient * sy)));
        Drag(from, to);
        ASSERT_EQ(editor->GetWidgets().size(), 1u);
        const ClassWidget& got = editor->GetWidgets()[0];
        // The pointer moves in whole pixels: 0.8 values and 2 magnitudes each.
        EXPECT_NEAR(got.valueMin, row.expected.valueMin, 1.0) << Describe(got);
        EXPECT_NEAR(got.valueMax, row.expected.valueMax, 1.0) << Describe(got);
        EXPECT_NEAR(got.gradientMin, row.expected.gradientMin, 2.0) << Describe(got);
        EXPECT_NEAR(got.gradientMax, row.expected.gradientMax, 2.0) << Describe(got);
        EXPECT_GE(got.valueMax - got.valueMin, m);
        EXPECT_GE(got.gradientMax - got.gradientMin, m);
        EXPECT_GE(got.valueMin, 0.0f);
        EXPECT_LE(got.valueMax, 255.0f);
        EXPECT_GE(got.gradientMin, 0.0f);
        EXPECT_LE(got.gradientMax, 255.0f);
        EXPECT_EQ(editor->GetSelection(), 0);
        // Changes while dragging, then exactly one final one at the release, holding the end.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(Finals(), 1);
        EXPECT_TRUE(calls.back().final);
        ASSERT_EQ(calls.back().widgets.size(), 1u);
        EXPECT_EQ(calls.back().widgets[0], got);
    }

    // A press and release without motion selects and changes nothing.
    editor->SetWidgets({start});
    calls.clear();
    ClickAt(ScreenAt(130.5, 110.5));
    EXPECT_EQ(editor->GetSelection(), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(editor->GetWidgets()[0], start);

    // Of two overlapping widgets a press takes the upper (later) one, and the selected one
    // before it.
    editor->SetWidgets({start, Widget(120, 200, 100, 200)});
    ClickAt(ScreenAt(140.5, 120.5));
    EXPECT_EQ(editor->GetSelection(), 1);
    editor->Select(0);
    ClickAt(ScreenAt(140.5, 120.5));
    EXPECT_EQ(editor->GetSelection(), 0);
}

TEST_F(ClassificationEditorTest, FieldsSetTheSelectedWidgetsOpacitySoftEdgeAndColour)
{
    ClassWidget widget = Widget(40, 200, 40, 200);
    widget.opacity = 1.0f;
    // Data without counts: a black area and no note.
    ASSERT_TRUE(editor->SetJointHistogram(std::vector<uint32_t>(256 * 256, 0)));
    editor->SetWidgets({widget});
    wxWindow* opacity = editor->FindWindow(ID_WIDGET_OPACITY);
    wxWindow* softness = editor->FindWindow(ID_WIDGET_SOFTNESS);
    EXPECT_FALSE(opacity->IsEnabled());
    ClickAt(ScreenAt(120, 120));
    ASSERT_EQ(editor->GetSelection(), 0);
    ASSERT_TRUE(opacity->IsEnabled());
    EXPECT_EQ(static_cast<wxSpinCtrlDouble*>(opacity)->GetValue(), 1.0);

    // A colour chosen in the chooser, opened by a real double-click on the swatch.
    harness::ModalRecorder recorder(
        [](wxDialog* dialog)
        {
            if (auto* chooser = dynamic_cast<wxColourDialog*>(dialog))
                harness::ChooseColour(chooser, wxColour(255, 0, 0));
            return static_cast<int>(wxID_OK);
        });
    DoubleClickAt(ScreenCentre(editor->FindWindow(ID_WIDGET_COLOUR)));
    ASSERT_EQ(recorder.Records().size(), 1u);
    EXPECT_EQ(editor->GetWidgets()[0].red, 1.0f);
    EXPECT_EQ(editor->GetWidgets()[0].green, 0.0f);
    EXPECT_EQ(editor->GetWidgets()[0].blue, 0.0f);

    // Values typed into the fields, each one final change.
    auto type = [&](wxWindow* field, const std::string& text)
    {
        // In the text, left of the field's buttons.
        ClickAt(field->GetScreenPosition() + wxPoint(12, field->GetSize().y / 2));
        xinput::Key("ctrl+a");
        xinput::Type(text);
        xinput::Key("Return");
        harness::Pump(150);
    };
    type(opacity, "0.6");
    EXPECT_FLOAT_EQ(editor->GetWidgets()[0].opacity, 0.6f);
    const int finalsBefore = Finals();
    EXPECT_EQ(finalsBefore, static_cast<int>(calls.size()));
    EXPECT_EQ(finalsBefore, 2);

    // Hard edge: red at 0.6 over black everywhere inside, up to its edges.
    const int centreX = static_cast<int>(Editor::ValueToX(120.5));
    const int centreY = static_cast<int>(Editor::GradientToY(120.5));
    const wxRect r = Editor::WidgetRect(editor->GetWidgets()[0]);
    wxImage image = Shown();
    EXPECT_NEAR(image.GetRed(centreX, centreY), 153, 1);
    EXPECT_EQ(image.GetGreen(centreX, centreY), 0);
    EXPECT_NEAR(image.GetRed(r.x + 3, centreY), 153, 1);
    // The selected widget's outline is white.
    EXPECT_EQ(image.GetGreen(r.x, centreY), 255);
    EXPECT_EQ(image.GetGreen(centreX, r.y + 1), 255);

    // A soft edge of 1: full at the centre, falling towards the edges.
    type(softness, "1");
    EXPECT_FLOAT_EQ(editor->GetWidgets()[0].softness, 1.0f);
    EXPECT_EQ(Finals(), 3);
    EXPECT_EQ(static_cast<int>(calls.size()), 3);
    image = Shown();
    EXPECT_NEAR(image.GetRed(centreX, centreY), 153, 4);
    const int quarter = image.GetRed((r.x + centreX) / 2, centreY);
    EXPECT_NEAR(quarter, 153 / 2, 6);
    EXPECT_LT(image.GetRed(r.x + 3, centreY), 20);

    // Deselected: drawn outlined in its own colour, the fields disabled.
    editor->Select(-1);
    image = Shown();
    EXPECT_EQ(image.GetRed(r.x, centreY), 255);
    EXPECT_EQ(image.GetGreen(r.x, centreY), 0);
    EXPECT_FALSE(softness->IsEnabled());
    EXPECT_FALSE(editor->FindWindow(ID_WIDGET_COLOUR)->IsEnabled());
}

// ---------------------------------------------------------------------------
// Set from outside and the readout
// ---------------------------------------------------------------------------

TEST_F(ClassificationEditorTest, SetWidgetsKeepsEveryWidgetValidWithoutACallback)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ClassWidget wild = Widget(300, -20, nan, 40);
    wild.red = 2.0f;
    wild.green = -1.0f;
    wild.blue = nan;
    wild.opacity = 7.0f;
    wild.softness = -0.5f;
    struct Row
    {
        const char* name;
        ClassWidget given;
        ClassWidget expected;
    } rows[] = {
        {"valid stays", Widget(10, 20, 30, 250), Widget(10, 20, 30, 250)},
        {"too small grows", Widget(100, 101, 50, 50),
         Widget(100, 100 + Editor::MIN_SIZE, 50, 50 + Editor::MIN_SIZE)},
        {"too small at the top end", Widget(255, 255, 254, 255),
         Widget(255 - Editor::MIN_SIZE, 255, 255 - Editor::MIN_SIZE, 255)},
        {"reversed, outside and NaN", wild, Widget(0, 255, 0, 40)},
    };
    std::vector<ClassWidget> given;
    for (const Row& row : rows)
        given.push_back(row.given);
    editor->Select(0);
    editor->SetWidgets(given);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(editor->GetSelection(), -1);
    ASSERT_EQ(editor->GetWidgets().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].name);
        ClassWidget expected = rows[i].expected;
        if (i == 3)
        {
            expected.red = 1.0f;
            expected.green = 0.0f;
            expected.blue = 0.0f;
            expected.opacity = 1.0f;
            expected.softness = 0.0f;
        }
        EXPECT_EQ(editor->GetWidgets()[i], expected) << Describe(editor->GetWidgets()[i]);
    }
}

TEST_F(ClassificationEditorTest, ReadoutNamesValueAndGradientUnderThePointer)
{
    struct Row
    {
        const char* name;
        bool mapped;
        double minimum, maximum;
        bool integer;
        double gradientMaximum;
        const char* expected;
    } rows[] = {
        {"bytes", false, 0, 255, true, 0, "Value 100, Gradient 64"},
        {"CT units", true, -1024, 3071, true, 0, "Value 582, Gradient 64"},
        {"float data and a magnitude scale", true, 0, 1, false, 510,
         "Value 0.392157, Gradient 128"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        editor->SetDataRange(row.mapped, row.minimum, row.maximum, row.integer);
        editor->SetGradientMaximum(row.gradientMaximum);
        // A real pointer's way there, in steps.
        const wxPoint at = ScreenAt(100.5, 64.9);
        for (int step = 4; step >= 0; --step)
        {
            xinput::MoveTo(at.x + 10 * step, at.y);
            harness::Pump(30);
        }
        EXPECT_TRUE(harness::PumpUntil([&] { return editor->ReadoutText() == row.expected; }))
            << editor->ReadoutText();
    }
    // Drawn above the area.
    const wxImage image = Shown();
    int ink = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 20; x < 200; ++x)
            ink += Grey(image, x, y) > 128;
    EXPECT_GT(ink, 40);
}

// ---------------------------------------------------------------------------
// In the program
// ---------------------------------------------------------------------------

class ClassificationInProgram : public harness::MainWindowFixture
{
};

TEST_F(ClassificationInProgram, ALoadedDataSetGivesTheReadoutItsUnits)
{
    Editor* editor = window->GetTransferFunctionWidget()->GetClassificationEditor();
    EXPECT_EQ(editor->ReadoutText(), "Value 0, Gradient 0");
    // The CT sample's values run from -1012 to 1524.
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(std::string(HALCOSA_SOURCE_DIR) +
                                                    "/DataSets/ct_head.nii.gz"));
    EXPECT_EQ(editor->ReadoutText(), "Value -1012, Gradient 0");
}

TEST_F(ClassificationInProgram, AWidgetPlacedWithTheMouseClassifiesTheViewAndUndoTakesItBack)
{
    RendererCanvas* renderer = window->GetRenderer();
    TransferFunctionWidget* panel = window->GetTransferFunctionWidget();
    Editor* editor = panel->GetClassificationEditor();
    EXPECT_FALSE(editor->HasJointHistogram());
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(std::string(HALCOSA_SOURCE_DIR) +
                                                    "/DataSets/ct_head.nii.gz"));
    // The load hands the editor the joint histogram of the data set's values and magnitudes.
    EXPECT_TRUE(editor->HasJointHistogram());
    const auto picture = [&]
    {
        std::vector<uint8_t> rgb;
        wxString error;
        EXPECT_TRUE(renderer->DrawImage(160, 120, 1.0f, &rgb, &error)) << error;
        return rgb;
    };
    const std::vector<uint8_t> plain = picture();
    EXPECT_FALSE(renderer->Renderer().Parts().classified);

    // Switched to the 2D view with its check box, a widget added with the button.
    harness::ClickAt(ScreenCentre(panel->FindWindow(ID_TWO_DIMENSIONAL)));
    ASSERT_TRUE(harness::PumpUntil([&] { return panel->IsClassificationEditorShown(); }));
    harness::Pump(100);
    ClickAt(ScreenCentre(editor->FindWindow(ID_ADD_WIDGET)));
    ASSERT_TRUE(harness::PumpUntil([&] { return editor->GetWidgets().size() == 1; }));
    // The renderer classifies with it, and the picture shows it.
    ASSERT_EQ(renderer->Renderer().Parts().classifiedBy.widgets.size(), 1u);
    EXPECT_EQ(renderer->Renderer().Parts().classifiedBy.widgets[0], editor->GetWidgets()[0]);
    EXPECT_TRUE(renderer->Renderer().Parts().classified);
    EXPECT_NE(picture(), plain);

    // Edit > Undo (Ctrl+Z in the view) takes the widget out of the editor and the picture.
    ClickAt(ScreenCentre(renderer));
    ASSERT_TRUE(harness::PumpUntil([&] { return wxWindow::FindFocus() == renderer; }));
    xinput::Key("ctrl+z");
    ASSERT_TRUE(harness::PumpUntil([&] { return editor->GetWidgets().empty(); }));
    EXPECT_TRUE(renderer->Renderer().Parts().classifiedBy.widgets.empty());
    EXPECT_FALSE(renderer->Renderer().Parts().classified);
    EXPECT_EQ(picture(), plain);
    // And Redo brings it back in both.
    xinput::Key("ctrl+y");
    ASSERT_TRUE(harness::PumpUntil([&] { return editor->GetWidgets().size() == 1; }));
    EXPECT_EQ(renderer->Renderer().Parts().classifiedBy.widgets.size(), 1u);
}
