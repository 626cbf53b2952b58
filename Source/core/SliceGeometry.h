// The bounding cube [-1, 1]^3 and the view-aligned slicing planes cut through it: the
// geometry alone, in plain arrays, without GL.
#pragma once

#include <array>
#include <cstdint>

#include "MathCommon.h"

struct CubeDef
{
    Point3 center;
    float size;  // edge length
};

// The twelve edges; each starts at one of the corners (-,-,+), (+,-,-), (+,+,+), (-,+,-).
// Read in order, the 24 end points are the outline's GL_LINES vertices.
struct CubeFrame
{
    LineSegment edges[12];
};

// The six faces of [-1, 1]^3 as quads, counter-clockwise seen from outside:
// z = +1, z = -1, x = +1, x = -1, y = +1, y = -1.
extern const Point3 CUBE_FACE_VERTICES[24];

// One vertex of a slice polygon, interleaved in the slice vertex buffer (24 bytes).
struct SliceVertex
{
    float position[3];
    float texCoord[3];  // (position + 1)/2: the cube's texture space [0, 1]^3
};
static_assert(sizeof(SliceVertex) == 24, "SliceVertex must be six packed floats");

// Largest number of slicing planes; each yields at most 6 vertices and 4 triangles.
constexpr int MAX_PLANES = 512;
constexpr int MAX_SLICE_VERTICES = 6 * MAX_PLANES;  // 3072: 16-bit indices suffice
constexpr int MAX_SLICE_INDICES = 12 * MAX_PLANES;  // 6144
// The slicing of a reference picture (the best a picture can be, to measure others against)
// takes up to four times as many planes, unclipped only: at most 12288 vertices, still in reach
// of 16-bit indices.
constexpr int MAX_REFERENCE_PLANES = 4 * MAX_PLANES;
static_assert(6 * MAX_REFERENCE_PLANES <= 65536, "16-bit indices reach every vertex");
// Slices cut at a box (BuildClippedSlices) take more: per plane the part inside (at most six
// corners) and, when kept, the parts outside: six cuts of a polygon of six corners, each
// adding at most four corners over its two sides, leave at most 27 corners outside the last
// cut's inner part. So at most 33 vertices and 31 triangles per plane.
constexpr int MAX_CLIPPED_SLICE_VERTICES = 36 * MAX_PLANES;  // 18432: 16-bit indices suffice
constexpr int MAX_CLIPPED_SLICE_INDICES = 96 * MAX_PLANES;   // 49152

CubeFrame CreateFrame(const CubeDef& def);

// An axis-aligned box in cube coordinates (the cube is [-1, 1]^3). It holds nothing when
// lower > upper on some axis (or a bound is NaN).
struct ClipBox
{
    Point3 lower;
    Point3 upper;

    bool IsEmpty() const
    {
        return !(lower.x <= upper.x && lower.y <= upper.y && lower.z <= upper.z);
    }
};

inline bool operator==(const ClipBox& a, const ClipBox& b)
{
    return a.lower.x == b.lower.x && a.lower.y == b.lower.y && a.lower.z == b.lower.z &&
           a.upper.x == b.upper.x && a.upper.y == b.upper.y && a.upper.z == b.upper.z;
}

inline bool operator!=(const ClipBox& a, const ClipBox& b)
{
    return !(a == b);
}

// The whole cube, [-1, 1]^3: clipping to it changes nothing.
ClipBox WholeCube();

// The twelve edges of the box, in the order and directions of CreateFrame's (a box equal to the
// cube gives exactly the cube's frame). The box must not be empty.
CubeFrame CreateBoxFrame(const ClipBox& box);

// The six face planes of a cube of def.size centred at the origin (def.center is not read),
// outward unit normals, in the order +x, -x, +y, -y, +z, -z.
std::array<Plane, 6> CreatePlanes(const CubeDef& def);

// Corners of the polygon where the plane cuts the frame's edges, in edge order, at most six
// (points must have room for six). Each corner is stored once: a plane through a cube corner
// meets several edges there, and the copies are dropped. Returns the number of points.
int Intersect(const Plane& plane, const CubeFrame& frame, Point3* points);

// Distance from the cube's centre to the plane through the farthest corner, perpendicular to
// the unit viewDirection: the slices must span [-halfDepth, +halfDepth] to cover the cube.
float SliceHalfDepth(const CubeFrame& frame, const Vector3& viewDirection);

// The depths along the unit viewDirection of the numberOfPlanes (1..MAX_REFERENCE_PLANES) planes
// that BuildSlices cuts, back to front, exactly as the slicing computes them (depths must have room
// for numberOfPlanes values).
void SliceDepths(const CubeFrame& frame, const Vector3& viewDirection, int numberOfPlanes,
                 float* depths);

struct SliceCounts
{
    int vertexCount = 0;
    int indexCount = 0;
    int triangleCount = 0;
};

// Cuts the cube into numberOfPlanes (1..MAX_REFERENCE_PLANES) evenly spaced planes perpendicular to
// the unit viewDirection, strictly inside the cube's extent along it, farthest along viewDirection
// first (back to front for a viewer looking along it). Each polygon's corners are sorted about
// viewDirection and fanned into triangles. Writes at most 6*numberOfPlanes vertices and
// 12*numberOfPlanes 16-bit indices into the caller's arrays; allocates nothing.
SliceCounts BuildSlices(const CubeFrame& frame, const Vector3& viewDirection, int numberOfPlanes,
                        SliceVertex* vertices, uint16_t* indices);

// What BuildClippedSlices does with the parts of the slices outside the box.
enum class OutsideParts
{
    Drop,  // only the parts inside the box remain
    Keep,  // the parts outside are drawn too, as separate polygons
};

// The slices of BuildSlices(frame, ...) cut at the box: the same planes at exactly the same
// depths and in the same order. Per plane first the polygon where it meets the box (planes that
// miss the box or only touch it give none), then, with OutsideParts::Keep, the parts of the
// plane's polygon beyond the box's faces (at most six convex polygons, made by cutting the
// polygon at each face in turn; they meet the inner polygon along the box's faces). The inner
// polygons are the same vertices whether the outer parts are kept or not, so a picture drawn
// with and without them differs only where the outer parts are drawn. The box is first cut to
// the frame's own extent. At most MAX_CLIPPED_SLICE_VERTICES vertices and
// MAX_CLIPPED_SLICE_INDICES indices (for MAX_PLANES planes); allocates nothing.
SliceCounts BuildClippedSlices(const CubeFrame& frame, const Vector3& viewDirection,
                               int numberOfPlanes, const ClipBox& box, OutsideParts outside,
                               SliceVertex* vertices, uint16_t* indices);

// The same with a box of its own for each plane: planeBoxes[k] for the k-th plane, back to front
// (numberOfPlanes boxes; empty ones keep nothing of their plane, or with OutsideParts::Keep
// all of it).
SliceCounts BuildClippedSlices(const CubeFrame& frame, const Vector3& viewDirection,
                               int numberOfPlanes, const ClipBox* planeBoxes, OutsideParts outside,
                               SliceVertex* vertices, uint16_t* indices);
