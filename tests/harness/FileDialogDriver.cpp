// Answers native file dialogs with XTEST input from a background thread.
#include "FileDialogDriver.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>

namespace harness
{
namespace
{

using Clock = std::chrono::steady_clock;

void SleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// ---------------------------------------------------------------------------
// X errors. The driver's queries can race with the toolkit destroying a window (BadWindow).
// Xlib's error handler is global to the process: errors on the driver's own connections are
// swallowed, everything else goes on to the handler that was there before (the toolkit's).
// ---------------------------------------------------------------------------

std::mutex displaysMutex;
std::set<Display*> driverDisplays;
XErrorHandler previousHandler = nullptr;

int DriverErrorHandler(Display* display, XErrorEvent* error)
{
    {
        std::lock_guard<std::mutex> lock(displaysMutex);
        if (driverDisplays.count(display))
            return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

// Installed once, from the GUI thread before any driver thread starts.
void InstallErrorHandler()
{
    static bool installed = false;
    if (installed)
        return;
    previousHandler = XSetErrorHandler(DriverErrorHandler);
    installed = true;
}

// ---------------------------------------------------------------------------
// The driver's own X connection (the harness's xinput functions share one static connection
// that belongs to the GUI thread).
// ---------------------------------------------------------------------------

class Connection
{
public:
    Connection()
        : display(XOpenDisplay(nullptr))
    {
        if (display)
        {
            std::lock_guard<std::mutex> lock(displaysMutex);
            driverDisplays.insert(display);
        }
    }

    ~Connection()
    {
        if (!display)
            return;
        XSync(display, False);
        {
            std::lock_guard<std::mutex> lock(displaysMutex);
            driverDisplays.erase(display);
        }
        XCloseDisplay(display);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* const display;
};

std::string WindowTitle(Display* display, Window window)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data)
    {
        if (type == utf8 && format == 8)
            title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (title.empty())
    {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name)
        {
            title = name;
            XFree(name);
        }
    }
    return title;
}

bool IsShowing(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    return attributes.map_state == IsViewable;
}

// The viewable top-level windows: without a window manager, the children of the root.
std::vector<Window> TopLevelWindows(Display* display)
{
    std::vector<Window> windows;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return windows;
    for (unsigned i = 0; i < count; ++i)
        if (IsShowing(display, children[i]))
            windows.push_back(children[i]);
    if (children)
        XFree(children);
    return windows;
}

Window FindByTitle(Display* display, const std::string& title)
{
    for (Window window : TopLevelWindows(display))
        if (WindowTitle(display, window) == title)
            return window;
    return 0;
}

void PointAtAndFocus(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return;
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    // Over the top edge of the dialog, away from lists that react to hovering.
    XTestFakeMotionEvent(display, -1, x + attributes.width / 2, y + 5, 0);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
}

void Tap(Display* display, KeySym keysym, const std::vector<KeySym>& modifiers)
{
    xinput::TapKeyOn(display, keysym, modifiers);
}

void TypeText(Display* display, const std::string& text)
{
    for (char c : text)
    {
        // Latin-1 keysyms equal their character codes.
        Tap(display, static_cast<unsigned char>(c), {});
        SleepMs(4);
    }
}

void RequestClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

// ---------------------------------------------------------------------------
// The modal hook on the GUI thread.
// ---------------------------------------------------------------------------

class FileDialogHook : public wxModalDialogHook
{
public:
    explicit FileDialogHook(FileDialogResult& result_)
        : result(result_)
    {
        Register();
    }
    ~FileDialogHook() override { Unregister(); }

    // Set on the GUI thread; read by the worker.
    std::atomic<bool> shown{false};

protected:
    int Enter(wxDialog* dialog) override
    {
        // GTK's file dialog passes the hook twice, in its own ShowModal and in wxDialog's.
        if (auto* fileDialog = dynamic_cast<wxFileDialog*>(dialog))
        {
            if (!result.shown)
            {
                result.shown = true;
                result.message = fileDialog->GetMessage();
                result.directory = fileDialog->GetDirectory();
                result.wildcard = fileDialog->GetWildcard();
                result.style = fileDialog->GetWindowStyleFlag();
            }
            shown = true;
        }
        else if (auto* dirDialog = dynamic_cast<wxDirDialog*>(dialog))
        {
            if (!result.shown)
            {
                result.shown = true;
                result.message = dirDialog->GetMessage();
                result.directory = dirDialog->GetPath();
                result.style = dirDialog->GetWindowStyleFlag();
            }
            shown = true;
        }
        return wxID_NONE;
    }

    void Exit(wxDialog* dialog) override
    {
        if (auto* fileDialog = dynamic_cast<wxFileDialog*>(dialog))
        {
            result.returnCode = fileDialog->GetReturnCode();
            result.path = fileDialog->GetPath();
            result.filename = fileDialog->GetFilename();
        }
        else if (auto* dirDialog = dynamic_cast<wxDirDialog*>(dialog))
        {
            result.returnCode = dirDialog->GetReturnCode();
            result.path = dirDialog->GetPath();
        }
    }

private:
    FileDialogResult& result;
};

// ---------------------------------------------------------------------------
// The background thread.
// ---------------------------------------------------------------------------

class Worker
{
public:
    // Made on the GUI thread before the dialog is shown; from then on only the worker thread
    // uses the connection.
    Worker(Display* display_, const FileDialogAnswer& answer_, const FileDialogHook& hook_,
           const std::atomic<bool>& finished_)
        : answer(answer_),
          hook(hook_),
          finished(finished_),
          display(display_)
    {
        if (display)
            for (Window window : TopLevelWindows(display))
                before.insert(window);
    }

    void Run()
    {
        if (!display)
        {
            Log("cannot open the X display");
            return;
        }
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        {
            Log("no XTEST extension");
            return;
        }

        const Window dialog = WaitForDialog();
        if (!dialog)
            return;
        driven = true;
        // Let the toolkit finish mapping and laying out the dialog before it gets input.
        SleepMs(300);
        if (answer.cancel)
            Cancel(dialog);
        else
            Accept(dialog);
    }

    std::string log;
    bool driven = false;
    bool confirmed = false;
    int attempts = 0;

private:
    void Log(const std::string& line)
    {
        log += line;
        log += '\n';
    }

    bool Finished() const { return finished.load(); }

    Window WaitForDialog()
    {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < deadline && !Finished())
        {
            if (const Window window = FindByTitle(display, answer.title))
            {
                Log("found the dialog window \"" + answer.title + "\"");
                return window;
            }
            SleepMs(20);
        }
        if (Finished())
        {
            Log("the dialog \"" + answer.title + "\" never appeared (the call returned)");
            return 0;
        }
        Log("timed out waiting for the dialog \"" + answer.title + "\"");
        // Never leave a modal dialog hanging on the GUI thread: close whatever came up.
        if (hook.shown)
            for (Window window : TopLevelWindows(display))
                if (!before.count(window))
                {
                    Log("closing the unknown window titled \"" + WindowTitle(display, window) +
                        "\"");
                    RequestClose(display, window);
                }
        return 0;
    }

    // Waits until the window is gone or unmapped, or the call has returned.
    bool WaitGone(Window window, int milliseconds)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < deadline)
        {
            if (Finished() || !IsShowing(display, window))
                return true;
            SleepMs(20);
        }
        return false;
    }

