// Movie files from rendered frames: MP4 (H.264), WebM (VP9), animated GIF and numbered PNG
// series, written whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "MovieFormat.h"

// One frame as the renderer hands it over: 8-bit RGB or RGBA (alpha is ignored), rows rowBytes
// apart (at least width * channels; GL pack alignment shows here), top row first unless
// bottomUp (GL read-back order).
struct MovieFrame
{
    const uint8_t* pixels = nullptr;
    size_t rowBytes = 0;
    int channels = 3;
    bool bottomUp = false;
};

// Writes one movie. The frames go to a temporary file (".NAME.partial-XXXXXX", or a folder of
// that name for a PNG series) created beside the target, never through a symlink; only a
// successful Finish renames it over the target. A target that is a symlink is replaced by the
// movie, the file it points to is left as it was. Cancel, a frame that fails, or destruction
// before Finish remove the temporary file, so that no partial movie is ever left.
//
// Each failing call gives one sentence for the user naming the file ("The movie "PATH" could not
// be written: ..."), and ends the movie as Cancel does. Not for use from two threads at once.
class MovieWriter
{
public:
    MovieWriter();
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Starts a movie of frames width x height (1 to 16384 each) shown at framesPerSecond (1 to
    // 240). A movie already open is cancelled first. Returns true if the temporary file and the
    // encoder are ready.
    bool Open(const std::string& path, MovieFormat format, int width, int height,
              int framesPerSecond, std::string* error);
    // Encodes one frame of the size given to Open. Returns true if it was taken.
    bool AddFrame(const MovieFrame& frame, std::string* error);
    // The same for RGB pixels.
    bool AddFrame(const uint8_t* rgb, size_t rowBytes, bool bottomUp, std::string* error);
    // Encodes what the encoder still holds, closes the file and renames it over the target.
    // Returns true if the movie is complete under its name; a movie without frames fails.
    bool Finish(std::string* error);
    // Ends the movie without writing it: the temporary file goes, the target stays as it was.
    void Cancel();

    bool IsOpen() const;
    // Frames taken since Open.
    int FrameCount() const;

private:
    struct Movie;
    std::unique_ptr<Movie> m_movie;
};
