// Test harness: wx start-up, a GL window, pixel read-back, recorded modal dialogs and XTEST input.
#include "Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "RendererCanvas.h"
#include "MainWindow.h"
#include "TransferFunctionWidget.h"

namespace harness
{
namespace
{

// Adds to wxApp what a process without a main loop needs. Pump reaches DeleteDestroyedWindows
// through a dynamic_cast of wxTheApp, so the application object has to be of this class for
// destroyed windows to be deleted.
class TestApp : public wxApp
{
public:
    bool OnInit() override
    {
        // SavePng depends on this: wxImage can only write a PNG once the handler for that format
        // is registered.
        wxInitAllImageHandlers();
        return true;
    }

    // Windows closed with Destroy() are deleted at idle time, which tests outside MainLoop()
    // never reach on their own: without this, a destroyed window would go on receiving paint
    // and other events after the test that owned its handlers has ended.
    void DeleteDestroyedWindows() { DeletePendingObjects(); }
};

Display* XDisplay()
{
    // Opened at the first call and kept for the life of the process. It is separate from the
    // toolkit's own connection, so requests queued here reach the server only when the functions
    // using it flush or sync.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

}  // namespace

bool InitWx(int& argc, char** argv)
{
    static bool started = false;
    if (started)
        return true;
    // The instance has to be in place before wxEntryStart, which would otherwise look for an
    // application class registered with the library's macros.
    wxApp::SetInstance(new TestApp());
    if (!wxEntryStart(argc, argv))
        return false;
    // wxEntryStart only initialises the library; OnInit runs through this call.
    if (!wxTheApp->CallOnInit())
        return false;
    // Tests run outside MainLoop(): give the toolkit an active loop so that Pump() can
    // dispatch native events (realisation, sizing, input) as the real main loop would.
    static wxGUIEventLoop* loop = new wxGUIEventLoop();
    wxEventLoopBase::SetActive(loop);
    // Set only after each step has succeeded, so a failed start is not reported as a running
    // toolkit by a later call.
    started = true;
    return true;
}

void ShutdownWx()
{
    // Windows and GL objects die with the process; tearing the toolkit down after GL tests
    // only risks crashes in driver clean-up that say nothing about the program.
}

// The time is a minimum: the body runs once even for 0 ms, and draining a long queue of native
// events can overrun the deadline.
void Pump(int milliseconds)
{
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    do
    {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        // Handlers run by Dispatch may have queued further events, so these are delivered before
        // destroyed windows are deleted.
        wxTheApp->ProcessPendingEvents();
        if (auto* app = dynamic_cast<TestApp*>(wxTheApp))
            app->DeleteDestroyedWindows();
        // Yields the processor and gives the X server time to send the events that the next pass
        // picks up.
        wxMilliSleep(2);
    } while (wxGetLocalTimeMillis() < end);
}

GLWindow& GLWindow::Get()
{
    // Built at the first call, so InitWx must have succeeded before then. The context is made
    // current on each call because another canvas may have taken its place.
    static GLWindow* window = new GLWindow();
    window->MakeCurrent();
    return *window;
}

GLWindow::GLWindow()
{
    frame = new wxFrame(nullptr, wxID_ANY, "GL test", wxDefaultPosition, wxSize(320, 240));
    frame->Show(true);
    const int attributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 24, 0};
    canvas = new wxGLCanvas(frame, wxID_ANY, attributes, wxDefaultPosition, wxSize(320, 240));
    canvas->Show(true);
    context = new wxGLContext(canvas);
    canvas->SetCurrent(*context);
    // GLEW looks up its entry points through the current context, so this has to follow SetCurrent
    // and come before any use of an extension function.
    glewInit();
    Settle(canvas, context);
}

void Settle(wxGLCanvas* canvas, wxGLContext* context)
{
    Pump(100);
    canvas->SetCurrent(*context);
    canvas->SwapBuffers();
    // The swap must come between the two SetCurrent calls: the first gives it a current context,
    // and this one binds the window again after its size may have changed.
    canvas->SetCurrent(*context);
}

void GLWindow::MakeCurrent()
{
    canvas->SetCurrent(*context);
}

namespace
{
Pixels ReadBuffer(GLenum buffer, int width, int height)
{
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.resize(static_cast<size_t>(width) * height * 4);
    GLint previous = 0;
    glGetIntegerv(GL_READ_BUFFER, &previous);
    glReadBuffer(buffer);
    // Rows are stored without padding, which is the layout Pixels::At computes its offsets for.
    // Unlike the read buffer, this setting is not put back afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
    glReadBuffer(static_cast<GLenum>(previous));
    return pixels;
}
}  // namespace

Pixels ReadFrontBuffer(int width, int height)
{
    // What the window shows after the last swap, read from the X server as a user sees it.
    glFinish();
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    // Filled before anything can fail, so an early return still gives an image of the full size
    // that At can index. Such an image has alpha 0, while a successful read has 255.
    pixels.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    if (!display || !drawable)
        return pixels;
    XSync(display, False);
    // The window must be viewable and the rectangle must lie on the screen, or the server answers
    // with a BadMatch error.
    XImage* image = XGetImage(display, drawable, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const unsigned long value = XGetPixel(image, x, y);
            // X images start at the top row and Pixels at the bottom one. In a 320 x 240 picture,
            // y = 0 goes to row 239, so its first pixel starts at byte 4 * 239 * 320 = 305920.
            uint8_t* p = &pixels.rgba[4 * ((height - 1 - y) * width + x)];
            // The shifts expect eight bits per channel with red highest and blue lowest: a value
            // of 0xFF8040 becomes 255, 128, 64.
            p[0] = static_cast<uint8_t>((value & image->red_mask) >> 16);
            p[1] = static_cast<uint8_t>((value & image->green_mask) >> 8);
            p[2] = static_cast<uint8_t>(value & image->blue_mask);
            p[3] = 255;
        }
    XDestroyImage(image);
    return pixels;
}

Pixels ReadBackBuffer(int width, int height)
{
    glFinish();
    return ReadBuffer(GL_BACK, width, height);
}

bool Pixels::SavePng(const std::string& path) const
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // At turns the rows over, since wxImage keeps the top row first. Alpha is not written
            // to the file.
            const uint8_t* p = At(x, y);
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

ModalRecorder::ModalRecorder(Handler handler_)
    : handler(std::move(handler_))
{
    Register();
}

ModalRecorder::~ModalRecorder()
{
    // The toolkit keeps a pointer to each registered hook, so this one must be taken out before
    // its handler and records are destroyed.
    Unregister();
}

// A return value other than wxID_NONE makes ShowModal return it at once without showing the
// dialog; a handler that returns wxID_NONE lets the dialog come up.
int ModalRecorder::Enter(wxDialog* dialog)
{
    Record record;
    if (dialog->GetClassInfo())
        record.className = dialog->GetClassInfo()->GetClassName();
    record.title = dialog->GetTitle();
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
    {
        record.title = box->GetCaption();
        record.message = box->GetMessage();
        record.style = box->GetMessageDialogStyle();
    }
    // Recorded before the handler runs, so dialogs that the handler lets through to the screen are
    // in the list too.
    records.push_back(record);
    return handler ? handler(dialog) : wxID_OK;
}

void ModalRecorder::Exit(wxDialog*) {}

ScreenPoint ProjectToWindow(const Camera& camera, const Point3& p, int w, int h)
{
    const Matrix4 view = camera.GetViewMatrix();
    Matrix4 projection;
    // The last two arguments have to stay equal to those the canvas uses, or the computed pixels
    // drift away from the drawn picture.
    projection.SetPerspective(static_cast<float>(w), static_cast<float>(h), 1.0f, 100.0f);
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    float eye[4], clip[4];
    for (int row = 0; row < 4; ++row)
    {
        eye[row] = 0.0f;
        for (int col = 0; col < 4; ++col)
            eye[row] += view.m[4 * row + col] * in[col];
    }
    for (int row = 0; row < 4; ++row)
    {
        clip[row] = 0.0f;
        for (int col = 0; col < 4; ++col)
            clip[row] += projection.m[4 * row + col] * eye[col];
    }
    // The point must lie in front of the camera, so that clip[3] is positive; at zero the division
    // has no usable result.
    const float ndcX = clip[0] / clip[3];
    const float ndcY = clip[1] / clip[3];
    // Normalised coordinates run from -1 to 1 with y upwards, window rows run downwards. On a 320
    // x 240 canvas (0, 0) gives pixel (160, 120) and (0.5, 0.5) gives (240, 60).
    return {static_cast<int>(std::floor((ndcX + 1.0f) * 0.5f * w)),
            static_cast<int>(std::floor((1.0f - ndcY) * 0.5f * h))};
}

namespace
{
// ColourDataToDialog is not public. A derived class may name it, and the member pointer then works
// on a plain wxColourDialog, so no object of this type is made.
struct ColourDialogAccess : wxColourDialog
{
    static void Choose(wxColourDialog* dialog, const wxColour& colour)
    {
        // The data comes first, because the next call copies it into the chooser widget.
        dialog->GetColourData().SetColour(colour);
        (dialog->*(&ColourDialogAccess::ColourDataToDialog))();
    }
};
}  // namespace

void ChooseColour(wxColourDialog* dialog, const wxColour& colour)
{
    ColourDialogAccess::Choose(dialog, colour);
}

// The title is compared exactly, case included; for message boxes it is the caption stored by
// Enter.
std::vector<std::string> ModalRecorder::ErrorMessages() const
{
    std::vector<std::string> messages;
    for (const Record& record : records)
        if (record.title == "ERROR")
            messages.push_back(record.message.ToStdString());
    return messages;
}

namespace xinput
{
namespace
{
void KeyTap(KeySym keysym, const std::vector<KeySym>& modifiers)
{
    TapKeyOn(XDisplay(), keysym, modifiers);
}
}  // namespace

void TapKeyOn(Display* display, KeySym keysym, const std::vector<KeySym>& modifiers)
{
    const KeyCode code = XKeysymToKeycode(display, keysym);
    // The keyboard map has no key for this keysym, so nothing is sent, not even the modifiers.
    if (code == 0)
        return;
    std::vector<KeyCode> held;
    for (KeySym modifier : modifiers)
        held.push_back(XKeysymToKeycode(display, modifier));
    // Characters on the shifted level of their key need Shift.
    if (XkbKeycodeToKeysym(display, code, 0, 0) != keysym &&
        XkbKeycodeToKeysym(display, code, 0, 1) == keysym)
        held.push_back(XKeysymToKeycode(display, XK_Shift_L));
    // Modifiers go down before the key and come up after it in reverse order, so none stays held
    // for the next tap. For "A", whose key gives "a" unshifted, the list holds Shift.
    for (KeyCode modifier : held)
        XTestFakeKeyEvent(display, modifier, True, 0);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, 0);
    // On return the server has processed the events, but the program sees them only when its own
    // loop runs, for example in Pump.
    XSync(display, False);
}

void MoveTo(int screenX, int screenY)
{
    // Screen -1 means the one the pointer is on; the coordinates count from the root window's
    // corner, not from a window of the program.
    XTestFakeMotionEvent(XDisplay(), -1, screenX, screenY, 0);
    XFlush(XDisplay());
}

void Press(int button)
{
    XTestFakeButtonEvent(XDisplay(), button, True, 0);
    XFlush(XDisplay());
}

void Release(int button)
{
    XTestFakeButtonEvent(XDisplay(), button, False, 0);
    XFlush(XDisplay());
}

void HoldControl(bool down)
{
    Display* display = XDisplay();
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Control_L), down ? True : False, 0);
    XFlush(display);
}

