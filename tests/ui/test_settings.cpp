// The "Runtime Settings" box of the main window: its controls and what each does to the
// renderer, the light direction fields, the colour swatches and the resolution choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "TransferFunctionWidget.h"

namespace
{

// Acts on the controls by sending them the events a user would cause, then checks that the
// control, the renderer's settings and, where it matters, the GL state or the drawn pixels agree.
// The fixture gives each test its own window, and its helpers wrap the clicks, field edits and
// read-backs. Many checks rest on the frame policy's changed flag, which a drawn frame clears and
// a setting that alters the picture raises. The order is therefore draw, act, look at the flag,
// and only then read back values whose reading draws a frame itself.
std::string Text(const Color& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ", " + std::to_string(c.a) + ")";
}

}  // namespace

// A fresh main window for every test.
class Settings : public ::testing::Test
{
protected:
    // The toolkit frees the window after Destroy, so it is never deleted here.
    MainWindow* window = nullptr;
    // Belongs to the window and is valid only as long as the window is.
    RendererCanvas* renderer = nullptr;
    // The frame's size with the 640 x 480 view, against which the resolution test compares later
    // sizes.
    wxSize initialSize;

    void SetUp() override
    {
        window = new MainWindow("HalcosaRendering");
        window->Show(true);
        renderer = window->GetRenderer();
        // Showing and laying out the window takes events, so they are run before the size is
        // recorded.
        harness::Pump(100);
        initialSize = window->GetSize();
    }

    void TearDown() override
    {
        window->Hide();
        // Destroy only marks a top-level window for deletion. The pump carries it out, so that the
        // next test does not start with the old window still alive.
        window->Destroy();
        harness::Pump(20);
    }

    void MakeCurrent() { harness::MakeCurrent(renderer); }

    // Finds a control by id and checks its class. A wrong id or class is recorded as a failure but
    // still returns null, so callers assert on the result before using it.
    template <typename T>
    T* Control(int id)
    {
        T* control = dynamic_cast<T*>(window->FindWindow(id));
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }

    void Click(int id) { harness::PressButton(window, id); }

    // As a user's click on the box: the box's state changes, then it sends its event.
    void SetCheck(int id, bool checked) { harness::SetCheckBox(window, id, checked); }

    void ChooseResolution(int index)
    {
        // The frame is fitted to the new view, so the pump lets the resulting size events arrive
        // before a test measures anything.
        harness::ChooseItem(window, ID_RESOLUTION, index);
        harness::Pump(100);
    }

    // Returns only after the colour chooser has been answered, so a recorder must already be in
    // place when this is called.
    void DoubleClick(ColorBox* box)
    {
        wxMouseEvent event(wxEVT_LEFT_DCLICK);
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    }

    // Changes the text alone. Nothing reaches the renderer until the Set button is clicked.
    void SetLightFields(const wxString& x, const wxString& y, const wxString& z)
    {
        window->GetSettings()->GetLightXText()->SetValue(x);
        window->GetSettings()->GetLightYText()->SetValue(y);
        window->GetSettings()->GetLightZText()->SetValue(z);
    }

    std::vector<std::string> LightFields() const
    {
        return {window->GetSettings()->GetLightXText()->GetValue().ToStdString(),
                window->GetSettings()->GetLightYText()->GetValue().ToStdString(),
                window->GetSettings()->GetLightZText()->GetValue().ToStdString()};
    }

    // The program's uniform as the GL holds it after a textured frame, which hands the light to
    // the shader.
    Vector3 Uniform(const char* name)
    {
        // The GL calls below read from whichever context is current, so the view's own is selected
        // first.
        MakeCurrent();
        // The texture setting is turned on for one frame and then put back. Both the frame and the
        // two changes touch the changed flag, so a test has to look at the flag before it calls
        // this.
        const bool textured = renderer->Renderer().Settings().useTexture;
        harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
        renderer->Draw();
        harness::Set(renderer->Renderer(), &RenderSettings::useTexture, textured);
        const GLuint program = renderer->Renderer().Parts().program.ProgramName();
        // The -9 values are a marker: for a name the shader does not have, the GL leaves the array
        // untouched, and the comparison fails instead of passing on a zero.
        GLfloat value[4] = {-9, -9, -9, -9};
        glGetUniformfv(program, glGetUniformLocation(program, name), value);
        return Vector3(value[0], value[1], value[2]);
    }

    // Compares the direction in two places, the shader and the panel, so that one cannot be
    // updated without the other. The tolerance of 1e-6 allows for rounding in the normalisation.
    // Reading the uniform draws a frame.
    void ExpectLight(const Vector3& expected, const std::string& what)
    {
        const Vector3 uniform = Uniform("LDir");
        EXPECT_NEAR(uniform.x, expected.x, 1e-6f) << what;
        EXPECT_NEAR(uniform.y, expected.y, 1e-6f) << what;
        EXPECT_NEAR(uniform.z, expected.z, 1e-6f) << what;
        EXPECT_NEAR(window->GetSettings()->GetLightDirection().x, expected.x, 1e-6f) << what;
        EXPECT_NEAR(window->GetSettings()->GetLightDirection().y, expected.y, 1e-6f) << what;
        EXPECT_NEAR(window->GetSettings()->GetLightDirection().z, expected.z, 1e-6f) << what;
    }
};

// ---------------------------------------------------------------------------
// The controls
// ---------------------------------------------------------------------------

