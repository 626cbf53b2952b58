// What the next frame draws: a plain value made from the frame policy's decision, the settings
// and what the driver and the data allow, which the renderer then executes.
#pragma once

#include "FramePolicy.h"
#include "RenderSettings.h"

// What the frame is planned under, besides the settings.
struct FrameConditions
{
    // The planes that the frame budget allows (DetailControl::InteractivePlanes of the
    // settings' planes).
    int affordablePlanes = 0;
    // The driver has what shadows need (framebuffer objects and GLSL).
    bool shadowsAvailable = false;
    // A classification beyond the data value is in use (its table and magnitudes are there).
    bool classified = false;
};

// Which direction the planes are sliced along.
enum class SlicingDirection
{
    Kept,       // the direction they have (planes detached from the camera)
    Camera,     // the view direction, when it changed
    HalfAngle,  // halfway between the view and the light (shadows)
};

// How the textured planes look the samples up.
enum class PlanLookup
{
    Transfer,       // the one-dimensional transfer function
    PreIntegrated,  // the pre-integrated table of slabs
    Classified,     // the two-dimensional table over value and gradient magnitude
};

struct FramePlan
{
    FrameKind kind = FrameKind::Nothing;
    // Planes sliced for the frame (0 for Nothing and Quick), and whether they are fewer than
    // the settings' (an interactive frame, its opacities corrected to the planes drawn).
    int planes = 0;
    bool interactive = false;
    SlicingDirection direction = SlicingDirection::Kept;
    // Textured planes, and how: their lookup, shadows, their samples offset along the view
    // (see RenderSettings), composited front to back (when the offscreen buffer can take it).
    bool textured = false;
    PlanLookup lookup = PlanLookup::Transfer;
    bool shadows = false;
    bool offsetSamples = false;
    bool frontToBack = false;
};

// Whether textured planes are shadowed: shadows on, planes that follow the camera (half-angle
// slicing turns them) and a driver that has what they need.
bool PlansShadows(const RenderSettings& settings, bool shadowsAvailable);

// The plan of a frame of the given kind (DecideFrame's). Nothing and Quick draw no planes. An
// Interactive frame slices the affordable planes when they are fewer than the settings' and is
// a full-quality one otherwise. A classified frame is drawn with post-classification (the
// pre-integrated table is one of value pairs only).
FramePlan PlanFrame(FrameKind kind, const RenderSettings& settings,
                    const FrameConditions& conditions);
