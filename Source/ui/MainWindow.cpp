// The main window with its frame loop and settings box.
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
#include <wx/dnd.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/progdlg.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stdpaths.h>
#include <wx/stockitem.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include "Downsample.h"
#include "HalcosaRenderer.h"
#include "Resources.h"
#include "SettingsPanel.h"
#include "TexelBlock.h"
#include "TransferFunctionWidget.h"

// ---------------------------------------------------------------------------
// Opening files
// ---------------------------------------------------------------------------

namespace
{

bool HasPlotExtension(const wxString& path)
{
    return wxFileName(path).GetExt().Lower() == "plot";
}

}  // namespace

const char* const DATA_SET_WILDCARD =
    "All volume files|*.vt;*.nii;*.nii.gz;*.hdr;*.nrrd;*.nhdr;*.mhd;*.mha;*.dcm|"
    "NIfTI (*.nii, *.nii.gz, *.hdr)|*.nii;*.nii.gz;*.hdr|"
    "NRRD (*.nrrd, *.nhdr)|*.nrrd;*.nhdr|"
    "MetaImage (*.mhd, *.mha)|*.mhd;*.mha|"
    "DICOM (*.dcm)|*.dcm|"
    "Volume Texture File (*.vt)|*.vt|"
    "All files (*)|*";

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
    EVT_COMBOBOX(ID_RESOLUTION, MainWindow::OnResolution)
    EVT_CHECKBOX(ID_REAL_TIME, MainWindow::OnRealTime)
    EVT_BUTTON(ID_LOAD_DATA_SET, MainWindow::OnLoadDataSet)
    EVT_MENU(wxID_UNDO, MainWindow::OnUndo)
    EVT_MENU(wxID_REDO, MainWindow::OnRedo)
    EVT_UPDATE_UI(wxID_UNDO, MainWindow::OnUpdateUndo)
    EVT_UPDATE_UI(wxID_REDO, MainWindow::OnUpdateRedo)
    EVT_MENU(ID_RESET_VIEW, MainWindow::OnResetView)
    EVT_MENU_RANGE(ID_VIEW_FRONT, ID_VIEW_BOTTOM, MainWindow::OnAxisView)
    EVT_MENU(wxID_OPEN, MainWindow::OnLoadDataSet)
    EVT_MENU(ID_OPEN_PLOT, MainWindow::OnOpenPlot)
    EVT_MENU(ID_SAVE_PLOT_AS, MainWindow::OnSavePlotAs)
    EVT_MENU(ID_SAVE_IMAGE, MainWindow::OnSaveImage)
    EVT_MENU_RANGE(wxID_FILE1, wxID_FILE9, MainWindow::OnRecentFile)
    EVT_MENU(ID_RESET_SETTINGS, MainWindow::OnResetSettings)
    EVT_MENU(wxID_EXIT, MainWindow::OnQuit)
    EVT_CLOSE(MainWindow::OnClose)
wxEND_EVENT_TABLE()

