// Answers a native file dialog with real keyboard input, the way a user would.
//
// On GTK the file chooser cannot be answered through the modal dialog hook (answering it there
// returns wxID_OK without a path) and ignores events sent to its window directly. The driver
// therefore lets the dialog show and types into it through XTEST from a background thread with
// its own X connection, while the GUI thread runs the dialog's modal loop:
//  - it waits for the dialog's top-level window (a child of the root: there is no window
//    manager) by title, then gives it the keyboard focus (XSetInputFocus, pointer over it);
//  - Ctrl+L opens the location entry, Ctrl+A selects what it holds, the path is typed;
//  - it waits until the entry's completion pop-up has gone (a Return while it is up only
//    closes the list), presses Delete (drops an inline-completed tail) and Return;
//  - a new ordinary top-level window over the dialog is the overwrite confirmation: Return
//    (Replace);
//  - when the dialog is still up 5 s after Return, it types again (up to four tries), then
//    cancels; cancelling is Escape, then the window-manager close request.
// A modal dialog hook records what the program asked for (message, folder, wildcard, style) and
// what it got back (return code, path).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/eventfilter.h>
#include <wx/string.h>

#include "Harness.h"

namespace harness
{

struct FileDialogAnswer
{
    // Title of the dialog's window, which is the message the program gives the dialog.
    std::string title;
    // Full path typed into the location entry; ignored when cancelling.
    std::string path;
    // Close the dialog without choosing (Escape, then the window's close request). Otherwise
    // an overwrite confirmation, should one come up, is answered with Replace.
    bool cancel = false;
};

struct FileDialogResult
{
    // The program showed a file dialog (the modal hook saw it).
    bool shown = false;
    // Its window was found on screen and input was typed into it.
    bool driven = false;
    // What the program asked for.
    wxString message;
    wxString directory;
    wxString wildcard;
    long style = 0;
    // What ShowModal returned and what the dialog then held.
    int returnCode = 0;
    wxString path;
    wxString filename;
    // An overwrite confirmation came up and was answered with Replace.
    bool confirmed = false;
    // Tries needed to get the path accepted (1 normally).
    int attempts = 0;
    // What the driver did, for failure messages.
    std::string log;
};

// Runs `show` on this (the GUI) thread and answers the one modal wxFileDialog (or wxDirDialog,
// GTK's same chooser choosing a folder; the wildcard stays empty) that it opens as
// `answer` says. `show` may open the dialog itself (sending a button event) or only queue the
// input that opens it (a real click); the toolkit is then pumped until the dialog has come and
// gone, or 30 s have passed without it. Other modal dialogs raised meanwhile (message boxes)
// are for a ModalRecorder to answer; give it the handler LetFileDialogsShow() so that it does
// not answer the file dialog itself.
FileDialogResult DriveFileDialog(const FileDialogAnswer& answer, const std::function<void()>& show);

// A ModalRecorder handler that lets file dialogs through to the screen (for DriveFileDialog)
// and answers every other dialog with `answer`.
ModalRecorder::Handler LetFileDialogsShow(int answer = wxID_OK);

// Records the texts of the top-level windows that come on screen while it lives (the window's
// title and the labels of all its children), such as a busy message: a program's wxBusyInfo
// exists only while its handler runs, so it has to be caught as it is realised.
class ShownWindowRecorder : public wxEventFilter
{
public:
    ShownWindowRecorder();
    ~ShownWindowRecorder() override;

    // One entry per window: its title and the labels of its children, joined by '\n'.
    const std::vector<std::string>& Texts() const { return texts; }
    // Entries that contain `text`.
    int CountContaining(const std::string& text) const;

protected:
    int FilterEvent(wxEvent& event) override;

private:
    std::vector<std::string> texts;
};

}  // namespace harness
