// "Export Movie...": the File menu's item, its dialog, and the frames drawn into the movie.
#include "MovieExport.h"

#include <algorithm>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "ControlIds.h"
#include "ErrorMessage.h"
#include "FileAccess.h"
#include "HalcosaRenderer.h"
#include "MenuItems.h"
#include "WindowFiles.h"

namespace
{

// The hook lives in a function-local static, built on first use and shared by all MovieExport
// objects. Returning a reference lets SetProgressHookForTesting assign the same object that
// ExportMovieFile calls.
std::function<void(wxDialog*)>& ProgressHook()
{
    static std::function<void(wxDialog*)> hook;
    return hook;
}

// The formats in the order of the dialog's list, with their file extensions and wildcards.
const struct
{
    MovieFormat format;
    const char* label;
    const char* extension;
    const char* wildcard;
} FORMATS[] = {
    {MovieFormat::Mp4H264, "MP4 (H.264)", "mp4", "MP4 movie (*.mp4)|*.mp4"},
    {MovieFormat::WebmVp9, "WebM (VP9)", "webm", "WebM movie (*.webm)|*.webm"},
    {MovieFormat::Gif, "Animated GIF", "gif", "Animated GIF (*.gif)|*.gif"},
    {MovieFormat::PngSeries, "PNG series (one file a frame)", "png",
     "PNG images, numbered (*.png)|*.png"},
};

// The dialog's list is filled from FORMATS in order, so this index is both the row in the table
// and the selection in the list. A format that is not in the table gives 0, so the result can be
// used as an index unchecked.
int FormatIndex(MovieFormat format)
{
    for (size_t i = 0; i < sizeof(FORMATS) / sizeof(FORMATS[0]); ++i)
        if (FORMATS[i].format == format)
            return static_cast<int>(i);
    return 0;
}

// The dialog of the turn, frame count, size and format; OK and Cancel.
class MovieSettingsDialog : public wxDialog
{
public:
    // sizeSelection is an index into sizeLabels. The controls are children of the dialog, which
    // deletes them, so the members are plain pointers.
    MovieSettingsDialog(wxWindow* parent, const MovieExportSettings& settings,
                        const wxArrayString& sizeLabels, int sizeSelection)
        : wxDialog(parent, wxID_ANY, "Export Movie")
    {
        wxFlexGridSizer* grid = new wxFlexGridSizer(2, 5, 10);
        const auto row = [&](const wxString& label, wxWindow* control)
        {
            grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
            grid->Add(control, 0, wxEXPAND);
        };
        axis = new wxChoice(this, ID_MOVIE_AXIS);
        axis->Append("Vertical (the eye goes round)");
        axis->Append("Horizontal (the eye goes over the top)");
        axis->SetSelection(settings.axis == MovieAxis::Horizontal ? 1 : 0);
        row("Turn about:", axis);
        // The spin control's range is what keeps the frame count within its limits;
        // ExportMovieFile uses the count as it is given.
        frames =
            new wxSpinCtrl(this, ID_MOVIE_FRAMES, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxSP_ARROW_KEYS, MIN_MOVIE_FRAMES, MAX_MOVIE_FRAMES, settings.frames);
        frames->SetToolTip("Frames in the whole turn; the movie shows 24 a second.");
        row("Frames:", frames);
        size = new wxChoice(this, ID_IMAGE_SIZE, wxDefaultPosition, wxDefaultSize, sizeLabels);
        size->SetSelection(sizeSelection);
        row("Size:", size);
        format = new wxChoice(this, ID_MOVIE_FORMAT);
        for (const auto& entry : FORMATS)
            format->Append(entry.label);
        format->SetSelection(FormatIndex(settings.format));
        row("Format:", format);
        wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
        column->Add(grid, 0, wxALL, 10);
        column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
        SetSizerAndFit(column);
    }

