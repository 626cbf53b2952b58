// The renderer's settings and pacing changed the short way, for tests and benchmarks.
#include "Harness.h"

namespace harness
{

// The change is made on a copy, so the renderer learns of it through SetSettings alone, and its
// status is what the caller gets.
Status Change(HalcosaRenderer& renderer, const std::function<void(RenderSettings&)>& change,
              const char* told)
{
    RenderSettings settings = renderer.Settings();
    change(settings);
    return renderer.SetSettings(settings, told ? FindSetting(told) : nullptr);
}

const SettingRow* RowOfField(const RenderSettings& settings, const void* field)
{
    // Rows are matched by address, so `field` must point into this very `settings` object; a
    // member of a copy matches no row and gives null.
    for (const SettingRow& row : SettingsTable())
        if (row.field && row.field(const_cast<RenderSettings&>(settings)) == field)
            return &row;
    return nullptr;
}

Status Composite(HalcosaRenderer& renderer, bool frontToBack, bool earlyTermination)
{
    return Change(
        renderer,
        [&](RenderSettings& s)
        {
            s.frontToBack = frontToBack;
            s.earlyTermination = earlyTermination;
        },
        "frontToBack");
}

// Reads the tuning back first, so values that `change` leaves alone keep their current setting.
void Tune(HalcosaRenderer& renderer, const std::function<void(RendererTuning&)>& change)
{
    RendererTuning tuning = renderer.Parts().tuning;
    change(tuning);
    renderer.SetTuning(tuning);
}

}  // namespace harness
