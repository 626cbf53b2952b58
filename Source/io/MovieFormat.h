// The movie formats the program writes, told by a file's extension, with the picture size and
// the frame names each one gives.
#pragma once

#include <string>

enum class MovieFormat
{
    Mp4H264,    // ".mp4": H.264 (libx264, else libopenh264), yuv420p, BT.709
    WebmVp9,    // ".webm": VP9 (libvpx-vp9), yuv420p, BT.709
    Gif,        // ".gif": 256 colours chosen for each frame, looping for ever
    PngSeries,  // ".png": one lossless RGB file a frame, named by a pattern (MovieFramePath)
};

// The format for a file name, from its extension (case ignored): ".mp4", ".webm", ".gif",
// ".png". Returns false for any other name (no extension, ".avi", a folder's name).
bool MovieFormatFromPath(const std::string& path, MovieFormat* format);

// The size of the movie's pictures for frames of width x height: the same, except for H.264,
// whose 4:2:0 chroma needs even sides (and whose cropping works in steps of two): an odd side
// grows by one, the added column or row repeating the last one, so the picture is padded, never
// resampled. VP9 takes odd sides as they are, in 4:2:0 too.
void MovieFrameSize(MovieFormat format, int width, int height, int* movieWidth, int* movieHeight);

// The file of frame `index` (counting from 1) of a PNG series. A name holding one printf number
// field ("%d" or "%0Nd", N up to 9) is numbered through it ("shot_%03d.png" gives
// "shot_001.png"); any other name gets "_%04d" before its extension ("turn.png" gives
// "turn_0001.png"). The frames go into the name's folder; files of the same names there are
// replaced, others are left alone. Returns false (and empty) for a name with another '%'.
bool MovieFramePath(const std::string& path, int index, std::string* framePath);
