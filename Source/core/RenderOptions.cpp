// The camera a batch render's options describe.
#include "RenderOptions.h"

namespace
{

// Turns and zooms a camera around its target, converting the angles from degrees to radians.
constexpr double PI = 3.14159265358979323846;

}  // namespace

void TurnCamera(Camera* camera, double azimuth, double elevation, double zoom)
{
    camera->Yaw(static_cast<float>(azimuth * PI / 180.0));
    camera->Pitch(static_cast<float>(-elevation * PI / 180.0));
    const float distance = Length(camera->GetTarget() - camera->GetPosition());
    // At distance 4, a zoom of 2 passes 4 - 2 = 2.
    camera->Zoom(distance - static_cast<float>(distance / zoom));
}
