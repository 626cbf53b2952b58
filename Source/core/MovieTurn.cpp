// The turn a movie makes, one camera a frame.
#include "MovieTurn.h"

#include "RenderOptions.h"

bool MovieAxisFromName(const std::string& name, MovieAxis* axis)
{
    if (name == "vertical")
        *axis = MovieAxis::Vertical;
    else if (name == "horizontal")
        *axis = MovieAxis::Horizontal;
    else
        return false;
    return true;
}

Camera MovieFrameCamera(const Camera& start, MovieAxis axis, int frame, int frames)
{
    Camera camera = start;
    // Yaw rebuilds the camera's axes even for no angle: the first frame keeps them as they are.
    if (frame <= 0 || frames <= 0)
        return camera;
    // Each frame turns from the start, never from the frame before: no error builds up.
    const double degrees = 360.0 * static_cast<double>(frame) / static_cast<double>(frames);
    if (axis == MovieAxis::Vertical)
        TurnCamera(&camera, degrees, 0.0, 1.0);
    else
        TurnCamera(&camera, 0.0, degrees, 1.0);
    return camera;
}
