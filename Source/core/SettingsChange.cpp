// What a change of the 3D view's settings makes the renderer redo, and which settings combine.
#include "SettingsChange.h"

#include "SettingsTable.h"

unsigned WorkForChange(const RenderSettings& before, const RenderSettings& after)
{
    unsigned work = WORK_NONE;
    for (const SettingRow& row : SettingsTable())
        if (row.field && !SameSetting(row, before, after))
            work |= row.work;
    // Shadowed frames are sliced halfway between the view and the light, with programs of their
    // own; whether a frame is shadowed follows the texture and the planes following the camera.
    const bool shadowed =
        (before.shadows && before.useTexture) || (after.shadows && after.useTexture);
    if (shadowed && before.light != after.light)
        work |= WORK_RESLICE;
    if (shadowed && (before.useTexture != after.useTexture ||
                     before.planesFollowCamera != after.planesFollowCamera))
        work |= WORK_RESLICE | WORK_PROGRAMS;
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
