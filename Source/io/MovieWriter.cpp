// Movie files from rendered frames through FFmpeg's libraries, written beside the target and
// renamed over it only when complete.
#include "MovieWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "MovieCodecs.h"
#include "MovieFiles.h"
#include "MoviePalette.h"

namespace
{

// The limit is even, so padding an odd side for H.264 cannot pass it. At the limit a staged frame
// takes 16384 * 16384 * 3 = 805306368 bytes, and its row stride still fits an int easily.
constexpr int kMaxSide = 16384;
constexpr int kMaxFramesPerSecond = 240;

std::string Failure(const std::string& path, const std::string& reason)
{
    return "The movie \"" + path + "\" could not be written: " + reason + ".";
}

}  // namespace

using namespace movie_codecs;

// ---------------------------------------------------------------------------------------------
// MovieWriter

struct MovieWriter::Movie
{
    std::string path;
    MovieFormat format = MovieFormat::Mp4H264;
    int width = 0;
    int height = 0;
    // The size after MovieFrameSize: the encoder, `staging` and the picture use it, while width
    // and height describe the caller's frames.
    int movieWidth = 0;
    int movieHeight = 0;
    // The temporary file (its descriptor in fd) or, for a PNG series, folder; empty once renamed.
    std::string temporary;
    int fd = -1;
    int frames = 0;       // frames taken
    int framesOut = 0;    // frames the encoder has given back (PNG series: files written)
    int framesMoved = 0;  // PNG series: frames renamed into the target folder by Finish
    AVCodecContext* encoder = nullptr;
    AVFormatContext* container = nullptr;
    AVIOContext* io = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    // The frame as top-down RGB at the movie's size, padded by repeating the last row/column.
    std::vector<uint8_t> staging;

    // Runs on every way out: a failed Open, Cancel, and the end of Finish. After a Complete that
    // succeeded, temporary is empty and framesMoved is 0, so no finished file is removed.
    ~Movie()
    {
        Release();
        RemoveFiles();
    }

    // The encoder, the container and the descriptor; the files stay.
    void Release()
    {
        // May run twice, from Complete and again from the destructor, so every pointer and the
        // descriptor must end up null or -1. The av_..._free calls that take an address do this
        // themselves; the others need it done by hand.
        avcodec_free_context(&encoder);
        if (container != nullptr)
        {
            avformat_free_context(container);
            container = nullptr;
        }
        // Freeing the container leaves a caller-supplied AVIOContext alone, so it is freed here.
        // The buffer is taken from io->buffer because the library may have replaced the one it was
        // given.
        if (io != nullptr)
        {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        av_frame_free(&picture);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        scaler = nullptr;
        if (fd >= 0)
        {
            close(fd);
            fd = -1;
        }
    }

    // The name alone, because a frame is called the same in the temporary folder and in the target
    // folder. The result of MovieFramePath needs no check: Open has already refused patterns it
    // cannot fill.
    std::string FrameName(int index) const
    {
        std::string framePath;
        MovieFramePath(path, index, &framePath);
        std::string folder;
        std::string name;
        SplitPath(framePath, &folder, &name);
        return name;
    }

    // The temporary file or folder and, after a Finish that failed half way, the frames of a
    // series already moved into the target folder.
    void RemoveFiles()
    {
        if (format == MovieFormat::PngSeries)
        {
            std::string folder;
            std::string name;
            SplitPath(path, &folder, &name);
            for (int i = 1; i <= framesMoved; ++i)
            {
                unlink((folder + FrameName(i)).c_str());
            }
            framesMoved = 0;
            if (!temporary.empty())
            {
                // Frames already moved are no longer here, and unlink just fails for them. If 5
                // were written and the rename of the 4th failed, the loop above removes 1 to 3
                // from the target folder and this one removes 4 and 5.
                for (int i = 1; i <= framesOut; ++i)
                {
                    unlink((temporary + "/" + FrameName(i)).c_str());
                }
                // rmdir takes only an empty folder, so the frames have to go first.
                rmdir(temporary.c_str());
            }
        }
        else if (!temporary.empty())
        {
            unlink(temporary.c_str());
        }
        temporary.clear();
    }

    bool WriteFrameFile(const AVPacket& data, std::string* reason)
    {
        // Files count from 1, and framesOut is the number written so far.
        const std::string file = temporary + "/" + FrameName(framesOut + 1);
        const int out =
            open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (out < 0)
        {
            *reason = SystemReason(errno);
            return false;
        }
        ++framesOut;  // from here on it is removed with the others
        // fsync brings the data to the disk before Complete gives the file its final name.
        const bool written = WriteAll(out, data.data, size_t(data.size)) && fsync(out) == 0;
        // Saved at once, because close may overwrite the errno of a failed write or fsync.
        const int code = errno;
        if (close(out) != 0 || !written)
        {
            *reason = SystemReason(written ? errno : code);
            return false;
        }
        return true;
    }

    // Hands a frame (null: the end) to the encoder and stores what comes back.
    bool Encode(AVFrame* frame, std::string* reason)
    {
        // Each call sends one frame and then takes every packet that is ready, so the encoder has
        // room for the next frame. A frame may give no packet yet, as encoders can hold frames
        // back.
        int result = avcodec_send_frame(encoder, frame);
        if (result < 0)
        {
            *reason = LibraryReason("the encoder refused a frame", result);
            return false;
        }
        for (;;)
        {
            result = avcodec_receive_packet(encoder, packet);
            // EAGAIN means the encoder wants more input, EOF that it is drained after the null
            // frame; both are the normal end of the loop.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            {
                return true;
            }
            if (result < 0)
            {
                *reason = LibraryReason("the encoder failed", result);
                return false;
            }
            if (format == MovieFormat::PngSeries)
            {
                const bool written = WriteFrameFile(*packet, reason);
                // Released before the result is looked at, so the packet is free on failure too.
                av_packet_unref(packet);
                if (!written)
                {
                    return false;
                }
                continue;
            }
            ++framesOut;
            // The encoder counts in frames, the stream in whatever time base the container settled
            // on. At 25 frames a second, frame 50 in a stream of milliseconds becomes 2000.
            av_packet_rescale_ts(packet, encoder->time_base, container->streams[0]->time_base);
            packet->stream_index = 0;
            // This call takes over the packet's data and leaves it blank, so unlike the PNG branch
            // no unref follows.
            result = av_interleaved_write_frame(container, packet);
            if (result < 0)
            {
                *reason = LibraryReason("the file could not take a frame", result);
                return false;
            }
        }
    }

