// "Open Scene..." and "Save Scene...": the whole view (data set, transfer function, camera,
// crop, settings, colours, light) as one scene file, and opened again from one.
#pragma once

#include <wx/frame.h>
#include <wx/menu.h>

#include "SceneFile.h"

class HalcosaRenderer;
class SettingsPanel;
class TransferFunctionWidget;
class WindowFiles;

// A scene file, told by its extension (".hscene", any case).
bool IsSceneFile(const wxString& path);

// The menu items and their handlers, bound on the frame as the frame's own.
class SceneFiles
{
public:
    explicit SceneFiles(wxFrame* frame);
    SceneFiles(const SceneFiles&) = delete;
    SceneFiles& operator=(const SceneFiles&) = delete;

    // The views a scene is taken from and given to, once they exist (all outlive the menu's
    // use).
    void SetViews(HalcosaRenderer* renderer, TransferFunctionWidget* transferFunctionWidget,
                  SettingsPanel* settings, WindowFiles* files);
    // Puts "Open Scene..." and "Save Scene..." into the File menu, after "Open Transfer
    // Function...".
    void AddMenuItems(wxMenuBar* menuBar);

    // The view as a scene: the data set shown, the transfer function, the camera, the crop,
    // the settings box and the view's size.
    Scene CurrentScene() const;
    // Writes the view's scene to path whole or not at all; false with one error box naming
    // the file (no data set shown, or the file could not be written).
    bool SaveSceneFile(const wxString& path);
    // Reads the scene at path, loads its data set and gives the view every setting of the
    // scene. A data set that is not where the scene says is named in a box that offers to
    // look for it (a file dialog). False with one error box when the scene cannot be read;
    // false without one when the user gives up looking or the load fails (its own box).
    bool OpenSceneFile(const wxString& path);

private:
    void OnOpenScene(wxCommandEvent& event);
    void OnSaveScene(wxCommandEvent& event);
    // The settings, crop, transfer function and camera of the scene, on the view.
    void ApplyScene(const Scene& scene);

    wxFrame* frame;
    HalcosaRenderer* renderer = nullptr;
    TransferFunctionWidget* transferFunctionWidget = nullptr;
    SettingsPanel* settings = nullptr;
    WindowFiles* files = nullptr;
    wxString folder;
};
