// The main window: the view, the settings controls, the transfer-function panel and the files put
// together; its frame loop, Edit, View and Help menus, and the settings it remembers.
#include "MainWindow.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

#include <cmath>

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stdpaths.h>
#include <wx/stockitem.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include "ProgramIcon.h"
#include "RendererCanvas.h"
#include "Resources.h"
#include "SettingsPanel.h"
#include "SettingsTable.h"
#include "SettingsText.h"
#include "SliceGeometry.h"
#include "SlicePanel.h"
#include "TransferFunctionWidget.h"
#include "WindowFiles.h"
#include "WindowSlices.h"

// ---------------------------------------------------------------------------
// Opening files
// ---------------------------------------------------------------------------

FileDropTarget::FileDropTarget(MainWindow* window_)
    : window(window_)
{
}

bool FileDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& paths)
{
    // After the drop has finished: a load may show boxes, which must not run inside the
    // toolkit's drag-and-drop handling.
    window->CallAfter([target = window, paths] { target->OpenFiles(paths); });
    return true;
}

void MainWindow::OpenFiles(const wxArrayString& paths)
{
    for (const wxString& path : paths)
    {
        if (IsSceneFile(path))
            scenes->OpenSceneFile(path);
        else
            files->OpenFiles(wxArrayString(1, &path));
    }
}

// ---------------------------------------------------------------------------
// Frame loop arithmetic
// ---------------------------------------------------------------------------

unsigned FrameSleepMilliseconds(wxLongLong elapsed)
{
    if (elapsed >= 16)
        return 0;
    if (elapsed < 0)
        elapsed = 0;
    float wait = 16.666666f - static_cast<float>(elapsed.GetLo());
    if (wait < 0.0f)
        wait = 0.0f;
    return static_cast<unsigned>(wait);
}

wxString FormatFrameRate(float fps)
{
    return wxString::Format("FPS: %g", fps);
}

// ---------------------------------------------------------------------------
// MainWindow
// ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(MainWindow, wxFrame)
    EVT_IDLE(MainWindow::OnIdle)
    EVT_SIZE(MainWindow::OnSize)
    EVT_MENU(wxID_UNDO, MainWindow::OnUndo)
    EVT_MENU(wxID_REDO, MainWindow::OnRedo)
    EVT_UPDATE_UI(wxID_UNDO, MainWindow::OnUpdateUndo)
    EVT_UPDATE_UI(wxID_REDO, MainWindow::OnUpdateRedo)
    EVT_MENU(ID_RESET_VIEW, MainWindow::OnResetView)
    EVT_MENU_RANGE(ID_VIEW_FRONT, ID_VIEW_BOTTOM, MainWindow::OnAxisView)
    EVT_MENU(ID_RESET_SETTINGS, MainWindow::OnResetSettings)
    EVT_MENU(wxID_EXIT, MainWindow::OnQuit)
    EVT_CLOSE(MainWindow::OnClose)
wxEND_EVENT_TABLE()

