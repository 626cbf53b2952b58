// "Export Movie..." in the real window: the dialog's choices reach the file, the first frame is
// what Save Image draws, the view's camera comes back, and Cancel or a failure leaves nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/spinctrl.h>

#include "ControlIds.h"
#include "FileDialogDriver.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "MovieExport.h"
#include "RenderOptions.h"

namespace
{

// The macro must expand to a string literal, because the compiler joins it to the text that
// follows.
const std::string DATA = HALCOSA_SOURCE_DIR "/DataSets/";

// A PNG's pixels as packed RGB, top row first; empty if it cannot be read.
std::vector<uint8_t> ReadPng(const std::string& path, wxSize* size)
{
    // Writes the size only on success, so a caller has to look at the pixels before relying on it.
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_PNG))
        return {};
    *size = image.GetSize();
    const uint8_t* data = image.GetData();
    // The image owns its buffer and goes away on return, so the bytes are copied. There are three
    // per pixel, and the size_t cast makes the whole product wider than int.
    return std::vector<uint8_t>(data, data + size_t(image.GetWidth()) * image.GetHeight() * 3);
}

// The names in a folder, hidden ones too.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    wxDir dir(folder);
    wxString name;
    // wxDir leaves out "." and ".." unless asked for them, so an empty folder gives an empty list,
    // and the hidden flag makes a leftover dot file count as an entry.
    for (bool more = dir.GetFirst(&name, "", wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name))
        names.push_back(name.ToStdString());
    return names;
}

// Compares position and up vector exactly, without a tolerance: a camera that was merely turned
// back by the same angles could differ in the last bits and would fail.
bool SameCamera(const Camera& a, const Camera& b)
{
    const Vector3 pa = a.GetPosition() - Point3(), pb = b.GetPosition() - Point3();
    return pa.x == pb.x && pa.y == pb.y && pa.z == pb.z && a.GetUp().x == b.GetUp().x &&
           a.GetUp().y == b.GetUp().y && a.GetUp().z == b.GetUp().z;
}

// Gives each test a loaded data set, a transfer function, a turned camera and a temporary folder
// to export into. The base SetUp has to run first, since the window and renderer used here come
// from it.
class MovieExportTest : public harness::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        folder = harness::TempDir();
        ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "caffeine.vt"));
        window->GetFiles()->LoadTransferFunctionFile(DATA + "caffeine.plot");
        Camera camera = renderer->Renderer().Parts().camera;
        // Moves the view away from where loading left it, so an export that put back a default
        // camera instead of the current one would be noticed.
        TurnCamera(&camera, 25.0, 10.0, 1.2);
        renderer->Renderer().SetCamera(camera);
    }
    std::string folder;
};

}  // namespace

