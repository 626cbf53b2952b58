// "Open Scene..." and "Save Scene...": the view taken into a scene file and given back from one.
#include "SceneFiles.h"

#include <string>

#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "ControlIds.h"
#include "ErrorMessage.h"
#include "FileAccess.h"
#include "HalcosaRenderer.h"
#include "MenuItems.h"
#include "SettingsPanel.h"
#include "TransferFunctionWidget.h"
#include "WindowFiles.h"

namespace
{

const char* const SCENE_WILDCARD = "Scene (*.hscene)|*.hscene";

// The path in the bytes the file system uses, made by the toolkit's file name conversion. The
// scene code and the file functions take paths as std::string, so each wxString path passes
// through here on its way to them.
std::string Bytes(const wxString& path)
{
    return std::string(path.fn_str());
}

// The way back from Bytes. It uses the same file name converter, so a name with letters outside
// ASCII is not read in some other encoding.
wxString FromBytes(const std::string& path)
{
    return wxString(path.c_str(), *wxConvFileName);
}

}  // namespace

// GetExt gives the last extension without its dot, so "view.HSCENE" counts as a scene and
// "view.hscene.bak" does not.
bool IsSceneFile(const wxString& path)
{
    return wxFileName(path).GetExt().Lower() == "hscene";
}

// The handlers are bound to this object and nothing here unbinds them, so it must live as long as
// the frame can send menu commands.
SceneFiles::SceneFiles(wxFrame* frame_)
    : frame(frame_)
{
    frame->Bind(wxEVT_MENU, &SceneFiles::OnOpenScene, this, ID_OPEN_SCENE);
    frame->Bind(wxEVT_MENU, &SceneFiles::OnSaveScene, this, ID_SAVE_SCENE);
}

// Keeps plain pointers and owns none of them. Saving and opening use them without a null check, so
// this call has to come before either command can run.
void SceneFiles::SetViews(HalcosaRenderer* renderer_, TransferFunctionWidget* widget,
                          SettingsPanel* settings_, WindowFiles* files_)
{
    renderer = renderer_;
    transferFunctionWidget = widget;
    settings = settings_;
    files = files_;
}

void SceneFiles::AddMenuItems(wxMenuBar* menuBar)
{
    size_t position = 0;
    // position receives the place for the first new item, and the second goes one further: 4 and
    // 5, say. Without a menu to put them in, nothing is added.
    wxMenu* fileMenu = MenuAfterItem(menuBar, ID_OPEN_PLOT, &position);
    if (!fileMenu)
        return;
    fileMenu->Insert(position, ID_OPEN_SCENE, "Open Scene...",
                     "Opens a saved view: its data set and every setting.");
    fileMenu->Insert(position + 1, ID_SAVE_SCENE, "Save Scene...",
                     "Saves the view (data set, transfer function, camera, crop, settings) as a "
                     "scene file.");
}

// Gathers the view from its separate owners. It does not check that a data set is shown;
// SaveSceneFile does that before calling it.
Scene SceneFiles::CurrentScene() const
{
    Scene scene;
    scene.dataSet = Bytes(files->GetDataSetPath());
    scene.transfer = transferFunctionWidget->GetDocument().GetChannels();
    scene.classification = transferFunctionWidget->GetDocument().GetClassification();
    scene.camera = SceneCameraOf(renderer->Parts().camera);
    scene.settings = settings->Current();
    scene.width = renderer->Parts().pictureWidth;
    scene.height = renderer->Parts().pictureHeight;
    return scene;
}

bool SceneFiles::SaveSceneFile(const wxString& path)
{
    if (files->GetDataSetPath().empty())
    {
        ShowError("Could not save the scene '" + path + "': no data set is shown.");
        return false;
    }
    std::string text, error;
    // The whole text is made in memory first, so a scene that cannot be written as text fails
    // before the file at path is touched.
    if (!WriteScene(CurrentScene(), Bytes(path), &text, &error))
    {
        ShowError("Could not save the scene '" + path + "': " + ToWx(error));
        return false;
    }
    std::string reason;
    const FileWriteStatus status = WriteFileAtomically(Bytes(path), text, &reason);
    if (status != FileWriteStatus::Ok)
    {
        ShowError(ToWx(FileWriteMessage(status, Bytes(path), reason)));
        return false;
    }
    return true;
}