TEST_F(Settings, ControlsHaveTheirLabelsTooltipsIdsAndInitialStates)
{
    // Labels and tooltips are compared letter for letter, spelling included, so a change of
    // wording in the panel needs the same change here.
    const struct
    {
        int id;
        const char* label;
        bool checked;
        const char* tooltip;
    } checks[] = {
        {ID_DRAW_CUBE, "Draw Cube", false, "Enable/Diable drawing the faces of the bonding cube."},
        {ID_DRAW_OUTLINE, "Draw Outline", true,
         "Enable/Diable drawing the outline of the bonding cube."},
        {ID_DRAW_PLANES, "Draw Planes", true, "Enable/Diable drawing the volume slicing planes."},
        {ID_USE_TEXTURE, "Use Texture", false, "Enable/Diable display of the loaded data set."},
        {ID_DETACH_CAMERA, "Detach Camera", false,
         "Detach/Attach slicing planes to the viewing direction of the camera."},
        {ID_REAL_TIME, "Real-Time", true,
         "Disable to only render the volume data set when something changes."},
        {ID_OPACITY_CORRECTION, "Opacity Correction", false,
         "Keeps the look of the volume the same at any number of planes by adjusting the "
         "opacities to the planes drawn."},
        {ID_FAST_INTERACTION, "Fast Interaction", true,
         "Draws fewer planes while you turn, zoom or edit the transfer function, and the full "
         "picture as soon as you stop."},
        // The driver here (llvmpipe) has the float buffer: the box is enabled.
        {ID_HIGH_PRECISION, "High Precision", true,
         "Blends the planes in a more precise picture, so that many faint planes add up without "
         "bands or darkening (untick for a little more speed)."},
    };
    for (const auto& c : checks)
    {
        wxCheckBox* box = Control<wxCheckBox>(c.id);
        // The helper only records a missing control; this assertion stops the test before the
        // pointer is used.
        ASSERT_NE(box, nullptr) << c.label;
        EXPECT_EQ(box->GetLabel(), c.label) << c.id;
        EXPECT_EQ(box->GetValue(), c.checked) << c.label;
        EXPECT_EQ(box->GetToolTipText(), c.tooltip) << c.label;
        // This is the toolkit's default name for a check box. The other name checks below likewise
        // expect the default of their class.
        EXPECT_EQ(box->GetName(), "check") << c.label;
        EXPECT_TRUE(box->IsEnabled()) << c.label;
    }

    const struct
    {
        int id;
        const char* label;
        const char* tooltip;
        // Whether the button shrinks to its label; the two light buttons do, the load button keeps
        // the standard size.
        bool exactFit;
    } buttons[] = {
        {ID_RESET_LIGHT, "Reset", "Resets the light direction to its default setting.", true},
        {ID_SET_LIGHT, "Set", "Sets the light direction.", true},
        {ID_LOAD_DATA_SET, "Load...", "Loads a data set.", false},
    };
    for (const auto& b : buttons)
    {
        wxButton* button = Control<wxButton>(b.id);
        ASSERT_NE(button, nullptr) << b.label;
        EXPECT_EQ(button->GetLabel(), b.label) << b.id;
        EXPECT_EQ(button->GetToolTipText(), b.tooltip) << b.label;
        EXPECT_EQ(button->GetName(), "button") << b.label;
        EXPECT_EQ(button->HasFlag(wxBU_EXACTFIT), b.exactFit) << b.label;
    }

    wxComboBox* resolution = Control<wxComboBox>(ID_RESOLUTION);
    ASSERT_NE(resolution, nullptr);
    ASSERT_EQ(resolution->GetCount(), 4u);
    const char* items[] = {"320x240", "640x480", "800x600", "1024x768"};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(resolution->GetString(i), items[i]);
    // Item 1 is 640x480, which matches the canvas size checked at the end of this test.
    EXPECT_EQ(resolution->GetSelection(), 1);
    EXPECT_TRUE(resolution->HasFlag(wxCB_READONLY));
    EXPECT_EQ(resolution->GetToolTipText(), "Select the resolution of the volume renderer.");
    EXPECT_EQ(resolution->GetName(), "comboBox");

    wxSlider* planes = Control<wxSlider>(ID_PLANES);
    ASSERT_NE(planes, nullptr);
    EXPECT_EQ(planes->GetValue(), 1);
    EXPECT_EQ(planes->GetMin(), 1);
    EXPECT_EQ(planes->GetMax(), 512);
    EXPECT_EQ(planes->GetToolTipText(), "Sets the number of slicing planes.");
    EXPECT_EQ(planes->GetName(), "slider");
    EXPECT_TRUE(planes->HasFlag(wxSL_HORIZONTAL));
    EXPECT_TRUE(planes->HasFlag(wxSL_LABELS));
    EXPECT_TRUE(planes->HasFlag(wxSL_AUTOTICKS));
    EXPECT_EQ(planes->GetSize().x, 230);

    // New fields show one decimal. Six decimals appear only after Set or Reset has written the
    // values back.
    const struct
    {
        wxTextCtrl* field;
        const char* value;
        const char* tooltip;
    } fields[] = {
        {window->GetSettings()->GetLightXText(), "0.0",
         "Set the x component of the light direction vector."},
        {window->GetSettings()->GetLightYText(), "0.0",
         "Set the y component of the light direction vector."},
        {window->GetSettings()->GetLightZText(), "1.0",
         "Set the z component of the light direction vector."},
    };
    for (const auto& f : fields)
    {
        ASSERT_NE(f.field, nullptr);
        EXPECT_EQ(f.field->GetValue(), f.value);
        EXPECT_EQ(f.field->GetToolTipText(), f.tooltip);
        EXPECT_EQ(f.field->GetName(), "text");
        // The widest text the field shows fits in it.
        EXPECT_GE(f.field->GetSize().x,
                  f.field->GetSizeFromTextSize(f.field->GetTextExtent("-0.894427")).x);
        // Toolkit ids made automatically are negative, so they cannot collide with the positive
        // ids the program gives its own controls.
        EXPECT_LT(f.field->GetId(), 0)
            << "created with id -1, which the toolkit turns into an automatic id";
    }

    // The swatch holds an opaque colour in every row; the alpha used for drawing is kept by the
    // renderer and checked in the swatch test.
    const struct
    {
        ColorBox* box;
        int id;
        Color colour;
        const char* tooltip;
    } swatches[] = {
        {window->GetSettings()->GetColorBox(0), ID_BACKGROUND_COLOR, Color(0, 0, 0),
         "Set the background color of the volume renderer."},
        {window->GetSettings()->GetColorBox(1), ID_CUBE_COLOR, Color(0, 0, 1),
         "Set the color of the bounding cube faces."},
        {window->GetSettings()->GetColorBox(2), ID_OUTLINE_COLOR, Color(0, 0, 1),
         "Set the color of the bounding cube outline."},
        {window->GetSettings()->GetColorBox(3), ID_PLANE_COLOR, Color(0.5f, 0.5f, 0.5f),
         "Set the color of the slicing planes."},
        {window->GetSettings()->GetColorBox(4), ID_LIGHT_COLOR, Color(1, 1, 1),
         "Set the color of the directional light used by the volume renderer."},
    };
    for (const auto& s : swatches)
    {
        ASSERT_NE(s.box, nullptr) << s.id;
        EXPECT_EQ(s.box->GetId(), s.id);
        // The lookup by id must give the very same object as the panel's index, which ties index 0
        // to 4 to the five ids.
        EXPECT_EQ(window->FindWindow(s.id), s.box) << s.id;
        EXPECT_EQ(s.box->GetToolTipText(), s.tooltip) << s.id;
        EXPECT_EQ(s.box->GetColor().r, s.colour.r) << s.id;
        EXPECT_EQ(s.box->GetColor().g, s.colour.g) << s.id;
        EXPECT_EQ(s.box->GetColor().b, s.colour.b) << s.id;
        EXPECT_EQ(s.box->GetColor().a, 1.0f) << s.id;
        EXPECT_EQ(s.box->GetSize(), wxSize(50, 15)) << s.id;
    }

    // The labels of the box (in the scrolled settings column), typos included.
    std::vector<wxString> labels;
    // Looks at direct children of the column only, so a label moved into a nested panel would no
    // longer be found.
    for (wxWindow* child : window->GetSettingsColumn()->GetChildren())
        if (wxStaticText* text = dynamic_cast<wxStaticText*>(child))
            labels.push_back(text->GetLabel());
    // Each text has to occur, trailing spaces included, but neither the order nor further labels
    // are checked.
    for (const char* label :
         {"Resolution: ", "Backgound Color   ", "Cube Color   ", "Outline Color   ",
          "Plane Color   ", "Light Color   ", "Light Direction", "X:", "Y:", "Z:", "Planes",
          "Data Set", "(none)", "0x0x0", "FPS: 00.0000"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), wxString(label)), labels.end())
            << "label \"" << label << "\"";

    // The renderer starts as the controls say.
    EXPECT_FALSE(renderer->Renderer().Settings().drawFaces);
    EXPECT_TRUE(renderer->Renderer().Settings().drawOutline);
    EXPECT_TRUE(renderer->Renderer().Settings().drawPlanes);
    EXPECT_FALSE(renderer->Renderer().Settings().useTexture);
    EXPECT_TRUE(renderer->Renderer().Settings().planesFollowCamera);
    EXPECT_FALSE(renderer->Renderer().Settings().opacityCorrection);
    EXPECT_TRUE(renderer->Renderer().Settings().fastInteraction);
    EXPECT_TRUE(renderer->Renderer().Capabilities().highPrecision);
    EXPECT_TRUE(renderer->Renderer().Settings().highPrecision);
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().onDemand);
    EXPECT_TRUE(window->IsRealTime());
    EXPECT_EQ(renderer->Renderer().Parts().cube.GetNumberOfPlanes(), 1);
    EXPECT_EQ(renderer->GetSize(), wxSize(640, 480));
}