    bool OpenEncoder(int framesPerSecond, std::string* reason)
    {
        const AVCodec* codec = FindEncoder(format, reason);
        if (codec == nullptr)
        {
            return false;
        }
        // Whatever was allocated before a failure stays in the members, and the destructor frees
        // it.
        encoder = avcodec_alloc_context3(codec);
        packet = av_packet_alloc();
        picture = av_frame_alloc();
        if (encoder == nullptr || packet == nullptr || picture == nullptr)
        {
            *reason = "out of memory";
            return false;
        }
        encoder->width = movieWidth;
        encoder->height = movieHeight;
        encoder->pix_fmt = EncodedPixels(format);
        encoder->time_base = AVRational{1, framesPerSecond};
        encoder->framerate = AVRational{framesPerSecond, 1};
        encoder->sample_aspect_ratio = AVRational{1, 1};
        // 0 lets the library choose the number of threads.
        encoder->thread_count = 0;
        const char* containerName = ContainerName(format);
        // Looked up here only for its flags. Some containers keep the codec's headers once in the
        // file header, and the encoder must know that before it is opened. A PNG series has no
        // container and leaves this null.
        const AVOutputFormat* output =
            containerName != nullptr ? av_guess_format(containerName, nullptr, nullptr) : nullptr;
        if (output != nullptr && (output->flags & AVFMT_GLOBALHEADER))
        {
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        SetQuality(encoder, format);
        int result = avcodec_open2(encoder, codec, nullptr);
        if (result < 0)
        {
            *reason = LibraryReason("the encoder could not start", result);
            return false;
        }
        // av_frame_get_buffer sizes the planes from these three fields, so they must be set first.
        picture->format = encoder->pix_fmt;
        picture->width = movieWidth;
        picture->height = movieHeight;
        result = av_frame_get_buffer(picture, 0);
        if (result < 0)
        {
            *reason = "out of memory";
            return false;
        }
        // Only H.264 and VP9 need a conversion. GIF frames are filled by QuantizeToPalette and PNG
        // frames by a plain copy, and for both the scaler stays null.
        if (encoder->pix_fmt == AV_PIX_FMT_YUV420P)
        {
            scaler = sws_getContext(movieWidth, movieHeight, AV_PIX_FMT_RGB24, movieWidth,
                                    movieHeight, AV_PIX_FMT_YUV420P,
                                    SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr,
                                    nullptr, nullptr);
            if (scaler == nullptr)
            {
                *reason = "the colour conversion could not start";
                return false;
            }
            // Full-range RGB (1) goes to limited-range YUV (0) with BT.709 coefficients, matching
            // the colour tags SetQuality puts on the stream; if the two differed, players would
            // show shifted colours. Brightness 0 and 1 << 16 (1.0 in 16.16 fixed point) for
            // contrast and saturation leave the picture unadjusted.
            sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_ITU709), 1,
                                     sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        }
        staging.assign(size_t(movieWidth) * size_t(movieHeight) * 3, 0);
        return true;
    }

