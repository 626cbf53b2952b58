// The reference picture's planes: the whole cube cut into a given count of planes along the
// canvas's slicing direction, unclipped, drawn by the slices pass.
#pragma once

#include <cstdint>
#include <vector>

#include "Cube.h"
#include "FrameContext.h"
#include "SliceGeometry.h"
#include "SlicesPass.h"

class ReferencePass
{
public:
    // Cuts the cube's box into `planes` planes along the cube's slicing direction.
    ReferencePass(const Cube& cube, int planes);
    // Whether the planes missed the box.
    bool Empty() const { return indices.empty(); }
    // Draws the planes into the bound target, each looked up as the slices pass looks up given
    // slices.
    void Draw(const FrameContext& frame, SlicesPass& slicesPass) const;

private:
    std::vector<SliceVertex> slices;
    std::vector<uint16_t> indices;
};
