// The renderer's front-to-back compositing: its programs, its setting and the slices drawn in
// either order.
#include "HalcosaRenderer.h"

#include "SliceOrder.h"

// Keeps the compositing choice and draws the cube's slices in either order: straight from the
// cube, or reindexed front to back into batches for the compositor.
void HalcosaRenderer::SetFrontToBack(bool value, bool terminate)
{
    frontToBack = value;
    earlyTermination = terminate;
    framePolicy.NoteChange();
}

void HalcosaRenderer::DrawSlicedPlanes(bool underOperator)
{
    SamplesCounter* counter = countingFragments ? &fragmentCounter : nullptr;
    // Reset even when not counting, so that no earlier draw's count remains.
    fragmentCounter.Reset();
    lastFrameFrontToBack = underOperator;
    if (!underOperator)
    {
        if (counter)
            counter->Begin();
        cube.DrawPlanes();
        if (counter)
            counter->End();
        return;
    }
    const int planes = cube.GetSlicedPlanes();
    const float spacing = cube.GetSliceSpacing();
    // One spacing short of the half depth: 1.0 with a spacing of 0.1 gives 0.9.
    const float backDepth = SliceHalfDepth(cube.GetFrame(), cube.GetViewDirection()) - spacing;
    FrontToBackSlices(cube.GetSliceVertices(), cube.GetSliceIndices(), cube.GetTriangleCount(),
                      cube.GetViewDirection(), backDepth, spacing, planes,
                      FRONT_TO_BACK_PLANES_PER_MARK, &frontToBackIndices, &frontToBackBatches);
    compositor.DrawSlices(cube.GetSliceVertices(), frontToBackIndices, frontToBackBatches,
                          earlyTermination, counter);
}

bool HalcosaRenderer::ResizeBlending(FrameTarget* target, int w, int h)
{
    // The resize with the extra flag is tried only for front to back; where it fails, the plain
    // one decides the result.
    return (frontToBack && target->Resize(w, h, true)) || target->Resize(w, h);
}