    // What the controls hold; the size as the entry of the size list.
    void Read(MovieExportSettings* settings, int* sizeSelection) const
    {
        settings->axis = axis->GetSelection() == 1 ? MovieAxis::Horizontal : MovieAxis::Vertical;
        settings->frames = frames->GetValue();
        // GetSelection gives -1 when nothing is selected. Here and for the size that becomes entry
        // 0, so neither index is negative.
        settings->format = FORMATS[format->GetSelection() > 0 ? format->GetSelection() : 0].format;
        *sizeSelection = size->GetSelection() > 0 ? size->GetSelection() : 0;
    }

private:
    wxChoice* axis;
    wxSpinCtrl* frames;
    wxChoice* size;
    wxChoice* format;
};

// Where the movie goes: the chosen path, with the format's extension added unless it already
// ends in one of a movie format (which then chooses the format). A file that only the added
// extension hits is asked about: Yes replaces it, No exports nothing (the empty path).
wxString MoviePath(wxWindow* parent, const wxString& chosen, MovieFormat* format)
{
    const std::string typed(chosen.fn_str());
    // With MP4 chosen in the list, a typed "turn.gif" is kept as it is and *format changes to Gif.
    if (MovieFormatFromPath(typed, format))
        return chosen;
    const std::string withExtension =
        WithDefaultExtension(typed, FORMATS[FormatIndex(*format)].extension);
    const wxString path(withExtension.c_str(), *wxConvFileName);
    // The save dialog has already asked about the name as typed, so an unchanged path is not asked
    // about twice. For "turn" it asked about "turn" only, and an existing "turn.mp4" has to be
    // asked about here.
    if (withExtension == typed || !wxFileName::Exists(path))
        return path;
    const int answer = wxMessageBox("The file '" + path + "' exists. Replace it?", "Export Movie",
                                    wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, parent);
    return answer == wxYES ? path : wxString();
}

}  // namespace

MovieExport::MovieExport(wxFrame* frame_)
    : frame(frame_)
{
    // The frame calls back into this object and nothing unbinds the handler, so the object has to
    // live as long as the frame can send menu events.
    frame->Bind(wxEVT_MENU, &MovieExport::OnExportMovie, this, ID_EXPORT_MOVIE);
}

void MovieExport::AddMenuItem(wxMenuBar* menuBar)
{
    size_t position = 0;
    // "Save Image..." has to be in the menu bar by now; without it no item is added, and
    // ParaViewMenu, which looks for this item, adds none either.
    wxMenu* fileMenu = MenuAfterItem(menuBar, ID_SAVE_IMAGE, &position);
    if (!fileMenu)
        return;
    fileMenu->Insert(position, ID_EXPORT_MOVIE, "Export Movie...",
                     "Saves a whole turn of the view as a movie (MP4, WebM, GIF or PNG series).");
}

void MovieExport::SetProgressHookForTesting(std::function<void(wxDialog*)> hook)
{
    ProgressHook() = std::move(hook);
}

void MovieExport::OnExportMovie(wxCommandEvent&)
{
    // SetRenderer must have been called before the menu item can be used: renderer is not checked
    // here or in ExportMovieFile.
    const int w = renderer->Parts().pictureWidth, h = renderer->Parts().pictureHeight;
    std::vector<int> factors;
    wxArrayString labels;
    ImageSizeChoices(w, h, renderer->Capabilities().maxImageSide, &factors, &labels);
    int sizeSelection = 0;
    // factors and labels run in parallel. The factor is remembered rather than its index because
    // the choices depend on the view's present size; a factor that is no longer offered falls back
    // to the first entry.
    for (size_t i = 0; i < factors.size(); ++i)
        if (factors[i] == last.factor)
            sizeSelection = static_cast<int>(i);
    // Working on a copy means that Cancel in the dialog leaves the remembered settings untouched.
    MovieExportSettings settings = last;
    {
        MovieSettingsDialog dialog(frame, last, labels, sizeSelection);
        if (dialog.ShowModal() != wxID_OK)
            return;
        dialog.Read(&settings, &sizeSelection);
    }
    settings.factor = factors[sizeSelection < static_cast<int>(factors.size()) ? sizeSelection : 0];
    // Remembered before the file dialog, so the choices survive a Cancel there. A format that
    // MoviePath later takes from the typed extension changes only this export, not what the dialog
    // offers next time.
    last = settings;

    wxFileDialog files(frame, "Export Movie", folder.empty() ? wxGetCwd() : folder, "",
                       FORMATS[FormatIndex(settings.format)].wildcard,
                       wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize,
                       "filedlg");
    if (files.ShowModal() != wxID_OK)
        return;
    folder = wxFileName(files.GetPath()).GetPath();
    const wxString path = MoviePath(frame, files.GetPath(), &settings.format);
    // The path is empty when the user declined to replace an existing file; nothing was opened
    // yet, so there is nothing to undo.
    if (!path.empty())
        ExportMovieFile(path, settings);
}