TEST_F(Settings, CheckBoxesSwitchTheRenderer)
{
    const struct
    {
        int id;
        // Reads the setting when called, so the same row can be asked again after each click.
        std::function<bool()> state;
    } rows[] = {
        {ID_DRAW_CUBE, [this] { return renderer->Renderer().Settings().drawFaces; }},
        {ID_DRAW_OUTLINE, [this] { return renderer->Renderer().Settings().drawOutline; }},
        {ID_DRAW_PLANES, [this] { return renderer->Renderer().Settings().drawPlanes; }},
        {ID_USE_TEXTURE, [this] { return renderer->Renderer().Settings().useTexture; }},
        {ID_OPACITY_CORRECTION,
         [this] { return renderer->Renderer().Settings().opacityCorrection; }},
        {ID_HIGH_PRECISION, [this] { return renderer->Renderer().Settings().highPrecision; }},
    };
    for (const auto& row : rows)
        for (bool checked : {true, false, true, false})
        {
            // The frame clears the changed flag, so a raised flag afterwards comes from the box.
            // Draw Outline starts ticked, and its first click with true has to raise the flag as
            // well, although the setting stays the same.
            renderer->Draw();
            SetCheck(row.id, checked);
            EXPECT_EQ(row.state(), checked) << row.id;
            EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed) << row.id;
        }

    // "Fast Interaction" changes how input is drawn, not the picture: no redraw of its own.
    for (bool checked : {false, true})
    {
        renderer->Draw();
        SetCheck(ID_FAST_INTERACTION, checked);
        // The setting follows the box while the flag stays down, which is what tells this box
        // apart from those in the table above.
        EXPECT_EQ(renderer->Renderer().Settings().fastInteraction, checked);
        EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
    }

    // "Detach Camera" toggles, whatever the box says.
    renderer->Draw();
    // The three events carry true, true and false, yet the planes go detached, attached, detached:
    // the event flips the state and its value is ignored. A caller that wants box and renderer to
    // agree has to send one event for each real change.
    SetCheck(ID_DETACH_CAMERA, true);
    EXPECT_FALSE(renderer->Renderer().Settings().planesFollowCamera);
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
    SetCheck(ID_DETACH_CAMERA, true);
    EXPECT_TRUE(renderer->Renderer().Settings().planesFollowCamera);
    SetCheck(ID_DETACH_CAMERA, false);
    EXPECT_FALSE(renderer->Renderer().Settings().planesFollowCamera);
}

