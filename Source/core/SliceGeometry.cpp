// Slicing geometry: the cube's edges and faces, plane intersections and the sorted slices.
#include "SliceGeometry.h"

#include <cassert>
#include <cmath>
#include <cstddef>

namespace
{

const signed char EDGE_SIGNS[12][6] = {
    {-1, -1, +1, +1, -1, +1}, {-1, -1, +1, -1, -1, -1}, {-1, -1, +1, -1, +1, +1},
    {+1, -1, -1, +1, -1, +1}, {+1, -1, -1, -1, -1, -1}, {+1, -1, -1, +1, +1, -1},
    {+1, +1, +1, -1, +1, +1}, {+1, +1, +1, +1, +1, -1}, {+1, +1, +1, +1, -1, +1},
    {-1, +1, -1, +1, +1, -1}, {-1, +1, -1, -1, +1, +1}, {-1, +1, -1, -1, -1, -1},
};

// Hits this close outside an edge (in its parameter) still count: rounding must not lose a
// polygon corner that lies on a cube corner.
const float EDGE_TOLERANCE = 1e-5f;
// Corners closer than this fraction of the edge length on every axis are the same corner.
const float MERGE_TOLERANCE = 1e-4f;

static_assert(MAX_SLICE_VERTICES <= 65536, "slice indices must fit 16 bits");

bool SamePoint(const Point3& a, const Point3& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

}  // namespace

const Point3 CUBE_FACE_VERTICES[24] = {
    // z = +1
    Point3(-1, -1, +1),
    Point3(+1, -1, +1),
    Point3(+1, +1, +1),
    Point3(-1, +1, +1),
    // z = -1
    Point3(-1, +1, -1),
    Point3(+1, +1, -1),
    Point3(+1, -1, -1),
    Point3(-1, -1, -1),
    // x = +1
    Point3(+1, -1, +1),
    Point3(+1, -1, -1),
    Point3(+1, +1, -1),
    Point3(+1, +1, +1),
    // x = -1
    Point3(-1, +1, +1),
    Point3(-1, +1, -1),
    Point3(-1, -1, -1),
    Point3(-1, -1, +1),
    // y = +1
    Point3(-1, +1, +1),
    Point3(+1, +1, +1),
    Point3(+1, +1, -1),
    Point3(-1, +1, -1),
    // y = -1
    Point3(-1, -1, -1),
    Point3(+1, -1, -1),
    Point3(+1, -1, +1),
    Point3(-1, -1, +1),
};

CubeFrame CreateFrame(const CubeDef& def)
{
    const float h = def.size / 2.0f;
    CubeFrame frame;
    for (int i = 0; i < 12; ++i)
    {
        const signed char* s = EDGE_SIGNS[i];
        frame.edges[i].start = def.center + Point3(s[0] * h, s[1] * h, s[2] * h);
        frame.edges[i].end = def.center + Point3(s[3] * h, s[4] * h, s[5] * h);
    }
    return frame;
}

std::array<Plane, 6> CreatePlanes(const CubeDef& def)
{
    const float h = def.size / 2.0f;
    std::array<Plane, 6> planes;
    planes[0] = {Point3(h, 0, 0), Vector3(1, 0, 0)};
    planes[1] = {Point3(-h, 0, 0), Vector3(-1, 0, 0)};
    planes[2] = {Point3(0, h, 0), Vector3(0, 1, 0)};
    planes[3] = {Point3(0, -h, 0), Vector3(0, -1, 0)};
    planes[4] = {Point3(0, 0, h), Vector3(0, 0, 1)};
    planes[5] = {Point3(0, 0, -h), Vector3(0, 0, -1)};
    return planes;
}

int Intersect(const Plane& plane, const CubeFrame& frame, Point3* points)
{
    const float mergeTolerance =
        MERGE_TOLERANCE * Length(frame.edges[0].end - frame.edges[0].start);
    int count = 0;
    for (int i = 0; i < 12 && count < 6; ++i)
    {
        const LineSegment& edge = frame.edges[i];
        float t = 0.0f;
        // A parallel edge gives false, or a NaN t that fails the range test.
        if (!Intersect(edge, plane, t) || !(t >= -EDGE_TOLERANCE && t <= 1.0f + EDGE_TOLERANCE))
            continue;
        t = Clamp(t, 0.0f, 1.0f);
        const Point3 p = edge.start + (edge.end - edge.start) * t;
        bool seen = false;
        for (int j = 0; j < count && !seen; ++j)
            seen = SamePoint(points[j], p, mergeTolerance);
        if (!seen)
            points[count++] = p;
    }
    return count;
}

float SliceHalfDepth(const CubeFrame& frame, const Vector3& viewDirection)
{
    // Every corner is the start of some edge.
    float halfDepth = 0.0f;
    for (const LineSegment& edge : frame.edges)
    {
        const float d = Dot(edge.start, viewDirection);
        if (d > halfDepth)
            halfDepth = d;
    }
    return halfDepth;
}

SliceCounts BuildSlices(const CubeFrame& frame, const Vector3& viewDirection, int numberOfPlanes,
                        SliceVertex* vertices, uint16_t* indices)
{
    assert(numberOfPlanes > 0 && numberOfPlanes <= MAX_PLANES &&
           "numberOfPlanes > 0 && numberOfPlanes <= MAX_PLANES");
    SliceCounts counts;
    if (numberOfPlanes <= 0 || numberOfPlanes > MAX_PLANES)
        return counts;

    const float halfDepth = SliceHalfDepth(frame, viewDirection);
    const float depth = 2.0f * halfDepth;
    const float spacing = depth / static_cast<float>(numberOfPlanes + 1);
    float offset = halfDepth - spacing;

    Plane plane;
    plane.normal = viewDirection;
    for (int k = 0; k < numberOfPlanes; ++k)
    {
        plane.point = Point3(0.0f, 0.0f, 0.0f) + offset * viewDirection;
        Point3 points[6];
        const int n = Intersect(plane, frame, points);
        SortPoints(points, n, viewDirection);

        const int first = counts.vertexCount;
        for (int i = 0; i < n; ++i)
        {
            SliceVertex& v = vertices[first + i];
            v.position[0] = points[i].x;
            v.position[1] = points[i].y;
            v.position[2] = points[i].z;
            v.texCoord[0] = (points[i].x + 1.0f) / 2.0f;
            v.texCoord[1] = (points[i].y + 1.0f) / 2.0f;
            v.texCoord[2] = (points[i].z + 1.0f) / 2.0f;
        }
        for (int l = 0; l + 2 < n; ++l)
        {
            uint16_t* triangle = indices + counts.indexCount;
            triangle[0] = static_cast<uint16_t>(first);
            triangle[1] = static_cast<uint16_t>(first + l + 1);
            triangle[2] = static_cast<uint16_t>(first + l + 2);
            counts.indexCount += 3;
            ++counts.triangleCount;
        }
        counts.vertexCount += n;
        offset = offset - spacing;
    }
    return counts;
}
