// Drawing a turning movie of a data set without showing a window ("--movie").
#include "BatchMovie.h"

#include <cstdio>
#include <string>
#include <vector>

#include "BatchStatus.h"
#include "HalcosaRenderer.h"
#include "MovieWriter.h"

// Renders the frames one after another and passes each to a movie writer before drawing the next.
// The format is settled from the file name first, so an unknown ending returns 2 before a file is
// opened. Later failures print a message and return 1. The renderer's camera is left at the last
// frame's position.
int WriteBatchMovie(HalcosaRenderer* renderer, const RenderOptions& options)
{
    MovieFormat format;
    if (!MovieFormatFromPath(options.output, &format))
    {
        std::fprintf(stderr,
                     "HalcosaRendering: --movie '%s': expected a file name ending in "
                     ".mp4, .webm, .gif or .png\n",
                     options.output.c_str());
        return 2;
    }
    MovieWriter writer;
    std::string message;
    if (!writer.Open(options.output, format, options.width, options.height, MOVIE_FRAMES_PER_SECOND,
                     &message))
    {
        std::fprintf(stderr, "HalcosaRendering: %s\n", message.c_str());
        return 1;
    }
    // A copy, since the loop keeps changing the renderer's camera; each frame is computed from
    // this start and not from the frame before.
    const Camera start = renderer->Parts().camera;
    std::vector<uint8_t> rgb;
    for (int frame = 0; frame < options.frames; ++frame)
    {
        renderer->SetCamera(MovieFrameCamera(start, options.axis, frame, options.frames));
        const Status drawn = renderer->DrawImage(options.width, options.height, 1.0f, &rgb);
        if (!drawn)
        {
            // The writer removes what it has written when it goes.
            std::fprintf(stderr, "HalcosaRendering: could not draw frame %d of the movie: %s\n",
                         frame + 1, drawn.message.c_str());
            return 1;
        }
        PrintStatus(drawn);
        // The second argument is the bytes in a row: 640 pixels make 1920. Widening before the
        // multiplication keeps it out of int range limits.
        if (!writer.AddFrame(rgb.data(), static_cast<size_t>(options.width) * 3, false, &message))
        {
            std::fprintf(stderr, "HalcosaRendering: %s\n", message.c_str());
            return 1;
        }
    }
    // Success is reported only once this step has worked too, even if every frame was accepted.
    if (!writer.Finish(&message))
    {
        std::fprintf(stderr, "HalcosaRendering: %s\n", message.c_str());
        return 1;
    }
    return 0;
}