// "Shadows" is off at start and its settings greyed until it is ticked; detached planes cannot
// be sliced for the light, so "Detach Camera" greys it out (the frames are drawn without).
TEST_F(Settings, ShadowsSwitchTheRendererAndGreyOutWhatCannotCombine)
{
    wxCheckBox* shadows = Control<wxCheckBox>(ID_SHADOWS);
    wxCheckBox* soft = Control<wxCheckBox>(ID_SOFT_SHADOWS);
    wxChoice* quality = Control<wxChoice>(ID_SHADOW_QUALITY);
    ASSERT_TRUE(shadows && soft && quality);
    EXPECT_EQ(shadows->GetLabel(), "Shadows");
    EXPECT_NE(shadows->GetToolTipText().find("detached"), wxString::npos);
    EXPECT_FALSE(shadows->GetValue());
    EXPECT_FALSE(renderer->Renderer().Settings().shadows);
    EXPECT_TRUE(shadows->IsEnabled());
    // The two dependent controls start greyed because Shadows is unticked, not because of the
    // camera.
    EXPECT_FALSE(soft->IsEnabled());
    EXPECT_FALSE(quality->IsEnabled());
    EXPECT_EQ(quality->GetSelection(), 0);

    renderer->Draw();
    SetCheck(ID_SHADOWS, true);
    EXPECT_TRUE(renderer->Renderer().Settings().shadows);
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed);
    EXPECT_TRUE(soft->IsEnabled());
    EXPECT_TRUE(quality->IsEnabled());
    SetCheck(ID_SOFT_SHADOWS, true);
    EXPECT_TRUE(renderer->Renderer().Settings().softShadows);
    // Full is chosen before Half because the list starts at item 0; choosing Half first would
    // change nothing and prove nothing.
    harness::ChooseItem(window, ID_SHADOW_QUALITY, 1);
    EXPECT_EQ(renderer->Renderer().Settings().shadowQuality, ShadowQuality::Full);
    harness::ChooseItem(window, ID_SHADOW_QUALITY, 0);
    EXPECT_EQ(renderer->Renderer().Settings().shadowQuality, ShadowQuality::Half);

    // One event in each direction, starting from attached planes, keeps the box in step with the
    // toggle behind it.
    SetCheck(ID_DETACH_CAMERA, true);
    EXPECT_FALSE(shadows->IsEnabled());
    EXPECT_FALSE(soft->IsEnabled());
    SetCheck(ID_DETACH_CAMERA, false);
    EXPECT_TRUE(shadows->IsEnabled());
    // Soft shadows come back without another click because Shadows stayed ticked while it was
    // greyed.
    EXPECT_TRUE(soft->IsEnabled());

    SetCheck(ID_SHADOWS, false);
    // Unticking Shadows greys the dependent controls again, now with the camera attached, so both
    // conditions have been tried on their own.
    EXPECT_FALSE(renderer->Renderer().Settings().shadows);
    EXPECT_FALSE(soft->IsEnabled());
}

