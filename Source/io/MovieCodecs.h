// The FFmpeg side of each movie format: which container, encoder, pixel format and quality
// settings it takes, and the descriptor I/O through which the container writes the temporary file.
#pragma once

#include <cstdint>
#include <string>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "MovieFormat.h"

namespace movie_codecs
{

// "WHAT (the library's text for code)", for a failure's reason.
std::string LibraryReason(const char* what, int code);

// The container's output goes through these to the temporary file's descriptor (opaque: an int*),
// so that the library never opens a path of its own.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
int WriteToFile(void* opaque, const uint8_t* data, int size);
#else
int WriteToFile(void* opaque, uint8_t* data, int size);
#endif
int ReadFromFile(void* opaque, uint8_t* data, int size);
int64_t SeekInFile(void* opaque, int64_t offset, int whence);

// The container's short name for av_guess_format; null for a PNG series, which has none.
const char* ContainerName(MovieFormat format);

// The encoder for a format; for H.264 the first of the software encoders this FFmpeg has. Null
// with *reason set when there is none.
const AVCodec* FindEncoder(MovieFormat format, std::string* reason);

// The pixels the format's encoder takes: yuv420p for H.264 and VP9, PAL8 for GIF, RGB24 for PNG.
AVPixelFormat EncodedPixels(MovieFormat format);

// The encoder's settings for quality and speed. H.264 and VP9 aim at "visually lossless" for
// rendered pictures; VP9's speed setting keeps a full-HD frame near the H.264 encoder's time.
void SetQuality(AVCodecContext* encoder, MovieFormat format);

}  // namespace movie_codecs
