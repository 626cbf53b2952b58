// The order of the slices for front-to-back compositing: the triangles reversed, in batches of
// planes between which the opaque pixels are marked.
#pragma once

#include <cstdint>
#include <vector>

#include "MathCommon.h"
#include "SliceGeometry.h"

// The slices as BuildSlices or BuildClippedSlices writes them (triangleCount triangles, back to
// front, planes evenly spaced by `spacing` > 0 along the unit viewDirection, the back one at
// depth backDepth), turned around for front-to-back compositing: *frontToBack gets the
// triangles in reverse order, each keeping its own corners and winding (the triangles of one
// plane do not overlap, so their order within a plane changes no pixel). *batchStarts gets the
// index (into *frontToBack) where each batch of planesPerBatch (>= 1) planes begins, counted in
// planes from the front one whether or not a plane has triangles, plus the total index count at
// the end: the same planes form the same batches whatever the slices were cut at (crop box,
// bricks). Planes are told apart by their vertices' depth, rounded to the nearest plane.
// Allocates only when the vectors must grow.
void FrontToBackSlices(const SliceVertex* vertices, const uint16_t* indices, int triangleCount,
                       const Vector3& viewDirection, float backDepth, float spacing,
                       int numberOfPlanes, int planesPerBatch, std::vector<uint16_t>* frontToBack,
                       std::vector<int>* batchStarts);
