// The main window's File menu: opening data sets and transfer functions, the recent data sets,
// saving the view as an image; and where the frame goes when it grows.
#include <wx/busyinfo.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "ErrorMessage.h"
#include "FileAccess.h"
#include "HalcosaRenderer.h"
#include "ImageFile.h"
#include "MainWindow.h"
#include "SettingsText.h"
#include "TransferFunctionWidget.h"

namespace
{

// The image file dialog with a size list beside the file chooser (its extra control).
class ImageFileDialog : public wxFileDialog
{
public:
    // The labels are kept as a member because the size list is built later by a static function,
    // which reaches them through the dialog it gets as parent.
    ImageFileDialog(wxWindow* parent, const wxString& folder, const wxArrayString& labels_)
        : wxFileDialog(parent, "Save Image", folder, "", "PNG image (*.png)|*.png",
                       wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize,
                       "filedlg"),
          labels(labels_)
    {
        // The creator has to be registered before ShowModal, since the extra control is made as
        // the dialog is built.
        SetExtraControlCreator(&ImageFileDialog::CreateSizeChoice);
    }

    // The chosen entry of the size list (0 when it was never made).
    int GetSizeSelection() const
    {
        // The extra control can be null and a wxChoice without a selection answers -1; both end as
        // 0, the view's own size, so the caller never gets a negative index.
        wxWindow* extra = GetExtraControl();
        auto* choice = extra ? dynamic_cast<wxChoice*>(extra->FindWindow(ID_IMAGE_SIZE)) : nullptr;
        return choice && choice->GetSelection() >= 0 ? choice->GetSelection() : 0;
    }

private:
    // The toolkit calls this with the dialog as parent while it builds the dialog.
    static wxWindow* CreateSizeChoice(wxWindow* parent)
    {
        // The creator is a plain function pointer and carries no state, hence the cast back to the
        // dialog; a parent of another type gives an empty list.
        auto* dialog = dynamic_cast<ImageFileDialog*>(parent);
        wxPanel* panel = new wxPanel(parent, wxID_ANY);
        wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(panel, wxID_ANY, "Size:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 5);
        wxChoice* choice = new wxChoice(panel, ID_IMAGE_SIZE, wxDefaultPosition, wxDefaultSize,
                                        dialog ? dialog->labels : wxArrayString());
        choice->SetSelection(0);
        choice->SetToolTip("The image's size: the view's or a multiple of it (the same picture, "
                           "larger).");
        row->Add(choice, 0, 0, 0);
        panel->SetSizerAndFit(row);
        return panel;
    }

    // One label per size, in the order of the factors from ImageSizeChoices, so that a selection
    // indexes both.
    wxArrayString labels;
};

// Where a save goes: the chosen path with ".png" added when it has no extension. The dialog
// asked about replacing what was typed; a file that only the added extension hits is asked
// about here: Yes replaces it, No saves nothing (the empty path).
wxString ImagePath(wxWindow* parent, const wxString& chosen)
{
    // The text goes to file-name bytes for WithDefaultExtension and comes back through
    // wxConvFileName, the matching conversion, so names outside ASCII survive the trip.
    const std::string typed(chosen.fn_str());
    const std::string withExtension = WithDefaultExtension(typed, "png");
    const wxString path(withExtension.c_str(), *wxConvFileName);
    // Typing "view" gives "view.png", which the dialog's own overwrite prompt did not check;
    // typing "view.png" leaves the name unchanged, and a second question would repeat the
    // dialog's.
    if (withExtension == typed || !wxFileName::Exists(path))
        return path;
    const int answer = wxMessageBox("The file '" + path + "' exists. Replace it?", "Save Image",
                                    wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, parent);
    return answer == wxYES ? path : wxString();
}

}  // namespace

// Fills two parallel lists, replacing what they held. The view's size is offered whatever maxSide
// is; larger ones only while both sides fit. An 800 x 600 view with a maxSide of 2048 gets factors
// 1 and 2 (1600 x 1200), as 4 would need 3200 pixels across.
void ImageSizeChoices(int w, int h, int maxSide, std::vector<int>* factors, wxArrayString* labels)
{
    factors->assign(1, 1);
    labels->clear();
    labels->Add(wxString::Format("View size (%d x %d)", w, h));
    for (int factor : {2, 4})
    {
        // The factors ascend, so once one is too large the rest are too.
        if (w * factor > maxSide || h * factor > maxSide)
            break;
        factors->push_back(factor);
        labels->Add(wxString::Format("%d x (%d x %d)", factor, w * factor, h * factor));
    }
}

void MainWindow::BuildFileMenu(wxMenuBar* menuBar)
{
    wxMenu* fileMenu = new wxMenu();
    fileMenu->Append(wxID_OPEN, "Open Data Set...\tCtrl+O", "Loads a data set, as \"Load...\".");
    fileMenu->Append(ID_OPEN_PLOT, "Open Transfer Function...",
                     "Loads a transfer function (.plot), as the panel's \"Load\".");
    fileMenu->Append(ID_SAVE_PLOT_AS, "Save Transfer Function...",
                     "Saves the transfer function (.plot), as the panel's \"Save\".");
    fileMenu->Append(ID_SAVE_IMAGE, "Save Image...\tCtrl+S",
                     "Saves what the view shows as a PNG image, at its size or larger.");
    wxMenu* recentMenu = new wxMenu();
    fileMenu->AppendSubMenu(recentMenu, "Recent Data Sets", "Loads a data set opened before.");
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_RESET_SETTINGS, "Reset Settings",
                     "Sets every setting back to its default and forgets the stored ones.");
    fileMenu->Append(wxID_EXIT, "Quit\tCtrl+Q", "Ends the program.");
    menuBar->Append(fileMenu, "&File");
    // Holds up to nine paths, whose menu items take consecutive ids from wxID_FILE1; OnRecentFile
    // turns an id back into an index by subtracting that base. The history fills recentMenu but
    // the menu bar owns it.
    fileHistory = std::make_unique<wxFileHistory>(9, wxID_FILE1);
    fileHistory->UseMenu(recentMenu);
}

