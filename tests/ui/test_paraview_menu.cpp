// "Export for ParaView..." in the real window: the save dialog suggests the data set's name, the
// script it writes is the one the batch export writes for the scene the window would save, the
// MetaImage copy goes beside it and the status line says so; a failure is one box naming the file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/filedlg.h>
#include <wx/filefn.h>

#include "ControlIds.h"
#include "FileDialogDriver.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "ParaViewMenu.h"
#include "RenderOptions.h"

namespace
{

// Exports the scene of a real main window and checks the files and boxes that result: once through
// the menu event and its save dialog, once into a folder that does not exist, and once for a data
// set whose raw file was deleted after loading. SetUp loads a scan with its transfer function and
// turns the camera, so the script has more than the start-up view to carry. The menu test also
// saves the window's scene and runs the executable's batch export on it, which lets the two
// outputs be compared as bytes. Modal boxes are recorded in each test.
const std::string DATA = HALCOSA_SOURCE_DIR "/DataSets/";

class ParaViewMenuTest : public harness::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        folder = harness::TempDir();
        // A fatal failure in SetUp makes the framework skip the test body, so no export runs on a
        // window without its data set.
        ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "ct_head.nii.gz"));
        window->GetFiles()->LoadTransferFunctionFile(DATA + "ct_head.plot");
        Camera camera = renderer->Renderer().Parts().camera;
        TurnCamera(&camera, 35.0, -20.0, 1.3);
        renderer->Renderer().SetCamera(camera);
        harness::Pump(50);
    }

    std::string folder;
};

}  // namespace

TEST_F(ParaViewMenuTest, TheMenuWritesTheScriptOfTheViewAndItsDataBesideIt)
{
    wxString suggested;
    // The recorder's lambda captures suggested and letFiles by reference, so both are declared
    // before it and outlive it.
    const harness::ModalRecorder::Handler letFiles = harness::LetFileDialogsShow();
    harness::ModalRecorder boxes(
        [&](wxDialog* dialog)
        {
            // The name is read before the dialog is passed on, so it is the proposed one and not
            // the path the driver enters.
            if (auto* file = dynamic_cast<wxFileDialog*>(dialog))
                suggested = file->GetFilename();
            return letFiles(dialog);
        });
    // The path is entered without an extension; the checks for head.py and head.mha below rely on
    // the export adding both.
    const harness::FileDialogResult result =
        harness::DriveFileDialog({"Export for ParaView", folder + "/window/head"},
                                 [&]
                                 {
                                     // The folder has to exist before the event, because an export
                                     // into a missing folder fails and does not create it.
                                     wxMkdir(folder + "/window");
                                     wxCommandEvent menu(wxEVT_MENU, ID_EXPORT_PARAVIEW);
                                     window->GetEventHandler()->ProcessEvent(menu);
                                 });
    ASSERT_TRUE(result.driven) << result.log;
    EXPECT_EQ(boxes.ErrorMessages(), std::vector<std::string>());
    EXPECT_EQ(suggested, "ct_head.py");
    EXPECT_EQ(result.wildcard, "Python scripts (*.py)|*.py");
    EXPECT_TRUE(wxFileExists(folder + "/window/head.mha"));
    const std::string script = harness::ReadFile(folder + "/window/head.py");
    ASSERT_FALSE(script.empty()) << "the script was not written";
    const std::string status = window->GetStatusBar()->GetStatusText().ToStdString();
    EXPECT_NE(status.find("head.py"), std::string::npos) << status;
    EXPECT_NE(status.find("head.mha"), std::string::npos) << status;
    EXPECT_NE(status.find("MetaImage"), std::string::npos) << status;

    // The batch export of the scene the window saves writes the same script, byte for byte.
    ASSERT_TRUE(window->GetSceneFiles()->SaveSceneFile(folder + "/view.hscene"));
    wxMkdir(folder + "/batch");
    const std::string command = std::string("'") + HALCOSA_EXECUTABLE + "' --export-paraview '" +
                                folder + "/batch/head.py' --scene '" + folder +
                                "/view.hscene' >/dev/null 2>&1";
    const int status_code = std::system(command.c_str());
    // WEXITSTATUS has a meaning only when WIFEXITED holds, so a program ended by a signal fails at
    // the first half.
    ASSERT_TRUE(WIFEXITED(status_code) && WEXITSTATUS(status_code) == 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full.
    EXPECT_TRUE(harness::ReadFile(folder + "/batch/head.py") == script)
        << "the window's script differs from the batch export of its scene";
    EXPECT_TRUE(harness::ReadFile(folder + "/batch/head.mha") ==
                harness::ReadFile(folder + "/window/head.mha"));
}

TEST_F(ParaViewMenuTest, AFailedExportIsOneBoxNamingTheFile)
{
    harness::ModalRecorder boxes;
    const std::string path = folder + "/missing/head.py";
    EXPECT_FALSE(window->GetParaViewMenu()->ExportFile(path));
    ASSERT_EQ(boxes.ErrorMessages().size(), 1u);
    EXPECT_NE(boxes.ErrorMessages()[0].find("Could not export '" + path + "' for ParaView"),
              std::string::npos)
        << boxes.ErrorMessages()[0];
    EXPECT_FALSE(wxDirExists(folder + "/missing"));
}

// A ".vt" data set whose raw file has gone since it was loaded: the script would read nothing.
TEST_F(ParaViewMenuTest, ADataSetWhoseRawFileHasGoneIsRefused)
{
    harness::WriteFile(folder + "/lost.vt", "# lost\n1\n4 4 4 1\nRAW lost.raw\n");
    // The 64 bytes are the product of the header's 4 4 4 1. The file must be there for the load
    // and is removed only afterwards.
    harness::WriteFile(folder + "/lost.raw", std::string(64, '\x80'));
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(folder + "/lost.vt"));
    ASSERT_TRUE(wxRemoveFile(folder + "/lost.raw"));
    harness::ModalRecorder boxes;
    EXPECT_FALSE(window->GetParaViewMenu()->ExportFile(folder + "/view.py"));
    ASSERT_EQ(boxes.ErrorMessages().size(), 1u);
    EXPECT_NE(boxes.ErrorMessages()[0].find("The raw file " + folder + "/lost.raw that "),
              std::string::npos)
        << boxes.ErrorMessages()[0];
    EXPECT_FALSE(wxFileExists(folder + "/view.py"));
}