// Reads and parses the scene, finds and loads its data set, and only then changes the settings.
// Each step that fails returns before ApplyScene, so a scene is never applied in part because of a
// bad file.
bool SceneFiles::OpenSceneFile(const wxString& path)
{
    RegularFileStream file;
    std::string reason;
    if (file.Open(Bytes(path), &reason) != FileOpenStatus::Ok)
    {
        ShowError("Could not open the scene '" + path + "'" +
                  (reason.empty() ? wxString(".") : ": " + ToWx(reason) + "."));
        return false;
    }
    // The extra parentheses around the first iterator keep the compiler from taking this line as a
    // function declaration.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    Scene scene;
    std::string error;
    if (!ParseScene(text, Bytes(path), &scene, &error))
    {
        ShowError("The scene '" + path + "' could not be read: " + ToWx(error));
        return false;
    }
    wxString dataSet = FromBytes(scene.dataSet);
    if (!wxFileName::FileExists(dataSet))
    {
        const int answer = wxMessageBox("The data set '" + dataSet + "' of the scene '" + path +
                                            "' was not found. Do you want to look for it?",
                                        "Open Scene", wxYES_NO | wxICON_QUESTION, frame);
        if (answer != wxYES)
            return false;
        // The search starts in the scene's own folder with the missing file's name filled in. The
        // file chosen serves this opening only: the scene file keeps its old path.
        wxFileDialog dialog(frame, "Find the data set " + wxFileName(dataSet).GetFullName(),
                            wxFileName(path).GetPath(), wxFileName(dataSet).GetFullName(),
                            DATA_SET_WILDCARD, wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                            wxDefaultSize, "filedlg");
        ShowDicomNamesUnderFirstFilter(&dialog);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        dataSet = dialog.GetPath();
    }
    if (!files->LoadDataSetFile(dataSet))
        return false;
    ApplyScene(scene);
    return true;
}

// The order matters: size first, camera last, so that no earlier step can move the view away from
// the scene's camera.
void SceneFiles::ApplyScene(const Scene& scene)
{
    // The view's size first: a new size places the view anew.
    if (auto* resolution = dynamic_cast<wxComboBox*>(frame->FindWindow(ID_RESOLUTION)))
    {
        // A scene of 800 by 600 looks for the entry "800x600". When the list has no such entry,
        // the view keeps its present size.
        const wxString size = wxString::Format("%dx%d", scene.width, scene.height);
        for (unsigned i = 0; i < resolution->GetCount(); ++i)
            if (resolution->GetString(i) == size)
                settings->ApplyResolution(static_cast<int>(i));
    }
    // What the scene holds, the rest as it is; the crop is handed to the view even when it
    // stays, so that the box's outline shows.
    RenderSettings wanted = settings->Current();
    CopySceneSettings(scene.settings, &wanted);
    // Puts the present crop back into the copied settings, so that Apply leaves it alone and the
    // scene's crop arrives through ApplyCropRange below.
    wanted.crop = settings->Current().crop;
    settings->Apply(wanted);
    // The direction's fields show the scene's direction as the box writes it.
    settings->ApplyLightDirection(scene.settings.light.direction);
    settings->ApplyCropRange(scene.settings.crop);
    transferFunctionWidget->GetDocument().SetState(TransferState{scene.transfer, scene.classification});
    renderer->SetCamera(RestoreCamera(scene.camera));
}

void SceneFiles::OnOpenScene(wxCommandEvent&)
{
    wxFileDialog dialog(frame, "Open Scene", folder.empty() ? wxGetCwd() : folder, "",
                        SCENE_WILDCARD, wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Remembered before the scene is read, so even a failed opening moves the start folder of both
    // dialogs; cancelling leaves it as it was.
    folder = wxFileName(dialog.GetPath()).GetPath();
    OpenSceneFile(dialog.GetPath());
}

void SceneFiles::OnSaveScene(wxCommandEvent&)
{
    wxFileDialog dialog(frame, "Save Scene", folder.empty() ? wxGetCwd() : folder, "",
                        SCENE_WILDCARD, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    folder = wxFileName(dialog.GetPath()).GetPath();
    // The extension is handled on the path's bytes, so the result is converted back with the
    // converter that Bytes relies on.
    const wxString path(WithDefaultExtension(Bytes(dialog.GetPath()), "hscene").c_str(),
                        *wxConvFileName);
    SaveSceneFile(path);
}