MainWindow::MainWindow(const wxString& title, bool rememberSettings)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(800, 600),
              wxDEFAULT_FRAME_STYLE & ~wxRESIZE_BORDER, "frame")
{
    aboutInfo.SetName("Halcosa Rendering");
    aboutInfo.AddDeveloper("Quennick");
    aboutInfo.SetDescription("The Halcosa Rendering program provides a Real-Time texture based "
                             "approch for rendering volume data.");
    aboutInfo.SetVersion("v1.0");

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
    BuildFileMenu(menuBar);
    menuBar->Append(editMenu, "&Edit");
    BuildViewMenu(menuBar);
    menuBar->Append(helpMenu, wxGetStockLabel(wxID_HELP));
    SetMenuBar(menuBar);

    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENUBAR));
    Show(true);

    renderer = new HalcosaRenderer(this, 640, 480);

    topSizer = new wxBoxSizer(wxHORIZONTAL);
    wxBoxSizer* leftColumn = new wxBoxSizer(wxVERTICAL);
    leftColumn->Add(renderer, 0, wxALIGN_CENTER | wxALL, 5);
    topSizer->Add(leftColumn, 1, wxEXPAND, 5);

    wxBoxSizer* rightColumn = new wxBoxSizer(wxVERTICAL);
    wxStaticBox* settingsBox = new wxStaticBox(this, wxID_ANY, "Runtime Settings",
                                               wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    wxStaticBoxSizer* settingsSizer = new wxStaticBoxSizer(settingsBox, wxVERTICAL);
    rightColumn->Add(settingsSizer, 0, wxALL, 5);
    topSizer->Add(rightColumn, 0, 0, 0);

    fpsText = new wxStaticText(this, wxID_ANY, "FPS: 00.0000", wxDefaultPosition, wxDefaultSize, 0,
                               "staticText");
    fpsText->SetToolTip("The frames per second of the volume renderer (fixd at 60fps).");
    settingsSizer->Add(fpsText, 0, wxBOTTOM, 5);
    settings = std::make_unique<SettingsPanel>(this, renderer);
    settings->BuildSettings(settingsSizer);
    BuildDataSetRows(settingsSizer);
    settings->BuildCropSection(rightColumn);

    transferFunctionWidget = new TransferFunctionWidget(this);
    // Notifies at once: the renderer's transfer-function texture is built from the default
    // channels here, while the canvas's context is current.
    transferFunctionWidget->SetListener(renderer);
    leftColumn->Add(transferFunctionWidget, 0, wxALIGN_CENTER | wxBOTTOM, 5);

    // Files dropped anywhere on the window open as from the command line: each window that
    // can be dropped on gets a target of its own.
    for (wxWindow* window : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(renderer),
                             static_cast<wxWindow*>(transferFunctionWidget),
                             static_cast<wxWindow*>(transferFunctionWidget->GetPlot())})
        window->SetDropTarget(new FileDropTarget(this));

    SetSizerAndFit(topSizer);
    Layout();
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
}

MainWindow::~MainWindow() = default;

namespace
{
wxStaticText* NewLabel(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                            "staticText");
}

}  // namespace

void MainWindow::BuildDataSetRows(wxStaticBoxSizer* settingsSizer)
{
    settingsSizer->AddSpacer(10);
    settingsSizer->Add(NewLabel(this, "Data Set"), 0, wxALIGN_CENTER, 0);
    dataSetNameText = NewLabel(this, "(none)");
    settingsSizer->Add(dataSetNameText, 0, wxALIGN_CENTER, 0);
    dataSetSizeText = NewLabel(this, "0x0x0");
    settingsSizer->Add(dataSetSizeText, 0, wxALIGN_CENTER, 0);
    // Type and value range of data that are not plain bytes, and notes about the load.
    dataSetTypeText = NewLabel(this, "");
    settingsSizer->Add(dataSetTypeText, 0, wxALIGN_CENTER, 0);
    dataSetNoteText = NewLabel(this, "");
    dataSetNoteText->SetToolTip("A note on the loaded data set, e.g. a raw file shorter than its "
                                "size, whose missing samples read as 0.");
    settingsSizer->Add(dataSetNoteText, 0, wxALIGN_CENTER, 0);
    settingsSizer->AddSpacer(10);
    wxButton* load = new wxButton(this, ID_LOAD_DATA_SET, "Load...", wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, "button");
    load->SetToolTip("Loads a data set.");
    settingsSizer->Add(load, 0, wxALIGN_CENTER, 0);
}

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

    renderer->SetFrameTime(realTime ? dt : 0.016666666f);
    renderer->Draw();
    UpdateEditMenu();
    if (passesBeforeOnDemand > 0 && --passesBeforeOnDemand == 0)
        ApplyCheckBox(ID_REAL_TIME, false);
    event.RequestMore(true);
}

void MainWindow::UpdateEditMenu()
{
    // GTK asks for a menu's state only when the menu opens, but the shortcut of a disabled item
    // does nothing: Undo and Redo are brought up to date as soon as what they can do changes.
    if (!transferFunctionWidget)
        return;
    const TransferFunctionPlot* plot = transferFunctionWidget->GetPlot();
    const int state = (plot->CanUndo() ? 1 : 0) | (plot->CanRedo() ? 2 : 0);
    if (state == editMenuState)
        return;
    editMenuState = state;
    DoMenuUpdates(editMenu);
}

