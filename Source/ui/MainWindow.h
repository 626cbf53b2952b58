// The main window: the view, its settings controls (SettingsPanel), the transfer-function panel
// and the files (WindowFiles) put together, with the frame loop.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <wx/aboutdlg.h>
#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/fileconf.h>
#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/longlong.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Camera.h"
#include "ColorBox.h"
#include "ControlIds.h"
#include "FrameLayout.h"
#include "MathCommon.h"
#include "MovieExport.h"
#include "ParaViewMenu.h"
#include "SceneFiles.h"
#include "SettingsPanel.h"
#include "SettingsText.h"
#include "TransferNoticeRelay.h"
#include "VolumePlacement.h"
#include "WindowFiles.h"
#include "WindowSlices.h"

class HalcosaRenderer;
class RendererCanvas;
class MainWindow;
class SlicePanel;
class TransferFunctionWidget;

// Files dropped on a window of the main window: handed to MainWindow::OpenFiles.
class FileDropTarget : public wxFileDropTarget
{
public:
    explicit FileDropTarget(MainWindow* window);
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& paths) override;

private:
    MainWindow* window;
};

// Milliseconds the frame loop sleeps after a pass that came `elapsed` ms after the previous
// one: 16.666666 - elapsed truncated while elapsed < 16, else 0. A clock that went backwards
// (negative elapsed) counts as 0 ms, so the loop never sleeps longer than one frame.
unsigned FrameSleepMilliseconds(wxLongLong elapsed);

// "FPS: " and the rate with six significant digits, as %g writes it ("FPS: 59.9401").
wxString FormatFrameRate(float fps);

// The camera of "Reset View": the start camera, framed on the loaded data set's box at the
// view's aspect (see FramedStartCamera) when there is one.
Camera ResetViewCamera(const HalcosaRenderer& renderer);

class MainWindow : public wxFrame
{
public:
    // With rememberSettings the window restores the settings stored in the user's settings file
    // (wxFileConfig, $XDG_CONFIG_HOME/HalcosaRendering/settings.ini, or ~/.config/...) and
    // stores them when it closes; the program does this. Without it nothing is read or written
    // (tests and tools).
    explicit MainWindow(const wxString& title, bool rememberSettings = false);
    ~MainWindow() override;

    // For tests and tools: the windows the frame addresses.
    RendererCanvas* GetRenderer() const { return renderer; }
    TransferFunctionWidget* GetTransferFunctionWidget() const { return transferFunctionWidget; }
    wxStaticText* GetFpsText() const { return fpsText; }
    float GetFps() const { return fps; }
    const wxAboutDialogInfo& GetAboutInfo() const { return aboutInfo; }
    bool IsRealTime() const { return realTime; }

    // "Export Movie...": its dialogs and the export itself (see MovieExport).
    MovieExport* GetMovieExport() const { return movies.get(); }
    // "Export for ParaView...": the script of the view (see ParaViewMenu).
    ParaViewMenu* GetParaViewMenu() const { return paraView.get(); }
    // "Open Scene..." and "Save Scene..." (see SceneFiles).
    SceneFiles* GetSceneFiles() const { return scenes.get(); }
    // Every setting back to its start-up default (the settings box, colours, light, the
    // resolution, the dialogs' folders) and the stored settings removed. The frame stays where it
    // is, the recent data sets stay, and a loaded data set stays in view ("Use Texture" and 256
    // planes, as its first load showed it). The menu's "Reset Settings" asks first.
    void ResetSettings();
    // The settings file, or null when settings are not remembered.
    wxFileConfig* GetConfig() const { return config.get(); }
    // Files from the command line or dropped on the window: ".plot" files go to the editor,
    // ".hscene" files open as scenes, anything else is loaded as a data set.
    void OpenFiles(const wxArrayString& paths);
    // The data set, the transfer-function files, saved images and the recent files (see
    // WindowFiles).
    WindowFiles* GetFiles() const { return files.get(); }
    // The settings controls (see SettingsPanel).
    SettingsPanel* GetSettings() const { return settings.get(); }
    // The scrolled column that holds the settings and the crop section.
    wxScrolledWindow* GetSettingsColumn() const { return sidePanel; }

    // What the view area shows and the frame's size (see FrameLayout).
    FrameLayout* GetFrameLayout() const { return frameLayout.get(); }
    // The slice views, the linked cursor and picking (see WindowSlices).
    WindowSlices* GetSlices() const { return slices.get(); }

private:
    void BuildViewMenu(wxMenuBar* menuBar);
    void RestoreSettings();
    void StoreSettings();

    void OnIdle(wxIdleEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnUpdateUndo(wxUpdateUIEvent& event);
    void OnUpdateRedo(wxUpdateUIEvent& event);
    void OnResetView(wxCommandEvent& event);
    void OnAxisView(wxCommandEvent& event);
    // Sends the Edit menu's update events when the plot's undo or redo became possible or
    // impossible since the last call.
    void UpdateEditMenu();
    // Follows the settings' "Real-Time": frames paced and the transfer function's updates.
    void SettingsChanged(const RenderSettings& settings);
    void OnResetSettings(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxAboutDialogInfo aboutInfo;
    // The plot's change notice to the 3D view and then to the slices.
    TransferNoticeRelay transferNotice;
    wxMenu* editMenu = nullptr;
    // What Undo and Redo could do when the Edit menu was last updated (bit 0 undo, bit 1 redo);
    // -1 before the first update.
    int editMenuState = -1;
    RendererCanvas* renderer = nullptr;
    TransferFunctionWidget* transferFunctionWidget = nullptr;
    wxBoxSizer* topSizer = nullptr;
    wxScrolledWindow* sidePanel = nullptr;
    wxStaticText* fpsText = nullptr;
    std::unique_ptr<SettingsPanel> settings;
    std::unique_ptr<WindowFiles> files;
    std::unique_ptr<MovieExport> movies;
    std::unique_ptr<ParaViewMenu> paraView;
    std::unique_ptr<SceneFiles> scenes;
    std::unique_ptr<wxFileConfig> config;
    std::unique_ptr<WindowSlices> slices;
    std::unique_ptr<FrameLayout> frameLayout;
    wxMenu* viewMenu = nullptr;
    // Passes of the frame loop left before a remembered "Real-Time" off applies; 0 for none.
    int passesBeforeOnDemand = 0;
    bool realTime = true;
    float frameTimeSum = 0.0f;
    float fps = 0.0f;
    wxLongLong lastTime;
    wxLongLong currentTime;
    int frameCount = 0;

    wxDECLARE_EVENT_TABLE();
};