void Click(int button)
{
    Press(button);
    Release(button);
}

// Takes modifiers off the front one at a time: "ctrl+shift+s" leaves Control and Shift in the list
// and "s" as the key.
void Key(const std::string& combo)
{
    std::vector<KeySym> modifiers;
    std::string rest = combo;
    size_t plus;
    // A plus sign at the very end is the key itself, so "ctrl++" holds Control and taps "+".
    while ((plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size())
    {
        const std::string name = rest.substr(0, plus);
        rest = rest.substr(plus + 1);
        if (name == "ctrl")
            modifiers.push_back(XK_Control_L);
        else if (name == "shift")
            modifiers.push_back(XK_Shift_L);
        else if (name == "alt")
            modifiers.push_back(XK_Alt_L);
    }
    // Keysym names are case-sensitive. Punctuation has names such as "plus", so a single character
    // without a keysym of its own name falls back to its character code.
    KeySym keysym = XStringToKeysym(rest.c_str());
    if (keysym == NoSymbol && rest.size() == 1)
        keysym = static_cast<unsigned char>(rest[0]);
    KeyTap(keysym, modifiers);
}

// Each byte is typed as one character, so text beyond ASCII has to be in Latin-1. The cast keeps
// bytes above 127 from turning negative.
void Type(const std::string& text)
{
    for (char c : text)
    {
        // Latin-1 keysyms equal their character codes.
        KeyTap(static_cast<unsigned char>(c), {});
        usleep(2000);
    }
}

void Flush()
{
    // Waits until the server has processed what was sent on the shared connection, where XFlush in
    // the functions above only sends it.
    XSync(XDisplay(), False);
}
}  // namespace xinput

