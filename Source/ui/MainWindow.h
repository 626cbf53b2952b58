// The application object and the main window with its frame loop and settings box.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/aboutdlg.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/fileconf.h>
#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/longlong.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ColorBox.h"
#include "MathCommon.h"
#include "VolumePlacement.h"

class HalcosaRenderer;
class MainWindow;
class TransferFunctionWidget;

// Control ids of the main window.
enum
{
    ID_DRAW_CUBE = 6000,
    ID_DRAW_OUTLINE = 6001,
    ID_DRAW_PLANES = 6002,
    ID_USE_TEXTURE = 6003,
    ID_DETACH_CAMERA = 6004,
    ID_REAL_TIME = 6005,
    ID_PLANES = 6006,
    ID_LOAD_DATA_SET = 6007,
    ID_BACKGROUND_COLOR = 6008,
    ID_CUBE_COLOR = 6009,
    ID_OUTLINE_COLOR = 6010,
    ID_PLANE_COLOR = 6011,
    ID_LIGHT_COLOR = 6012,
    ID_SET_LIGHT = 6013,
    ID_RESET_LIGHT = 6014,
    ID_RESOLUTION = 6015,
    ID_OPACITY_CORRECTION = 6016,
    ID_FAST_INTERACTION = 6017,
    ID_HIGH_PRECISION = 6018,
    // The File menu's own items ("Open Data Set..." is wxID_OPEN, "Quit" wxID_EXIT, the recent
    // data sets wxID_FILE1 to wxID_FILE9).
    ID_OPEN_PLOT = 6019,
    ID_SAVE_PLOT_AS = 6020,
    ID_SAVE_IMAGE = 6021,
    ID_RESET_SETTINGS = 6022,
    // The size choice in the "Save Image" dialog.
    ID_IMAGE_SIZE = 6023,
    // The crop section: the six sliders in the order x min, x max, y min, y max, z min, z max,
    // its "Reset" button, and the "Pre-Integration" box of the settings.
    ID_CROP_FIRST = 6060,
    ID_CROP_LAST = 6065,
    ID_RESET_CROP = 6066,
    ID_PRE_INTEGRATION = 6067,
    // The View menu: "Reset View", then the views along the axes in the order of AxisView.
    ID_RESET_VIEW = 6030,
    ID_VIEW_FRONT = 6031,
    ID_VIEW_BACK = 6032,
    ID_VIEW_LEFT = 6033,
    ID_VIEW_RIGHT = 6034,
    ID_VIEW_TOP = 6035,
    ID_VIEW_BOTTOM = 6036
};

class VolumeRenderingApp : public wxApp
{
public:
    ~VolumeRenderingApp() override;
    // Creates and shows the main window and opens the files named on the command line (see
    // ParseCommandLine; main() has checked it).
    bool OnInit() override;

private:
    MainWindow* mainWindow = nullptr;  // not owned: the toolkit destroys top-level windows
};

// The command line "HalcosaRendering [FILE [PLOT]]": the files to open at start, a data set
// and a ".plot" (told apart by the ".plot" extension, so the order does not matter). On an
// unknown option or more than one file of either kind returns false with a message for the
// user in *error; "-h" or "--help" sets *help.
struct CommandLine
{
    wxString dataSet;
    wxString plot;
    bool help = false;
    // "-v" or "--verbose": every successful data set load prints one line on standard output.
    bool verbose = false;
};
bool ParseCommandLine(const wxArrayString& arguments, CommandLine* line, wxString* error);
// The usage text printed for "--help" and after a command-line error.
wxString CommandLineUsage();

// Files dropped on a window of the main window: handed to MainWindow::OpenFiles.
class FileDropTarget : public wxFileDropTarget
{
public:
    explicit FileDropTarget(MainWindow* window);
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& paths) override;

private:
    MainWindow* window;
};

// The wildcard of the "Load..." dialog: every volume format first, then each on its own, the
// ".vt" description and all files (DICOM files often have no extension).
extern const char* const DATA_SET_WILDCARD;

// Milliseconds the frame loop sleeps after a pass that came `elapsed` ms after the previous
// one: 16.666666 - elapsed truncated while elapsed < 16, else 0. A clock that went backwards
// (negative elapsed) counts as 0 ms, so the loop never sleeps longer than one frame.
unsigned FrameSleepMilliseconds(wxLongLong elapsed);

// A light direction field's text as a number: the whole text must be a finite number, anything
// else (letters, "nan", "inf", an empty field) counts as 0.
double ParseLightComponent(const wxString& text);

