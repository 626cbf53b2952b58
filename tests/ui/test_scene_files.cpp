// Scene files in the real window: a view saved and opened again in a new window draws the same
// pixels with the same settings, also after the scene and its data set have moved together; a
// scene whose data set has gone names it and lets the user find it; files that are no scene
// are refused with a box naming them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>

#include "ControlIds.h"
#include "FileDialogDriver.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "RenderOptions.h"
#include "SceneFiles.h"
#include "TransferFunctionPlot.h"
#include "TransferFunctionWidget.h"

namespace
{

const std::string DATA = HALCOSA_SOURCE_DIR "/DataSets/";

// The data set's two files copied into a new folder.
std::string FolderWithCaffeine(const std::string& name)
{
    const std::string folder = harness::TempDir() + "/" + name;
    wxMkdir(folder);
    wxCopyFile(DATA + "caffeine.vt", folder + "/caffeine.vt");
    wxCopyFile(DATA + "caffeine.raw", folder + "/caffeine.raw");
    return folder;
}

// What the view shows at full quality, as Save Image draws it.
std::vector<uint8_t> ViewPixels(RendererCanvas* renderer)
{
    harness::MakeCurrent(renderer);
    std::vector<uint8_t> rgb;
    wxString error;
    EXPECT_TRUE(renderer->DrawImage(renderer->Renderer().Parts().canvasWidth,
                                    renderer->Renderer().Parts().canvasHeight, 1.0f, &rgb, &error))
        << error;
    return rgb;
}

// A view far from every default: the smallest resolution, switches changed, fewer planes,
// colours, light, crop, camera and a coloured transfer function.
void ChangeEverything(MainWindow* window)
{
    harness::ChooseItem(window, ID_RESOLUTION, 0);
    window->GetFiles()->LoadTransferFunctionFile(DATA + "caffeine.plot");
    SettingsPanel* settings = window->GetSettings();
    settings->ApplyCheckBox(ID_OPACITY_CORRECTION, true);
    settings->ApplyCheckBox(ID_DRAW_OUTLINE, false);
    settings->ApplyCheckBox(ID_DRAW_CUBE, true);
    settings->ApplyPlanes(97);
    settings->ApplyColor(window->GetSettings()->GetColorBox(0), Color(0.1f, 0.2f, 0.3f));
    settings->ApplyColor(window->GetSettings()->GetColorBox(1), Color(0.3f, 0.1f, 0.0f));
    settings->ApplyColor(window->GetSettings()->GetColorBox(4), Color(1.0f, 0.9f, 0.7f));
    settings->ApplyLightDirection(Normalize(Vector3(0.3f, 0.5f, 0.8f)));
    CropRange crop;
    crop.min[0] = 0.1f;
    crop.max[2] = 0.75f;
    settings->ApplyCropRange(crop);
    Camera camera = window->GetRenderer()->Renderer().Parts().camera;
    TurnCamera(&camera, 40.0, -25.0, 1.4);
    window->GetRenderer()->Renderer().SetCamera(camera);
    harness::Pump(50);
}

// Runs the program with the arguments (already quoted for the shell); its exit status, -1 when
// it did not exit normally. Standard error goes to *errors.
int RunProgram(const std::string& arguments, std::string* errors)
{
    const std::string log = harness::TempDir() + "/stderr";
    const std::string command =
        std::string("'") + HALCOSA_EXECUTABLE + "' " + arguments + " 2>'" + log + "' >/dev/null";
    const int raw = std::system(harness::WithoutDisplay(command).c_str());
    *errors = harness::ReadFile(log);
    return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool Checked(MainWindow* window, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(window->FindWindow(id));
    return box && box->GetValue();
}

}  // namespace

TEST(SceneFiles, ReopenedGivesTheSamePixelsAlsoAfterAMoveWithItsData)
{
    const std::string first = FolderWithCaffeine("first");
    MainWindow* window = harness::ShowMainWindow();
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(first + "/caffeine.vt"));
    ChangeEverything(window);
    const std::vector<uint8_t> saved = ViewPixels(window->GetRenderer());
    const TransferChannels transfer = window->GetTransferFunctionWidget()->GetPlot()->GetDocument().GetChannels();
    {
        harness::ModalRecorder boxes;
        ASSERT_TRUE(window->GetSceneFiles()->SaveSceneFile(first + "/view.hscene"));
        EXPECT_EQ(boxes.Records().size(), 0u);
    }
    window->Destroy();
    harness::Pump(50);
    // The data set is named beside the scene, so the pair can move.
    EXPECT_NE(harness::ReadFile(first + "/view.hscene").find("\"caffeine.vt\""), std::string::npos);
    const std::string moved = harness::TempDir() + "/moved";
    ASSERT_EQ(std::rename(first.c_str(), moved.c_str()), 0);

