// The turn a movie makes: a whole circle about the vertical or the horizontal axis, one camera a
// frame; needing no window.
#pragma once

#include <string>

#include "Camera.h"

// The axis a movie turns about.
enum class MovieAxis
{
    Vertical,    // the world's vertical axis through the target: the eye goes round, level
    Horizontal,  // the camera's horizontal axis through the target: the eye goes over the top
};

// The fewest and most frames of a movie, and the count the window offers first.
constexpr int MIN_MOVIE_FRAMES = 1;
constexpr int MAX_MOVIE_FRAMES = 10000;
constexpr int DEFAULT_MOVIE_FRAMES = 72;
// The rate every movie is shown at: 72 frames make a three-second turn.
constexpr int MOVIE_FRAMES_PER_SECOND = 24;

// "vertical" or "horizontal" (exactly); false for anything else.
bool MovieAxisFromName(const std::string& name, MovieAxis* axis);

// The camera of frame `frame` (0 .. frames-1) of a movie of `frames` frames that starts at
// `start`: turned by 360 * frame / frames degrees about the axis, in the direction the D key
// (vertical) or the W key (horizontal) turns it, so that the last frame leads back to the
// first. Frame 0 is `start` itself, unchanged to the last bit, so that it draws the same
// pixels as a single frame with that camera.
Camera MovieFrameCamera(const Camera& start, MovieAxis axis, int frame, int frames);
