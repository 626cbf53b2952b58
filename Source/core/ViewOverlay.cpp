// What the 3D view shows over the data set: the orientation marker and the scale bar.
#include "ViewOverlay.h"

#include <cmath>
#include <cstdio>

namespace
{

// A letter stands this far beyond its end of the axis, as a share of the radius.
const float LETTER_DISTANCE = 1.3f;
// Ends nearer the centre than this share of the radius get no letter: they point at the viewer.
const float LETTER_MIN_LENGTH = 0.25f;

// Column-major matrix times (x, y, z, w).
void Transform(const float m[16], const double in[4], double out[4])
{
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
}

}  // namespace

OrientationMarker PlaceOrientationMarker(const float modelview[16], const AxisLetters& letters,
                                         float centreX, float centreY, float radius)
{
    OrientationMarker marker;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Column `axis` of the rotation: where the display axis points in eye space. The
        // modelview may scale; its columns are brought back to unit length.
        double x = modelview[4 * axis], y = modelview[4 * axis + 1], z = modelview[4 * axis + 2];
        const double length = std::sqrt(x * x + y * y + z * z);
        if (!(length > 0.0) || !std::isfinite(length))
            x = y = z = 0.0;
        else
        {
            x /= length;
            y /= length;
            z /= length;
        }
        for (int side = 0; side < 2; ++side)
        {
            const double sign = side == 0 ? 1.0 : -1.0;
            const int end = 2 * axis + side;
            marker.endX[end] = centreX + static_cast<float>(sign * x) * radius;
            marker.endY[end] = centreY + static_cast<float>(sign * y) * radius;
            // Eye space looks down -z: an end with z >= 0 points toward the viewer.
            marker.endFront[end] = sign * z >= -1e-6;
            const float across = static_cast<float>(std::sqrt(x * x + y * y));
            if (across < LETTER_MIN_LENGTH)
                continue;
            const char letter = side == 0 ? letters.positive[axis] : letters.negative[axis];
            marker.letters.push_back(MarkerLetter{
                letter, centreX + static_cast<float>(sign * x) * radius * LETTER_DISTANCE,
                centreY + static_cast<float>(sign * y) * radius * LETTER_DISTANCE,
                marker.endFront[end]});
        }
    }
    return marker;
}

double PixelsPerCubeUnit(const float modelview[16], const float projection[16], int width,
                         int height)
{
    if (width <= 0 || height <= 0)
        return 0.0;
    const double centre[4] = {0.0, 0.0, 0.0, 1.0};
    double eye[4];
    Transform(modelview, centre, eye);
    // A cube unit to the right of the centre, at its depth: the modelview's first column may
    // scale, so its length is the unit's length in eye space.
    const double unit =
        std::sqrt(double(modelview[0]) * modelview[0] + double(modelview[1]) * modelview[1] +
                  double(modelview[2]) * modelview[2]);
    const double right[4] = {eye[0] + unit, eye[1], eye[2], eye[3]};
    double a[4], b[4];
    Transform(projection, eye, a);
    Transform(projection, right, b);
    if (!(a[3] > 0.0) || !(b[3] > 0.0))
        return 0.0;
    const double pixels = std::fabs(b[0] / b[3] - a[0] / a[3]) * 0.5 * width;
    return std::isfinite(pixels) ? pixels : 0.0;
}

ScaleBar ChooseScaleBar(double pixelsPerMillimetre, int maxPixels)
{
    ScaleBar best;
    if (!(pixelsPerMillimetre > 0.0) || !std::isfinite(pixelsPerMillimetre) || maxPixels < 8)
        return best;
    for (int power = -3; power <= 6; ++power)
        for (const double step : {1.0, 2.0, 5.0})
        {
            const double millimetres = step * std::pow(10.0, power);
            const double pixels = millimetres * pixelsPerMillimetre;
            if (pixels >= 8.0 && pixels <= maxPixels)
            {
                best.millimetres = millimetres;
                best.pixels = static_cast<int>(std::lround(pixels));
            }
        }
    return best;
}

std::string ScaleBarText(double millimetres)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g mm", millimetres);
    return text;
}
