// Slicing geometry: the cube's edges and faces, plane intersections and the sorted slices.
#include "SliceGeometry.h"

#include <algorithm>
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

// The corners where the plane cuts the frame's edges, each once (see Intersect).
int IntersectEdges(const Plane& plane, const CubeFrame& frame, float mergeTolerance, Point3* points)
{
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

// The smallest box holding every end point of the frame's edges.
ClipBox FrameBounds(const CubeFrame& frame)
{
    ClipBox bounds{frame.edges[0].start, frame.edges[0].start};
    for (const LineSegment& edge : frame.edges)
        for (const Point3& p : {edge.start, edge.end})
        {
            bounds.lower = Point3(std::min(bounds.lower.x, p.x), std::min(bounds.lower.y, p.y),
                                  std::min(bounds.lower.z, p.z));
            bounds.upper = Point3(std::max(bounds.upper.x, p.x), std::max(bounds.upper.y, p.y),
                                  std::max(bounds.upper.z, p.z));
        }
    return bounds;
}

// Vertices and indices that one plane may take when cut at a box (see the header's bound).
constexpr int CLIPPED_VERTICES_PER_PLANE = MAX_CLIPPED_SLICE_VERTICES / MAX_PLANES;
constexpr int CLIPPED_INDICES_PER_PLANE = MAX_CLIPPED_SLICE_INDICES / MAX_PLANES;

// Appends the polygon's vertices (texture coordinates from the positions) and its fan.
void AppendPolygon(const Point3* points, int n, SliceVertex* vertices, uint16_t* indices,
                   SliceCounts& counts)
{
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
}

// Corners closer than this are one corner, for the frame's first edge's length.
float MergeTolerance(const CubeFrame& frame)
{
    return MERGE_TOLERANCE * Length(frame.edges[0].end - frame.edges[0].start);
}

// Room for a convex polygon while it is cut: six corners and at most one more per cut.
constexpr int CUT_CAPACITY = 16;

float Coordinate(const Point3& p, int axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

// Cuts the convex polygon where coordinate `axis` crosses `bound`: the part beyond the bound
// (side * (coordinate - bound) > 0) goes to beyond, the rest stays in polygon. Corners within
// `tolerance` of the bound belong to both, so rounding near the bound makes no extra corners.
// Returns the corners of the part beyond.
int CutPolygon(Point3* polygon, int& n, int axis, float bound, float side, float tolerance,
               Point3* beyond)
{
    float distance[CUT_CAPACITY];
    bool anyBeyond = false, anyKept = false;
    for (int i = 0; i < n; ++i)
    {
        const float d = side * (Coordinate(polygon[i], axis) - bound);
        distance[i] = std::fabs(d) <= tolerance ? 0.0f : d;
        anyBeyond = anyBeyond || distance[i] > 0.0f;
        anyKept = anyKept || distance[i] < 0.0f;
    }
    // A polygon on one side, or in the bound's plane, is not cut: corners on the bound alone
    // make no part.
    if (!anyBeyond)
        return 0;
    if (!anyKept)
    {
        for (int i = 0; i < n; ++i)
            beyond[i] = polygon[i];
        const int all = n;
        n = 0;
        return all;
    }
    Point3 kept[CUT_CAPACITY];
    int keptCount = 0;
    int beyondCount = 0;
    for (int i = 0; i < n; ++i)
    {
        const Point3& a = polygon[i];
        const Point3& b = polygon[(i + 1) % n];
        const float da = distance[i];
        const float db = distance[(i + 1) % n];
        if (da <= 0.0f && keptCount < CUT_CAPACITY)
            kept[keptCount++] = a;
        if (da >= 0.0f && beyondCount < CUT_CAPACITY)
            beyond[beyondCount++] = a;
        if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f))
        {
            const Point3 p = a + (b - a) * (da / (da - db));
            if (keptCount < CUT_CAPACITY)
                kept[keptCount++] = p;
            if (beyondCount < CUT_CAPACITY)
                beyond[beyondCount++] = p;
        }
    }
    for (int i = 0; i < keptCount; ++i)
        polygon[i] = kept[i];
    n = keptCount;
    return beyondCount;
}