    // Windows that came up besides the dialog: pop-ups (override-redirect, such as the
    // completion list) or dialogs of their own (an overwrite confirmation).
    std::vector<Window> NewWindows(Window dialog, bool popups)
    {
        std::vector<Window> windows;
        for (Window window : TopLevelWindows(display))
        {
            if (window == dialog || before.count(window))
                continue;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, window, &attributes) &&
                (attributes.override_redirect != 0) == popups)
                windows.push_back(window);
        }
        return windows;
    }

    Window NewWindowOver(Window dialog)
    {
        const std::vector<Window> windows = NewWindows(dialog, false);
        return windows.empty() ? 0 : windows.front();
    }

    // Waits until no pop-up has been up for a short while.
    bool WaitForNoPopup(Window dialog, int milliseconds)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        auto quietSince = Clock::now();
        while (Clock::now() < deadline)
        {
            if (!NewWindows(dialog, true).empty())
                quietSince = Clock::now();
            else if (Clock::now() - quietSince >= std::chrono::milliseconds(200))
                return true;
            SleepMs(10);
        }
        return false;
    }

    void Cancel(Window dialog)
    {
        for (int attempt = 1; attempt <= 5; ++attempt)
        {
            attempts = attempt;
            PointAtAndFocus(display, dialog);
            SleepMs(100);
            Tap(display, XK_Escape, {});
            if (WaitGone(dialog, 2000))
                return;
            Log("Escape did not close the dialog; asking it to close");
            RequestClose(display, dialog);
            if (WaitGone(dialog, 2000))
                return;
        }
        Log("the dialog could not be closed");
    }

    void Accept(Window dialog)
    {
        for (int attempt = 1; attempt <= 4; ++attempt)
        {
            attempts = attempt;
            PointAtAndFocus(display, dialog);
            SleepMs(150);
            // Ctrl+L opens (or focuses) the location entry; select what it holds so the path
            // replaces it, also on a retry.
            Tap(display, XK_l, {XK_Control_L});
            SleepMs(400);
            Tap(display, XK_a, {XK_Control_L});
            SleepMs(100);
            TypeText(display, answer.path);
            // The entry's completion list pops up while the path is typed and goes once the
            // folder is read; a Return while it is up only closes the list.
            if (!WaitForNoPopup(dialog, 5000))
                Log("attempt " + std::to_string(attempt) + ": the completion list stayed up");
            // Inline completion may have appended a selected tail: drop it.
            Tap(display, XK_Delete, {});
            SleepMs(100);
            Tap(display, XK_Return, {});
            if (WaitAnswered(dialog, 5000))
                return;
            // Ctrl+L hides the entry when it has the focus; typing a path that starts with
            // '/' brings it back, so absolute paths survive a retry.
            Log("attempt " + std::to_string(attempt) +
                ": the dialog did not take the path; typing it again");
        }
        Log("the path was not accepted; closing the dialog");
        Cancel(dialog);
    }

    // Waits for the dialog to close after Return; answers an overwrite confirmation that comes
    // up instead. False when neither happened in time.
    bool WaitAnswered(Window dialog, int milliseconds)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < deadline)
        {
            if (WaitGone(dialog, 50))
                return true;
            if (const Window confirm = NewWindowOver(dialog))
            {
                AnswerConfirmation(dialog, confirm);
                return true;
            }
        }
        return false;
    }

    // Confirms replacing an existing file (the confirmation's default button).
    void AnswerConfirmation(Window dialog, Window confirm)
    {
        Log("a confirmation titled \"" + WindowTitle(display, confirm) + "\" came up");
        SleepMs(300);
        for (int attempt = 1; attempt <= 5 && !confirmed; ++attempt)
        {
            PointAtAndFocus(display, confirm);
            SleepMs(150);
            Tap(display, XK_Return, {});
            confirmed = WaitGone(confirm, 2000);
        }
        if (!WaitGone(dialog, 5000))
        {
            Log("the dialog stayed after the confirmation; closing it");
            Cancel(dialog);
        }
    }

    const FileDialogAnswer& answer;
    const FileDialogHook& hook;
    const std::atomic<bool>& finished;
    Display* const display;
    std::set<Window> before;
};