bool MovieExport::ExportMovieFile(const wxString& path, const MovieExportSettings& settings)
{
    const int w = renderer->Parts().pictureWidth * settings.factor;
    const int h = renderer->Parts().pictureHeight * settings.factor;
    MovieWriter writer;
    std::string message;
    // Opening comes before the camera is touched and before the progress dialog appears, so a
    // failure can return at once with nothing to restore.
    if (!writer.Open(std::string(path.fn_str()), settings.format, w, h, MOVIE_FRAMES_PER_SECOND,
                     &message))
    {
        ShowError(ToWx(message));
        return false;
    }
    // Each frame's camera is computed from this one and not from the frame before, so rounding
    // errors do not add up over the turn. It is also the camera put back on the ways out below.
    const Camera start = renderer->Parts().camera;
    wxProgressDialog progress(
        "Export Movie", "Drawing frame 1 of " + wxString::Format("%d", settings.frames),
        settings.frames, frame,
        wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_REMAINING_TIME);
    std::vector<uint8_t> rgb;
    bool written = true;
    wxString error;
    // A failure clears written and ends the loop, but its message is only kept, so that the box
    // appears after the camera is back.
    for (int i = 0; i < settings.frames && written; ++i)
    {
        renderer->SetCamera(MovieFrameCamera(start, settings.axis, i, settings.frames));
        // rgb is reused from frame to frame. AddFrame is told that a row takes w * 3 bytes: a 640
        // pixel wide view at factor 2 gives w = 1280 and rows of 3840 bytes.
        const Status drawn = renderer->DrawImage(w, h, static_cast<float>(settings.factor), &rgb);
        if (!drawn)
        {
            error = "Could not export the movie '" + path + "': " + ToWx(drawn.message) + ".";
            written = false;
        }
        else if (!writer.AddFrame(rgb.data(), static_cast<size_t>(w) * 3, false, &message))
        {
            error = ToWx(message);
            written = false;
        }
        // The hook runs before Update, so a Cancel pressed in it is seen for the same frame.
        // Update's text names the frame to be drawn next: with 10 frames, i = 0 gives "frame 2 of
        // 10", and i = 9 would give 11, which std::min holds at 10.
        if (written && ProgressHook())
            ProgressHook()(&progress);
        // The last frame's update hides the dialog (wxPD_AUTO_HIDE); the file is written below.
        if (written && !progress.Update(i + 1, wxString::Format("Drawing frame %d of %d",
                                                                std::min(i + 2, settings.frames),
                                                                settings.frames)))
        {
            // Cancelling is not an error: the camera is put back, the writer is told to cancel,
            // and false is returned without a box.
            renderer->SetCamera(start);
            writer.Cancel();
            return false;
        }
    }
    renderer->SetCamera(start);
    // Finish can still fail after every frame was accepted, so only its success makes the export
    // count as written. It is skipped after a failed frame, which keeps that frame's message as
    // the one shown.
    if (written && !writer.Finish(&message))
    {
        error = ToWx(message);
        written = false;
    }
    if (!written)
        ShowError(error);
    return written;
}