// Appends the parts of the convex polygon outside the box: it is cut at each face of the box
// that lies inside the frame's bounds, and what lies beyond that face is one part. Parts that
// would take the counts past the limits are left out (exact arithmetic never gets there; the
// limits hold the writes inside the caller's arrays whatever rounding does).
void AppendOutsideParts(const Point3* polygon, int n, const ClipBox& box, const ClipBox& bounds,
                        float tolerance, int vertexLimit, int indexLimit, SliceVertex* vertices,
                        uint16_t* indices, SliceCounts& counts)
{
    Point3 rest[CUT_CAPACITY];
    int restCount = n;
    for (int i = 0; i < n; ++i)
        rest[i] = polygon[i];
    const float lower[3] = {box.lower.x, box.lower.y, box.lower.z};
    const float upper[3] = {box.upper.x, box.upper.y, box.upper.z};
    const float lowest[3] = {bounds.lower.x, bounds.lower.y, bounds.lower.z};
    const float highest[3] = {bounds.upper.x, bounds.upper.y, bounds.upper.z};
    for (int axis = 0; axis < 3; ++axis)
        for (const float side : {-1.0f, 1.0f})
        {
            const float bound = side < 0.0f ? lower[axis] : upper[axis];
            if (side < 0.0f ? !(bound > lowest[axis]) : !(bound < highest[axis]))
                continue;
            Point3 part[CUT_CAPACITY];
            const int partCount = CutPolygon(rest, restCount, axis, bound, side, tolerance, part);
            if (partCount >= 3 && counts.vertexCount + partCount <= vertexLimit &&
                counts.indexCount + 3 * (partCount - 2) <= indexLimit)
                AppendPolygon(part, partCount, vertices, indices, counts);
            if (restCount < 3)
                return;
        }
}

// The box cut to the frame's bounds.
ClipBox CutToBounds(const ClipBox& box, const ClipBox& bounds)
{
    return ClipBox{
        Point3(std::max(box.lower.x, bounds.lower.x), std::max(box.lower.y, bounds.lower.y),
               std::max(box.lower.z, bounds.lower.z)),
        Point3(std::min(box.upper.x, bounds.upper.x), std::min(box.upper.y, bounds.upper.y),
               std::min(box.upper.z, bounds.upper.z))};
}