// The file chooser stores its view settings: keep them in memory (there is no session bus
// under the test X server, and a test should not change the user's settings).
void KeepChooserSettingsInMemory()
{
    setenv("GSETTINGS_BACKEND", "memory", 0);
}

}  // namespace

FileDialogResult DriveFileDialog(const FileDialogAnswer& answer, const std::function<void()>& show)
{
    KeepChooserSettingsInMemory();
    InstallErrorHandler();
    FileDialogResult result;
    FileDialogHook hook(result);
    std::atomic<bool> finished{false};
    Connection connection;
    Worker worker(connection.display, answer, hook, finished);
    std::atomic<bool> workerDone{false};
    std::thread thread(
        [&worker, &workerDone]
        {
            worker.Run();
            workerDone = true;
        });
    show();
    // `show` may only have queued the input that opens the dialog (a real click): let the
    // toolkit handle it. The dialog runs its own loop inside one of these pumps, so once the
    // hook has seen it the dialog has either been answered (Exit) or was answered by another
    // hook without being shown.
    while (!hook.shown && !workerDone)
        Pump(20);
    finished = true;
    thread.join();
    // The toolkit may still have work of the closed dialog queued (late signals of its
    // chooser): done now, it cannot reach the next dialog's loop and answer that one.
    Pump(100);
    result.driven = worker.driven;
    result.confirmed = worker.confirmed;
    result.attempts = worker.attempts;
    result.log = worker.log;
    return result;
}

namespace
{
void CollectLabels(wxWindow* window, std::string& text)
{
    for (wxWindow* child : window->GetChildren())
    {
        const wxString label = child->GetLabel();
        if (!label.empty())
        {
            text += '\n';
            text += label.ToStdString();
        }
        CollectLabels(child, text);
    }
}
}  // namespace

ShownWindowRecorder::ShownWindowRecorder()
{
    wxEvtHandler::AddFilter(this);
}

ShownWindowRecorder::~ShownWindowRecorder()
{
    wxEvtHandler::RemoveFilter(this);
}

int ShownWindowRecorder::FilterEvent(wxEvent& event)
{
    // Realised as it is shown, synchronously; wxEVT_SHOW of a top-level window waits for the
    // X server to map it and may come after the window is gone again.
    if (event.GetEventType() == wxEVT_CREATE)
        if (auto* window = wxDynamicCast(event.GetEventObject(), wxTopLevelWindow))
        {
            std::string text = window->GetTitle().ToStdString();
            CollectLabels(window, text);
            texts.push_back(text);
        }
    return Event_Skip;
}

int ShownWindowRecorder::CountContaining(const std::string& text) const
{
    int count = 0;
    for (const std::string& entry : texts)
        if (entry.find(text) != std::string::npos)
            ++count;
    return count;
}

ModalRecorder::Handler LetFileDialogsShow(int answer)
{
    return [answer](wxDialog* dialog)
    {
        return dynamic_cast<wxFileDialog*>(dialog) || dynamic_cast<wxDirDialog*>(dialog)
                   ? wxID_NONE
                   : answer;
    };
}

}  // namespace harness