TEST_F(Settings, RealTimeOffDrawsOnDemandDefersThePlotAndStepsBySixtiethsOfASecond)
{
    TransferFunctionPlot* plot = window->GetTransferFunctionWidget()->GetPlot();
    // The transfer function plot follows the same switch: its updates are deferred exactly while
    // real-time drawing is off.
    EXPECT_FALSE(plot->GetDocument().GetDeferUpdates());
    SetCheck(ID_REAL_TIME, false);
    EXPECT_FALSE(window->IsRealTime());
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().onDemand);
    EXPECT_TRUE(plot->GetDocument().GetDeferUpdates());
    // These passes check the fixed time step and also let a frame still owed from the switch be
    // drawn, so that the count below starts from rest.
    for (int pass = 0; pass < 5; ++pass)
    {
        wxTheApp->ProcessIdle();
        EXPECT_EQ(renderer->Renderer().Parts().frameTime, 0.016666666f) << "pass " << pass;
    }
    // Nothing changed: the loop passes draw nothing.
    const unsigned swaps = renderer->Renderer().Figures().swaps;
    for (int pass = 0; pass < 3; ++pass)
        wxTheApp->ProcessIdle();
    // An unchanged swap count shows that an idle pass without a change draws no frame at all.
    EXPECT_EQ(renderer->Renderer().Figures().swaps, swaps);

    SetCheck(ID_REAL_TIME, true);
    EXPECT_TRUE(window->IsRealTime());
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().onDemand);
    EXPECT_FALSE(plot->GetDocument().GetDeferUpdates());
    for (int pass = 0; pass < 3; ++pass)
    {
        wxTheApp->ProcessIdle();
        // The measured step: whole milliseconds, never the fixed 1/60 s.
        const float dt = renderer->Renderer().Parts().frameTime;
        EXPECT_NE(dt, 0.016666666f);
        // A step of 17 ms gives 17.0 and passes, while 1/60 s gives 16.667, a third of a
        // millisecond away from a whole number.
        EXPECT_NEAR(dt * 1000.0f, std::round(dt * 1000.0f), 1e-3f) << dt;
        EXPECT_GE(dt, 0.016f);
    }
    // More than swaps + 2 means at least three new frames, one for each of the three passes.
    EXPECT_GT(renderer->Renderer().Figures().swaps, swaps + 2);
}

// Sends each kind of scroll event with its own position. The slider itself is never moved here, so
// the number of planes must come from the event.
TEST_F(Settings, PlanesSliderActsOnEveryScrollEvent)
{
    const struct
    {
        wxEventType type;
        const char* name;
        // The position sent and the planes expected differ only in the last two rows, where 600 is
        // limited to 512 and 0 is raised to 1.
        int position;
        int planes;
    } rows[] = {
        {wxEVT_SCROLL_TOP, "top", 1, 1},
        {wxEVT_SCROLL_BOTTOM, "bottom", 512, 512},
        {wxEVT_SCROLL_LINEUP, "line up", 7, 7},
        {wxEVT_SCROLL_LINEDOWN, "line down", 8, 8},
        {wxEVT_SCROLL_PAGEUP, "page up", 30, 30},
        {wxEVT_SCROLL_PAGEDOWN, "page down", 40, 40},
        {wxEVT_SCROLL_THUMBTRACK, "thumb track", 123, 123},
        {wxEVT_SCROLL_THUMBRELEASE, "thumb release", 200, 200},
        {wxEVT_SCROLL_CHANGED, "changed", 64, 64},
        {wxEVT_SCROLL_THUMBTRACK, "thumb track beyond the range", 600, 512},
        {wxEVT_SCROLL_THUMBTRACK, "thumb track below the range", 0, 1},
    };
    wxSlider* slider = Control<wxSlider>(ID_PLANES);
    ASSERT_NE(slider, nullptr);
    for (const auto& row : rows)
    {
        // Clears the flag left by the previous row, so each event type has to raise it by itself.
        renderer->Draw();
        wxScrollEvent event(row.type, ID_PLANES, row.position, wxHORIZONTAL);
        event.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(renderer->Renderer().Parts().cube.GetNumberOfPlanes(), row.planes) << row.name;
        EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed) << row.name;
    }

    // A scroll event of another control does not reach the planes.
    harness::Set(renderer->Renderer(), &RenderSettings::planes, 5);
    // If the handler took events from any control, the 5 planes set above would become 77.
    wxScrollEvent other(wxEVT_SCROLL_THUMBTRACK, ID_PLANES + 100, 77, wxHORIZONTAL);
    other.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(other);
    EXPECT_EQ(renderer->Renderer().Parts().cube.GetNumberOfPlanes(), 5);
}

// ---------------------------------------------------------------------------
// Light direction
// ---------------------------------------------------------------------------

TEST_F(Settings, ResetWritesSixDecimalsAndRestoresTheDefaultDirection)
{
    // (3, 4, 0) has length 5 and gives (0.6, 0.8, 0), a direction away from the default, so that
    // the reset has something to undo.
    SetLightFields("3", "4", "0");
    Click(ID_SET_LIGHT);
    ExpectLight(Vector3(0.6f, 0.8f, 0.0f), "set first");

    // Reset must not read the fields: neither the text that is no number nor the -7 may show in
    // the result.
    SetLightFields("junk", "", "-7");
    renderer->Draw();
    Click(ID_RESET_LIGHT);
    EXPECT_EQ(LightFields(), (std::vector<std::string>{"0.000000", "0.000000", "1.000000"}));
    ExpectLight(Vector3(0, 0, 1), "reset");
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed);
}