    // The container on the temporary file's descriptor, its header written.
    bool OpenContainer(std::string* reason)
    {
        // Needs the opened encoder, whose parameters are copied into the stream, and the temporary
        // file's descriptor in fd.
        int result =
            avformat_alloc_output_context2(&container, nullptr, ContainerName(format), nullptr);
        if (result < 0 || container == nullptr)
        {
            *reason = LibraryReason("the container could not start", result);
            return false;
        }
        constexpr int kBufferSize = 1 << 16;
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
        // The callbacks get the address of fd, not its value, so this object must not move while
        // io exists. It lives on the heap, and Open hands over only the pointer to it. SeekInFile
        // is needed because an MP4's sizes are filled in afterwards.
        io = buffer != nullptr ? avio_alloc_context(buffer, kBufferSize, 1, &fd, ReadFromFile,
                                                    WriteToFile, SeekInFile)
                               : nullptr;
        if (io == nullptr)
        {
            // Without an io nobody owns the buffer yet; av_free accepts null if the buffer itself
            // was what failed.
            av_free(buffer);
            *reason = "out of memory";
            return false;
        }
        container->pb = io;
        // Tells the library that the I/O context is the caller's and not its own to close.
        container->flags |= AVFMT_FLAG_CUSTOM_IO;
        AVStream* stream = avformat_new_stream(container, nullptr);
        if (stream == nullptr)
        {
            *reason = "out of memory";
            return false;
        }
        // Only a wish: avformat_write_header may choose another time base, which is why Encode
        // rescales each packet.
        stream->time_base = encoder->time_base;
        stream->avg_frame_rate = encoder->framerate;
        result = avcodec_parameters_from_context(stream->codecpar, encoder);
        if (result >= 0)
        {
            result = avformat_write_header(container, nullptr);
        }
        if (result < 0)
        {
            *reason = LibraryReason("the file's header could not be written", result);
            return false;
        }
        return true;
    }

    // The caller's frame into `staging`: top-down RGB, odd sides padded for H.264.
    void Stage(const MovieFrame& frame)
    {
        const size_t channels = size_t(frame.channels);
        for (int y = 0; y < movieHeight; ++y)
        {
            const int sourceY = std::min(y, height - 1);
            // Padding is settled first, then the direction. For height 5 padded to 6, y = 5 uses
            // source row 4 again; bottom-up, that picture row is stored as row 0.
            const int row = frame.bottomUp ? height - 1 - sourceY : sourceY;
            const uint8_t* in = frame.pixels + size_t(row) * frame.rowBytes;
            uint8_t* out = staging.data() + size_t(y) * size_t(movieWidth) * 3;
            if (channels == 3)
            {
                // Copies width * 3 bytes and not rowBytes, since the caller's rows may have
                // padding at the end.
                std::memcpy(out, in, size_t(width) * 3);
            }
            else
            {
                // Four channels: the first three bytes are kept and the fourth is dropped.
                for (int x = 0; x < width; ++x)
                {
                    std::memcpy(out + 3 * x, in + channels * size_t(x), 3);
                }
            }
            // Repeats the last pixel from the row just written, so it works for either channel
            // count. For width 5 padded to 6, bytes 12 to 14 are copied to 15 to 17.
            for (int x = width; x < movieWidth; ++x)
            {
                std::memcpy(out + 3 * x, out + 3 * (width - 1), 3);
            }
        }
    }

