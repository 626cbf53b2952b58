// The options of a batch render ("--render OUT.png DATA ...", parsed in CommandLine) and the
// camera they describe; needing no window.
#pragma once

#include <string>
#include <vector>

#include "Camera.h"
#include "MovieTurn.h"
#include "RenderSettings.h"
#include "SettingsTable.h"
#include "SliceGeometry.h"
#include "SliceViews.h"

// The smallest side of an image drawn offscreen, in pixels.
constexpr int MIN_IMAGE_SIDE = 16;
// The largest side the parser accepts; the driver's own limit (usually smaller) is checked once
// a GL context exists.
constexpr int MAX_IMAGE_SIDE = 65536;
// Limits of "--turn" (degrees) and "--zoom".
constexpr double MAX_TURN_DEGREES = 360.0;
constexpr double MIN_ZOOM = 0.1;
constexpr double MAX_ZOOM = 5.0;

// What a batch render's command line gave after "--scene FILE", and so takes from the command
// line rather than from the scene (RenderOptions::overrides).
enum RenderOverride : unsigned
{
    OVERRIDE_DATA_SET = 1u << 0,
    OVERRIDE_PLOT = 1u << 1,
    OVERRIDE_PLANES = 1u << 2,
    OVERRIDE_SIZE = 1u << 3,
    OVERRIDE_TURN = 1u << 4,  // turned from the scene's camera
    OVERRIDE_ZOOM = 1u << 5,  // zoomed from the scene's camera
    OVERRIDE_BACKGROUND = 1u << 6,
    OVERRIDE_LIGHT = 1u << 7,     // the light's direction
    OVERRIDE_SPECULAR = 1u << 8,  // the highlight's strength
};

// One frame drawn without a window. The defaults are what the interactive view shows after a
// data set's first load: 256 textured planes, 640 x 480 pixels, the start camera framed on the
// data set (see FrameBox), a black background, the outline box.
struct RenderOptions
{
    std::string output;   // the PNG file to write, the movie or the ParaView script
    std::string dataSet;  // any format the program opens
    std::string plot;     // a ".plot" transfer function; empty for the default grey ramp
    int width = 640;      // MIN_IMAGE_SIDE..MAX_IMAGE_SIDE
    int height = 480;
    double azimuth = 0.0;    // degrees, -360..360
    double elevation = 0.0;  // degrees, -360..360
    double zoom = 1.0;       // MIN_ZOOM..MAX_ZOOM
    // The view's settings, as the options of the settings table's rows give them
    // (SettingRow::option; a background's bytes over 255); shadows and the overlays are off
    // unless asked for (or the scene has them). The rest are RenderSettings' defaults.
    RenderSettings settings;
    // "--shadow-quality" was given.
    bool shadowQualityGiven = false;
    // The switches with an option either way ("--x", "--no-x") that the command line gave,
    // anywhere: their values in `settings` win over a scene's.
    std::vector<const SettingRow*> switched;

    // "--slice VIEW[:N]": a slice view instead of the 3D picture, slice N counted from 0 at the
    // patient's right (sagittal), back (coronal) or feet (axial); -1 for the middle one.
    bool sliceView = false;
    SliceAxis sliceAxis = SliceAxis::Axial;
    int64_t sliceNumber = -1;
    // "--window W,L": the slice's grey window in the data's units; else the default one.
    bool windowGiven = false;
    GreyWindow window;
    // "--movie": a turn of `frames` frames about `axis`, starting at the camera above, written to
    // `output` (its format chosen by the extension) instead of one PNG.
    bool movie = false;
    int frames = DEFAULT_MOVIE_FRAMES;  // MIN_MOVIE_FRAMES..MAX_MOVIE_FRAMES
    MovieAxis axis = MovieAxis::Vertical;
    // "--export-paraview": no picture here; `output` is a script for ParaView's pvbatch that
    // draws the same view (see ParaViewExport), written with no display and no GL.
    bool paraView = false;
    // "--scene FILE": the scene file stands for the data set and every setting; what the
    // command line gives after it (the RenderOverride bits in `overrides`) replaces the
    // scene's. Empty for none.
    std::string scene;
    unsigned overrides = 0;
};

// Turns and zooms a camera from where it stands: first `azimuth` degrees about the world's
// vertical axis through the target (positive moves the eye to its right, as the D key does),
// then `elevation` degrees about the camera's horizontal axis (positive raises the eye, as the
// W key does), then moves the eye along the line of sight to its distance divided by `zoom`
// (above 1 nearer; Camera::Zoom keeps it out of the minimum-distance sphere).
void TurnCamera(Camera* camera, double azimuth, double elevation, double zoom);
