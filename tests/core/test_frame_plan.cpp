// The plan of the next frame, case by case.
#include <gtest/gtest.h>

#include "FramePlan.h"

namespace
{

// Each row fills in settings and conditions, calls PlanFrame once and compares the plan field by
// field. The rows mostly differ from "full, textured" in one or two inputs, so a failing row
// points to the rule that broke.
TEST(FramePlan, CasesOfKindSettingsAndConditions)
{
    // Settings from the defaults (256 planes) with the row's changes.
    struct Row
    {
        const char* name;
        FrameKind kind;
        bool texture, shadows, follow, preIntegration, jitter, frontToBack, highPrecision;
        // Limits interactive frames only: the full rows also afford 64 planes and still plan all
        // 256.
        int affordable;
        bool shadowsAvailable, classified;
        // The plan.
        int planes;
        // Not the same as the kind: an interactive frame that affords 256 of 256 planes loses
        // nothing and is planned as not interactive, while one that affords 64 is.
        bool interactive;
        // Kept when the planes do not follow the camera, HalfAngle when shadows are planned,
        // otherwise Camera.
        SlicingDirection direction;
        bool textured;
        // Classified wins over the pre-integration setting: the row with both turned on expects
        // Classified.
        PlanLookup lookup;
        // Each can be asked for and still be dropped. Shadows need the texture, planes that follow
        // the camera and the driver's buffers; jitter needs the texture; front to back needs the
        // texture and high precision.
        bool planShadows, planJitter, planFrontToBack;
    };
    using D = SlicingDirection;
    using L = PlanLookup;
    // clang-format off
    // kind, then the settings: texture, shadows, follow camera, pre-integration, jitter, front to
    // back, high precision; the conditions: affordable planes, shadows available, classified;
    // the plan: planes, interactive, direction, textured, lookup, shadows, jitter, front to back.
    const Row rows[] = {
        {"nothing to draw", FrameKind::Nothing, 1, 1, 1, 1, 1, 1, 1, 64, 1, 0,
         0, 0, D::Kept, 0, L::Transfer, 0, 0, 0},
        {"quick frame: outline only", FrameKind::Quick, 1, 0, 1, 0, 0, 1, 1, 64, 1, 0,
         0, 0, D::Kept, 0, L::Transfer, 0, 0, 0},
        {"full, untextured", FrameKind::Full, 0, 0, 1, 0, 1, 1, 1, 64, 1, 0,
         256, 0, D::Camera, 0, L::Transfer, 0, 0, 0},
        {"full, textured", FrameKind::Full, 1, 0, 1, 0, 0, 1, 1, 64, 1, 0,
         256, 0, D::Camera, 1, L::Transfer, 0, 0, 1},
        {"interactive with fewer planes", FrameKind::Interactive, 1, 0, 1, 0, 0, 1, 1, 64, 1, 0,
         64, 1, D::Camera, 1, L::Transfer, 0, 0, 1},
        {"interactive affording every plane", FrameKind::Interactive, 1, 0, 1, 0, 0, 1, 1, 256, 1, 0,
         256, 0, D::Camera, 1, L::Transfer, 0, 0, 1},
        {"shadows slice at the half angle", FrameKind::Full, 1, 1, 1, 0, 0, 1, 1, 64, 1, 0,
         256, 0, D::HalfAngle, 1, L::Transfer, 1, 0, 1},
        {"shadows without the driver's buffers", FrameKind::Full, 1, 1, 1, 0, 0, 1, 1, 64, 0, 0,
         256, 0, D::Camera, 1, L::Transfer, 0, 0, 1},
        {"shadows of detached planes", FrameKind::Full, 1, 1, 0, 0, 0, 1, 1, 64, 1, 0,
         256, 0, D::Kept, 1, L::Transfer, 0, 0, 1},
        {"shadows need the texture", FrameKind::Full, 0, 1, 1, 0, 0, 1, 1, 64, 1, 0,
         256, 0, D::Camera, 0, L::Transfer, 0, 0, 0},
        {"pre-integrated, jittered", FrameKind::Full, 1, 0, 1, 1, 1, 1, 1, 64, 1, 0,
         256, 0, D::Camera, 1, L::PreIntegrated, 0, 1, 1},
        {"classified, not pre-integrated", FrameKind::Full, 1, 0, 1, 1, 0, 1, 1, 64, 1, 1,
         256, 0, D::Camera, 1, L::Classified, 0, 0, 1},
        {"back to front asked for", FrameKind::Full, 1, 0, 1, 0, 0, 0, 1, 64, 1, 0,
         256, 0, D::Camera, 1, L::Transfer, 0, 0, 0},
        {"front to back needs the offscreen buffer", FrameKind::Full, 1, 0, 1, 0, 0, 1, 0, 64, 1, 0,
         256, 0, D::Camera, 1, L::Transfer, 0, 0, 0},
    };
    // clang-format on
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The number of planes is left at its default, so the 256 in the rows depends on that
        // default and has to change with it.
        RenderSettings settings;
        settings.useTexture = row.texture;
        settings.shadows = row.shadows;
        settings.planesFollowCamera = row.follow;
        settings.preIntegration = row.preIntegration;
        settings.jitter = row.jitter;
        settings.frontToBack = row.frontToBack;
        settings.highPrecision = row.highPrecision;
        FrameConditions conditions;
        conditions.affordablePlanes = row.affordable;
        conditions.shadowsAvailable = row.shadowsAvailable;
        conditions.classified = row.classified;
        const FramePlan plan = PlanFrame(row.kind, settings, conditions);
        EXPECT_EQ(plan.kind, row.kind);
        EXPECT_EQ(plan.planes, row.planes);
        EXPECT_EQ(plan.interactive, row.interactive);
        // Without planes the slicing fields mean nothing, so those columns are only fillers.
        // PlansShadows is also skipped, because it is not given the frame's kind: "nothing to
        // draw" has the same shadow inputs as the half-angle row, yet its plan has no shadows.
        if (row.planes > 0)
        {
            EXPECT_EQ(plan.direction, row.direction);
            EXPECT_EQ(plan.textured, row.textured);
            EXPECT_EQ(plan.lookup, row.lookup);
            EXPECT_EQ(plan.offsetSamples, row.planJitter);
            EXPECT_EQ(plan.frontToBack, row.planFrontToBack);
            EXPECT_EQ(PlansShadows(settings, row.shadowsAvailable), row.planShadows);
        }
        // Checked for frames without planes too, so a frame that draws nothing cannot ask for
        // shadow work.
        EXPECT_EQ(plan.shadows, row.planShadows);
    }
}

}  // namespace
