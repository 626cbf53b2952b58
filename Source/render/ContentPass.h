// The frame's own content around the textured passes: the clearing, the cube's planes, faces and
// outline of a full frame, and the outline of a quick frame.
#pragma once

#include "Cube.h"
#include "FrameContext.h"
#include "MathCommon.h"
#include "ShadowPass.h"
#include "SlicesPass.h"
#include "Status.h"

// What the frame shows of the cube (the settings' switches).
struct ContentShown
{
    bool faces = false;
    bool outline = true;
    bool planes = true;
    // The planes are textured by the passes; else the cube draws its own.
    bool textured = false;
};

class ContentPass
{
public:
    // The state every frame relies on, set by the frame itself rather than once at start-up: the
    // clear colour and back-to-front blending; nothing tests depth or culls faces. Clears.
    static void Begin(const Color& background);
    // While the view moves only the cheap outline (and faces); the slicing waits.
    static void DrawQuick(Cube& cube, const ContentShown& shown);
    // The planes (textured by the passes: shadowed, or blended in either order), faces and outline
    // of a full frame; what a pass could not build is added to *status.
    static void DrawFull(const FrameContext& frame, const ContentShown& shown, SlicesPass& slices,
                         ShadowPass& shadows, const Color& background, Status* status);
};