MainWindow::MainWindow(const wxString& title, bool rememberSettings)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(800, 600), wxDEFAULT_FRAME_STYLE,
              "frame")
{
    aboutInfo.SetName("Halcosa Rendering");
    aboutInfo.AddDeveloper("Quennick");
    aboutInfo.SetDescription("The Halcosa Rendering program provides a Real-Time texture based "
                             "approch for rendering volume data.");
    aboutInfo.SetVersion("v1.0");
    aboutInfo.SetIcon(ProgramIcon());
    SetIcon(ProgramIcon());

    wxMenu* helpMenu = new wxMenu();
    helpMenu->Append(wxID_ABOUT, "About...", "Presents information about this application.",
                     wxITEM_NORMAL);
    Connect(wxID_CLOSE, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(MainWindow::OnQuit));
    Connect(wxID_ABOUT, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(MainWindow::OnAbout));
    // Undo and redo of transfer-function changes. The shortcuts are menu accelerators, which
    // the view leaves alone (it takes only plain keys).
    editMenu = new wxMenu();
    editMenu->Append(wxID_UNDO, "Undo\tCtrl+Z", "Undoes the last change of the transfer function.");
    editMenu->Append(wxID_REDO, "Redo\tCtrl+Y", "Redoes the transfer-function change undone last.");
    wxMenuBar* menuBar = new wxMenuBar();
    files = std::make_unique<WindowFiles>(this);
    slices = std::make_unique<WindowSlices>(this);
    frameLayout = std::make_unique<FrameLayout>(this);
    files->BuildFileMenu(menuBar);
    movies = std::make_unique<MovieExport>(this);
    movies->AddMenuItem(menuBar);
    paraView = std::make_unique<ParaViewMenu>(this);
    paraView->AddMenuItem(menuBar);
    scenes = std::make_unique<SceneFiles>(this);
    scenes->AddMenuItems(menuBar);
    menuBar->Append(editMenu, "&Edit");
    BuildViewMenu(menuBar);
    menuBar->Append(helpMenu, wxGetStockLabel(wxID_HELP));
    SetMenuBar(menuBar);
    // What was done last, such as an image saved, and the menus' help.
    CreateStatusBar();

    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENUBAR));
    Show(true);

    renderer = new RendererCanvas(this, 640, 480);
    renderer->ChangeSettings([](RenderSettings& s) { s.showOrientation = true; });

    topSizer = new wxBoxSizer(wxHORIZONTAL);
    wxBoxSizer* leftColumn = new wxBoxSizer(wxVERTICAL);
    // The 3D view and, in the layouts with slices, the slice views beside it.
    wxBoxSizer* viewRow = new wxBoxSizer(wxHORIZONTAL);
    viewRow->Add(renderer, 0, wxALL, 5);
    SlicePanel* slicePanel = new SlicePanel(this);
    slicePanel->Hide();
    viewRow->Add(slicePanel, 0, wxTOP | wxBOTTOM | wxRIGHT, 5);
    leftColumn->Add(viewRow, 0, wxALIGN_CENTER);
    topSizer->Add(leftColumn, 1, wxEXPAND, 5);

    // The settings column scrolls when the frame is too short or narrow for it.
    sidePanel = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxVSCROLL | wxHSCROLL, "settingsColumn");
    sidePanel->SetScrollRate(10, 10);
    wxBoxSizer* rightColumn = new wxBoxSizer(wxVERTICAL);
    wxStaticBox* settingsBox = new wxStaticBox(sidePanel, wxID_ANY, "Runtime Settings",
                                               wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    wxStaticBoxSizer* settingsSizer = new wxStaticBoxSizer(settingsBox, wxVERTICAL);
    rightColumn->Add(settingsSizer, 0, wxALL, 5);
    topSizer->Add(sidePanel, 0, wxEXPAND, 0);

    fpsText = new wxStaticText(sidePanel, wxID_ANY, "FPS: 00.0000", wxDefaultPosition,
                               wxDefaultSize, 0, "staticText");
    fpsText->SetToolTip("The frames per second of the volume renderer (fixd at 60fps).");
    settingsSizer->Add(fpsText, 0, wxBOTTOM, 5);
    settings = std::make_unique<SettingsPanel>(sidePanel, &renderer->Renderer());
    settings->BuildSettings(settingsSizer);
    files->BuildDataSetRows(settingsSizer);
    settings->BuildCropSection(rightColumn);

    transferFunctionWidget = new TransferFunctionWidget(this);
    // Notifies at once: the renderer's transfer-function texture is built from the default
    // channels here, while the canvas's context is current. The slices follow its table.
    slices->SetViews(renderer, slicePanel, settings.get(), files.get());
    transferNotice.Relay(renderer, [this] { slices->TransferFunctionChanged(); });
    transferFunctionWidget->SetListener(&transferNotice);
    files->SetViews(renderer, transferFunctionWidget, settings.get());
    movies->SetRenderer(&renderer->Renderer());
    scenes->SetViews(&renderer->Renderer(), transferFunctionWidget, settings.get(), files.get());
    settings->SetChangeListener([this](const RenderSettings& changed)
                                { SettingsChanged(changed); });
    settings->SetResolutionListener([this](int index) { frameLayout->ResolutionChosen(index); });
    paraView->SetViews(scenes.get(), files.get());
    leftColumn->Add(transferFunctionWidget, 0, wxALIGN_CENTER | wxBOTTOM, 5);

    // Files dropped anywhere on the window open as from the command line: each window that
    // can be dropped on gets a target of its own.
    for (wxWindow* window : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(renderer),
                             static_cast<wxWindow*>(transferFunctionWidget),
                             static_cast<wxWindow*>(transferFunctionWidget->GetPlot())})
        window->SetDropTarget(new FileDropTarget(this));

    sidePanel->SetSizer(rightColumn);
    SetSizer(topSizer);
    frameLayout->SetViews(renderer, slices.get(), sidePanel, transferFunctionWidget, viewMenu);
    frameLayout->FitFrameToView(renderer->GetSize());
    Centre(wxBOTH);
    if (rememberSettings)
    {
        // XDG folders on every system, so that XDG_CONFIG_HOME says where the file is.
        wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
        const wxFileName file(wxStandardPaths::Get().GetUserConfigDir() + "/HalcosaRendering",
                              "settings.ini");
        config =
            std::make_unique<wxFileConfig>("HalcosaRendering", wxEmptyString, file.GetFullPath(),
                                           wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        RestoreSettings();
    }
    currentTime = lastTime = wxGetLocalTimeMillis();
    // The view takes the keys from the start, without a click into it first.
    renderer->SetFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::OnIdle(wxIdleEvent& event)
{
    // A message box shown while the canvas is still being built (an OpenGL or shader failure)
    // runs its own loop, which sends idle events before there is anything to draw.
    if (!renderer)
        return;
    currentTime = wxGetLocalTimeMillis();
    wxLongLong elapsed = currentTime - lastTime;
    if (elapsed < 16)
    {
        wxMilliSleep(FrameSleepMilliseconds(elapsed));
        currentTime = wxGetLocalTimeMillis();
        elapsed = currentTime - lastTime;
    }
    // A clock that went backwards gives no negative time step.
    if (elapsed < 0)
        elapsed = 0;
    const float dt = static_cast<float>(elapsed.ToDouble() / 1000.0);

    lastTime = currentTime;
    ++frameCount;
    frameTimeSum += dt;
    if (frameTimeSum >= 1.0f)
    {
        fps = static_cast<float>(frameCount) / frameTimeSum;
        frameCount = 0;
        frameTimeSum = 0.0f;
        fpsText->SetLabel(FormatFrameRate(fps));
    }

    renderer->Renderer().SetFrameTime(realTime ? dt : 0.016666666f);
    // Beside a slice view alone the 3D view is a pixel: nothing to draw.
    if (frameLayout->ShowsThreeD())
        renderer->Draw();
    UpdateEditMenu();
    if (passesBeforeOnDemand > 0 && --passesBeforeOnDemand == 0)
        settings->ApplyCheckBox(ID_REAL_TIME, false);
    event.RequestMore(true);
}

void MainWindow::UpdateEditMenu()
{
    // GTK asks for a menu's state only when the menu opens, but the shortcut of a disabled item
    // does nothing: Undo and Redo are brought up to date as soon as what they can do changes.
    if (!transferFunctionWidget)
        return;
    const TransferDocument& document = transferFunctionWidget->GetDocument();
    const int state = (document.CanUndo() ? 1 : 0) | (document.CanRedo() ? 2 : 0);
    if (state == editMenuState)
        return;
    editMenuState = state;
    DoMenuUpdates(editMenu);
}

void MainWindow::OnQuit(wxCommandEvent&)
{
    Close(true);
}

void MainWindow::OnAbout(wxCommandEvent&)
{
    wxAboutBox(aboutInfo);
}

void MainWindow::OnUndo(wxCommandEvent&)
{
    transferFunctionWidget->GetDocument().Undo();
}

void MainWindow::OnRedo(wxCommandEvent&)
{
    transferFunctionWidget->GetDocument().Redo();
}

void MainWindow::OnUpdateUndo(wxUpdateUIEvent& event)
{
    event.Enable(transferFunctionWidget && transferFunctionWidget->GetDocument().CanUndo());
}

void MainWindow::OnUpdateRedo(wxUpdateUIEvent& event)
{
    event.Enable(transferFunctionWidget && transferFunctionWidget->GetDocument().CanRedo());
}

void MainWindow::BuildViewMenu(wxMenuBar* menuBar)
{
    viewMenu = new wxMenu();
    viewMenu->Append(ID_RESET_VIEW, "Reset View\tCtrl+R",
                     "Turns and zooms the view back to where it starts.");
    viewMenu->AppendSeparator();
    viewMenu->Append(ID_VIEW_FRONT, "Front\tCtrl+1", "Looks at the front of the volume.");
    viewMenu->Append(ID_VIEW_BACK, "Back\tCtrl+2", "Looks at the back of the volume.");
    viewMenu->Append(ID_VIEW_LEFT, "Left\tCtrl+3",
                     "Looks at the left side of the volume (the patient's left).");
    viewMenu->Append(ID_VIEW_RIGHT, "Right\tCtrl+4",
                     "Looks at the right side of the volume (the patient's right).");
    viewMenu->Append(ID_VIEW_TOP, "Top\tCtrl+5", "Looks down on the top of the volume.");
    viewMenu->Append(ID_VIEW_BOTTOM, "Bottom\tCtrl+6", "Looks up at the bottom of the volume.");
    AppendOverlayItems(viewMenu, this, [this] { return renderer; });
    slices->BuildMenuItems(viewMenu,
                           [this](WindowLayout chosen) { frameLayout->SetLayout(chosen); });
    menuBar->Append(viewMenu, "&View");
}

Camera ResetViewCamera(const HalcosaRenderer& renderer)
{
    if (renderer.Parts().volume.Width() == 0)
        return StartCamera();
    return FramedStartCamera(renderer.Parts().volume.Box(),
                             static_cast<float>(renderer.Parts().pictureWidth) /
                                 static_cast<float>(renderer.Parts().pictureHeight));
}

void MainWindow::OnSize(wxSizeEvent&)
{
    frameLayout->FrameSized();
}

void MainWindow::OnResetView(wxCommandEvent&)
{
    renderer->Renderer().SetCamera(ResetViewCamera(renderer->Renderer()));
}

void MainWindow::OnAxisView(wxCommandEvent& event)
{
    // The ids run in the order of AxisView.
    const auto view = static_cast<AxisView>(event.GetId() - ID_VIEW_FRONT);
    renderer->Renderer().SetCamera(AxisViewCamera(renderer->Renderer().Parts().camera, view));
}

void MainWindow::SettingsChanged(const RenderSettings& changed)
{
    // The view has the setting already (ApplyRenderSettings); the slices show its crop.
    if (slices)
        slices->CropChanged(changed.crop);
    if (changed.realTime == realTime)
        return;
    realTime = changed.realTime;
    transferFunctionWidget->SetDeferUpdates(!realTime);
}

// ---------------------------------------------------------------------------
// Remembered settings
// ---------------------------------------------------------------------------

namespace
{

// The resolution list's entries, as stored.
const char* const RESOLUTIONS[] = {"320x240", "640x480", "800x600", "1024x768"};
constexpr int INITIAL_RESOLUTION = 1;

const char* const LAYOUT_KEY = "/View/Layout";
const char* const X_KEY = "/Window/X";
const char* const Y_KEY = "/Window/Y";
const char* const DATA_SET_FOLDER_KEY = "/Folders/DataSets";
const char* const PLOT_FOLDER_KEY = "/Folders/TransferFunctions";
const char* const IMAGE_FOLDER_KEY = "/Folders/Images";
const char* const RECENT_PATH = "/RecentDataSets";

// A stored text, empty when there is none.
std::string ReadText(wxConfigBase& config, const char* key)
{
    wxString value;
    if (!config.Read(key, &value))
        return std::string();
    return std::string(value.utf8_str());
}

// A stored whole number in [low, high]; false for anything else.
bool ReadInteger(wxConfigBase& config, const char* key, long low, long high, long* value)
{
    wxString text;
    long v = 0;
    if (!config.Read(key, &text) || !text.ToLong(&v) || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// A stored folder that still exists; empty otherwise.
wxString ReadFolder(wxConfigBase& config, const char* key)
{
    wxString folder;
    if (!config.Read(key, &folder) || !wxFileName::DirExists(folder))
        return wxString();
    return folder;
}

// The rows remembered as a value of RenderSettings (the resolution is the list's).
bool RememberedValue(const SettingRow& row)
{
    return row.settingsKey != nullptr && row.field != nullptr;
}

const char* ResolutionKey()
{
    return FindSetting("resolution")->settingsKey;
}

}  // namespace

void MainWindow::RestoreSettings()
{
    wxConfigBase& stored = *config;
    // Each value is checked on its own: one that is missing, out of range or unreadable keeps
    // its start-up default and the others still apply.
    const wxString resolution = stored.Read(ResolutionKey(), wxString());
    for (int i = 0; i < 4; ++i)
        if (resolution == RESOLUTIONS[i])
            settings->ApplyResolution(i);
    RenderSettings restored = settings->Current();
    bool directionRead = false;
    for (const SettingRow& row : SettingsTable())
        if (RememberedValue(row) &&
            ParseRemembered(row, ReadText(stored, row.settingsKey), &restored))
            directionRead = directionRead || row.type == SettingType::Direction;
    // Drawing only on changes from the start would leave the view empty: frames drawn before
    // the window is on the screen are lost, and nothing changes after. The loop first draws a
    // while.
    if (!restored.realTime)
    {
        passesBeforeOnDemand = 30;
        restored.realTime = true;
    }
    viewMenu->Check(ID_SHOW_CURSOR, restored.showCursor);
    settings->Apply(restored);
    // A stored direction shows in its fields as the box writes it.
    if (directionRead)
        settings->ApplyLightDirection(restored.light.direction);
    WindowLayout storedLayout = WindowLayout::ThreeDOnly;
    if (ParseLayoutLabel(ReadText(stored, LAYOUT_KEY), &storedLayout))
        frameLayout->SetLayout(storedLayout);
    files->SetFolders(ReadFolder(stored, DATA_SET_FOLDER_KEY),
                      ReadFolder(stored, IMAGE_FOLDER_KEY));
    transferFunctionWidget->SetDialogFolder(ReadFolder(stored, PLOT_FOLDER_KEY));
    stored.SetPath(RECENT_PATH);
    files->GetFileHistory()->Load(stored);
    stored.SetPath("/");

    // A place where the whole frame (at its restored size) lies on one screen's client area;
    // anything else (a screen that has gone, a smaller one) keeps the centred start.
    long x = 0, y = 0;
    if (ReadInteger(stored, X_KEY, -1000000, 1000000, &x) &&
        ReadInteger(stored, Y_KEY, -1000000, 1000000, &y))
    {
        const wxSize size = GetSize();
        for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        {
            const wxRect area = wxDisplay(i).GetClientArea();
            if (LiesWithin({static_cast<int>(x), static_cast<int>(y), size.x, size.y},
                           {area.x, area.y, area.width, area.height}))
            {
                Move(static_cast<int>(x), static_cast<int>(y));
                break;
            }
        }
    }
}

void MainWindow::StoreSettings()
{
    wxConfigBase& stored = *config;
    const wxPoint position = GetPosition();
    stored.Write(X_KEY, static_cast<long>(position.x));
    stored.Write(Y_KEY, static_cast<long>(position.y));
    if (auto* resolution = dynamic_cast<wxComboBox*>(FindWindow(ID_RESOLUTION)))
        if (resolution->GetSelection() >= 0 && resolution->GetSelection() < 4)
            stored.Write(ResolutionKey(), wxString(RESOLUTIONS[resolution->GetSelection()]));
    RenderSettings remembered = settings->Current();
    // A switch to on-demand frames still waiting is stored as it was restored.
    if (passesBeforeOnDemand > 0)
        remembered.realTime = false;
    remembered.showCursor = viewMenu->IsChecked(ID_SHOW_CURSOR);
    for (const SettingRow& row : SettingsTable())
        if (RememberedValue(row))
            stored.Write(row.settingsKey, wxString::FromUTF8(FormatRemembered(row, remembered)));
    stored.Write(LAYOUT_KEY, wxString(LayoutLabel(frameLayout->GetLayout())));
    stored.Write(DATA_SET_FOLDER_KEY, files->GetDataSetFolder());
    stored.Write(IMAGE_FOLDER_KEY, files->GetImageFolder());
    stored.Write(PLOT_FOLDER_KEY, transferFunctionWidget->GetDialogFolder());
    stored.DeleteGroup(RECENT_PATH);
    stored.SetPath(RECENT_PATH);
    files->GetFileHistory()->Save(stored);
    stored.SetPath("/");
    // The folder of the settings file may not exist yet: the file config writes the file
    // through a temporary file in it.
    wxFileName::Mkdir(wxStandardPaths::Get().GetUserConfigDir() + "/HalcosaRendering",
                      wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    stored.Flush();
}

void MainWindow::ResetSettings()
{
    passesBeforeOnDemand = 0;
    frameLayout->SetLayout(WindowLayout::ThreeDOnly);
    viewMenu->Check(ID_SHOW_CURSOR, true);
    settings->ApplyResolution(INITIAL_RESOLUTION);
    // Every remembered setting back to the window's start; the others stay.
    const RenderSettings start = WindowStartSettings(renderer->Renderer());
    RenderSettings reset = settings->Current();
    for (const SettingRow& row : SettingsTable())
        if (RememberedValue(row))
            CopySetting(row, start, &reset);
    settings->Apply(reset);
    settings->ApplyLightDirection(start.light.direction);
    settings->ApplyCropRange(CropRange());
    files->SetFolders(wxString(), wxString());
    transferFunctionWidget->SetDialogFolder(wxString());
    // A loaded data set stays in view, as its first load showed it.
    if (renderer->Renderer().Parts().volume.Width() > 0)
        settings->ShowFirstDataSet();
    if (config)
        config->DeleteAll();
}

void MainWindow::OnResetSettings(wxCommandEvent&)
{
    const int answer =
        wxMessageBox("Set every setting back to its default and forget the stored settings?\n"
                     "The loaded data set and the recent data sets stay.",
                     "Reset Settings", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this);
    if (answer == wxYES)
        ResetSettings();
}

void MainWindow::OnClose(wxCloseEvent& event)
{
    if (config)
        StoreSettings();
    event.Skip();
}
