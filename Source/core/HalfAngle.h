// Half-angle slicing for shadows: the slicing direction halfway between the view and the light,
// the order the slices are composited in, and the light buffer's projection; no GL.
#pragma once

#include "MathCommon.h"

// How large the light buffer is made (see LightBufferSide).
enum class ShadowQuality
{
    Half,  // half the larger side of the view
    Full,  // the larger side of the view
};

// The slicing of one shadowed frame. The slices are perpendicular to sliceDirection and are
// drawn in the order the light passes through them: nearest the light first, which is the
// order of rising depth along sliceDirection (sliceDirection is the cube's slicing direction,
// whose slices are built farthest along it first, so they are drawn in reverse). For the eye
// that is front to back (the under operator) when the light comes from the viewer's side, and
// back to front (the over operator) when it comes from behind the volume.
struct HalfAngleSlicing
{
    Vector3 sliceDirection{0.0f, 0.0f, -1.0f};  // unit
    Vector3 lightTravel{0.0f, 0.0f, -1.0f};     // unit: the way the light goes
    bool frontToBack = true;
    // Distance between two slices along a line of sight over the slices' spacing:
    // 1 / |sliceDirection . view| (1 when the light comes along the view, sqrt 2 at a right
    // angle, at most 1 / cos 45 degrees). The opacities are corrected by it, so the volume looks
    // as dense at any angle between the light and the view.
    float rayStretch = 1.0f;
};

// The slicing for a view looking along viewDirection (unit, into the scene) and a light shining
// from lightDirection (towards the light, as the shaders take it; any length). The light's way
// is flipped when it comes towards the viewer, so the slicing direction is always within 45
// degrees of the line of sight (halfway between the view and the light or its opposite): with
// the light behind the viewer it is the view direction itself, with the light straight behind
// the volume the view direction's opposite. A light at a right angle to the view counts as
// from the viewer's side. A zero or non-finite light (no direction) gives the view's own
// slicing, front to back, as if the light came from the eye.
HalfAngleSlicing HalfAngle(const Vector3& viewDirection, const Vector3& lightDirection);

// The light buffer's orthographic projection along the unit lightTravel, as a column-major
// 4 x 4 matrix (glLoadMatrixf's order) from the cube's coordinates to clip coordinates: the
// sphere of the given radius about the origin (sqrt 3 holds the whole cube) fills the square
// [-1, 1]^2, points along one ray of light get the same x and y, and z is the depth along the
// light scaled into [-1, 1]. Right-handed: x, y and the light's way make a right-handed frame.
void LightProjection(const Vector3& lightTravel, float radius, float matrix[16]);

// The light buffer's side in pixels for a view of viewWidth x viewHeight: the larger side, or
// half of it (at least 1), never above maxSide (the driver's largest texture).
int LightBufferSide(ShadowQuality quality, int viewWidth, int viewHeight, int maxSide);

// The offset of the soft shadows' blur, in the light buffer's texture coordinates (its side is
// 1), applied once after each of `planes` slices (>= 1): each pass spreads the light by a
// standard deviation of the offset, so over all the planes it spreads by SOFT_SHADOW_SPREAD
// whatever the plane count.
constexpr float SOFT_SHADOW_SPREAD = 0.02f;
float SoftShadowOffset(int planes);

// How many slices the light buffer lags behind the eye: the eye's slice k is lit through the
// slices before k - lag + 1 only. A slice that cuts a surface at a slant meets it within a
// texel or two of the light buffer of where the slices before it did, and the light buffer's
// filtering would let a surface shadow itself in stripes; the lag keeps the slices within 1.5
// texels of the light buffer (of a buffer of lightSide texels over the sphere of lightRadius)
// from shading each other. At least 1 (the slice itself never shades itself), at most
// MAX_SHADOW_LAG. spacing is the slices' spacing (> 0; anything else gives 1).
constexpr int MAX_SHADOW_LAG = 8;
int ShadowLagSlices(float lightRadius, int lightSide, float spacing);

// How many planes are drawn between two updates of the light buffer, of `planes` planes in all
// and a lag of `lag` slices: lag, and at least planes / maxBatches (rounded up), so that at most
// that many times a frame the drawing turns from the eye buffer to the light buffer and back
// (each turn makes a software driver wait for all its threads). A plane shades those behind it
// from the next batch on: at most one batch of planes more of lag. At least 1. A full frame
// takes up to MAX_SHADOW_BATCHES, a frame while the view moves (fewer planes, drawn within the
// frame budget) up to MAX_INTERACTIVE_SHADOW_BATCHES.
constexpr int MAX_SHADOW_BATCHES = 16;
constexpr int MAX_INTERACTIVE_SHADOW_BATCHES = 8;
int ShadowBatchPlanes(int planes, int lag, int maxBatches = MAX_SHADOW_BATCHES);
