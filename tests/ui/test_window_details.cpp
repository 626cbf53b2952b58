// Small things of the main window a new user meets: the keyboard focus in the view, the check
// boxes' tooltips, the crop sliders' numbers, the About box's icon, "Save Image"'s suggested
// name and status line, and the "Loading" dialog over the window.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>
#include <string>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "FileDialogDriver.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "WindowFiles.h"

namespace
{

const std::string DATA = HALCOSA_SOURCE_DIR "/DataSets/";

// Every window under `window`, depth first.
void ForEachWindow(wxWindow* window, const std::function<void(wxWindow*)>& visit)
{
    visit(window);
    for (wxWindow* child : window->GetChildren())
        ForEachWindow(child, visit);
}

// Remembers the file name a "Save Image" dialog suggests, and cancels it.
class SuggestedName : public wxModalDialogHook
{
public:
    SuggestedName() { Register(); }
    ~SuggestedName() override { Unregister(); }
    wxString name;
    int dialogs = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
        {
            ++dialogs;
            name = files->GetFilename();
        }
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

using WindowDetails = harness::MainWindowFixture;

}  // namespace

// The keys turn the view at once, without a click into it first, and again after a load that
// began from a control of the settings.
TEST_F(WindowDetails, TheViewHasTheKeyboardAtStartAndAfterALoad)
{
    harness::Pump(200);
    EXPECT_EQ(wxWindow::FindFocus(), renderer);
    const auto keyTurns = [this](const char* what)
    {
        const Vector3 before = renderer->Renderer().Parts().camera.GetForward();
        harness::xinput::Key("d");
        EXPECT_TRUE(harness::PumpUntil(
            [&] { return renderer->Renderer().Parts().camera.GetForward().x != before.x; }))
            << what;
    };
    keyTurns("at start");

    window->GetSettings()->GetLightXText()->SetFocus();
    harness::Pump(100);
    ASSERT_EQ(wxWindow::FindFocus(), window->GetSettings()->GetLightXText());
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "caffeine.vt"));
    harness::Pump(200);
    EXPECT_EQ(wxWindow::FindFocus(), renderer);
    keyTurns("after a load");
}

// Each check box of the window says in one plain sentence what it does; the boxes the window
// always had keep their own texts as they are.
TEST_F(WindowDetails, EveryCheckBoxHasAOneSentenceTooltip)
{
    const std::set<std::string> original = {
        "Enable/Diable drawing the faces of the bonding cube.",
        "Enable/Diable drawing the outline of the bonding cube.",
        "Enable/Diable drawing the volume slicing planes.",
        "Enable/Diable display of the loaded data set.",
        "Detach/Attach slicing planes to the viewing direction of the camera.",
        "Disable to only render the volume data set when something changes.",
        "Draws the Red, Green, Blue and Alpha functions.",
        "Enables/Disables drawing of the histogram."};
    int boxes = 0, kept = 0;
    ForEachWindow(window,
                  [&](wxWindow* w)
                  {
                      auto* box = dynamic_cast<wxCheckBox*>(w);
                      if (!box)
                          return;
                      ++boxes;
                      const std::string tip = box->GetToolTipText().ToStdString();
                      if (original.count(tip))
                      {
                          ++kept;
                          return;
                      }
                      SCOPED_TRACE(box->GetLabel().ToStdString() + ": " + tip);
                      ASSERT_GT(tip.size(), 10u);
                      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(tip[0])));
                      EXPECT_EQ(tip.back(), '.');
                      EXPECT_EQ(tip.find(". "), std::string::npos) << "more than one sentence";
                      EXPECT_EQ(tip.find('\n'), std::string::npos);
                      EXPECT_EQ(tip.find('/'), std::string::npos) << "no Enable/Disable";
                  });
    // The settings' fifteen and the transfer-function panel's four.
    EXPECT_EQ(boxes, 19);
    EXPECT_EQ(kept, 8);
}

