// The settings box as one value in the real window: its controls made from the settings table,
// restoring settings (a scene, "Reset Settings") setting the controls without sending a
// control event, and Save Scene taking the value the view draws with rather than the widgets.
#include <gtest/gtest.h>

#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>

#include "ControlIds.h"
#include "Harness.h"
#include "MainWindow.h"
#include "RendererCanvas.h"
#include "SceneFile.h"
#include "SceneFiles.h"
#include "SettingsTable.h"
#include "FileAccess.h"

namespace
{

// HALCOSA_SOURCE_DIR has to be a quoted string literal, since it is joined to the folder name by
// literal concatenation.
const std::string DATA = HALCOSA_SOURCE_DIR "/DataSets/";

// Counts the control events of the settings box that reach the window while it lives.
struct EventCounter
{
    explicit EventCounter(wxWindow* window_)
        : window(window_)
    {
        // The wxEventTypeTag wrapper gives Bind the event class that a bare wxEventType lacks, so
        // one loop can bind all four types to Count. Command events climb from a control to its
        // parents, which is why binding on the window is enough.
        for (wxEventType type : {wxEVT_CHECKBOX, wxEVT_CHOICE, wxEVT_COMBOBOX, wxEVT_SLIDER})
            window->Bind(wxEventTypeTag<wxCommandEvent>(type), &EventCounter::Count, this);
    }
    // Unbind must name the same type, method and object as Bind. Without it the window would go on
    // calling a destroyed counter, so the window must also outlive the counter.
    ~EventCounter()
    {
        for (wxEventType type : {wxEVT_CHECKBOX, wxEVT_CHOICE, wxEVT_COMBOBOX, wxEVT_SLIDER})
            window->Unbind(wxEventTypeTag<wxCommandEvent>(type), &EventCounter::Count, this);
    }
    void Count(wxCommandEvent& event)
    {
        ++count;
        // Skip lets the search for handlers go on, so counting doesn't keep the event from the
        // window's own handlers.
        event.Skip();
    }
    wxWindow* window;
    int count = 0;
};

// Gives false for an unticked box, but also for an unknown id or a control that isn't a checkbox.
bool Checked(MainWindow* window, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(window->FindWindow(id));
    return box && box->GetValue();
}

}  // namespace

TEST(SettingsValue, TheBoxsControlsAreTheTablesRows)
{
    MainWindow* window = harness::ShowMainWindow();
    for (const SettingRow& row : SettingsTable())
    {
        // A negative gridCell marks a row for which no control is looked up here.
        if (row.gridCell < 0)
            continue;
        SCOPED_TRACE(row.name);
        wxWindow* control = window->FindWindow(row.controlId);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetToolTipText(), row.tooltip);
        // A row with a grid cell must have a checkbox or be of type Colour; a row of another type
        // fails in the else branch.
        if (auto* box = dynamic_cast<wxCheckBox*>(control))
        {
            EXPECT_EQ(box->GetLabel(), row.label);
            EXPECT_EQ(box->GetValue(), SwitchShown(row, window->GetSettings()->Current()));
        }
        else
            EXPECT_EQ(row.type, SettingType::Colour);
    }
    // A forced close can't be vetoed, but wxWidgets puts off deleting the frame until later, so
    // events are pumped before the test ends.
    window->Close(true);
    harness::Pump(100);
}