void MainWindow::OnSize(wxSizeEvent&)
{
    // The frame is laid out at construction and after resolution changes and loads only.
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
    transferFunctionWidget->GetPlot()->Undo();
}

void MainWindow::OnRedo(wxCommandEvent&)
{
    transferFunctionWidget->GetPlot()->Redo();
}

void MainWindow::OnUpdateUndo(wxUpdateUIEvent& event)
{
    event.Enable(transferFunctionWidget && transferFunctionWidget->GetPlot()->CanUndo());
}

void MainWindow::OnUpdateRedo(wxUpdateUIEvent& event)
{
    event.Enable(transferFunctionWidget && transferFunctionWidget->GetPlot()->CanRedo());
}

void MainWindow::BuildViewMenu(wxMenuBar* menuBar)
{
    wxMenu* viewMenu = new wxMenu();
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
    menuBar->Append(viewMenu, "&View");
}

void MainWindow::OnResetView(wxCommandEvent&)
{
    renderer->SetCamera(StartCamera());
}

void MainWindow::OnAxisView(wxCommandEvent& event)
{
    // The ids run in the order of AxisView.
    const auto view = static_cast<AxisView>(event.GetId() - ID_VIEW_FRONT);
    renderer->SetCamera(AxisViewCamera(renderer->GetCamera(), view));
}

void MainWindow::OnResolution(wxCommandEvent& event)
{
    static const wxSize resolutions[] = {wxSize(320, 240), wxSize(640, 480), wxSize(800, 600),
                                         wxSize(1024, 768)};
    const int index = event.GetSelection();
    if (index >= 0 && index < 4)
        renderer->Resize(resolutions[index].x, resolutions[index].y);
    // The canvas is pinned to its size; fitting sizes the frame to what the sizer then needs,
    // never below the minimum size the frame got at construction.
    Fit();
    Layout();
    Fit();
    KeepFrameOnScreen();
    Refresh(true);
}

void MainWindow::OnRealTime(wxCommandEvent& event)
{
    realTime = event.IsChecked();
    renderer->SetOnlyOnChange(!realTime);
    transferFunctionWidget->SetDeferUpdates(!realTime);
}

void MainWindow::OnLoadDataSet(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Load Data Set",
                        dataSetFolder.empty() ? DefaultDataSetFolder() : dataSetFolder, "",
                        DATA_SET_WILDCARD, wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                        wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    dataSetFolder = wxFileName(dialog.GetPath()).GetPath();
    LoadDataSetFile(dialog.GetPath());
}

namespace
{

wxString RangeText(const VolumeInfo& info)
{
    if (info.integer)
        return wxString::Format("%s, %.0f to %.0f", info.typeName, info.minimum, info.maximum);
    return wxString::Format("%s, %g to %g", info.typeName, info.minimum, info.maximum);
}

}  // namespace

namespace
{

// Shown by tests' hook once a load's progress dialog is up.
std::function<void(wxDialog*)> loadDialogHook;

// What a data set load tells while it runs: for the first half second nothing but repaints,
// then a "Loading" dialog naming the stage and the file, with a Cancel button.
class LoadProgressDialog final : public LoadProgress
{
public:
    // Shows the busy message "Loading <name>..." at once; the dialog takes its place later.
    LoadProgressDialog(wxWindow* parent, const wxString& name)
        : parent(parent),
          name(name),
          busy(std::make_unique<wxBusyInfo>("Loading " + name + "...", parent))
    {
    }

    bool Update(LoadStage stage, double done) override
    {
        const wxString message = StageText(stage) + ": " + name;
        if (!dialog)
        {
            if (clock.Time() < 500)
            {
                // Repaints only: the user's input waits for the dialog, which takes it.
                if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                    loop->YieldFor(wxEVT_CATEGORY_UI);
                return true;
            }
            busy.reset();
            dialog = std::make_unique<wxProgressDialog>("Loading", message, 1000, parent,
                                                        wxPD_APP_MODAL | wxPD_CAN_ABORT);
            shownMessage = message;
            if (loadDialogHook)
                loadDialogHook(dialog.get());
        }
        // Below the maximum, which would turn the dialog into a finished one.
        const int value = std::clamp(int(done * 1000.0), 0, 999);
        const bool goOn = dialog->Update(value, message == shownMessage ? wxString() : message);
        shownMessage = message;
        return goOn;
    }

private:
    static wxString StageText(LoadStage stage)
    {
        switch (stage)
        {
            case LoadStage::Reading: return "Reading";
            case LoadStage::Downsampling: return "Averaging to a lower resolution";
            case LoadStage::Filling: return "Mapping values and computing gradients";
            case LoadStage::Uploading: return "Uploading";
        }
        return wxString();
    }

