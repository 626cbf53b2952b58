// What the next frame draws.
#include "FramePlan.h"

bool PlansShadows(const RenderSettings& settings, bool shadowsAvailable)
{
    return settings.shadows && settings.useTexture && settings.planesFollowCamera &&
           shadowsAvailable;
}

FramePlan PlanFrame(FrameKind kind, const RenderSettings& settings,
                    const FrameConditions& conditions)
{
    FramePlan plan;
    plan.kind = kind;
    if (kind != FrameKind::Interactive && kind != FrameKind::Full)
        return plan;
    const int userPlanes = settings.planes;
    plan.planes = kind == FrameKind::Interactive ? conditions.affordablePlanes : userPlanes;
    // A frame that can afford every plane is a full-quality one: nothing is left to refine.
    plan.interactive = kind == FrameKind::Interactive && plan.planes < userPlanes;
    plan.shadows = PlansShadows(settings, conditions.shadowsAvailable);
    plan.direction = plan.shadows                  ? SlicingDirection::HalfAngle
                     : settings.planesFollowCamera ? SlicingDirection::Camera
                                                   : SlicingDirection::Kept;
    plan.textured = settings.useTexture;
    plan.lookup = conditions.classified     ? PlanLookup::Classified
                  : settings.preIntegration ? PlanLookup::PreIntegrated
                                            : PlanLookup::Transfer;
    plan.offsetSamples = settings.jitter && settings.useTexture;
    plan.frontToBack = settings.frontToBack && settings.highPrecision && settings.useTexture;
    return plan;
}
