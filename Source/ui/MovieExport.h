// "Export Movie...": a whole turn of the view written as a movie, from the File menu, with a
// dialog for the turn, the size and the format, and a progress dialog with Cancel.
#pragma once

#include <functional>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "MovieTurn.h"
#include "MovieWriter.h"

class HalcosaRenderer;

// What the "Export Movie" dialog asks for.
struct MovieExportSettings
{
    MovieAxis axis = MovieAxis::Vertical;
    int frames = DEFAULT_MOVIE_FRAMES;  // MIN_MOVIE_FRAMES..MAX_MOVIE_FRAMES
    int factor = 1;                     // the frames' size: the view's times this, as Save Image
    MovieFormat format = MovieFormat::Mp4H264;
};

// The menu item and its handler, bound on the frame as the frame's own.
class MovieExport
{
public:
    explicit MovieExport(wxFrame* frame);
    MovieExport(const MovieExport&) = delete;
    MovieExport& operator=(const MovieExport&) = delete;

    // The view the movies are drawn with, once it exists (it outlives the menu's use).
    void SetRenderer(HalcosaRenderer* renderer_) { renderer = renderer_; }
    // Puts "Export Movie..." into the File menu, after "Save Image...".
    void AddMenuItem(wxMenuBar* menuBar);

    // Draws settings.frames full-quality frames of the view, turning from the present camera,
    // and writes them to path in settings.format, with a progress dialog whose Cancel stops
    // the export. The view's camera is left as it was. Returns true if the movie was written;
    // false when cancelled (nothing is written, no box) or failed (one error box naming the
    // file; nothing is written).
    bool ExportMovieFile(const wxString& path, const MovieExportSettings& settings);

    // Called with the progress dialog after each frame is drawn, for tests that press its
    // buttons; an empty function for none.
    static void SetProgressHookForTesting(std::function<void(wxDialog*)> hook);

private:
    void OnExportMovie(wxCommandEvent& event);

    wxFrame* frame;
    HalcosaRenderer* renderer = nullptr;
    // What the dialog showed last, offered again the next time.
    MovieExportSettings last;
    wxString folder;
};
