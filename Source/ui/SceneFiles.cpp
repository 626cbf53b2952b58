// "Open Scene..." and "Save Scene...": the view taken into a scene file and given back from one.
#include "SceneFiles.h"

#include <string>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/utils.h>

#include "ControlIds.h"
#include "ErrorMessage.h"
#include "FileAccess.h"
#include "HalcosaRenderer.h"
#include "MenuItems.h"
#include "SettingsPanel.h"
#include "TransferFunctionPlot.h"
#include "TransferFunctionWidget.h"
#include "WindowFiles.h"

namespace
{

const char* const SCENE_WILDCARD = "Scene (*.hscene)|*.hscene";

// The settings box's switches and the scene's fields they show.
struct Switch
{
    int id;
    bool SceneSettings::*field;
};
const Switch SWITCHES[] = {
    {ID_USE_TEXTURE, &SceneSettings::useTexture},
    {ID_HIGH_PRECISION, &SceneSettings::highPrecision},
    {ID_PRE_INTEGRATION, &SceneSettings::preIntegration},
    {ID_JITTER, &SceneSettings::jitter},
    {ID_OPACITY_CORRECTION, &SceneSettings::opacityCorrection},
    {ID_FAST_INTERACTION, &SceneSettings::fastInteraction},
    {ID_DRAW_PLANES, &SceneSettings::drawPlanes},
    {ID_DRAW_OUTLINE, &SceneSettings::drawOutline},
    {ID_DRAW_CUBE, &SceneSettings::drawFaces},
    {ID_SHADOWS, &SceneSettings::shadows},
    {ID_SOFT_SHADOWS, &SceneSettings::softShadows},
};

// The swatches in the order of the settings box (see SettingsPanel::GetColorBox).
Color SceneSettings::*const COLORS[SettingsPanel::COLOR_COUNT] = {
    &SceneSettings::background, &SceneSettings::faces, &SceneSettings::outline,
    &SceneSettings::planeColor, &SceneSettings::lightColor};

std::string Bytes(const wxString& path)
{
    return std::string(path.fn_str());
}

wxString FromBytes(const std::string& path)
{
    return wxString(path.c_str(), *wxConvFileName);
}

}  // namespace

bool IsSceneFile(const wxString& path)
{
    return wxFileName(path).GetExt().Lower() == "hscene";
}

SceneFiles::SceneFiles(wxFrame* frame_)
    : frame(frame_)
{
    frame->Bind(wxEVT_MENU, &SceneFiles::OnOpenScene, this, ID_OPEN_SCENE);
    frame->Bind(wxEVT_MENU, &SceneFiles::OnSaveScene, this, ID_SAVE_SCENE);
}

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
    wxMenu* fileMenu = MenuAfterItem(menuBar, ID_OPEN_PLOT, &position);
    if (!fileMenu)
        return;
    fileMenu->Insert(position, ID_OPEN_SCENE, "Open Scene...",
                     "Opens a saved view: its data set and every setting.");
    fileMenu->Insert(position + 1, ID_SAVE_SCENE, "Save Scene...",
                     "Saves the view (data set, transfer function, camera, crop, settings) as a "
                     "scene file.");
}

Scene SceneFiles::CurrentScene() const
{
    Scene scene;
    scene.dataSet = Bytes(files->GetDataSetPath());
    scene.transfer = transferFunctionWidget->GetPlot()->GetChannels();
    scene.classification = transferFunctionWidget->GetPlot()->GetClassification();
    scene.camera = SceneCameraOf(renderer->GetCamera());
    scene.settings.crop = renderer->GetCropRange();
    for (const Switch& entry : SWITCHES)
        if (auto* box = dynamic_cast<wxCheckBox*>(frame->FindWindow(entry.id)))
            scene.settings.*entry.field = box->GetValue();
    if (auto* slider = dynamic_cast<wxSlider*>(frame->FindWindow(ID_PLANES)))
        scene.settings.planes = slider->GetValue();
    for (int i = 0; i < SettingsPanel::COLOR_COUNT; ++i)
        scene.settings.*COLORS[i] = settings->GetColorBox(i)->GetColor();
    scene.settings.light = renderer->GetLight();
    scene.settings.light.direction = settings->GetLightDirection();
    scene.settings.smoothGradients = renderer->IsSmoothGradients();
    scene.settings.shadowQuality = renderer->GetShadowQuality();
    scene.width = renderer->GetPictureWidth();
    scene.height = renderer->GetPictureHeight();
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

void SceneFiles::ApplyScene(const Scene& scene)
{
    // The view's size first: a new size places the view anew.
    if (auto* resolution = dynamic_cast<wxComboBox*>(frame->FindWindow(ID_RESOLUTION)))
    {
        const wxString size = wxString::Format("%dx%d", scene.width, scene.height);
        for (unsigned i = 0; i < resolution->GetCount(); ++i)
            if (resolution->GetString(i) == size)
                settings->ApplyResolution(static_cast<int>(i));
    }
    for (const Switch& entry : SWITCHES)
        settings->ApplyCheckBox(entry.id, scene.settings.*entry.field);
    settings->ApplyPlanes(scene.settings.planes);
    settings->ApplyShadowQuality(scene.settings.shadowQuality == ShadowQuality::Full ? 1 : 0);
    for (int i = 0; i < SettingsPanel::COLOR_COUNT; ++i)
        settings->ApplyColor(settings->GetColorBox(i), scene.settings.*COLORS[i]);
    settings->ApplyLightDirection(scene.settings.light.direction);
    LightSettings light = scene.settings.light;
    light.direction = renderer->GetLight().direction;
    settings->GetLightControls().Apply(light, scene.settings.smoothGradients);
    settings->ApplyCropRange(scene.settings.crop);
    transferFunctionWidget->GetPlot()->SetState(TransferState{scene.transfer, scene.classification});
    renderer->SetCamera(RestoreCamera(scene.camera));
}

void SceneFiles::OnOpenScene(wxCommandEvent&)
{
    wxFileDialog dialog(frame, "Open Scene", folder.empty() ? wxGetCwd() : folder, "",
                        SCENE_WILDCARD, wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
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
    const wxString path(WithDefaultExtension(Bytes(dialog.GetPath()), "hscene").c_str(),
                        *wxConvFileName);
    SaveSceneFile(path);
}
