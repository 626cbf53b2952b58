// The application object and the main window with its frame loop and settings box.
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
#include "TexelBlock.h"
#include "TransferFunctionWidget.h"

// ---------------------------------------------------------------------------
// VolumeRenderingApp
// ---------------------------------------------------------------------------

VolumeRenderingApp::~VolumeRenderingApp() = default;

bool VolumeRenderingApp::OnInit()
{
    wxArrayString arguments;
    for (int i = 1; i < argc; ++i)
        arguments.Add(argv[i]);
    // main() has refused a bad command line and answered "--help" before the toolkit started.
    CommandLine line;
    wxString error;
    ParseCommandLine(arguments, &line, &error);
    mainWindow = new MainWindow("HalcosaRendering", true);
    mainWindow->Show(true);
    mainWindow->SetVerbose(line.verbose);
    wxArrayString files;
    if (!line.dataSet.empty())
        files.Add(line.dataSet);
    if (!line.plot.empty())
        files.Add(line.plot);
    // Once the window is on screen and its canvas ready, as if the user had opened them.
    if (!files.empty())
        mainWindow->CallAfter([window = mainWindow, files] { window->OpenFiles(files); });
    return true;
}

// ---------------------------------------------------------------------------
// Command line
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

bool ParseCommandLine(const wxArrayString& arguments, CommandLine* line, wxString* error)
{
    *line = CommandLine();
    bool options = true;
    for (const wxString& argument : arguments)
    {
        if (options && argument == "--")
        {
            options = false;
            continue;
        }
        if (options && (argument == "-h" || argument == "--help"))
        {
            line->help = true;
            continue;
        }
        if (options && (argument == "-v" || argument == "--verbose"))
        {
            line->verbose = true;
            continue;
        }
        if (options && argument.StartsWith("-") && argument != "-")
        {
            *error = "unknown option '" + argument + "'";
            return false;
        }
        wxString& slot = HasPlotExtension(argument) ? line->plot : line->dataSet;
        if (!slot.empty())
        {
            *error = HasPlotExtension(argument) ? "more than one transfer function given"
                                                : "more than one data set given";
            return false;
        }
        slot = argument;
    }
    return true;
}

