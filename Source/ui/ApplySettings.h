// Hands a change of the 3D view's settings to the view: the one function that the settings
// box's handlers, restoring remembered settings, opening a scene and "Reset Settings" all call.
#pragma once

#include "RenderSettings.h"
#include "SettingsTable.h"

class HalcosaRenderer;

// Hands the fields in which *after differs from before to the renderer in one
// HalcosaRenderer::SetSettings; the view's other settings stay as it has them. The light is
// brought into range (ClampLight). Where the normals cannot be recomputed (reported, see
// HalcosaRenderer::SetSettings) after->smoothGradients goes back to what the view still uses;
// false then. `told`, when given, is a setting handed over even when it has not changed (a
// control's own event: each one asks for a redraw, as its user expects; see SetSettings).
bool ApplyRenderSettings(HalcosaRenderer* renderer, const RenderSettings& before,
                         RenderSettings* after, const SettingRow* told = nullptr);