TEST_F(Settings, SetNormalisesTheFieldsAndTreatsNonNumbersAsZero)
{
    // A field counts as a number only if all of its text is one and it is finite, so 1x and inf
    // both become 0. The vector is then scaled to length 1: 0.5e1 and 1.2e1 are 5 and 12 with
    // length 13, giving 0.384615 and 0.923077. The very large rows need scaling before squaring,
    // since the square of 1e308 does not fit in a double and would spoil the length.
    const struct
    {
        const char* x;
        const char* y;
        const char* z;
        // False where no component is left to give a direction. The two members after it are then
        // unused and stay empty.
        bool applied;
        Vector3 direction;
        std::vector<std::string> fields;
    } rows[] = {
        {"0", "0", "2", true, Vector3(0, 0, 1), {"0.000000", "0.000000", "1.000000"}},
        {"1",
         "1",
         "0",
         true,
         Vector3(0.70710677f, 0.70710677f, 0),
         {"0.707107", "0.707107", "0.000000"}},
        {"-3", "0", "4", true, Vector3(-0.6f, 0, 0.8f), {"-0.600000", "0.000000", "0.800000"}},
        {"0.5e1",
         "1.2e1",
         "0",
         true,
         Vector3(5.0f / 13, 12.0f / 13, 0),
         {"0.384615", "0.923077", "0.000000"}},
        {"abc", "0", "1", true, Vector3(0, 0, 1), {"0.000000", "0.000000", "1.000000"}},
        {"1x", "3", "4", true, Vector3(0, 0.6f, 0.8f), {"0.000000", "0.600000", "0.800000"}},
        {"nan", "3", "4", true, Vector3(0, 0.6f, 0.8f), {"0.000000", "0.600000", "0.800000"}},
        {"inf", "-inf", "-1", true, Vector3(0, 0, -1), {"0.000000", "0.000000", "-1.000000"}},
        {"1e999", "2", "0", true, Vector3(0, 1, 0), {"0.000000", "1.000000", "0.000000"}},
        // Components beyond single precision still give their direction.
        {"3e38",
         "3e38",
         "0",
         true,
         Vector3(0.70710677f, 0.70710677f, 0),
         {"0.707107", "0.707107", "0.000000"}},
        // Squares beyond double precision too.
        {"0", "0", "1e308", true, Vector3(0, 0, 1), {"0.000000", "0.000000", "1.000000"}},
        {"-1e300",
         "1e300",
         "0",
         true,
         Vector3(-0.70710677f, 0.70710677f, 0),
         {"-0.707107", "0.707107", "0.000000"}},
        // No direction at all: the previous one stays and is written back.
        {"0", "0", "0", false, Vector3(), {}},
        {"x", "y", "z", false, Vector3(), {}},
        {"", "", "", false, Vector3(), {}},
        {"nan", "inf", "0.0", false, Vector3(), {}},
    };
    for (const auto& row : rows)
    {
        const std::string what = std::string("fields ") + row.x + ", " + row.y + ", " + row.z;
        // Start from a known direction other than the default.
        SetLightFields("0", "-5", "0");
        // (0, -5, 0) normalises to (0, -1, 0), which no row gives as its own result, so an old
        // direction cannot pass for a new one.
        Click(ID_SET_LIGHT);
        ExpectLight(Vector3(0, -1, 0), what + ", start");
        // Reading the light back has touched the flag, so another frame is drawn to clear it
        // before the row's own click.
        renderer->Draw();
        ASSERT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);

        SetLightFields(row.x, row.y, row.z);
        Click(ID_SET_LIGHT);
        // Asked before the light is read back: reading it draws a frame.
        if (row.applied)
        {
            // An applied direction has to ask for a redraw even where the fields needed correction
            // first.
            EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed) << what;
            ExpectLight(row.direction, what);
            EXPECT_EQ(LightFields(), row.fields) << what;
        }
        else
        {
            EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed)
                << what << ": the renderer is not called";
            ExpectLight(Vector3(0, -1, 0), what + ": refused");
            // The refused text is replaced by the direction still in force, so the fields never
            // show something the renderer does not use.
            EXPECT_EQ(LightFields(),
                      (std::vector<std::string>{"0.000000", "-1.000000", "0.000000"}))
                << what;
        }
    }
}

// ---------------------------------------------------------------------------
// Colour swatches
// ---------------------------------------------------------------------------

