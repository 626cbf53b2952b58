// Every setting of the 3D view as one value: what the settings box, the remembered settings,
// scene files and the batch options hold, handed to the renderer whole.
#pragma once

#include "HalfAngle.h"
#include "Lighting.h"
#include "MathCommon.h"
#include "SliceGeometry.h"
#include "VolumePlacement.h"

// The defaults are the program's start-up settings (a scene file without a key has them).
struct RenderSettings
{
    // Planes sliced through the volume, 1..MAX_PLANES.
    int planes = 256;
    bool useTexture = false;
    // Blending in the offscreen high-precision buffer where the driver has one.
    bool highPrecision = true;
    bool preIntegration = false;
    // The samples of each pixel moved along the view by a fixed small offset (see the shader),
    // so that the planes' rings become fine grain; a scene without the key has it off.
    bool jitter = false;
    bool opacityCorrection = false;
    // Fewer planes while the user interacts.
    bool fastInteraction = true;
    // "Real-Time": frames drawn continuously; off, only when something changed.
    bool realTime = true;
    // The planes face the camera; off ("Detach Camera") they stay where they were.
    bool planesFollowCamera = true;
    bool drawPlanes = true;
    bool drawOutline = true;
    bool drawFaces = false;  // the cube's faces ("Draw Cube")
    // The light: direction, following the view, strengths and shininess (ClampLight's ranges).
    LightSettings light;
    // Normals by the 3 x 3 x 3 operator rather than central differences.
    bool smoothGradients = false;
    bool shadows = false;
    bool softShadows = false;
    ShadowQuality shadowQuality = ShadowQuality::Half;
    // Colours: each component 0..1; the cube's own alphas are the renderer's.
    Color background = Color(0.0f, 0.0f, 0.0f);
    Color outline = Color(0.0f, 0.0f, 1.0f);
    Color faces = Color(0.0f, 0.0f, 1.0f);
    Color planeColor = Color(0.5f, 0.5f, 0.5f);
    Color lightColor = Color(1.0f, 1.0f, 1.0f);
    // What is drawn of the data set (each bound within [0, 1], min <= max).
    CropRange crop;
    // Textured planes blended offscreen are composited front to back (earlyTermination: the
    // planes behind opaque pixels are left out); off, back to front. For comparisons and
    // benchmarks.
    bool frontToBack = true;
    bool earlyTermination = true;
    // Slices cut to the bricks that the transfer function shows.
    bool emptySpaceSkipping = true;
    // The overlay: orientation marker, scale bar and the linked cursor.
    bool showOrientation = false;
    bool showScaleBar = false;
    bool showCursor = true;
};

// Exact comparisons, component by component (NaN differs from everything).
bool EqualColors(const Color& a, const Color& b);
bool EqualCrops(const CropRange& a, const CropRange& b);

// Every field the same, as SameSetting compares them; defined beside the settings table, whose
// rows name every field.
bool operator==(const RenderSettings& a, const RenderSettings& b);
inline bool operator!=(const RenderSettings& a, const RenderSettings& b)
{
    return !(a == b);
}