    {
        const std::string scene = moved + "/view.hscene";
        MainWindow* reopened = harness::ShowMainWindow();
        harness::ModalRecorder boxes;
        // As the command line and a drop hand it over.
        reopened->OpenFiles(wxArrayString(1, wxString(scene)));
        harness::Pump(50);
        EXPECT_EQ(boxes.Records().size(), 0u);
        EXPECT_EQ(reopened->GetFiles()->GetDataSetNameText()->GetLabel(), "caffeine.vt");
        EXPECT_EQ(reopened->GetRenderer()->Renderer().Parts().canvasWidth, 320);
        EXPECT_TRUE(Checked(reopened, ID_OPACITY_CORRECTION));
        EXPECT_FALSE(Checked(reopened, ID_DRAW_OUTLINE));
        EXPECT_EQ(dynamic_cast<wxSlider*>(reopened->FindWindow(ID_PLANES))->GetValue(), 97);
        EXPECT_EQ(reopened->GetRenderer()->Renderer().Settings().crop.min[0], 0.1f);
        const TransferChannels back =
            reopened->GetTransferFunctionWidget()->GetPlot()->GetDocument().GetChannels();
        EXPECT_EQ(back.red.size(), transfer.red.size());
        EXPECT_EQ(back.alpha.size(), transfer.alpha.size());
        const std::vector<uint8_t> shown = ViewPixels(reopened->GetRenderer());
        EXPECT_EQ(shown.size(), saved.size());
        EXPECT_TRUE(shown == saved) << "the reopened scene draws other pixels";
        reopened->Destroy();
        harness::Pump(50);
    }
}

TEST(SceneFiles, AMissingDataSetIsNamedAndCanBeFound)
{
    const std::string folder = FolderWithCaffeine("scene");
    MainWindow* window = harness::ShowMainWindow();
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(folder + "/caffeine.vt"));
    ASSERT_TRUE(window->GetSceneFiles()->SaveSceneFile(folder + "/view.hscene"));
    const std::string elsewhere = FolderWithCaffeine("elsewhere");
    ASSERT_TRUE(wxRemoveFile(folder + "/caffeine.vt"));

    // No: nothing is loaded, no error box besides the question.
    {
        harness::ModalRecorder boxes([](wxDialog*) { return static_cast<int>(wxID_NO); });
        EXPECT_FALSE(window->GetSceneFiles()->OpenSceneFile(folder + "/view.hscene"));
        ASSERT_EQ(boxes.Records().size(), 1u);
        EXPECT_NE(boxes.Records()[0].message.find(folder + "/caffeine.vt"), wxString::npos)
            << boxes.Records()[0].message;
    }
    // Yes: the file dialog finds it elsewhere.
    harness::ModalRecorder boxes(harness::LetFileDialogsShow(wxID_YES));
    bool opened = false;
    const harness::FileDialogResult result = harness::DriveFileDialog(
        {"Find the data set caffeine.vt", elsewhere + "/caffeine.vt"},
        [&] { opened = window->GetSceneFiles()->OpenSceneFile(folder + "/view.hscene"); });
    ASSERT_TRUE(result.driven) << result.log;
    EXPECT_TRUE(opened);
    EXPECT_EQ(boxes.ErrorMessages(), std::vector<std::string>());
    window->Destroy();
    harness::Pump(50);
}

