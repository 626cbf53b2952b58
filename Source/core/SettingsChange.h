// What a change of the 3D view's settings makes the renderer redo, and which settings can take
// effect together on a driver: both asked by the renderer and the settings panel alike.
#pragma once

#include <string>

#include "RenderSettings.h"
#include "RenderWork.h"

// The union of the work each changed field needs (its row's SettingRow::work in the settings
// table); WORK_NONE when nothing differs. Every bit but WORK_NONE comes with WORK_REDRAW:
// whatever is redone shows in the next frame.
// "Real-Time" and "Fast Interaction" change how frames are planned, not what one draws: alone
// they need no work (the renderer hands them to its frame policy all the same).
// The light's direction and strengths need a new slicing only while shadows are on (the
// shadowed planes are sliced halfway between the view and the light); otherwise they are
// uniforms of the same programs. So does a change of "Use Texture" or "Detach Camera" while
// shadows are on, which also changes the programs (shadowed frames have their own).
unsigned WorkForChange(const RenderSettings& before, const RenderSettings& after);

// What the driver can do, as the renderer tells it.
struct RendererCapabilities
{
    bool highPrecision = false;  // an offscreen buffer to blend in ("High Precision")
    bool framebuffers = false;   // framebuffer objects (shadows' light buffer, DrawImage)
    int maxImageSide = 0;        // the largest picture side DrawImage accepts; 0 without
};

// Which settings can take effect together, and why not (a sentence for a tooltip, empty when
// available).
struct FeatureAvailability
{
    bool highPrecision, shadows, softShadows, shadowQuality, preIntegration;
    std::string shadowsWhy, preIntegrationWhy, highPrecisionWhy;
};

// The rules the renderer draws by and the panel greys out its controls by:
// - "High Precision" needs the driver's offscreen buffer;
// - "Shadows" need framebuffer objects and planes that follow the camera (not "Detach Camera");
// - "Soft Shadows" and "Shadow Quality" need shadows that are available and ticked;
// - "Pre-Integration" is left out of a classified frame (a classification by magnitude), whose
//   table the pre-integrated one of value pairs cannot stand for; the setting stays and applies
//   again once the classification is neutral.
FeatureAvailability AvailableFeatures(const RenderSettings& settings,
                                      const RendererCapabilities& caps, bool classified);