// Runs the panel's own "Load" handling by sending it the button event a click would send, so menu
// and button cannot drift apart. ProcessEvent handles it before returning.
void MainWindow::OnOpenPlot(wxCommandEvent&)
{
    wxCommandEvent press(wxEVT_BUTTON, ID_LOAD_PLOT);
    press.SetEventObject(transferFunctionWidget);
    transferFunctionWidget->GetEventHandler()->ProcessEvent(press);
}

void MainWindow::OnSavePlotAs(wxCommandEvent&)
{
    wxCommandEvent press(wxEVT_BUTTON, ID_SAVE_PLOT);
    press.SetEventObject(transferFunctionWidget);
    transferFunctionWidget->GetEventHandler()->ProcessEvent(press);
}

void MainWindow::OnRecentFile(wxCommandEvent& event)
{
    // An id below wxID_FILE1 wraps to a huge unsigned value, so the one comparison rejects ids on
    // both sides of the range.
    const size_t index = static_cast<size_t>(event.GetId() - wxID_FILE1);
    if (index >= fileHistory->GetCount())
        return;
    // A file that still exists but fails to load keeps its entry.
    const wxString path = fileHistory->GetHistoryFile(index);
    // A file that has gone: the load says so in its box, and the entry goes.
    if (!LoadDataSetFile(path) && !wxFileName::Exists(path))
        fileHistory->RemoveFileFromHistory(index);
}

void MainWindow::OnSaveImage(wxCommandEvent&)
{
    const int w = renderer->GetCanvasWidth(), h = renderer->GetCanvasHeight();
    std::vector<int> factors;
    wxArrayString labels;
    ImageSizeChoices(w, h, renderer->GetMaxImageSide(), &factors, &labels);
    ImageFileDialog dialog(this, imageFolder.empty() ? wxGetCwd() : imageFolder, labels);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The folder is remembered once the dialog is accepted, even if the replace question or the
    // save then fails.
    imageFolder = wxFileName(dialog.GetPath()).GetPath();
    const int selection = dialog.GetSizeSelection();
    const int factor = factors[selection < static_cast<int>(factors.size()) ? selection : 0];
    const wxString path = ImagePath(this, dialog.GetPath());
    if (!path.empty())
        SaveImageFile(path, factor);
}

bool MainWindow::SaveImageFile(const wxString& path, int factor)
{
    // The factor scales both sides and is also handed to DrawImage: a 640 x 480 view at factor 2
    // is drawn at 1280 x 960.
    const int w = renderer->GetCanvasWidth() * factor, h = renderer->GetCanvasHeight() * factor;
    std::vector<uint8_t> rgb;
    wxString error;
    bool drawn = false;
    {
        // Input is blocked and the busy box shown only while drawing; the scope ends before any
        // error box, which needs the windows enabled again.
        wxWindowDisabler disabler;
        wxBusyInfo busy("Saving " + wxFileName(path).GetFullName() + "...", this);
        drawn = renderer->DrawImage(w, h, static_cast<float>(factor), &rgb, &error);
    }
    if (!drawn)
    {
        ShowError("Could not save the image '" + path + "': " + error + ".");
        return false;
    }
    std::string message;
    if (!WritePngFile(std::string(path.fn_str()), w, h, rgb, &message))
    {
        ShowError(ToWx(message));
        return false;
    }
    return true;
}

void MainWindow::KeepFrameOnScreen()
{
    // A frame lying on no screen is measured against the first one.
    int index = wxDisplay::GetFromWindow(this);
    if (index == wxNOT_FOUND)
        index = 0;
    const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
    const wxRect frame = GetRect();
    // Only the position is taken from the result; the frame's size is left alone, and Move is
    // skipped when nothing changed.
    const FrameRect placed = KeepOnScreen({frame.x, frame.y, frame.width, frame.height},
                                          {area.x, area.y, area.width, area.height});
    if (placed.x != frame.x || placed.y != frame.y)
        Move(placed.x, placed.y);
}