// "FPS: " and the rate with six significant digits, as %g writes it ("FPS: 59.9401").
wxString FormatFrameRate(float fps);

// The choices of the "Save Image" dialog's size list for a view of w x h pixels: the view's
// size, then 2 and 4 times it while both sides stay within maxSide. Factors in *factors,
// labels "View size (640 x 480)", "2 x (1280 x 960)", "4 x (2560 x 1920)" in *labels.
void ImageSizeChoices(int w, int h, int maxSide, std::vector<int>* factors, wxArrayString* labels);

class MainWindow : public wxFrame, private ColorBoxListner
{
public:
    // With rememberSettings the window restores the settings stored in the user's settings file
    // (wxFileConfig, $XDG_CONFIG_HOME/HalcosaRendering/settings.ini, or ~/.config/...) and
    // stores them when it closes; the program does this. Without it nothing is read or written
    // (tests and tools).
    explicit MainWindow(const wxString& title, bool rememberSettings = false);
    ~MainWindow() override;

    // For tests and tools: the windows the frame addresses.
    HalcosaRenderer* GetRenderer() const { return renderer; }
    TransferFunctionWidget* GetTransferFunctionWidget() const { return transferFunctionWidget; }
    wxStaticText* GetFpsText() const { return fpsText; }
    float GetFps() const { return fps; }
    const wxAboutDialogInfo& GetAboutInfo() const { return aboutInfo; }
    bool IsRealTime() const { return realTime; }
    const Vector3& GetLightDirection() const { return lightDirection; }
    wxStaticText* GetDataSetNameText() const { return dataSetNameText; }
    wxStaticText* GetDataSetSizeText() const { return dataSetSizeText; }
    wxStaticText* GetDataSetTypeText() const { return dataSetTypeText; }
    // Under the size: notes on the loaded data set, such as a raw file that was too short
    // ("raw file has N of M bytes;" and "the rest reads as 0" on two lines) or a file of
    // several volumes, empty when there is nothing to say.
    wxStaticText* GetDataSetNoteText() const { return dataSetNoteText; }

