// The options of a batch render ("--render OUT.png DATA ...", parsed in CommandLine) and the
// camera they describe; needing no window.
#pragma once

#include <string>
#include <vector>

#include "Camera.h"

// The smallest side of an image drawn offscreen, in pixels.
constexpr int MIN_IMAGE_SIDE = 16;
// The largest side the parser accepts; the driver's own limit (usually smaller) is checked once
// a GL context exists.
constexpr int MAX_IMAGE_SIDE = 65536;
// Limits of "--turn" (degrees) and "--zoom".
constexpr double MAX_TURN_DEGREES = 360.0;
constexpr double MIN_ZOOM = 0.1;
constexpr double MAX_ZOOM = 5.0;

// One frame drawn without a window. The defaults are what the interactive view shows after a
// data set's first load: 256 textured planes, 640 x 480 pixels, the start camera framed on the
// data set (see FrameBox), a black background, the outline box.
struct RenderOptions
{
    std::string output;   // the PNG file to write
    std::string dataSet;  // any format the program opens
    std::string plot;     // a ".plot" transfer function; empty for the default grey ramp
    int planes = 256;     // 1..MAX_PLANES
    int width = 640;      // MIN_IMAGE_SIDE..MAX_IMAGE_SIDE
    int height = 480;
    double azimuth = 0.0;           // degrees, -360..360
    double elevation = 0.0;         // degrees, -360..360
    double zoom = 1.0;              // MIN_ZOOM..MAX_ZOOM
    int background[3] = {0, 0, 0};  // 0..255 each
    bool outline = true;            // the data set's outline box ("--no-outline": none)
};

// Turns and zooms a camera from where it stands: first `azimuth` degrees about the world's
// vertical axis through the target (positive moves the eye to its right, as the D key does),
// then `elevation` degrees about the camera's horizontal axis (positive raises the eye, as the
// W key does), then moves the eye along the line of sight to its distance divided by `zoom`
// (above 1 nearer; Camera::Zoom keeps it out of the minimum-distance sphere).
void TurnCamera(Camera* camera, double azimuth, double elevation, double zoom);
