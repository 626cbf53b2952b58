// The turn a movie makes, one camera a frame.
#include "MovieTurn.h"

#include "MathCommon.h"

namespace
{

constexpr double PI = 3.14159265358979323846;

// The camera turned azimuth degrees about the vertical axis, then elevation degrees about its
// horizontal one, then moved along the line of sight to the distance it has: the same calls in
// the same order as TurnCamera with a zoom of 1, so that a movie's frame draws the pixels of a
// single frame turned as far. The last step is not idle: it puts an eye inside the minimum
// distance back on its sphere.
void Turn(Camera* camera, double azimuth, double elevation)
{
    camera->Yaw(static_cast<float>(azimuth * PI / 180.0));
    camera->Pitch(static_cast<float>(-elevation * PI / 180.0));
    const float distance = Length(camera->GetTarget() - camera->GetPosition());
    camera->Zoom(distance - distance);
}

}  // namespace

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
        Turn(&camera, degrees, 0.0);
    else
        Turn(&camera, 0.0, degrees);
    return camera;
}
