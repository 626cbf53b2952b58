// The reference picture's planes, cut and drawn.
#include "ReferencePass.h"

// Cuts the cube once into buffers sized for the worst case, a hexagon of 6 vertices and 4
// triangles per plane, which each draw hands to the slices pass.
ReferencePass::ReferencePass(const Cube& cube, int planes)
    : slices(6 * static_cast<size_t>(planes)),
      indices(12 * static_cast<size_t>(planes))
{
    const SliceCounts counts = BuildSlices(cube.GetFrame(), cube.GetViewDirection(), planes,
                                           slices.data(), indices.data());
    // Trimmed to what was written, so that Empty is true when nothing was cut.
    slices.resize(static_cast<size_t>(counts.vertexCount));
    indices.resize(static_cast<size_t>(counts.indexCount));
}

void ReferencePass::Draw(const FrameContext& frame, SlicesPass& slicesPass) const
{
    slicesPass.DrawGiven(frame, slices, indices);
}