TEST_F(MovieExportTest, TheMenuWritesTheTurnTheDialogAsksFor)
{
    const Camera start = renderer->Renderer().Parts().camera;
    std::vector<uint8_t> still;
    wxString error;
    harness::MakeCurrent(renderer);
    // Drawn before the export and at the canvas's own size, so it can be compared byte for byte
    // with the movie's first frame.
    ASSERT_TRUE(renderer->DrawImage(renderer->Renderer().Parts().canvasWidth,
                                    renderer->Renderer().Parts().canvasHeight, 1.0f, &still,
                                    &error))
        << error;

    // The movie dialog: three frames about the horizontal axis as a PNG series; the file dialog
    // is let through to the driver.
    wxArrayString sizes;
    int defaultFrames = 0;
    const harness::ModalRecorder::Handler letFiles = harness::LetFileDialogsShow();
    harness::ModalRecorder boxes(
        [&](wxDialog* dialog)
        {
            if (dynamic_cast<wxFileDialog*>(dialog))
                return letFiles(dialog);
            auto* frames = dynamic_cast<wxSpinCtrl*>(dialog->FindWindow(ID_MOVIE_FRAMES));
            auto* axis = dynamic_cast<wxChoice*>(dialog->FindWindow(ID_MOVIE_AXIS));
            auto* format = dynamic_cast<wxChoice*>(dialog->FindWindow(ID_MOVIE_FORMAT));
            auto* size = dynamic_cast<wxChoice*>(dialog->FindWindow(ID_IMAGE_SIZE));
            // Cancelling when a control is missing ends the export, and the checks below then
            // fail, instead of a null pointer being used here.
            if (!frames || !axis || !format || !size)
                return static_cast<int>(wxID_CANCEL);
            // The defaults have to be read before the next lines overwrite them.
            defaultFrames = frames->GetValue();
            sizes = size->GetStrings();
            frames->SetValue(3);
            axis->SetSelection(1);
            format->SetSelection(3);
            return static_cast<int>(wxID_OK);
        });
    // ProcessEvent returns only when the menu command is done, with both dialogs answered, so the
    // frames can be read straight afterwards.
    const harness::FileDialogResult result =
        harness::DriveFileDialog({"Export Movie", folder + "/turn"},
                                 [&]
                                 {
                                     wxCommandEvent menu(wxEVT_MENU, ID_EXPORT_MOVIE);
                                     window->GetEventHandler()->ProcessEvent(menu);
                                 });
    ASSERT_TRUE(result.driven) << result.log;
    EXPECT_EQ(boxes.ErrorMessages(), std::vector<std::string>());
    EXPECT_EQ(defaultFrames, 72);
    ASSERT_FALSE(sizes.empty());
    const int w = renderer->Renderer().Parts().canvasWidth,
              h = renderer->Renderer().Parts().canvasHeight;
    EXPECT_EQ(sizes[0], wxString::Format("View size (%d x %d)", w, h));
    EXPECT_EQ(result.wildcard, "PNG images, numbered (*.png)|*.png");

    EXPECT_EQ(Entries(folder).size(), 3u);
    wxSize size;
    const std::vector<uint8_t> first = ReadPng(folder + "/turn_0001.png", &size);
    EXPECT_EQ(size, wxSize(w, h));
    // Comparing inside EXPECT_TRUE keeps a failure from printing both pixel buffers.
    EXPECT_TRUE(first == still) << "the first frame is not the view's picture";
    // A third of the way over the top the picture is another one.
    EXPECT_FALSE(ReadPng(folder + "/turn_0002.png", &size) == first);
    EXPECT_TRUE(wxFileExists(folder + "/turn_0003.png"));
    EXPECT_TRUE(SameCamera(renderer->Renderer().Parts().camera, start));
}

TEST_F(MovieExportTest, CancelOrAFailureLeavesNoFileAndTheCameraAsItWas)
{
    const Camera start = renderer->Renderer().Parts().camera;
    const struct
    {
        const char* name;
        MovieFormat format;
        int cancelAfter;  // frames drawn before Cancel is pressed; 0 for never
        int errors;       // boxes shown
    } rows[] = {
        {"turn.mp4", MovieFormat::Mp4H264, 2, 0},
        {"turn.png", MovieFormat::PngSeries, 1, 0},
        {"no/such/folder/turn.gif", MovieFormat::Gif, 0, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        int drawn = 0;
        MovieExport::SetProgressHookForTesting(
            [&](wxDialog* progress)
            {
                // The count is raised before the comparison, so it starts at 1 and a row with
                // cancelAfter 0 never presses Cancel.
                if (++drawn == row.cancelAfter)
                    harness::PressButton(progress, wxID_CANCEL);
            });
        harness::ModalRecorder boxes;
        MovieExportSettings settings;
        // Four frames are more than either cancel count, so Cancel comes while frames are still
        // left to draw.
        settings.frames = 4;
        settings.format = row.format;
        EXPECT_FALSE(window->GetMovieExport()->ExportMovieFile(folder + "/" + row.name, settings));
        // The hook refers to this pass's local variables, so it must be removed before they go out
        // of scope.
        MovieExport::SetProgressHookForTesting(nullptr);
        // For the cancelled rows this shows that no frame followed the Cancel; for the missing
        // folder, 0 shows that the export gave up before its first frame.
        EXPECT_EQ(drawn, row.cancelAfter);
        ASSERT_EQ(boxes.ErrorMessages().size(), size_t(row.errors));
        if (row.errors)
        {
            EXPECT_NE(boxes.ErrorMessages()[0].find(folder + "/" + row.name), std::string::npos);
        }
        EXPECT_EQ(Entries(folder), std::vector<std::string>());
        EXPECT_TRUE(SameCamera(renderer->Renderer().Parts().camera, start));
    }
}