TEST_F(Settings, EachSwatchReachesItsRendererSetterAndACancelChangesNothing)
{
    // Each row ties a swatch to the colour its chooser opens at, the colour picked, and a way to
    // read the result from the renderer.
    const struct
    {
        const char* name;
        ColorBox* box;
        // The plane swatch holds 0.5, which is 127.5 in 8 bits and opens the chooser at 127: the
        // fraction is cut off, not rounded up.
        wxColour openedAt;
        wxColour chosen;
        float alpha;  // the alpha the renderer keeps
        // For the background and the light this draws a frame, so the flag is always tested before
        // it is called.
        std::function<Color()> rendererColour;
    } rows[] = {
        {"background", window->GetSettings()->GetColorBox(0), wxColour(0, 0, 0),
         wxColour(10, 20, 30), 0.0f,
         [this]
         {
             // The frame sets its own clear colour.
             MakeCurrent();
             harness::Set(renderer->Renderer(), &RenderSettings::realTime, true);
             renderer->Draw();
             GLfloat c[4];
             glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
             // The fourth component comes from the GL too, so the expected alpha of 0 is a real
             // check of the clear colour.
             return Color(c[0], c[1], c[2], c[3]);
         }},
        {"cube", window->GetSettings()->GetColorBox(1), wxColour(0, 0, 255), wxColour(255, 128, 0),
         0.2f, [this] { return renderer->Renderer().Parts().cube.GetFaceColor(); }},
        {"outline", window->GetSettings()->GetColorBox(2), wxColour(0, 0, 255),
         wxColour(0, 255, 64), 1.0f,
         [this] { return renderer->Renderer().Parts().cube.GetOutlineColor(); }},
        {"plane", window->GetSettings()->GetColorBox(3), wxColour(127, 127, 127),
         wxColour(200, 100, 50), 0.5f,
         [this] { return renderer->Renderer().Parts().cube.GetPlaneColor(); }},
        {"light", window->GetSettings()->GetColorBox(4), wxColour(255, 255, 255),
         wxColour(77, 88, 99), 1.0f,
         [this]
         {
             const Vector3 v = Uniform("LDiffuse");
             // Only three components are read from the shader; the alpha is filled in as 1 to
             // match the row and says nothing about the renderer.
             return Color(v.x, v.y, v.z, 1.0f);
         }},
    };
    for (const auto& row : rows)
    {
        // Cancelled: the chooser opened at the swatch's colour, and nothing changes.
        const Color before = row.rendererColour();
        std::vector<wxColour> openedWith;
        // Captured by reference, so the one recorder cancels the first chooser and confirms the
        // second after this variable is changed.
        int answer = wxID_CANCEL;
        harness::ModalRecorder recorder(
            [&](wxDialog* dialog)
            {
                wxColourDialog* chooser = dynamic_cast<wxColourDialog*>(dialog);
                if (!chooser)
                    return static_cast<int>(wxID_CANCEL);
                openedWith.push_back(chooser->GetColourData().GetColour());
                // The new colour is entered even when the answer will be Cancel. The first half
                // thus shows that a picked colour is dropped, not merely that none was picked.
                harness::ChooseColour(chooser, row.chosen);
                return answer;
            });
        // Reading the colour beforehand may have raised the flag, so it is cleared before the
        // click.
        renderer->Draw();
        DoubleClick(row.box);
        // Exactly one chooser must have opened; without this the next line could read from an
        // empty list.
        ASSERT_EQ(openedWith.size(), 1u) << row.name;
        EXPECT_EQ(openedWith[0], row.openedAt) << row.name;
        // Asked before the colours are read back, which may draw a frame.
        EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed)
            << row.name << ": cancelled";
        const Color unchanged = row.rendererColour();
        EXPECT_EQ(unchanged.r, before.r) << row.name;
        EXPECT_EQ(unchanged.g, before.g) << row.name;
        EXPECT_EQ(unchanged.b, before.b) << row.name;

        // Confirmed: the renderer gets the chosen colour with its own alpha.
        answer = wxID_OK;
        DoubleClick(row.box);
        EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed) << row.name;
        const Color after = row.rendererColour();
        const std::string what = std::string(row.name) + ": " + Text(after);
        // The 8-bit channel is divided by 255, so 128 becomes about 0.50196. The comparison allows
        // a few units in the last place for the order of the float operations.
        EXPECT_FLOAT_EQ(after.r, row.chosen.Red() / 255.0f) << what;
        EXPECT_FLOAT_EQ(after.g, row.chosen.Green() / 255.0f) << what;
        EXPECT_FLOAT_EQ(after.b, row.chosen.Blue() / 255.0f) << what;
        EXPECT_EQ(after.a, row.alpha) << what;
        // One record for the cancelled chooser and one for the confirmed one; a third would mean
        // that some other box had opened.
        EXPECT_EQ(recorder.Records().size(), 2u) << row.name;
    }

    // Each swatch reached only its own setter: the others kept the colours chosen for them.
    EXPECT_FLOAT_EQ(renderer->Renderer().Parts().cube.GetFaceColor().r, 1.0f);
    EXPECT_FLOAT_EQ(renderer->Renderer().Parts().cube.GetOutlineColor().g, 1.0f);
    EXPECT_FLOAT_EQ(renderer->Renderer().Parts().cube.GetPlaneColor().r, 200.0f / 255.0f);

    // The chosen background shows on the canvas.
    harness::Settle(renderer, renderer->GetContext());
    renderer->Draw();
    MakeCurrent();
    // The canvas still has its initial 640 x 480, and the front buffer is read because that is the
    // picture the user sees.
    const harness::Pixels pixels = harness::ReadFrontBuffer(640, 480);
    // A pixel beside the corner shows plain background, and the chosen 10, 20, 30 must come back
    // unchanged from the trip through floats.
    const uint8_t* corner = pixels.At(1, 1);
    EXPECT_EQ(corner[0], 10);
    EXPECT_EQ(corner[1], 20);
    EXPECT_EQ(corner[2], 30);
}

// ---------------------------------------------------------------------------
// Resolution
// ---------------------------------------------------------------------------

