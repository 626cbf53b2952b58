// The application object and the main window with its frame loop and settings box.
#include "MainWindow.h"

#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stockitem.h>
#include <wx/utils.h>

#include "HalcosaRenderer.h"

// ---------------------------------------------------------------------------
// VolumeRenderingApp
// ---------------------------------------------------------------------------

VolumeRenderingApp::~VolumeRenderingApp() = default;

bool VolumeRenderingApp::OnInit()
{
    mainWindow = new MainWindow("HalcosaRendering");
    mainWindow->Show(true);
    // Returning true lets the toolkit enter its event loop, whose idle events drive the drawing;
    // false would end the program here.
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
    // After the two checks elapsed lies in 0..15, so the low word holds it completely. 10 ms gives
    // 6.67 and a sleep of 6 ms, 15 ms gives a sleep of 1 ms.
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
wxEND_EVENT_TABLE()

MainWindow::MainWindow(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(800, 600),
              wxDEFAULT_FRAME_STYLE & ~wxRESIZE_BORDER, "frame")
{
    aboutInfo.SetName("Halcosa Rendering");
    aboutInfo.AddDeveloper("Quennick");
    aboutInfo.SetDescription(
        "The Halcosa Rendering program provides a Real-Time texture based approch for rendering volume data.");
    aboutInfo.SetVersion("v1.0");

    wxMenu* helpMenu = new wxMenu();
    helpMenu->Append(wxID_ABOUT, "About...", "Presents information about this application.", wxITEM_NORMAL);
    Connect(wxID_CLOSE, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(MainWindow::OnQuit));
    Connect(wxID_ABOUT, wxEVT_COMMAND_MENU_SELECTED, wxCommandEventHandler(MainWindow::OnAbout));
    // The frame takes over the menu bar and the bar takes over its menu, so neither is deleted
    // here.
    wxMenuBar* menuBar = new wxMenuBar();
    menuBar->Append(helpMenu, wxGetStockLabel(wxID_HELP));
    SetMenuBar(menuBar);

    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENUBAR));
    // The toolkit can make a GL context current only on a shown window, and the canvas constructor
    // does that at once, so the frame has to be visible before the canvas is created.
    Show(true);

    renderer = new HalcosaRenderer(this, 640, 480);

    topSizer = new wxBoxSizer(wxHORIZONTAL);
    wxBoxSizer* leftColumn = new wxBoxSizer(wxVERTICAL);
    leftColumn->Add(renderer, 0, wxALIGN_CENTER | wxALL, 5);
    topSizer->Add(leftColumn, 1, wxEXPAND, 5);

    wxBoxSizer* rightColumn = new wxBoxSizer(wxVERTICAL);
    wxStaticBox* settingsBox =
        new wxStaticBox(this, wxID_ANY, "Runtime Settings", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    wxStaticBoxSizer* settingsSizer = new wxStaticBoxSizer(settingsBox, wxVERTICAL);
    rightColumn->Add(settingsSizer, 0, wxALL, 5);
    topSizer->Add(rightColumn, 0, 0, 0);

    fpsText = new wxStaticText(this, wxID_ANY, "FPS: 00.0000", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    fpsText->SetToolTip("The frames per second of the volume renderer (fixd at 60fps).");
    settingsSizer->Add(fpsText, 0, wxBOTTOM, 5);

    SetSizerAndFit(topSizer);
    Layout();
    Centre(wxBOTH);
    // Without a start value the first idle pass would measure its time step from zero instead of
    // from now.
    currentTime = lastTime = wxGetLocalTimeMillis();
}

MainWindow::~MainWindow() = default;

// One pass of the frame loop: it waits out the rest of the 16 ms, measures the time step, renews
// the rate about once a second, then has the renderer draw.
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
        // The sleep may last longer than asked, so the clock is read again and the step includes
        // the real waiting time.
        currentTime = wxGetLocalTimeMillis();
        elapsed = currentTime - lastTime;
    }
    // A clock that went backwards gives no negative time step.
    if (elapsed < 0)
        elapsed = 0;
    const float dt = static_cast<float>(elapsed.ToDouble() / 1000.0);

    // Taken before drawing, so the drawing time counts towards the next pass: a frame that takes
    // 10 ms leaves about 6 ms of sleep.
    lastTime = currentTime;
    ++frameCount;
    frameTimeSum += dt;
    if (frameTimeSum >= 1.0f)
    {
        // The average over at least one second: 59 passes of 17 ms sum to 1.003 s and show about
        // 58.82.
        fps = static_cast<float>(frameCount) / frameTimeSum;
        frameCount = 0;
        frameTimeSum = 0.0f;
        fpsText->SetLabel(FormatFrameRate(fps));
    }

    renderer->SetFrameTime(realTime ? dt : 0.016666666f);
    renderer->Draw();
    // Without this request idle events would stop until the next user input, and the drawing with
    // them.
    event.RequestMore(true);
}

void MainWindow::OnSize(wxSizeEvent&)
{
    // The frame is laid out at construction and after resolution changes and loads only.
}

void MainWindow::OnQuit(wxCommandEvent&)
{
    // The argument forces the close, so a close handler cannot veto it.
    Close(true);
}

void MainWindow::OnAbout(wxCommandEvent&)
{
    wxAboutBox(aboutInfo);
}
