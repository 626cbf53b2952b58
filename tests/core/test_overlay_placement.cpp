// The 3D view's overlay placed without GL: the orientation marker's letters as the view turns,
// the cube's scale on screen and the scale bar's length and label.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ViewOverlay.h"

namespace
{

// Column-major rotation about the vertical axis by `degrees`, scaled by `scale`.
void TurnAboutY(double degrees, float scale, float m[16])
{
    const double r = degrees * 3.14159265358979323846 / 180.0;
    const float c = static_cast<float>(std::cos(r)) * scale,
                s = static_cast<float>(std::sin(r)) * scale;
    const float matrix[16] = {c, 0, -s, 0, 0, scale, 0, 0, s, 0, c, 0, 0, 0, -5, 1};
    std::copy(matrix, matrix + 16, m);
}

// "L+(x,y)" for each letter, rounded to whole pixels, "+" in front and "-" behind.
std::string Letters(const OrientationMarker& marker)
{
    std::string text;
    for (const MarkerLetter& l : marker.letters)
        text += std::string(1, l.letter) + (l.front ? "+" : "-") + "(" +
                std::to_string(static_cast<int>(std::lround(l.x))) + "," +
                std::to_string(static_cast<int>(std::lround(l.y))) + ") ";
    return text;
}

}  // namespace

TEST(OrientationMarker, LettersTurnWithTheView)
{
    const struct
    {
        const char* name;
        double degrees;
        std::string letters;
    } rows[] = {
        // From the front: the patient's left on the right of the view, superior up, anterior
        // toward the viewer (no letter for the axis along the line of sight).
        {"front", 0, "L+(139,100) R+(61,100) S+(100,139) I+(100,61) "},
        // Half-way round to the patient's right side: the left and the back turn away.
        {"half-turned", 45,
         "L-(128,100) R+(72,100) S+(100,139) I+(100,61) A+(128,100) P-(72,100) "},
        // The right side: anterior on the right of the view, the left-right axis out of sight.
        {"right side", 90, "S+(100,139) I+(100,61) A+(139,100) P+(61,100) "},
        {"back", 180, "L+(61,100) R+(139,100) S+(100,139) I+(100,61) "},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        for (const float scale : {1.0f, 0.25f})
        {
            float modelview[16];
            TurnAboutY(row.degrees, scale, modelview);
            const OrientationMarker marker =
                PlaceOrientationMarker(modelview, PATIENT_AXIS_LETTERS, 100, 100, 30);
            EXPECT_EQ(Letters(marker), row.letters) << "scale " << scale;
        }
    }
}

TEST(ScaleBar, PixelsPerCubeUnitAndTheBarsLengthAndLabel)
{
    // Orthographic -2..2 across 400 pixels: a cube unit is 100 pixels wide.
    float modelview[16];
    TurnAboutY(30, 1.0f, modelview);
    const float ortho[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0, 1};
    EXPECT_NEAR(PixelsPerCubeUnit(modelview, ortho, 400, 300), 100.0, 1e-4);
    // Perspective with focal length 2 at distance 5: 2 / 5 of the half width per unit.
    const float perspective[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, -1, 0, 0, -0.2f, 0};
    EXPECT_NEAR(PixelsPerCubeUnit(modelview, perspective, 400, 300), 80.0, 1e-3);
    // The centre behind the eye.
    float behind[16];
    TurnAboutY(0, 1.0f, behind);
    behind[14] = 5;
    EXPECT_EQ(PixelsPerCubeUnit(behind, perspective, 400, 300), 0.0);

    const struct
    {
        double pixelsPerMillimetre;
        int maxPixels;
        double millimetres;
        int pixels;
        const char* text;
    } rows[] = {
        {1.0, 160, 100, 100, "100 mm"},     {2.5, 160, 50, 125, "50 mm"},
        {0.37, 100, 200, 74, "200 mm"},     {40, 100, 2, 80, "2 mm"},
        {300, 100, 0.2, 60, "0.2 mm"},      {1.0, 5, 0, 0, "none: too short"},
        {0.0, 100, 0, 0, "none: no scale"}, {NAN, 100, 0, 0, "none: NaN"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        const ScaleBar bar = ChooseScaleBar(row.pixelsPerMillimetre, row.maxPixels);
        EXPECT_DOUBLE_EQ(bar.millimetres, row.millimetres);
        EXPECT_EQ(bar.pixels, row.pixels);
        if (bar.pixels > 0)
            EXPECT_EQ(ScaleBarText(bar.millimetres), row.text);
    }
}