    bool EncodeStaged(std::string* reason)
    {
        // The encoder may still hold the buffer of an earlier frame. This gives the picture a
        // fresh one in that case; without it, drawing the new frame would change frames not yet
        // encoded.
        const int result = av_frame_make_writable(picture);
        if (result < 0)
        {
            *reason = "out of memory";
            return false;
        }
        const int stagingStride = movieWidth * 3;
        switch (format)
        {
            case MovieFormat::Mp4H264:
            case MovieFormat::WebmVp9:
            {
                const uint8_t* planes[1] = {staging.data()};
                sws_scale(scaler, planes, &stagingStride, 0, movieHeight, picture->data,
                          picture->linesize);
                break;
            }
            case MovieFormat::Gif:
                // In PAL8 the first plane holds one index per pixel and the second the 256 palette
                // entries.
                QuantizeToPalette(staging.data(), movieWidth, movieHeight, picture->data[0],
                                  picture->linesize[0],
                                  reinterpret_cast<uint32_t*>(picture->data[1]));
                break;
            case MovieFormat::PngSeries:
                // The picture's rows may be longer than the staged ones because of alignment, so
                // each is copied with its own stride.
                av_image_copy_plane(picture->data[0], picture->linesize[0], staging.data(),
                                    stagingStride, stagingStride, movieHeight);
                break;
        }
        // AddFrame raises frames only after success, so the first picture gets time 0 and each
        // later one a tick of one frame more.
        picture->pts = frames;
        return Encode(picture, reason);
    }

    // Ends the encoding and renames the temporary file (or each frame) to its place.
    bool Complete(std::string* reason)
    {
        // The null frame makes the encoder give back the frames it still holds; they must be
        // stored before the trailer closes the file.
        if (!Encode(nullptr, reason))
        {
            return false;
        }
        if (container != nullptr)
        {
            const int result = av_write_trailer(container);
            // The trailer may still sit in the I/O buffer. Flushing comes before the check, so
            // that a write that fails now shows in io->error.
            avio_flush(io);
            if (result < 0 || io->error < 0)
            {
                *reason = LibraryReason("the file's end could not be written",
                                        result < 0 ? result : io->error);
                return false;
            }
            // The data reaches the disk before the rename, so a crash cannot leave the target name
            // on a half-written movie.
            if (fsync(fd) != 0)
            {
                *reason = SystemReason(errno);
                return false;
            }
            // fd is cleared before the close, so Release does not close the descriptor a second
            // time even if this close reports an error.
            const int descriptor = fd;
            fd = -1;
            if (close(descriptor) != 0)
            {
                *reason = SystemReason(errno);
                return false;
            }
        }
        Release();
        if (format != MovieFormat::PngSeries)
        {
            // The temporary file lies in the target's own folder, so this is a rename within one
            // directory: an older movie there stays whole until the new one replaces it.
            if (rename(temporary.c_str(), path.c_str()) != 0)
            {
                *reason = SystemReason(errno);
                return false;
            }
            temporary.clear();
            return true;
        }
        std::string folder;
        std::string name;
        SplitPath(path, &folder, &name);
        // The frames are renamed one by one. framesMoved grows after each success, so a failure at
        // frame i leaves exactly i - 1 for RemoveFiles to take back.
        for (int i = 1; i <= framesOut; ++i)
        {
            const std::string frameName = FrameName(i);
            if (rename((temporary + "/" + frameName).c_str(), (folder + frameName).c_str()) != 0)
            {
                *reason = SystemReason(errno);
                return false;
            }
            ++framesMoved;
        }
        rmdir(temporary.c_str());
        temporary.clear();
        // Must go back to 0: otherwise the destructor would delete the finished frames from the
        // target folder.
        framesMoved = 0;
        return true;
    }
};

MovieWriter::MovieWriter() = default;

// Destroying m_movie runs ~Movie, so a writer dropped before Finish also removes its temporary
// files.
MovieWriter::~MovieWriter() = default;