// The planes of the frame, back to front; per plane the polygon where it meets the frame, or
// with boxes (boxes[k * boxStride] for plane k): the polygon where it meets its box and, when
// `outside` says so, the parts of the frame's polygon beyond the box's faces.
SliceCounts Slice(const CubeFrame& frame, const Vector3& viewDirection, int numberOfPlanes,
                  const ClipBox* boxes, int boxStride, OutsideParts outside, SliceVertex* vertices,
                  uint16_t* indices)
{
    // Unclipped slices take at most six vertices a plane, which leaves room for the denser
    // reference slicing.
    const int maxPlanes = boxes != nullptr ? MAX_PLANES : MAX_REFERENCE_PLANES;
    assert(numberOfPlanes > 0 && numberOfPlanes <= maxPlanes &&
           "numberOfPlanes > 0 && numberOfPlanes <= maxPlanes");
    SliceCounts counts;
    if (numberOfPlanes <= 0 || numberOfPlanes > maxPlanes)
        return counts;

    const float mergeTolerance = MergeTolerance(frame);
    const ClipBox bounds = FrameBounds(frame);
    float depths[MAX_REFERENCE_PLANES];
    SliceDepths(frame, viewDirection, numberOfPlanes, depths);

    Plane plane;
    plane.normal = viewDirection;
    // The box frame of the last plane, kept while the next plane has the same box.
    ClipBox lastCut = WholeCube();
    CubeFrame boxFrame = frame;
    bool haveBoxFrame = false;
    for (int k = 0; k < numberOfPlanes; ++k)
    {
        plane.point = Point3(0.0f, 0.0f, 0.0f) + depths[k] * viewDirection;
        Point3 points[6];
        if (boxes == nullptr)
        {
            // As the slicing always did: every plane, even one that only touches the frame.
            const int n = IntersectEdges(plane, frame, mergeTolerance, points);
            SortPoints(points, n, viewDirection);
            AppendPolygon(points, n, vertices, indices, counts);
            continue;
        }
        const ClipBox cut = CutToBounds(boxes[k * boxStride], bounds);
        const bool inside = !cut.IsEmpty();
        if (inside && (!haveBoxFrame || cut != lastCut))
        {
            boxFrame = CreateBoxFrame(cut);
            lastCut = cut;
            haveBoxFrame = true;
        }
        // The part inside the box, made the same way whether the outside parts are kept or
        // not, so that a rasterizer interpolates the same triangles in both.
        const int m = inside ? IntersectEdges(plane, boxFrame, mergeTolerance, points) : 0;
        if (m >= 3)
        {
            SortPoints(points, m, viewDirection);
            AppendPolygon(points, m, vertices, indices, counts);
        }
        if (outside == OutsideParts::Keep)
        {
            const int n = IntersectEdges(plane, frame, mergeTolerance, points);
            if (n < 3)
                continue;
            SortPoints(points, n, viewDirection);
            if (inside)
                AppendOutsideParts(points, n, cut, bounds, mergeTolerance,
                                   CLIPPED_VERTICES_PER_PLANE * (k + 1),
                                   CLIPPED_INDICES_PER_PLANE * (k + 1), vertices, indices, counts);
            else
                AppendPolygon(points, n, vertices, indices, counts);
        }
    }
    return counts;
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

ClipBox WholeCube()
{
    return ClipBox{Point3(-1.0f, -1.0f, -1.0f), Point3(1.0f, 1.0f, 1.0f)};
}

CubeFrame CreateBoxFrame(const ClipBox& box)
{
    CubeFrame frame;
    for (int i = 0; i < 12; ++i)
    {
        const signed char* s = EDGE_SIGNS[i];
        frame.edges[i].start =
            Point3(s[0] < 0 ? box.lower.x : box.upper.x, s[1] < 0 ? box.lower.y : box.upper.y,
                   s[2] < 0 ? box.lower.z : box.upper.z);
        frame.edges[i].end =
            Point3(s[3] < 0 ? box.lower.x : box.upper.x, s[4] < 0 ? box.lower.y : box.upper.y,
                   s[5] < 0 ? box.lower.z : box.upper.z);
    }
    return frame;
}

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
    return IntersectEdges(plane, frame, MergeTolerance(frame), points);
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

void SliceDepths(const CubeFrame& frame, const Vector3& viewDirection, int numberOfPlanes,
                 float* depths)
{
    const float halfDepth = SliceHalfDepth(frame, viewDirection);
    const float depth = 2.0f * halfDepth;
    const float spacing = depth / static_cast<float>(numberOfPlanes + 1);
    // Stepped by subtraction, as the slicing always placed its planes.
    float offset = halfDepth - spacing;
    for (int k = 0; k < numberOfPlanes; ++k)
    {
        depths[k] = offset;
        offset = offset - spacing;
    }
}

SliceCounts BuildSlices(const CubeFrame& frame, const Vector3& viewDirection, int numberOfPlanes,
                        SliceVertex* vertices, uint16_t* indices)
{
    return Slice(frame, viewDirection, numberOfPlanes, nullptr, 0, OutsideParts::Drop, vertices,
                 indices);
}

SliceCounts BuildClippedSlices(const CubeFrame& frame, const Vector3& viewDirection,
                               int numberOfPlanes, const ClipBox& box, OutsideParts outside,
                               SliceVertex* vertices, uint16_t* indices)
{
    return Slice(frame, viewDirection, numberOfPlanes, &box, 0, outside, vertices, indices);
}

SliceCounts BuildClippedSlices(const CubeFrame& frame, const Vector3& viewDirection,
                               int numberOfPlanes, const ClipBox* planeBoxes, OutsideParts outside,
                               SliceVertex* vertices, uint16_t* indices)
{
    return Slice(frame, viewDirection, numberOfPlanes, planeBoxes, 1, outside, vertices, indices);
}
