// Test harness: a wx application under the X server, a window with a current GL context,
// pixel read-back, recorded modal dialogs and real input.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <wx/colordlg.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/modalhook.h>

#include "Camera.h"
#include "HalcosaRenderer.h"
#include "TransferPlotChangeListner.h"

class RendererCanvas;
class TransferFunctionWidget;
class MainWindow;

namespace harness
{

// A frame at the screen's corner holding a canvas of width x height over a transfer-function
// panel that feeds it, shown and settled (the canvas's context current), with "Use Texture" on
// and the outline off: the set-up of tests that read the volume's pictures back.
struct CanvasFrame
{
    wxFrame* frame = nullptr;
    RendererCanvas* renderer = nullptr;
    TransferFunctionWidget* panel = nullptr;

    // Makes and shows the frame.
    void Open(const wxString& title, int width, int height);
    // Hides and destroys the frame, and lets the toolkit finish with it.
    void Close();
};

// Starts the toolkit (once per process). Returns false when no display can be opened.
bool InitWx(int& argc, char** argv);
void ShutdownWx();

// Lets the toolkit handle what is pending (paint, size, input) for about the given time, and
// deletes the windows closed with Destroy() meanwhile.
void Pump(int milliseconds = 50);

// A shown frame holding a plain wxGLCanvas whose context is current and GLEW initialised,
// for testing the GL owner classes without the renderer. One per process is enough.
class GLWindow
{
public:
    static GLWindow& Get();
    void MakeCurrent();
    wxFrame* Frame() const { return frame; }
    wxGLCanvas* Canvas() const { return canvas; }
    wxGLContext* Context() const { return context; }

private:
    GLWindow();
    wxFrame* frame = nullptr;
    wxGLCanvas* canvas = nullptr;
    wxGLContext* context = nullptr;
};

// Lets a canvas that was made current before it was realised take its real size: the
// software driver re-reads the window's geometry at a buffer swap. Pumps, swaps once and
// makes the context current again.
void Settle(wxGLCanvas* canvas, wxGLContext* context);

// RGBA pixels, bottom row first, as glReadPixels returns them.
struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // (x, y) in window coordinates: y = 0 is the top row.
    const uint8_t* At(int x, int y) const { return &rgba[4 * ((height - 1 - y) * width + x)]; }
    bool SavePng(const std::string& path) const;
};

// Reads what the current context's window shows on screen (after the last swap), through
// the X server; alpha is 255.
Pixels ReadFrontBuffer(int width, int height);
// Reads the back buffer of the current context.
Pixels ReadBackBuffer(int width, int height);

// Every modal dialog shown while it lives is recorded and answered without being shown.
// The answer is wxID_OK unless a handler says otherwise; the handler may also fill the
// dialog (for example the colour of a wxColourDialog) before it is "closed".
class ModalRecorder : public wxModalDialogHook
{
public:
    struct Record
    {
        wxString className;  // wx class name, e.g. "wxMessageDialog"
        wxString title;
        wxString message;  // message boxes only
        long style = 0;    // message boxes only
    };

    using Handler = std::function<int(wxDialog*)>;

    explicit ModalRecorder(Handler handler = Handler());
    ~ModalRecorder() override;

    const std::vector<Record>& Records() const { return records; }
    // Messages of the "ERROR" boxes in order.
    std::vector<std::string> ErrorMessages() const;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    Handler handler;
    std::vector<Record> records;
};

// A window pixel, y = 0 at the top.
struct ScreenPoint
{
    int x;
    int y;
};

// Where a point of the scene lands on a w x h canvas, through the camera's view and the
// projection the canvas loads.
ScreenPoint ProjectToWindow(const Camera& camera, const Point3& p, int w, int h);

// Makes an unshown wxColourDialog answer with the colour: wxGTK copies the colour back from
// its own chooser widget after an OK answer, so the widget is given the colour too.
void ChooseColour(wxColourDialog* dialog, const wxColour& colour);

// Real input through the XTEST extension, as a user's mouse and keyboard would give it.
namespace xinput
{
void MoveTo(int screenX, int screenY);
void Click(int button = 1);
void Press(int button = 1);
void Release(int button = 1);
// Holds down (or lets go of) the Control key, for clicks with Ctrl.
void HoldControl(bool down);
// Key by X keysym name, e.g. "Return", "ctrl+l" (modifiers joined with '+').
void Key(const std::string& combo);
void Type(const std::string& text);
void Flush();
// Taps the key of an X keysym with the modifiers held (and Shift where the keysym sits on the
// shifted level) on the given connection, for threads that keep one of their own.
void TapKeyOn(struct _XDisplay* display, unsigned long keysym,
              const std::vector<unsigned long>& modifiers);
}  // namespace xinput

// A new main window as the program opens it (its settings not remembered), shown, with its
// canvas settled at its real size. The caller destroys it.
MainWindow* ShowMainWindow();

// Makes the renderer's context current (windows that tests create may have changed it).
void MakeCurrent(RendererCanvas* renderer);

// What the toolkit sends when the user uses a control found by id among parent's children:
// a button's click; a check box's new state, set first; a radio box's, combo box's or choice's
// item, selected first. Fails the calling test when there is no such control.
void PressButton(wxWindow* parent, int id);
void SetCheckBox(wxWindow* parent, int id, bool checked);
void ChooseItem(wxWindow* parent, int id, int item);

// Counts the notifications of a transfer-function plot and keeps the last channels handed over.
struct CountingListener final : TransferPlotChangeListner
{
    int calls = 0;
    TransferChannels last;
    void OnTransferPlotChanged(const TransferChannels& channels) override
    {
        ++calls;
        last = channels;
    }
};

// Viewable windows at the top of the X server's tree (there is no window manager), larger than
// one pixel: override-redirect pop-ups (menus, tooltips, combo lists) when popups is true,
// ordinary top-level windows (frames, dialogs) otherwise. On a connection of its own.
int TopLevelWindowCount(bool popups);

// The shell command run as on a machine without a window system: DISPLAY and WAYLAND_DISPLAY
// unset for it (the tests themselves run on a display).
std::string WithoutDisplay(const std::string& command);

// The renderer's settings with `change` made to them, in one HalcosaRenderer::SetSettings;
// `told`, when given, names the row taken as a control's own event (see SetSettings).
Status Change(HalcosaRenderer& renderer, const std::function<void(RenderSettings&)>& change,
              const char* told = nullptr);
// The row of the table that holds the field of `settings` at that address; null for none.
const SettingRow* RowOfField(const RenderSettings& settings, const void* field);
// One setting given as its control gives it: taken as a change even when it stays (see
// SetSettings), so that it asks for a redraw as the control's event does.
template <class T, class V>
Status Set(HalcosaRenderer& renderer, T RenderSettings::*field, const V& value)
{
    RenderSettings settings = renderer.Settings();
    settings.*field = value;
    return renderer.SetSettings(settings, RowOfField(settings, &(settings.*field)));
}
// Textured planes composited front to back or not (see RenderSettings), given as Set gives a
// setting.
Status Composite(HalcosaRenderer& renderer, bool frontToBack, bool earlyTermination = true);
// The renderer's pacing and measuring with `change` made to them (see RendererTuning).
void Tune(HalcosaRenderer& renderer, const std::function<void(RendererTuning&)>& change);

// Path of a fresh temporary folder for the calling test.
std::string TempDir();
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);

}  // namespace harness
