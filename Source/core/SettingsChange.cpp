// What a change of the 3D view's settings makes the renderer redo, and which settings combine.
#include "SettingsChange.h"

unsigned WorkForChange(const RenderSettings& before, const RenderSettings& after)
{
    unsigned work = WORK_NONE;
    const auto need = [&work](bool changed, unsigned what) {
        if (changed)
            work |= what;
    };
    // Shadowed frames are sliced along the light too, and drawn with programs of their own.
    const bool shadowedBefore = before.shadows && before.useTexture;
    const bool shadowedAfter = after.shadows && after.useTexture;
    const bool shadowed = shadowedBefore || shadowedAfter;

    need(before.planes != after.planes, WORK_RESLICE);
    // Only the textured slices are cut at the visible bricks.
    need(before.useTexture != after.useTexture, WORK_RECLIP | (shadowed ? unsigned(WORK_RESLICE) : 0u));
    need(before.highPrecision != after.highPrecision, WORK_TARGETS);
    // Its own programs and table; a pre-integrated slice samples half a spacing to either
    // side, so the visible bricks it is cut at grow.
    need(before.preIntegration != after.preIntegration,
         WORK_PROGRAMS | WORK_TABLES | WORK_RECLIP);
    // A jittered sample lies up to half a spacing off its slice, as a pre-integrated one.
    need(before.jitter != after.jitter, WORK_PROGRAMS | WORK_RECLIP);
    need(before.opacityCorrection != after.opacityCorrection, WORK_TABLES);
    need(before.planesFollowCamera != after.planesFollowCamera,
         WORK_RESLICE | (shadowed ? unsigned(WORK_PROGRAMS) : 0u));
    need(before.drawPlanes != after.drawPlanes || before.drawOutline != after.drawOutline ||
             before.drawFaces != after.drawFaces,
         WORK_REDRAW);
    need(before.light != after.light || !EqualColors(before.lightColor, after.lightColor),
         shadowed && before.light != after.light ? WORK_RESLICE : WORK_REDRAW);
    need(before.smoothGradients != after.smoothGradients, WORK_NORMALS);
    need(before.shadows != after.shadows, WORK_RESLICE | WORK_PROGRAMS | WORK_TARGETS);
    need(before.softShadows != after.softShadows, WORK_REDRAW);
    need(before.shadowQuality != after.shadowQuality, WORK_TARGETS);
    need(!EqualColors(before.background, after.background) ||
             !EqualColors(before.outline, after.outline) || !EqualColors(before.faces, after.faces) ||
             !EqualColors(before.planeColor, after.planeColor),
         WORK_REDRAW);
    need(!EqualCrops(before.crop, after.crop), WORK_RECLIP);
    // Front to back has its own programs and blends in a target of 32-bit floats.
    need(before.frontToBack != after.frontToBack, WORK_PROGRAMS | WORK_TARGETS);
    need(before.earlyTermination != after.earlyTermination, WORK_REDRAW);
    need(before.emptySpaceSkipping != after.emptySpaceSkipping, WORK_RECLIP);
    need(before.showOrientation != after.showOrientation ||
             before.showScaleBar != after.showScaleBar || before.showCursor != after.showCursor,
         WORK_REDRAW);
    return work == WORK_NONE ? WORK_NONE : work | WORK_REDRAW;
}

FeatureAvailability AvailableFeatures(const RenderSettings& settings,
                                      const RendererCapabilities& caps, bool classified)
{
    FeatureAvailability available{};
    available.highPrecision = caps.highPrecision;
    if (!available.highPrecision)
        available.highPrecisionWhy =
            "The graphics driver has no offscreen buffer to blend the planes in.";
    available.shadows = caps.framebuffers && settings.planesFollowCamera;
    if (!caps.framebuffers)
        available.shadowsWhy = "The graphics driver has no offscreen buffers for the shadows.";
    else if (!settings.planesFollowCamera)
        available.shadowsWhy = "Shadows are not drawn while the planes are detached from the "
                               "camera.";
    available.softShadows = available.shadows && settings.shadows;
    available.shadowQuality = available.softShadows;
    available.preIntegration = !classified;
    if (classified)
        available.preIntegrationWhy =
            "A classification by gradient magnitude is drawn without pre-integration.";
    return available;
}