std::string WithoutDisplay(const std::string& command)
{
    // The prefix applies to the first simple command: in "a && b", b would still see the display.
    return "env -u DISPLAY -u WAYLAND_DISPLAY " + command;
}

std::string TempDir()
{
    // mkdtemp writes the generated name into this array, so it must be writable. If no folder can
    // be made, the shared /tmp is returned instead.
    char pattern[] = "/tmp/halcosa-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? std::string(dir) : std::string("/tmp");
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// ---------------------------------------------------------------------------
// Controls and the renderer
// ---------------------------------------------------------------------------

int TopLevelWindowCount(bool popups)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    int count = 0;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n))
    {
        for (unsigned i = 0; i < n; ++i)
        {
            XWindowAttributes attributes;
            // The size test leaves out one-pixel helper windows, and the override-redirect flag
            // separates pop-ups from ordinary windows.
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width > 1 &&
                attributes.height > 1 && (attributes.override_redirect != 0) == popups)
                ++count;
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return count;
}

void CanvasFrame::Open(const wxString& title, int width, int height)
{
    frame = new wxFrame(nullptr, wxID_ANY, title, wxPoint(0, 0), wxSize(width + 40, height + 300));
    frame->Show(true);
    renderer = new RendererCanvas(frame, width, height);
    panel = new TransferFunctionWidget(frame);
    panel->SetListener(renderer);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    // Proportion 0 without wxEXPAND keeps the canvas at the size it asks for instead of stretching
    // it with the frame.
    sizer->Add(renderer, 0, 0, 0);
    sizer->Add(panel, 0, 0, 0);
    frame->SetSizerAndFit(sizer);
    // Comes after the layout, so that the swap picks up the final size, and before the settings,
    // which are then given with the canvas's context current.
    Settle(renderer, renderer->GetContext());
    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
    harness::Set(renderer->Renderer(), &RenderSettings::drawOutline, false);
}