wxString CommandLineUsage()
{
    return "Usage: HalcosaRendering [FILE [PLOT]]\n"
           "       HalcosaRendering --render OUT.png DATA [--plot FILE] [--planes N]\n"
           "                        [--size WxH] [--turn AZ,EL] [--zoom F] [--background R,G,B]\n"
           "  FILE  a data set to load at start: a .vt description, NIfTI (.nii, .nii.gz, .hdr),\n"
           "        NRRD (.nrrd, .nhdr), MetaImage (.mhd, .mha) or a DICOM file of a series\n"
           "  PLOT  a transfer function (.plot) to load at start\n"
           "  -v, --verbose  print a line for every data set loaded\n"
           "  -h, --help     print this text\n"
           "Batch rendering: draws the data set DATA as the view would show it and writes the\n"
           "picture to OUT.png without showing a window (an X display is still needed, e.g.\n"
           "xvfb-run), then ends with status 0; on an error it prints it and ends with status 1\n"
           "(a file that cannot be read or written) or 2 (a mistake in the command line).\n"
           "  --plot FILE          transfer function (default: the grey ramp)\n"
           "  --planes N           slicing planes, 1 to 512 (default 256)\n"
           "  --size WxH           image size in pixels, each side 16 to the driver's limit\n"
           "                       (default 640x480, the view's default size)\n"
           "  --turn AZ,EL         degrees, -360 to 360 each, to turn the camera from its start:\n"
           "                       first AZ about the vertical axis through the volume's centre\n"
           "                       (positive moves the eye to the right, like the D key), then\n"
           "                       EL about the camera's horizontal axis (positive raises the\n"
           "                       eye, like the W key); default 0,0\n"
           "  --zoom F             0.1 to 5: the eye's distance to the centre divided by F\n"
           "                       (above 1 nearer; default 1)\n"
           "  --background R,G,B   background colour, 0 to 255 each (default 0,0,0)\n";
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

double ParseLightComponent(const wxString& text)
{
    double value = 0.0;
    if (!text.ToDouble(&value) || !std::isfinite(value))
        return 0.0;
    return value;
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
    EVT_COMMAND_SCROLL(ID_PLANES, MainWindow::OnPlanesScroll)
    EVT_COMBOBOX(ID_RESOLUTION, MainWindow::OnResolution)
    EVT_CHECKBOX(ID_DRAW_CUBE, MainWindow::OnDrawCube)
    EVT_CHECKBOX(ID_DRAW_OUTLINE, MainWindow::OnDrawOutline)
    EVT_CHECKBOX(ID_DRAW_PLANES, MainWindow::OnDrawPlanes)
    EVT_CHECKBOX(ID_USE_TEXTURE, MainWindow::OnUseTexture)
    EVT_CHECKBOX(ID_DETACH_CAMERA, MainWindow::OnDetachCamera)
    EVT_CHECKBOX(ID_REAL_TIME, MainWindow::OnRealTime)
    EVT_CHECKBOX(ID_OPACITY_CORRECTION, MainWindow::OnOpacityCorrection)
    EVT_CHECKBOX(ID_FAST_INTERACTION, MainWindow::OnFastInteraction)
    EVT_CHECKBOX(ID_HIGH_PRECISION, MainWindow::OnHighPrecision)
    EVT_CHECKBOX(ID_PRE_INTEGRATION, MainWindow::OnPreIntegration)
    EVT_BUTTON(ID_RESET_CROP, MainWindow::OnResetCrop)
    EVT_BUTTON(ID_SET_LIGHT, MainWindow::OnSetLight)
    EVT_BUTTON(ID_RESET_LIGHT, MainWindow::OnResetLight)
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
    BuildSettings(settingsSizer);
    BuildDataSetRows(settingsSizer);
    BuildCropSection(rightColumn);
    Bind(wxEVT_SLIDER, &MainWindow::OnCropSlider, this, ID_CROP_FIRST, ID_CROP_LAST);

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

wxCheckBox* NewCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, bool checked,
                        const wxString& tooltip)
{
    wxCheckBox* box = new wxCheckBox(parent, id, label, wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, "check");
    box->SetValue(checked);
    box->SetToolTip(tooltip);
    return box;
}

wxTextCtrl* NewLightField(wxWindow* parent, const wxString& value, const wxString& tooltip)
{
    wxTextCtrl* field = new wxTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, wxSize(60, -1),
                                       0, wxDefaultValidator, "text");
    field->SetToolTip(tooltip);
    return field;
}
}  // namespace

ColorBox* MainWindow::AddSwatch(wxGridSizer* grid, const char* label, wxWindowID id,
                                const Color& color, const char* tooltip)
{
    grid->Add(NewLabel(this, label), 0, wxALIGN_RIGHT, 0);
    ColorBox* box = new ColorBox(this, id, color);
    box->SetListener(this);
    box->SetToolTip(tooltip);
    grid->Add(box, 0, 0, 0);
    return box;
}