bool MovieWriter::Open(const std::string& path, MovieFormat format, int width, int height,
                       int framesPerSecond, std::string* error)
{
    // A movie still being written is given up first, even if the new arguments are then refused.
    Cancel();
    std::string folder;
    std::string name;
    SplitPath(path, &folder, &name);
    std::string reason;
    std::string firstFrame;
    struct stat status;
    // The first check that fails gives the reason. An empty name also covers a path that ends in a
    // slash.
    if (name.empty() || name == "." || name == "..")
    {
        reason = "it is not a file name";
    }
    else if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    {
        reason = "the frame size " + std::to_string(width) + " x " + std::to_string(height) +
                 " is outside 1 to " + std::to_string(kMaxSide);
    }
    else if (framesPerSecond < 1 || framesPerSecond > kMaxFramesPerSecond)
    {
        reason = "the frame rate must be 1 to " + std::to_string(kMaxFramesPerSecond);
    }
    else if (format == MovieFormat::PngSeries && !MovieFramePath(path, 1, &firstFrame))
    {
        reason = "its name may hold one number field, \"%d\" or \"%0Nd\", and no other '%'";
    }
    else if (format != MovieFormat::PngSeries && lstat(path.c_str(), &status) == 0 &&
             S_ISDIR(status.st_mode))
    {
        reason = "it is a folder";
    }
    if (!reason.empty())
    {
        *error = Failure(path, reason);
        return false;
    }
    // The encoders' statistics (x264's summary) stay off the terminal; their errors still show.
    av_log_set_level(AV_LOG_ERROR);

    // Kept local until everything is open: each failed return below destroys it, which frees what
    // was opened and removes the temporary file, and m_movie stays null.
    auto movie = std::make_unique<Movie>();
    movie->path = path;
    movie->format = format;
    movie->width = width;
    movie->height = height;
    MovieFrameSize(format, width, height, &movie->movieWidth, &movie->movieHeight);
    // The encoder comes before the temporary file, so a missing encoder never puts anything in the
    // folder.
    if (!movie->OpenEncoder(framesPerSecond, &reason))
    {
        *error = Failure(path, reason);
        return false;
    }
    const bool isFolder = format == MovieFormat::PngSeries;
    const int code = CreateTemporary(folder, name, isFolder, &movie->temporary, &movie->fd);
    if (code != 0)
    {
        // For a bare file name the message shows "." as the folder.
        const std::string where = folder.empty() ? std::string(".") : folder;
        *error = Failure(path, code == ENOENT || code == ENOTDIR
                                   ? "the folder \"" + where + "\" does not exist"
                                   : "the folder \"" + where + "\" cannot be written to (" +
                                         SystemReason(code) + ")");
        return false;
    }
    if (!isFolder && !movie->OpenContainer(&reason))
    {
        *error = Failure(path, reason);
        return false;
    }
    m_movie = std::move(movie);
    return true;
}

bool MovieWriter::AddFrame(const MovieFrame& frame, std::string* error)
{
    if (!m_movie)
    {
        *error = "No movie is being written.";
        return false;
    }
    // A negative channel count turns into a huge number here and is refused below with the other
    // wrong counts.
    const size_t channels = size_t(frame.channels);
    std::string reason;
    if (frame.pixels == nullptr || (channels != 3 && channels != 4) ||
        frame.rowBytes < size_t(m_movie->width) * channels)
    {
        reason = "a frame came without pixels of the movie's size";
    }
    else
    {
        m_movie->Stage(frame);
        if (m_movie->EncodeStaged(&reason))
        {
            ++m_movie->frames;
            return true;
        }
    }
    *error = Failure(m_movie->path, reason);
    // Comes after the message, which quotes the path that Cancel destroys. One refused frame ends
    // the whole movie: later calls find none being written.
    Cancel();
    return false;
}

bool MovieWriter::AddFrame(const uint8_t* rgb, size_t rowBytes, bool bottomUp, std::string* error)
{
    return AddFrame(MovieFrame{rgb, rowBytes, 3, bottomUp}, error);
}

bool MovieWriter::Finish(std::string* error)
{
    if (!m_movie)
    {
        *error = "No movie is being written.";
        return false;
    }
    std::string reason;
    // With no frames the comma expression sets the reason and yields false, so an empty movie is a
    // failure and the target is left alone.
    const bool done =
        m_movie->frames == 0 ? (reason = "it has no frames", false) : m_movie->Complete(&reason);
    if (!done)
    {
        *error = Failure(m_movie->path, reason);
    }
    m_movie.reset();  // removes whatever a failure left
    return done;
}

void MovieWriter::Cancel()
{
    m_movie.reset();
}

bool MovieWriter::IsOpen() const
{
    return m_movie != nullptr;
}

int MovieWriter::FrameCount() const
{
    // Finish and Cancel drop the movie, after which this is 0, so a caller who wants the count
    // must ask before them.
    return m_movie ? m_movie->frames : 0;
}
