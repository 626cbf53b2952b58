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

CubeFrame CreateFrame(const CubeDef& def);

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

struct SliceCounts
{
    int vertexCount = 0;
    int indexCount = 0;
    int triangleCount = 0;
};

// Cuts the cube into numberOfPlanes (1..MAX_PLANES) evenly spaced planes perpendicular to the
// unit viewDirection, strictly inside the cube's extent along it, farthest along viewDirection
// first (back to front for a viewer looking along it). Each polygon's corners are sorted about
// viewDirection and fanned into triangles. Writes at most 6*numberOfPlanes vertices and
// 12*numberOfPlanes 16-bit indices into the caller's arrays; allocates nothing.
SliceCounts BuildSlices(const CubeFrame& frame, const Vector3& viewDirection, int numberOfPlanes,
                        SliceVertex* vertices, uint16_t* indices);