    wxWindow* parent;
    wxString name;
    std::unique_ptr<wxBusyInfo> busy;
    wxStopWatch clock;
    std::unique_ptr<wxProgressDialog> dialog;
    wxString shownMessage;
};

}  // namespace

void MainWindow::SetLoadDialogHookForTesting(std::function<void(wxDialog*)> hook)
{
    loadDialogHook = std::move(hook);
}

bool MainWindow::LoadDataSetFile(const wxString& path)
{
    // One load at a time: the dialog of a running load takes the input, but a file can still
    // arrive from elsewhere (a drop, the command line) while its events are handled.
    if (loading)
        return false;
    loading = true;
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{loading};

    const wxString name = wxFileName(path).GetFullName();
    wxWindowDisabler disabler;
    const wxString folder = path.Left(path.length() - name.length());
    VolumeInfo info{};
    {
        LoadProgressDialog progress(this, name);
        if (!renderer->LoadDataSet(std::string(name.fn_str()), std::string(folder.fn_str()), &info,
                                   &progress))
            return false;
    }

    unsigned int histogram[256];
    renderer->GetHistogram(histogram, 256);
    transferFunctionWidget->SetHistogram(histogram);
    transferFunctionWidget->GetPlot()->SetDataRange(info.mapped, info.minimum, info.maximum,
                                                    info.integer);
    dataSetSizeText->SetLabel(wxString::Format("%dx%dx%d", static_cast<int>(info.width),
                                               static_cast<int>(info.height),
                                               static_cast<int>(info.depth)));
    dataSetNameText->SetLabel(name);
    dataSetTypeText->SetLabel(info.mapped ? RangeText(info) : wxString());
    // A note that does not stop the user: the previous one goes with the next good load. Its
    // two clauses on two lines, so that it stays within the settings box.
    wxString note = ShortRawFileNote(info.bytesRead, info.size);
    note.Replace("; ", ";\n");
    if (info.volumeCount > 1)
        note = wxString::Format("first of %llu volumes shown",
                                static_cast<unsigned long long>(info.volumeCount));
    if (info.halvings > 0)
    {
        // The sizes on a line of their own, like the clauses above.
        wxString halved =
            wxString::FromUTF8(DownsampleNote(info.halvings, {info.width, info.height, info.depth},
                                              {info.shownWidth, info.shownHeight, info.shownDepth})
                                   .c_str());
        halved.Replace(": ", ":\n");
        note = note.empty() ? halved : note + "\n" + halved;
    }
    dataSetNoteText->SetLabel(note);
    settings->ShowFirstDataSet();
    wxFileName absolute(path);
    absolute.MakeAbsolute();
    fileHistory->AddFileToHistory(absolute.GetFullPath());
    Layout();
    if (verbose)
    {
        wxString line = wxString::Format("loaded %s: %s", name, dataSetSizeText->GetLabel());
        if (info.mapped)
            line += ", " + RangeText(info);
        std::printf("%s\n", line.utf8_str().data());
        std::fflush(stdout);
    }
    return true;
}

void MainWindow::LoadTransferFunctionFile(const wxString& path)
{
    wxWindowDisabler disabler;
    wxBusyInfo busy("Loading " + wxFileName(path).GetFullName() + "...", this);
    transferFunctionWidget->GetPlot()->LoadPlot(path.fn_str());
}

void MainWindow::OpenFiles(const wxArrayString& paths)
{
    for (const wxString& path : paths)
    {
        if (HasPlotExtension(path))
            LoadTransferFunctionFile(path);
        else
            LoadDataSetFile(path);
    }
}