    // Loads the data set at path as "Load..." does after its dialog; false when it failed
    // (the cause has been shown) and nothing changed.
    // A load that takes more than half a second shows a "Loading" dialog with Cancel; a
    // cancelled load returns false with nothing changed and no message. While a load runs,
    // another is refused (false).
    bool LoadDataSetFile(const wxString& path);
    // Calls hook with the progress dialog of each later load once it is up (empty: none).
    static void SetLoadDialogHookForTesting(std::function<void(wxDialog*)> hook);
    // Loads a ".plot" into the transfer-function editor as its "Load" does.
    void LoadTransferFunctionFile(const wxString& path);
    // Draws what the view shows at factor times its size and writes it as a PNG at path
    // (whole or not at all); false when it failed, the cause shown in one "ERROR" box naming
    // the file, and any file at path untouched.
    bool SaveImageFile(const wxString& path, int factor);
    // Every setting back to its start-up default (the settings box, colours, light, the
    // resolution, the frame centred, the dialogs' folders, the recent data sets) and the stored
    // settings removed.
    void ResetSettings();
    // The recent data sets of the File menu (most recent first).
    wxFileHistory* GetFileHistory() const { return fileHistory.get(); }
    // The settings file, or null when settings are not remembered.
    wxFileConfig* GetConfig() const { return config.get(); }
    // Folders the dialogs open in next: data sets, images (transfer functions: the panel's).
    const wxString& GetDataSetFolder() const { return dataSetFolder; }
    const wxString& GetImageFolder() const { return imageFolder; }
    // Files from the command line or dropped on the window: ".plot" files go to the editor,
    // anything else is loaded as a data set.
    void OpenFiles(const wxArrayString& paths);
    // Print a line for every data set loaded (the command line's --verbose).
    void SetVerbose(bool value) { verbose = value; }
    ColorBox* GetBackgroundColorBox() const { return backgroundColorBox; }
    ColorBox* GetCubeColorBox() const { return cubeColorBox; }
    ColorBox* GetOutlineColorBox() const { return outlineColorBox; }
    ColorBox* GetPlaneColorBox() const { return planeColorBox; }
    ColorBox* GetLightColorBox() const { return lightColorBox; }
    wxTextCtrl* GetLightXText() const { return lightXText; }
    wxTextCtrl* GetLightYText() const { return lightYText; }
    wxTextCtrl* GetLightZText() const { return lightZText; }

private:
    void BuildSettings(wxStaticBoxSizer* settingsSizer);
    void BuildDataSetRows(wxStaticBoxSizer* settingsSizer);
    // The "Crop" section: per axis a slider for each end of the part drawn, in percent of the
    // data set's size, and "Reset".
    void BuildCropSection(wxSizer* column);
    // Sets the sliders to the range and hands it to the view.
    void ApplyCropRange(const CropRange& crop);
    ColorBox* AddSwatch(wxGridSizer* grid, const char* label, wxWindowID id, const Color& color,
                        const char* tooltip);
    void ShowLightDirection();
    void BuildFileMenu(wxMenuBar* menuBar);
    void BuildViewMenu(wxMenuBar* menuBar);
    // Moves the frame back on the screen it is on when part of it is off (see KeepOnScreen).
    void KeepFrameOnScreen();
    // Settings: each applied as the control's user would change it.
    void ApplyCheckBox(int id, bool value);
    void ApplyPlanes(int planes);
    void ApplyResolution(int index);
    void ApplyColor(ColorBox* box, const Color& color);
    void ApplyLightDirection(const Vector3& direction);
    void RestoreSettings();
    void StoreSettings();
    // The first load of a data set shows it: "Use Texture" ticked and 256 planes, when the
    // box is unticked and "Planes" still 1.
    void ShowFirstDataSet();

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
    void OnPlanesScroll(wxScrollEvent& event);
    void OnResolution(wxCommandEvent& event);
    void OnDrawCube(wxCommandEvent& event);
    void OnDrawOutline(wxCommandEvent& event);
    void OnDrawPlanes(wxCommandEvent& event);
    void OnUseTexture(wxCommandEvent& event);
    void OnDetachCamera(wxCommandEvent& event);
    void OnRealTime(wxCommandEvent& event);
    void OnOpacityCorrection(wxCommandEvent& event);
    void OnFastInteraction(wxCommandEvent& event);
    void OnHighPrecision(wxCommandEvent& event);
    void OnPreIntegration(wxCommandEvent& event);
    // A crop slider moved: an end moved past the other end takes that one along.
    void OnCropSlider(wxCommandEvent& event);
    void OnResetCrop(wxCommandEvent& event);
    void OnSetLight(wxCommandEvent& event);
    void OnResetLight(wxCommandEvent& event);
    void OnLoadDataSet(wxCommandEvent& event);
    void OnOpenPlot(wxCommandEvent& event);
    void OnSavePlotAs(wxCommandEvent& event);
    void OnSaveImage(wxCommandEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void OnResetSettings(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnColorChanged(const ColorBox* box, const Color& color) override;

    wxAboutDialogInfo aboutInfo;
    wxMenu* editMenu = nullptr;
    // What Undo and Redo could do when the Edit menu was last updated (bit 0 undo, bit 1 redo);
    // -1 before the first update.
    int editMenuState = -1;
    HalcosaRenderer* renderer = nullptr;
    TransferFunctionWidget* transferFunctionWidget = nullptr;
    wxBoxSizer* topSizer = nullptr;
    wxStaticText* fpsText = nullptr;
    ColorBox* backgroundColorBox = nullptr;
    ColorBox* cubeColorBox = nullptr;
    ColorBox* outlineColorBox = nullptr;
    ColorBox* planeColorBox = nullptr;
    ColorBox* lightColorBox = nullptr;
    wxTextCtrl* lightXText = nullptr;
    wxTextCtrl* lightYText = nullptr;
    wxTextCtrl* lightZText = nullptr;
    Vector3 lightDirection{0.0f, 0.0f, 1.0f};
    wxStaticText* dataSetNameText = nullptr;
    wxStaticText* dataSetSizeText = nullptr;
    wxStaticText* dataSetTypeText = nullptr;
    wxStaticText* dataSetNoteText = nullptr;
    std::unique_ptr<wxFileConfig> config;
    std::unique_ptr<wxFileHistory> fileHistory;
    wxString dataSetFolder;
    wxString imageFolder;
    // Passes of the frame loop left before a remembered "Real-Time" off applies; 0 for none.
    int passesBeforeOnDemand = 0;
    bool verbose = false;
    bool loading = false;
    bool realTime = true;
    float frameTimeSum = 0.0f;
    float fps = 0.0f;
    wxLongLong lastTime;
    wxLongLong currentTime;
    int frameCount = 0;

    wxDECLARE_EVENT_TABLE();
};