TEST_F(Settings, ResolutionSetsTheViewAndFitsTheFrameToIt)
{
    // The order makes the frame shrink, shrink further and grow again. The last item is chosen
    // twice in a row, which has to redo the whole change.
    const struct
    {
        int index;
        wxSize canvas;
    } rows[] = {{3, wxSize(1024, 768)},
                {2, wxSize(800, 600)},
                {0, wxSize(320, 240)},
                {1, wxSize(640, 480)},
                {1, wxSize(640, 480)}};
    for (const auto& row : rows)
    {
        const std::string what = "item " + std::to_string(row.index);
        renderer->Draw();
        ChooseResolution(row.index);
        EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed)
            << what << ": even the current resolution is redone";
        EXPECT_EQ(renderer->GetSize(), row.canvas) << what;
        // The renderer keeps its own copy of the size, which has to follow the window's or the
        // picture would not fill it.
        EXPECT_EQ(renderer->Renderer().Parts().canvasWidth, row.canvas.x) << what;
        EXPECT_EQ(renderer->Renderer().Parts().canvasHeight, row.canvas.y) << what;
        const wxSize frame = window->GetSize();
        // Views of 640 and wider may not make the frame smaller than at the start. For 320 x 240
        // equality is allowed, since the settings column can hold the frame at its old height.
        if (row.canvas.x >= 640)
        {
            EXPECT_GE(frame.x, initialSize.x) << what;
            EXPECT_GE(frame.y, initialSize.y) << what;
        }
        else
        {
            EXPECT_LE(frame.x, initialSize.x) << what << ": the frame fits the smaller view";
            EXPECT_LE(frame.y, initialSize.y) << what << ": the frame fits the smaller view";
        }
        // The whole canvas lies inside the frame's client area.
        const wxRect canvasRect(renderer->GetPosition(), renderer->GetSize());
        // Child positions are relative to the client area, so its rectangle starts at (0, 0)
        // whatever the title bar and borders take up.
        const wxRect client(wxPoint(0, 0), window->GetClientSize());
        EXPECT_TRUE(client.Contains(canvasRect))
            << what << ": canvas " << canvasRect.GetRight() << "," << canvasRect.GetBottom()
            << " client " << client.GetWidth() << "x" << client.GetHeight();
        // Nothing else of the frame covers it.
        for (wxWindow* child : window->GetChildren())
            if (child != renderer && child->IsShown())
            {
                // Hidden children are skipped because they cover nothing, and the canvas itself is
                // left out because it would overlap with itself.
                EXPECT_FALSE(wxRect(child->GetPosition(), child->GetSize()).Intersects(canvasRect))
                    << what << ": " << child->GetClassInfo()->GetClassName() << " \""
                    << child->GetLabel() << "\" over the canvas";
            }
        if (row.canvas.x > 640)
        {
            EXPECT_GT(frame.x, initialSize.x) << what << ": the frame grew with the canvas";
            // Taller only where the canvas's column outgrows the settings column.
            EXPECT_GE(frame.y, initialSize.y) << what << ": the frame grew with the canvas";
            if (row.canvas.x == 1024)
            {
                // At 768 rows the canvas is tall enough to require a taller frame; at 600 the
                // settings column may already be the taller part, so only the width must grow
                // there.
                EXPECT_GT(frame.y, initialSize.y) << what << ": the frame grew with the canvas";
            }
        }
        if (row.canvas.x == 640)
        {
            // Exact equality after larger and smaller views shows that nothing is added up from
            // one change to the next.
            EXPECT_EQ(frame, initialSize) << what << ": back at the start";
        }
    }

    // The frame is fitted to the chosen view each time, however the user sized it meanwhile.
    window->SetSize(initialSize + wxSize(150, 100));
    harness::Pump(100);
    // Item 1 is already selected, so this also shows that choosing the current resolution undoes a
    // manual resize.
    ChooseResolution(1);
    EXPECT_EQ(renderer->GetSize(), wxSize(640, 480));
    EXPECT_EQ(window->GetSize(), initialSize);
}

TEST_F(Settings, OnDemandFrameAfterAResolutionChangeFillsTheNewSize)
{
    SetCheck(ID_REAL_TIME, false);
    // Lets the frames still owed from start-up and from the switch be drawn, so that the count
    // taken next belongs to an idle view.
    for (int pass = 0; pass < 5; ++pass)
        wxTheApp->ProcessIdle();
    const unsigned swaps = renderer->Renderer().Figures().swaps;
    ChooseResolution(3);
    for (int pass = 0; pass < 5; ++pass)
    {
        wxTheApp->ProcessIdle();
        // Idle passes draw and the pump delivers the size events; alternating them gives a late
        // event the chance to cause a second, unwanted frame.
        harness::Pump(10);
    }
    // Exactly one: none would leave the old picture on the screen, and two would mean that the
    // change was drawn twice.
    EXPECT_EQ(renderer->Renderer().Figures().swaps, swaps + 1) << "one frame for the change";

    // The start-up picture scaled by 1.6: the slice spans rows 230 to 538 around the middle.
    MakeCurrent();
    const harness::Pixels pixels = harness::ReadFrontBuffer(1024, 768);
    const struct
    {
        // The rows 240 and 528 lie 10 pixels inside the slice and 220 and 548 lie 10 outside. The
        // point (20, 384) is on the middle row but left of the slice, which checks its width as
        // well.
        int x, y;
        bool grey;
    } probes[] = {{512, 384, true},  {512, 240, true}, {512, 528, true},   {512, 220, false},
                  {512, 548, false}, {5, 5, false},    {1018, 762, false}, {20, 384, false}};
    for (const auto& probe : probes)
    {
        const uint8_t* p = pixels.At(probe.x, probe.y);
        // The planes are 0.5 grey with alpha 0.5, so over black one slice gives 0.25, or 63.75 in
        // 8 bits, which may be stored as 63 or 64. Equal red and blue rule out the blue outline.
        const bool grey = p[0] == p[2] && p[0] >= 63 && p[0] <= 64;
        EXPECT_EQ(grey, probe.grey) << probe.x << "," << probe.y << ": " << int(p[0]) << " "
                                    << int(p[1]) << " " << int(p[2]);
        if (!probe.grey)
        {
            // Outside the slice the pixel has to be black. The channels are unsigned, so a sum of
            // 0 means that each is 0 and that nothing was left behind in the newly added area.
            EXPECT_EQ(p[0] + p[1] + p[2], 0) << probe.x << "," << probe.y;
        }
    }
}