TEST(SceneFiles, WhatIsNoSceneIsRefusedWithABoxNamingIt)
{
    const std::string folder = harness::TempDir();
    harness::WriteFile(folder + "/empty.hscene", "");
    harness::WriteFile(folder + "/other.hscene",
                       "{\"format\": \"halcosa-scene\", \"version\": 99, \"dataSet\": \"a.vt\"}");
    MainWindow* window = harness::ShowMainWindow();
    for (const std::string name : {"empty.hscene", "other.hscene", "absent.hscene"})
    {
        SCOPED_TRACE(name);
        harness::ModalRecorder boxes;
        EXPECT_FALSE(window->GetSceneFiles()->OpenSceneFile(folder + "/" + name));
        ASSERT_EQ(boxes.ErrorMessages().size(), 1u);
        EXPECT_NE(boxes.ErrorMessages()[0].find(folder + "/" + name), std::string::npos);
    }
    // With no data set shown there is no scene to save.
    harness::ModalRecorder boxes;
    EXPECT_FALSE(window->GetSceneFiles()->SaveSceneFile(folder + "/none.hscene"));
    EXPECT_EQ(boxes.ErrorMessages().size(), 1u);
    EXPECT_FALSE(wxFileExists(folder + "/none.hscene"));
    window->Destroy();
    harness::Pump(50);
}

TEST(SceneFiles, BatchRenderOfASceneBlendedInEightBitsIsTheViewToo)
{
    // Without "High Precision" the planes blend in the frame's own 8 bits a channel, where the
    // rounding follows the buffer's format: batch work draws in the window's.
    const std::string folder = FolderWithCaffeine("eight");
    MainWindow* window = harness::ShowMainWindow();
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(folder + "/caffeine.vt"));
    ChangeEverything(window);
    window->GetSettings()->ApplyCheckBox(ID_HIGH_PRECISION, false);
    ASSERT_FALSE(window->GetRenderer()->Renderer().Settings().highPrecision);
    harness::Pump(50);
    const std::vector<uint8_t> shown = ViewPixels(window->GetRenderer());
    ASSERT_TRUE(window->GetSceneFiles()->SaveSceneFile(folder + "/view.hscene"));
    window->Destroy();
    harness::Pump(50);

    const std::string out = folder + "/out.png";
    std::string errors;
    ASSERT_EQ(RunProgram("--render '" + out + "' --scene '" + folder + "/view.hscene'", &errors), 0)
        << errors;
    wxImage image;
    ASSERT_TRUE(image.LoadFile(out, wxBITMAP_TYPE_PNG));
    ASSERT_EQ(size_t(image.GetWidth()) * image.GetHeight() * 3, shown.size());
    const std::vector<uint8_t> written(image.GetData(), image.GetData() + shown.size());
    EXPECT_TRUE(written == shown) << "the batch render of the scene differs from the view";
}

TEST(SceneFiles, BatchRenderTakesTheSceneAndWhatFollowsItOverrides)
{
    const std::string folder = FolderWithCaffeine("batch");
    MainWindow* window = harness::ShowMainWindow();
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(folder + "/caffeine.vt"));
    ChangeEverything(window);
    const std::vector<uint8_t> shown = ViewPixels(window->GetRenderer());
    ASSERT_TRUE(window->GetSceneFiles()->SaveSceneFile(folder + "/view.hscene"));
    window->Destroy();
    harness::Pump(50);

    const std::string scene = " --scene '" + folder + "/view.hscene'";
    const std::string out = folder + "/out.png";
    const struct
    {
        const char* name;
        std::string arguments;
        int width, height;
        bool red;  // the background is the command line's red
    } rows[] = {
        {"the scene alone", scene, 320, 240, false},
        {"an option before the scene gives way to it", " --background 255,0,0" + scene, 320, 240,
         false},
        {"options after it replace the scene's", scene + " --background 255,0,0 --size 160x120",
         160, 120, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::string errors;
        ASSERT_EQ(RunProgram("--render '" + out + "'" + row.arguments, &errors), 0) << errors;
        wxImage image;
        ASSERT_TRUE(image.LoadFile(out, wxBITMAP_TYPE_PNG));
        ASSERT_EQ(image.GetSize(), wxSize(row.width, row.height));
        EXPECT_EQ(image.GetRed(0, 0) == 255 && image.GetGreen(0, 0) == 0, row.red);
        if (row.width == 320)
        {
            const std::vector<uint8_t> written(image.GetData(), image.GetData() + shown.size());
            EXPECT_TRUE(written == shown) << "the batch render of the scene differs from the view";
        }
    }
    std::string errors;
    EXPECT_EQ(RunProgram("--render '" + out + "' --scene '" + folder + "/none.hscene'", &errors),
              1);
    EXPECT_NE(errors.find(folder + "/none.hscene"), std::string::npos) << errors;
}