void CanvasFrame::Close()
{
    frame->Hide();
    // Destroy only schedules the deletion; the Pump below carries it out together with the child
    // windows. The three pointers must not be used again until Open has set them.
    frame->Destroy();
    Pump(20);
}

MainWindow* ShowMainWindow()
{
    MainWindow* window = new MainWindow("HalcosaRendering");
    window->Show(true);
    Pump(200);
    Settle(window->GetRenderer(), window->GetRenderer()->GetContext());
    return window;
}

void MakeCurrent(RendererCanvas* renderer)
{
    renderer->SetCurrent(*renderer->GetContext());
}

namespace
{

wxWindow* FindControl(wxWindow* parent, int id)
{
    // FindWindow searches the whole tree below parent. A null parent or unknown id fails the test
    // without ending it, so callers have to handle the null result.
    wxWindow* control = parent ? parent->FindWindow(id) : nullptr;
    EXPECT_NE(control, nullptr) << "no control with id " << id;
    return control;
}

void Send(wxWindow* control, wxEventType type, int id, int value, const wxString& text)
{
    wxCommandEvent event(type, id);
    event.SetEventObject(control);
    event.SetInt(value);
    event.SetString(text);
    // ProcessEvent runs the handlers before it returns, so a test can check their effect right
    // after the call.
    control->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

void PressButton(wxWindow* parent, int id)
{
    if (wxWindow* button = FindControl(parent, id))
        Send(button, wxEVT_BUTTON, id, 0, wxString());
}

void SetCheckBox(wxWindow* parent, int id, bool checked)
{
    wxCheckBox* box = wxDynamicCast(FindControl(parent, id), wxCheckBox);
    if (!box)
        return;
    // SetValue sends no event of its own, so the state is set first and the event follows, as
    // after a user's click.
    box->SetValue(checked);
    Send(box, wxEVT_CHECKBOX, id, checked ? 1 : 0, wxString());
}

void ChooseItem(wxWindow* parent, int id, int item)
{
    // In wxGTK wxComboBox derives from wxChoice, so the combo box is tested first; otherwise it
    // would be sent the choice event. The item is a zero-based index and must exist in the
    // control.
    wxWindow* control = FindControl(parent, id);
    if (wxRadioBox* radio = wxDynamicCast(control, wxRadioBox))
    {
        radio->SetSelection(item);
        Send(radio, wxEVT_RADIOBOX, id, item, radio->GetString(item));
    }
    else if (wxComboBox* combo = wxDynamicCast(control, wxComboBox))
    {
        combo->SetSelection(item);
        Send(combo, wxEVT_COMBOBOX, id, item, combo->GetString(item));
    }
    else if (wxChoice* choice = wxDynamicCast(control, wxChoice))
    {
        choice->SetSelection(item);
        Send(choice, wxEVT_CHOICE, id, item, choice->GetString(item));
    }
    else
    {
        // Also reached when the control was not found, in addition to the failure FindControl has
        // reported.
        ADD_FAILURE() << "control " << id << " is neither a radio box, a combo box nor a choice";
    }
}

}  // namespace harness