// The crop sliders show their numbers, as the planes slider does.
TEST_F(WindowDetails, CropSlidersShowTheirValues)
{
    for (int id = ID_CROP_FIRST; id <= ID_CROP_LAST; ++id)
    {
        auto* slider = dynamic_cast<wxSlider*>(window->FindWindow(id));
        ASSERT_NE(slider, nullptr) << id;
        EXPECT_TRUE(slider->HasFlag(wxSL_VALUE_LABEL)) << id;
    }
}

// The About box and the window have an icon: the view's grey planes in a blue outline.
TEST_F(WindowDetails, TheAboutBoxAndTheWindowHaveAnIcon)
{
    ASSERT_TRUE(window->GetAboutInfo().HasIcon());
    const wxIcon icon = window->GetAboutInfo().GetIcon();
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetWidth(), 64);
    EXPECT_EQ(icon.GetHeight(), 64);
    const wxImage image = wxBitmap(icon).ConvertToImage();
    int blue = 0, grey = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
            blue += b > 200 && r < 100;
            grey += r > 60 && r == g && g == b;
        }
    EXPECT_GT(blue, 100);
    EXPECT_GT(grey, 300);
    EXPECT_FALSE(window->GetIcons().IsEmpty());
}

// "Save Image" suggests the data set's name, and a save says so in the status line.
TEST_F(WindowDetails, SaveImageSuggestsTheDataSetsNameAndReportsTheSave)
{
    const struct
    {
        const char* dataSet;
        const char* suggested;
    } names[] = {{"", "image.png"},
                 {"caffeine.vt", "caffeine.png"},
                 {"brain.nii.gz", "brain.png"},
                 {"/data/ct.v2/head.mhd", "head.png"}};
    for (const auto& row : names)
        EXPECT_EQ(ImageNameFor(row.dataSet), row.suggested) << row.dataSet;

    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "caffeine.vt"));
    {
        SuggestedName dialog;
        wxCommandEvent open(wxEVT_MENU, ID_SAVE_IMAGE);
        window->ProcessWindowEvent(open);
        harness::Pump(100);
        ASSERT_EQ(dialog.dialogs, 1);
        EXPECT_EQ(dialog.name, "caffeine.png");
    }

    const std::string path = harness::TempDir() + "/view.png";
    ASSERT_TRUE(window->GetFiles()->SaveImageFile(path, 2));
    ASSERT_NE(window->GetStatusBar(), nullptr);
    EXPECT_EQ(window->GetStatusBar()->GetStatusText(), "Saved " + path + " (1280 x 960 pixels).");
}

// The "Loading" dialog of a slow load lies on the main window's centre, not the screen's.
TEST_F(WindowDetails, TheLoadingDialogIsCentredOnTheWindow)
{
    window->Move(20, 40);
    harness::Pump(100);
    wxRect dialogRect, frameRect;
    WindowFiles::SetLoadDialogHookForTesting(
        [&](wxDialog* dialog)
        {
            harness::Pump(150);
            dialogRect = dialog->GetScreenRect();
            frameRect = window->GetScreenRect();
            wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
            ASSERT_NE(cancel, nullptr);
            const wxRect rect = cancel->GetScreenRect();
            harness::xinput::MoveTo(rect.x + rect.width / 2, rect.y + rect.height / 2);
            harness::xinput::Click();
            harness::xinput::Flush();
        });
    LoadOptions options;
    options.heldStage = static_cast<int>(LoadStage::Reading);
    renderer->Renderer().GetVolumeTexture().SetLoadTesting(options);
    EXPECT_FALSE(window->GetFiles()->LoadDataSetFile(DATA + "caffeine.vt"));
    renderer->Renderer().GetVolumeTexture().SetLoadTesting(LoadOptions());
    WindowFiles::SetLoadDialogHookForTesting({});
    harness::Pump(100);
    ASSERT_FALSE(dialogRect.IsEmpty());
    const wxPoint dialogCentre = dialogRect.GetPosition() + dialogRect.GetSize() / 2;
    const wxPoint frameCentre = frameRect.GetPosition() + frameRect.GetSize() / 2;
    EXPECT_NEAR(dialogCentre.x, frameCentre.x, 4);
    EXPECT_NEAR(dialogCentre.y, frameCentre.y, 4);
}