void MainWindow::BuildSettings(wxStaticBoxSizer* settingsSizer)
{
    // Resolution
    const wxString resolutions[] = {"320x240", "640x480", "800x600", "1024x768"};
    wxComboBox* resolution =
        new wxComboBox(this, ID_RESOLUTION, "Resolution", wxDefaultPosition, wxDefaultSize, 4,
                       resolutions, wxCB_READONLY | wxCB_DROPDOWN, wxDefaultValidator, "comboBox");
    resolution->SetSelection(1);
    resolution->SetToolTip("Select the resolution of the volume renderer.");
    wxBoxSizer* resolutionRow = new wxBoxSizer(wxHORIZONTAL);
    resolutionRow->Add(NewLabel(this, "Resolution: "), 0, wxALIGN_CENTER | wxBOTTOM, 4);
    resolutionRow->Add(resolution, 0, 0, 0);
    settingsSizer->Add(resolutionRow, 0, wxBOTTOM, 5);

    // Drawing switches and colours
    wxGridSizer* grid = new wxGridSizer(2, 0, 0);
    grid->Add(NewCheckBox(this, ID_DRAW_CUBE, "Draw Cube", false,
                          "Enable/Diable drawing the faces of the bonding cube."),
              0, 0, 0);
    grid->Add(NewCheckBox(this, ID_DRAW_OUTLINE, "Draw Outline", true,
                          "Enable/Diable drawing the outline of the bonding cube."),
              0, 0, 0);
    grid->Add(NewCheckBox(this, ID_DRAW_PLANES, "Draw Planes", true,
                          "Enable/Diable drawing the volume slicing planes."),
              0, 0, 0);
    grid->Add(NewCheckBox(this, ID_USE_TEXTURE, "Use Texture", false,
                          "Enable/Diable display of the loaded data set."),
              0, 0, 0);
    grid->Add(NewCheckBox(this, ID_DETACH_CAMERA, "Detach Camera", false,
                          "Detach/Attach slicing planes to the viewing direction of the camera."),
              0, 0, 0);
    grid->Add(NewCheckBox(this, ID_REAL_TIME, "Real-Time", true,
                          "Disable to only render the volume data set when something changes."),
              0, 0, 0);
    grid->Add(NewCheckBox(this, ID_OPACITY_CORRECTION, "Opacity Correction", false,
                          "Keep the look of the volume the same at any number of planes: the "
                          "opacities are made for 256 planes and adjusted to the planes drawn."),
              0, 0, 0);
    grid->Add(NewCheckBox(this, ID_FAST_INTERACTION, "Fast Interaction", true,
                          "Draw fewer planes while you turn, zoom or edit the transfer function, "
                          "and the full picture as soon as you stop."),
              0, 0, 0);
    // Where the driver has no offscreen buffer, the box stays unticked and cannot be ticked.
    wxCheckBox* highPrecision =
        NewCheckBox(this, ID_HIGH_PRECISION, "High Precision", renderer->IsHighPrecision(),
                    "Blend the planes in a more precise picture before showing it, so that many "
                    "faint planes add up without bands or darkening. Untick to blend straight "
                    "into the window, which is a little faster.");
    highPrecision->Enable(renderer->IsHighPrecisionAvailable());
    grid->Add(highPrecision, 0, 0, 0);
    grid->Add(NewCheckBox(this, ID_PRE_INTEGRATION, "Pre-Integration", false,
                          "Colour each plane by the data values over the whole slab around it, "
                          "not just at the plane: no rings where the transfer function changes "
                          "sharply, thin layers between planes shown. Slower."),
              0, 0, 0);
    grid->Add(0, 0);
    grid->Add(0, 0);
    backgroundColorBox =
        AddSwatch(grid, "Backgound Color   ", ID_BACKGROUND_COLOR, Color(0.0f, 0.0f, 0.0f),
                  "Set the background color of the volume renderer.");
    cubeColorBox = AddSwatch(grid, "Cube Color   ", ID_CUBE_COLOR, Color(0.0f, 0.0f, 1.0f),
                             "Set the color of the bounding cube faces.");
    outlineColorBox = AddSwatch(grid, "Outline Color   ", ID_OUTLINE_COLOR, Color(0.0f, 0.0f, 1.0f),
                                "Set the color of the bounding cube outline.");
    planeColorBox = AddSwatch(grid, "Plane Color   ", ID_PLANE_COLOR, Color(0.5f, 0.5f, 0.5f),
                              "Set the color of the slicing planes.");
    lightColorBox =
        AddSwatch(grid, "Light Color   ", ID_LIGHT_COLOR, Color(1.0f, 1.0f, 1.0f),
                  "Set the color of the directional light used by the volume renderer.");
    settingsSizer->Add(grid, 0, wxALIGN_CENTER, 0);
    settingsSizer->AddSpacer(10);

    // Light direction
    settingsSizer->Add(NewLabel(this, "Light Direction"), 0, wxALIGN_CENTER | wxBOTTOM, 5);
    lightXText = NewLightField(this, "0.0", "Set the x component of the light direction vector.");
    lightYText = NewLightField(this, "0.0", "Set the y component of the light direction vector.");
    lightZText = NewLightField(this, "1.0", "Set the z component of the light direction vector.");
    wxBoxSizer* lightRow = new wxBoxSizer(wxHORIZONTAL);
    lightRow->Add(NewLabel(this, "X:"), 0, wxALIGN_CENTER_VERTICAL, 0);
    lightRow->Add(lightXText, 0, 0, 0);
    lightRow->AddSpacer(10);
    lightRow->Add(NewLabel(this, "Y:"), 0, wxALIGN_CENTER_VERTICAL, 0);
    lightRow->Add(lightYText, 0, 0, 0);
    lightRow->AddSpacer(10);
    lightRow->Add(NewLabel(this, "Z:"), 0, wxALIGN_CENTER_VERTICAL, 0);
    lightRow->Add(lightZText, 0, 0, 0);
    settingsSizer->Add(lightRow, 0, wxALIGN_CENTER, 0);

    wxButton* resetLight = new wxButton(this, ID_RESET_LIGHT, "Reset", wxDefaultPosition,
                                        wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, "button");
    resetLight->SetToolTip("Resets the light direction to its default setting.");
    wxButton* setLight = new wxButton(this, ID_SET_LIGHT, "Set", wxDefaultPosition, wxDefaultSize,
                                      wxBU_EXACTFIT, wxDefaultValidator, "button");
    setLight->SetToolTip("Sets the light direction.");
    wxBoxSizer* lightButtons = new wxBoxSizer(wxHORIZONTAL);
    lightButtons->Add(resetLight, 0, 0, 0);
    lightButtons->AddSpacer(5);
    lightButtons->Add(setLight, 0, 0, 0);
    settingsSizer->Add(lightButtons, 0, wxALIGN_CENTER | wxTOP, 4);
    settingsSizer->AddSpacer(10);

    // Slicing planes
    settingsSizer->Add(NewLabel(this, "Planes"), 0, wxALIGN_CENTER, 0);
    wxSlider* planes =
        new wxSlider(this, ID_PLANES, 1, 1, 512, wxDefaultPosition, wxSize(230, -1),
                     wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_LABELS, wxDefaultValidator, "slider");
    planes->SetToolTip("Sets the number of slicing planes.");
    settingsSizer->Add(planes, 0, wxALIGN_CENTER, 0);
}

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

