// Hands a change of the 3D view's settings to the view.
#include "ApplySettings.h"

#include "HalcosaRenderer.h"

// Starts from the renderer's current settings and copies in only the table's rows that changed or
// were told, so a stale value in an unchanged field of *after does not overwrite the view's.
bool ApplyRenderSettings(HalcosaRenderer* renderer, const RenderSettings& before,
                         RenderSettings* after, const SettingRow* told)
{
    after->light = ClampLight(after->light);
    RenderSettings wanted = renderer->Settings();
    for (const SettingRow& row : SettingsTable())
        if (row.field && (&row == told || !SameSetting(row, before, *after)))
            CopySetting(row, *after, &wanted);
    if (renderer->SetSettings(wanted, told))
        return true;
    after->smoothGradients = renderer->Settings().smoothGradients;
    return false;
}
