// The FFmpeg side of each movie format: container, encoder, pixel format and quality, and the
// descriptor the container writes through.
#include "MovieCodecs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern "C"
{
#include <libavutil/opt.h>
}

#include "MovieFiles.h"

namespace movie_codecs
{

std::string LibraryReason(const char* what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + " (" + text + ")";
}

// The container's output goes through these to the temporary file's descriptor, so that the
// library never opens a path of its own.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
int WriteToFile(void* opaque, const uint8_t* data, int size)
#else
int WriteToFile(void* opaque, uint8_t* data, int size)
#endif
{
    const int fd = *static_cast<int*>(opaque);
    return WriteAll(fd, data, size_t(size)) ? size : AVERROR(errno ? errno : EIO);
}

int ReadFromFile(void* opaque, uint8_t* data, int size)
{
    const int fd = *static_cast<int*>(opaque);
    const ssize_t got = read(fd, data, size_t(size));
    if (got < 0)
    {
        return AVERROR(errno);
    }
    return got == 0 ? AVERROR_EOF : int(got);
}

int64_t SeekInFile(void* opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<int*>(opaque);
    if (whence & AVSEEK_SIZE)
    {
        struct stat status;
        return fstat(fd, &status) == 0 ? int64_t(status.st_size) : AVERROR(errno);
    }
    const off_t at = lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

const char* ContainerName(MovieFormat format)
{
    switch (format)
    {
        case MovieFormat::Mp4H264: return "mp4";
        case MovieFormat::WebmVp9: return "webm";
        case MovieFormat::Gif: return "gif";
        case MovieFormat::PngSeries: break;
    }
    return nullptr;
}

// The encoder for a format; for H.264 the first of the software encoders this FFmpeg has.
const AVCodec* FindEncoder(MovieFormat format, std::string* reason)
{
    switch (format)
    {
        case MovieFormat::Mp4H264:
            for (const char* name : {"libx264", "libopenh264"})
            {
                if (const AVCodec* codec = avcodec_find_encoder_by_name(name))
                {
                    return codec;
                }
            }
            *reason = "this system's FFmpeg has no H.264 encoder (libx264 or libopenh264)";
            return nullptr;
        case MovieFormat::WebmVp9:
            if (const AVCodec* codec = avcodec_find_encoder_by_name("libvpx-vp9"))
            {
                return codec;
            }
            *reason = "this system's FFmpeg has no VP9 encoder (libvpx-vp9)";
            return nullptr;
        case MovieFormat::Gif:
        case MovieFormat::PngSeries: break;
    }
    const AVCodecID id = format == MovieFormat::Gif ? AV_CODEC_ID_GIF : AV_CODEC_ID_PNG;
    if (const AVCodec* codec = avcodec_find_encoder(id))
    {
        return codec;
    }
    *reason = std::string("this system's FFmpeg has no ") +
              (format == MovieFormat::Gif ? "GIF" : "PNG") + " encoder";
    return nullptr;
}

AVPixelFormat EncodedPixels(MovieFormat format)
{
    switch (format)
    {
        case MovieFormat::Mp4H264:
        case MovieFormat::WebmVp9: return AV_PIX_FMT_YUV420P;
        case MovieFormat::Gif: return AV_PIX_FMT_PAL8;
        case MovieFormat::PngSeries: break;
    }
    return AV_PIX_FMT_RGB24;
}

// The encoder's settings for quality and speed. H.264 and VP9 aim at "visually lossless" for
// rendered pictures; VP9's speed setting keeps a full-HD frame near the H.264 encoder's time.
void SetQuality(AVCodecContext* encoder, MovieFormat format)
{
    if (format == MovieFormat::Mp4H264 && std::strcmp(encoder->codec->name, "libx264") == 0)
    {
        av_opt_set(encoder->priv_data, "preset", "medium", 0);
        av_opt_set(encoder->priv_data, "crf", "18", 0);
    }
    else if (format == MovieFormat::WebmVp9)
    {
        encoder->bit_rate = 0;
        av_opt_set(encoder->priv_data, "crf", "30", 0);
        av_opt_set(encoder->priv_data, "deadline", "good", 0);
        av_opt_set(encoder->priv_data, "cpu-used", "4", 0);
        av_opt_set(encoder->priv_data, "row-mt", "1", 0);
    }
    if (format == MovieFormat::Mp4H264 || format == MovieFormat::WebmVp9)
    {
        encoder->color_range = AVCOL_RANGE_MPEG;
        encoder->colorspace = AVCOL_SPC_BT709;
        encoder->color_primaries = AVCOL_PRI_BT709;
        encoder->color_trc = AVCOL_TRC_BT709;
    }
}

}  // namespace movie_codecs
