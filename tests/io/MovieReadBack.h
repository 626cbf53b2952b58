// Movies read back with FFmpeg's own demuxers and decoders, for the tests of the files the
// program writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Decodes the video stream of a file into packed RGB pictures and measures how far two pictures
// differ. ReadMovie opens the container, feeds the stream's packets to a decoder and passes each
// decoded frame to ToRgb, which keeps its size and converts its colours. Compare works on two such
// byte arrays. The FFmpeg headers are C, so they need C linkage here.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

struct Movie
{
    std::string error;  // empty if it could be read
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint8_t>> frames;  // RGB, top-down, packed
};

inline std::vector<uint8_t> ToRgb(const AVFrame* frame)
{
    SwsContext* scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                        frame->width, frame->height, AV_PIX_FMT_RGB24,
                                        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                        nullptr, nullptr, nullptr);
    // The frame's own tag picks the matrix: BT.709 when it says so, the default coefficients for
    // any other or missing tag.
    const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    // The source range follows the frame's tag, full for JPEG range and limited otherwise; the
    // output is full range, with brightness 0 and contrast and saturation at 1.0 in 16.16 fixed
    // point.
    sws_setColorspaceDetails(scaler, sws_getCoefficients(space),
                             frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    std::vector<uint8_t> rgb(size_t(frame->width) * size_t(frame->height) * 3);
    uint8_t* planes[1] = {rgb.data()};
    const int stride = frame->width * 3;
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, &stride);
    sws_freeContext(scaler);
    return rgb;
}

// Every frame of a movie (or of a PNG series named by its pattern), decoded.
inline Movie ReadMovie(const std::string& path)
{
    Movie movie;
    AVFormatContext* container = nullptr;
    if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(container, nullptr) < 0)
    {
        movie.error = "cannot open " + path;
        // Also fits a failed open: the pointer is then null and closing does nothing.
        avformat_close_input(&container);
        return movie;
    }
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(container, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    // Without a video stream the decoder stays null, and the test below stops before
    // streams[stream] is used.
    AVCodecContext* decoder = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder == nullptr ||
        avcodec_parameters_to_context(decoder, container->streams[stream]->codecpar) < 0 ||
        avcodec_open2(decoder, codec, nullptr) < 0)
    {
        movie.error = "no decoder for " + path;
        avcodec_free_context(&decoder);
        avformat_close_input(&container);
        return movie;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // One packet may yield no frame or several, so frames are taken until the decoder has none to
    // give.
    auto drain = [&]()
    {
        while (avcodec_receive_frame(decoder, frame) == 0)
        {
            movie.width = frame->width;
            movie.height = frame->height;
            movie.frames.push_back(ToRgb(frame));
        }
    };
    while (av_read_frame(container, packet) >= 0)
    {
        if (packet->stream_index == stream)
        {
            avcodec_send_packet(decoder, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input has ended, so it gives up the frames it held
    // back.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&container);
    return movie;
}

// Mean and largest difference of two pictures of one size, over all channels.
inline void Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, double* mean,
                    int* most)
{
    double sum = 0.0;
    *most = 0;
    // b must be at least as long as a. For 10, 20, 30 against 12, 20, 25 the mean is 7 / 3 and the
    // largest difference 5.
    for (size_t i = 0; i < a.size(); ++i)
    {
        const int difference = std::abs(int(a[i]) - int(b[i]));
        sum += difference;
        *most = std::max(*most, difference);
    }
    *mean = a.empty() ? 0.0 : sum / double(a.size());
}