TEST(SettingsValue, ScenesAndResetSetTheControlsWithoutControlEvents)
{
    MainWindow* window = harness::ShowMainWindow();
    RendererCanvas* renderer = window->GetRenderer();
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "caffeine.vt"));
    SettingsPanel* settings = window->GetSettings();

    // Starting from the window's own scene keeps the loaded data set and leaves each field not set
    // below at its current value.
    Scene scene = window->GetSceneFiles()->CurrentScene();
    RenderSettings& s = scene.settings;
    // Most of these values differ from what the reset further down must give: drawFaces true
    // against false, planes 77 against 256, specular 0.5 against 0. Both steps therefore have to
    // change something to pass.
    s.drawFaces = true;
    s.drawOutline = false;
    s.opacityCorrection = true;
    s.shadows = true;
    s.softShadows = true;
    s.shadowQuality = ShadowQuality::Full;
    s.planes = 77;
    s.light.specular = 0.5f;
    s.light.followsView = true;
    s.background = Color(0.2f, 0.1f, 0.0f);
    // Not a scene's: stays as the window has it.
    s.realTime = false;
    const std::string path = harness::TempDir() + "/value.hscene";
    std::string text, error;
    ASSERT_TRUE(WriteScene(scene, path, &text, &error)) << error;
    ASSERT_EQ(WriteFileAtomically(path, text, &error), FileWriteStatus::Ok) << error;

    {
        // The counter lives only in this block, so it sees just the restore and is unbound before
        // the reset gets its own.
        const EventCounter events(window);
        ASSERT_TRUE(window->GetSceneFiles()->OpenSceneFile(path));
        EXPECT_EQ(events.count, 0) << "restoring sends no control events";
    }
    const RenderSettings& shown = settings->Current();
    EXPECT_TRUE(shown.drawFaces && !shown.drawOutline && shown.opacityCorrection);
    // The scene was given realTime false, so true here shows that restoring kept the window's
    // value.
    EXPECT_TRUE(shown.realTime);
    EXPECT_TRUE(renderer->Renderer().Settings().drawFaces && !renderer->Renderer().Settings().drawOutline);
    EXPECT_TRUE(renderer->Renderer().Settings().opacityCorrection && renderer->Renderer().Settings().shadows);
    EXPECT_TRUE(renderer->Renderer().Settings().softShadows);
    EXPECT_EQ(renderer->Renderer().Settings().shadowQuality, ShadowQuality::Full);
    EXPECT_EQ(renderer->Renderer().Parts().cube.GetNumberOfPlanes(), 77);
    EXPECT_EQ(renderer->Renderer().Settings().light.specular, 0.5f);
    EXPECT_TRUE(renderer->Renderer().Settings().light.followsView);
    // 0.2f has no exact binary form, so this exact comparison also needs the float to survive
    // being written and read back.
    EXPECT_EQ(renderer->Renderer().Settings().background.r, 0.2f);
    EXPECT_TRUE(Checked(window, ID_DRAW_CUBE) && !Checked(window, ID_DRAW_OUTLINE));
    EXPECT_TRUE(Checked(window, ID_LIGHT_FOLLOWS_VIEW));
    EXPECT_EQ(dynamic_cast<wxSlider*>(window->FindWindow(ID_PLANES))->GetValue(), 77);
    // Index 1 of the choice has to stand for ShadowQuality::Full.
    EXPECT_EQ(dynamic_cast<wxChoice*>(window->FindWindow(ID_SHADOW_QUALITY))->GetSelection(), 1);
    // Soft shadows are enabled while shadows are on; after the reset turns shadows off, the same
    // control must be disabled.
    EXPECT_TRUE(window->FindWindow(ID_SOFT_SHADOWS)->IsEnabled()) << "greyed from the value";

    {
        const EventCounter events(window);
        window->ResetSettings();
        EXPECT_EQ(events.count, 0) << "resetting sends no control events";
    }
    EXPECT_FALSE(renderer->Renderer().Settings().drawFaces || renderer->Renderer().Settings().shadows || renderer->Renderer().Settings().softShadows);
    EXPECT_TRUE(renderer->Renderer().Settings().drawOutline);
    EXPECT_FALSE(Checked(window, ID_DRAW_CUBE) || Checked(window, ID_SHADOWS));
    EXPECT_FALSE(window->FindWindow(ID_SOFT_SHADOWS)->IsEnabled());
    EXPECT_EQ(renderer->Renderer().Settings().light.specular, 0.0f);
    // A loaded data set stays in view.
    EXPECT_EQ(renderer->Renderer().Parts().cube.GetNumberOfPlanes(), 256);
    window->Close(true);
    harness::Pump(100);
}

TEST(SettingsValue, SaveSceneTakesTheValueTheViewDrawsWith)
{
    MainWindow* window = harness::ShowMainWindow();
    auto* box = dynamic_cast<wxCheckBox*>(window->FindWindow(ID_DRAW_CUBE));
    ASSERT_NE(box, nullptr);
    // A widget changed behind the box's back is not a setting.
    box->SetValue(true);
    // SetValue changes the tick without sending an event, so the settings value still has
    // drawFaces false.
    EXPECT_FALSE(window->GetSceneFiles()->CurrentScene().settings.drawFaces);
    // The harness call, unlike SetValue, must reach the setting, even though the box already shows
    // a tick. The scene and the renderer then have to agree.
    harness::SetCheckBox(window, ID_DRAW_CUBE, true);
    EXPECT_TRUE(window->GetSceneFiles()->CurrentScene().settings.drawFaces);
    EXPECT_TRUE(window->GetRenderer()->Renderer().Settings().drawFaces);
    window->Close(true);
    harness::Pump(100);
}
