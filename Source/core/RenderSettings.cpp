// Every setting of the 3D view as one value.
#include "RenderSettings.h"

bool EqualColors(const Color& a, const Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool EqualCrops(const CropRange& a, const CropRange& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (a.min[axis] != b.min[axis] || a.max[axis] != b.max[axis])
            return false;
    return true;
}

bool operator==(const RenderSettings& a, const RenderSettings& b)
{
    return a.planes == b.planes && a.useTexture == b.useTexture &&
           a.highPrecision == b.highPrecision && a.preIntegration == b.preIntegration &&
           a.jitter == b.jitter && a.opacityCorrection == b.opacityCorrection &&
           a.fastInteraction == b.fastInteraction && a.realTime == b.realTime &&
           a.planesFollowCamera == b.planesFollowCamera && a.drawPlanes == b.drawPlanes &&
           a.drawOutline == b.drawOutline && a.drawFaces == b.drawFaces && a.light == b.light &&
           a.smoothGradients == b.smoothGradients && a.shadows == b.shadows &&
           a.softShadows == b.softShadows && a.shadowQuality == b.shadowQuality &&
           EqualColors(a.background, b.background) && EqualColors(a.outline, b.outline) &&
           EqualColors(a.faces, b.faces) && EqualColors(a.planeColor, b.planeColor) &&
           EqualColors(a.lightColor, b.lightColor) && EqualCrops(a.crop, b.crop) &&
           a.frontToBack == b.frontToBack && a.earlyTermination == b.earlyTermination &&
           a.emptySpaceSkipping == b.emptySpaceSkipping &&
           a.showOrientation == b.showOrientation && a.showScaleBar == b.showScaleBar &&
           a.showCursor == b.showCursor;
}
