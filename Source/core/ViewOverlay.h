// What the 3D view shows over the data set: the orientation marker's letters and the scale
// bar, placed without GL from the view's matrices.
#pragma once

#include <string>
#include <vector>

// The letters at the two ends of each display axis x, y, z: positive[a] where the axis points,
// negative[a] where it comes from.
struct AxisLetters
{
    char positive[3];
    char negative[3];
};

// Image files are shown with display x towards the patient's Left, y Superior and z Anterior
// (see DisplayAxes).
constexpr AxisLetters PATIENT_AXIS_LETTERS = {{'L', 'S', 'A'}, {'R', 'I', 'P'}};

// One letter of the orientation marker, at window pixel (x, y), y up from the bottom row; front
// when its end of the axis points toward the viewer or lies across the view.
struct MarkerLetter
{
    char letter;
    float x;
    float y;
    bool front;
};

// The ends of the three display axes turned as the view turns them (the rotation of the
// column-major modelview; its translation and scale do not count), seen from the front:
// (endX[i], endY[i]) at `radius` pixels from the marker's centre for a turn across the view,
// shorter as the axis turns toward or away from the viewer, i = 2a for positive[a], 2a + 1 for
// negative[a]. letters holds the ends that stand out at least a quarter of the radius from the
// centre, their letters a little beyond them; an axis along the line of sight shows none.
struct OrientationMarker
{
    float endX[6];
    float endY[6];
    bool endFront[6];
    std::vector<MarkerLetter> letters;
};

OrientationMarker PlaceOrientationMarker(const float modelview[16], const AxisLetters& letters,
                                         float centreX, float centreY, float radius);

// Window pixels per unit of the cube's coordinates, across the screen at the cube's centre, for
// the column-major modelview and projection and a viewport of width x height pixels. 0 when the
// centre lies behind the eye or the matrices give nothing finite.
double PixelsPerCubeUnit(const float modelview[16], const float projection[16], int width,
                         int height);

// A scale bar: its length in millimetres and in window pixels (both 0 for none).
struct ScaleBar
{
    double millimetres = 0.0;
    int pixels = 0;
};

// The longest bar of 1, 2 or 5 x 10^k millimetres (k from -3 to 6) that is at most maxPixels
// long and at least 8 pixels, at pixelsPerMillimetre; none when no such bar exists or the scale
// is not a positive finite number.
ScaleBar ChooseScaleBar(double pixelsPerMillimetre, int maxPixels);

// The bar's label: "50 mm", "0.5 mm", "2000 mm".
std::string ScaleBarText(double millimetres);
