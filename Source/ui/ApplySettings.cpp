// Hands a change of the 3D view's settings to the view's setters.
#include "ApplySettings.h"

#include <cmath>

#include "HalcosaRenderer.h"

namespace
{

// `settings` with the row's field made unlike its value in `other` (a NaN compares unequal to
// everything).
RenderSettings Unlike(const RenderSettings& settings, const RenderSettings& other,
                      const SettingRow& row)
{
    RenderSettings unlike = settings;
    CopySetting(row, other, &unlike);
    const float nan = std::nanf("");
    switch (row.type)
    {
        case SettingType::Switch: SettingField<bool>(row, unlike) ^= true; break;
        case SettingType::Count: SettingField<int>(row, unlike) = -1; break;
        case SettingType::Strength: SettingField<float>(row, unlike) = nan; break;
        case SettingType::Colour: SettingField<Color>(row, unlike).r = nan; break;
        case SettingType::Direction: SettingField<Vector3>(row, unlike).x = nan; break;
        case SettingType::Quality:
            SettingField<ShadowQuality>(row, unlike) =
                SettingField<ShadowQuality>(row, unlike) == ShadowQuality::Full
                    ? ShadowQuality::Half
                    : ShadowQuality::Full;
            break;
        case SettingType::Crop: SettingField<CropRange>(row, unlike).min[0] = nan; break;
        case SettingType::Resolution: break;
    }
    return unlike;
}

}  // namespace

bool ApplyRenderSettings(HalcosaRenderer* renderer, const RenderSettings& given,
                         RenderSettings* after, const SettingRow* told)
{
    const RenderSettings before = told ? Unlike(given, *after, *told) : given;
    RenderSettings& s = *after;
    s.light = ClampLight(s.light);
    if (s.planes != before.planes)
        renderer->SetNumberOfPlanes(s.planes);
    if (s.useTexture != before.useTexture)
        renderer->SetUseTexture(s.useTexture);
    if (s.highPrecision != before.highPrecision)
        renderer->SetHighPrecision(s.highPrecision);
    if (s.preIntegration != before.preIntegration)
        renderer->SetPreIntegration(s.preIntegration);
    if (s.jitter != before.jitter)
        renderer->SetJitter(s.jitter);
    if (s.opacityCorrection != before.opacityCorrection)
        renderer->SetOpacityCorrection(s.opacityCorrection);
    if (s.fastInteraction != before.fastInteraction)
        renderer->SetFastInteraction(s.fastInteraction);
    if (s.realTime != before.realTime)
        renderer->SetOnlyOnChange(!s.realTime);
    // Told again, the view would toggle: only a change is handed over.
    if (s.planesFollowCamera != given.planesFollowCamera)
        renderer->TogglePlanesFollowCamera();
    if (s.drawPlanes != before.drawPlanes)
        renderer->SetDrawPlanes(s.drawPlanes);
    if (s.drawOutline != before.drawOutline)
        renderer->SetDrawOutline(s.drawOutline);
    if (s.drawFaces != before.drawFaces)
        renderer->SetDrawFaces(s.drawFaces);
    if (s.light != before.light)
        renderer->SetLight(s.light);
    bool smoothed = true;
    if (s.smoothGradients != before.smoothGradients &&
        !renderer->SetSmoothGradients(s.smoothGradients))
    {
        s.smoothGradients = renderer->Settings().smoothGradients;
        smoothed = false;
    }
    if (s.shadows != before.shadows)
        renderer->SetShadows(s.shadows);
    if (s.softShadows != before.softShadows)
        renderer->SetSoftShadows(s.softShadows);
    if (s.shadowQuality != before.shadowQuality)
        renderer->SetShadowQuality(s.shadowQuality);
    if (!EqualColors(s.background, before.background))
        renderer->SetBackgroundColor(s.background);
    if (!EqualColors(s.faces, before.faces))
        renderer->SetCubeColor(s.faces);
    if (!EqualColors(s.outline, before.outline))
        renderer->SetOutlineColor(s.outline);
    if (!EqualColors(s.planeColor, before.planeColor))
        renderer->SetPlaneColor(s.planeColor);
    if (!EqualColors(s.lightColor, before.lightColor))
        renderer->SetLightColor(s.lightColor);
    if (!EqualCrops(s.crop, before.crop))
        renderer->SetCropRange(s.crop);
    if (s.frontToBack != before.frontToBack || s.earlyTermination != before.earlyTermination)
        renderer->SetFrontToBack(s.frontToBack, s.earlyTermination);
    if (s.emptySpaceSkipping != before.emptySpaceSkipping)
        renderer->SetEmptySpaceSkipping(s.emptySpaceSkipping);
    if (s.showOrientation != before.showOrientation)
        renderer->SetShowOrientation(s.showOrientation);
    if (s.showScaleBar != before.showScaleBar)
        renderer->SetShowScaleBar(s.showScaleBar);
    if (s.showCursor != before.showCursor)
        renderer->SetShowCursor(s.showCursor);
    return smoothed;
}
