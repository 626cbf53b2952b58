// The application object and the main window with its frame loop and settings box.
#pragma once

#include <wx/aboutdlg.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/longlong.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

class HalcosaRenderer;
class MainWindow;

class VolumeRenderingApp : public wxApp
{
public:
    ~VolumeRenderingApp() override;
    bool OnInit() override;

private:
    MainWindow* mainWindow = nullptr;  // not owned: the toolkit destroys top-level windows
};

// Milliseconds the frame loop sleeps after a pass that came `elapsed` ms after the previous
// one: 16.666666 - elapsed truncated while elapsed < 16, else 0. A clock that went backwards
// (negative elapsed) counts as 0 ms, so the loop never sleeps longer than one frame.
unsigned FrameSleepMilliseconds(wxLongLong elapsed);

// "FPS: " and the rate with six significant digits, as %g writes it ("FPS: 59.9401").
wxString FormatFrameRate(float fps);

class MainWindow : public wxFrame
{
public:
    explicit MainWindow(const wxString& title);
    ~MainWindow() override;

    // For tests and tools: the windows the frame addresses.
    HalcosaRenderer* GetRenderer() const { return renderer; }
    wxStaticText* GetFpsText() const { return fpsText; }
    float GetFps() const { return fps; }
    const wxAboutDialogInfo& GetAboutInfo() const { return aboutInfo; }

private:
    void OnIdle(wxIdleEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);

    wxAboutDialogInfo aboutInfo;
    HalcosaRenderer* renderer = nullptr;
    wxBoxSizer* topSizer = nullptr;
    wxStaticText* fpsText = nullptr;
    bool realTime = true;
    float frameTimeSum = 0.0f;
    float fps = 0.0f;
    wxLongLong lastTime;
    wxLongLong currentTime;
    int frameCount = 0;

    wxDECLARE_EVENT_TABLE();
};