void MainWindow::OnPlanesScroll(wxScrollEvent& event)
{
    renderer->SetNumberOfPlanes(event.GetPosition());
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

void MainWindow::OnDrawCube(wxCommandEvent& event)
{
    renderer->SetDrawFaces(event.IsChecked());
}

void MainWindow::OnDrawOutline(wxCommandEvent& event)
{
    renderer->SetDrawOutline(event.IsChecked());
}

void MainWindow::OnDrawPlanes(wxCommandEvent& event)
{
    renderer->SetDrawPlanes(event.IsChecked());
}

void MainWindow::OnUseTexture(wxCommandEvent& event)
{
    renderer->SetUseTexture(event.IsChecked());
}

void MainWindow::OnDetachCamera(wxCommandEvent&)
{
    renderer->TogglePlanesFollowCamera();
}

void MainWindow::OnRealTime(wxCommandEvent& event)
{
    realTime = event.IsChecked();
    renderer->SetOnlyOnChange(!realTime);
    transferFunctionWidget->SetDeferUpdates(!realTime);
}

void MainWindow::OnOpacityCorrection(wxCommandEvent& event)
{
    renderer->SetOpacityCorrection(event.IsChecked());
}

void MainWindow::OnFastInteraction(wxCommandEvent& event)
{
    renderer->SetFastInteraction(event.IsChecked());
}

void MainWindow::OnHighPrecision(wxCommandEvent& event)
{
    renderer->SetHighPrecision(event.IsChecked());
}

void MainWindow::OnPreIntegration(wxCommandEvent& event)
{
    renderer->SetPreIntegration(event.IsChecked());
}

void MainWindow::BuildCropSection(wxSizer* column)
{
    wxStaticBox* box =
        new wxStaticBox(this, wxID_ANY, "Crop", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    wxStaticBoxSizer* cropSizer = new wxStaticBoxSizer(box, wxVERTICAL);
    wxFlexGridSizer* grid = new wxFlexGridSizer(3, 2, 4);
    const char* const axes[] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis)
    {
        grid->Add(NewLabel(this, wxString(axes[axis]).Upper()), 0, wxALIGN_CENTER_VERTICAL, 0);
        for (int end = 0; end < 2; ++end)
        {
            wxSlider* slider = new wxSlider(
                this, ID_CROP_FIRST + 2 * axis + end, end == 0 ? 0 : 100, 0, 100, wxDefaultPosition,
                wxSize(110, -1), wxSL_HORIZONTAL, wxDefaultValidator, "slider");
            slider->SetToolTip(wxString::Format(
                "The %s end of the part of the data set drawn along %s, in percent of its size.",
                end == 0 ? "lower" : "upper", axes[axis]));
            grid->Add(slider, 0, 0, 0);
        }
    }
    cropSizer->Add(grid, 0, wxALIGN_CENTER, 0);
    wxButton* reset = new wxButton(this, ID_RESET_CROP, "Reset", wxDefaultPosition, wxDefaultSize,
                                   0, wxDefaultValidator, "button");
    reset->SetToolTip("Draw the whole data set again.");
    cropSizer->Add(reset, 0, wxALIGN_CENTER | wxTOP, 4);
    column->Add(cropSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
}

void MainWindow::ApplyCropRange(const CropRange& crop)
{
    const CropRange valid = ValidCropRange(crop);
    for (int axis = 0; axis < 3; ++axis)
        for (int end = 0; end < 2; ++end)
            if (auto* slider = dynamic_cast<wxSlider*>(FindWindow(ID_CROP_FIRST + 2 * axis + end)))
                slider->SetValue(static_cast<int>(
                    std::lround(100.0f * (end == 0 ? valid.min[axis] : valid.max[axis]))));
    renderer->SetCropRange(valid);
}

void MainWindow::OnCropSlider(wxCommandEvent& event)
{
    const int index = event.GetId() - ID_CROP_FIRST;
    const int axis = index / 2;
    wxSlider* sliders[6] = {};
    for (int i = 0; i < 6; ++i)
        sliders[i] = dynamic_cast<wxSlider*>(FindWindow(ID_CROP_FIRST + i));
    if (std::find(std::begin(sliders), std::end(sliders), nullptr) != std::end(sliders))
        return;
    // The other end of the moved one's axis follows it rather than cross it.
    wxSlider* lower = sliders[2 * axis];
    wxSlider* upper = sliders[2 * axis + 1];
    if (lower->GetValue() > upper->GetValue())
    {
        if (index % 2 == 0)
            upper->SetValue(lower->GetValue());
        else
            lower->SetValue(upper->GetValue());
    }
    CropRange crop;
    for (int a = 0; a < 3; ++a)
    {
        crop.min[a] = static_cast<float>(sliders[2 * a]->GetValue()) / 100.0f;
        crop.max[a] = static_cast<float>(sliders[2 * a + 1]->GetValue()) / 100.0f;
    }
    renderer->SetCropRange(crop);
}

void MainWindow::OnResetCrop(wxCommandEvent&)
{
    ApplyCropRange(CropRange());
}

void MainWindow::ShowLightDirection()
{
    lightXText->SetValue(wxString::Format("%f", lightDirection.x));
    lightYText->SetValue(wxString::Format("%f", lightDirection.y));
    lightZText->SetValue(wxString::Format("%f", lightDirection.z));
}

void MainWindow::OnResetLight(wxCommandEvent&)
{
    lightDirection = Vector3(0.0f, 0.0f, 1.0f);
    ShowLightDirection();
    renderer->SetLightDirection(lightDirection);
}

void MainWindow::OnSetLight(wxCommandEvent&)
{
    const double x = ParseLightComponent(lightXText->GetLineText(0));
    const double y = ParseLightComponent(lightYText->GetLineText(0));
    const double z = ParseLightComponent(lightZText->GetLineText(0));
    const Vector3 v(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    const float length = Length(v);
    if (length != 0.0f)
    {
        if (std::isfinite(length))
        {
            lightDirection = v / length;
        }
        else
        {
            // Components beyond single precision: normalise in double so the light keeps its
            // direction instead of turning into infinities or zeros. Scaled by the largest
            // component first, since squares of numbers above about 1e154 overflow even in
            // double.
            const double largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
            const double sx = x / largest, sy = y / largest, sz = z / largest;
            const double l = std::sqrt(sx * sx + sy * sy + sz * sz);
            lightDirection = Vector3(static_cast<float>(sx / l), static_cast<float>(sy / l),
                                     static_cast<float>(sz / l));
        }
        renderer->SetLightDirection(lightDirection);
    }
    ShowLightDirection();
}

void MainWindow::OnColorChanged(const ColorBox* box, const Color& color)
{
    if (box == backgroundColorBox)
        renderer->SetBackgroundColor(color);
    else if (box == cubeColorBox)
        renderer->SetCubeColor(color);
    else if (box == outlineColorBox)
        renderer->SetOutlineColor(color);
    else if (box == planeColorBox)
        renderer->SetPlaneColor(color);
    else if (box == lightColorBox)
        renderer->SetLightColor(color);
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
    ShowFirstDataSet();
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
