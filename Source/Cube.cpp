// Bounding cube geometry, view-aligned slicing and the GL buffers that hold them.
#include "Cube.h"

#include <cassert>
#include <cmath>
#include <cstddef>

namespace
{

// Signs of the edges' end points, (start, end) per edge.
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

// Six faces of four corners and twelve edges of two end points both come to 24 points, which is
// why DrawVertexBuffer can use one vertex count for both.
const GLsizeiptr FACE_BUFFER_BYTES = 24 * sizeof(Point3);
const GLsizeiptr OUTLINE_BUFFER_BYTES = 24 * sizeof(Point3);
// The slice buffers are sized for the worst case, 3072 * 24 = 73728 bytes of vertices and 6144 * 2
// = 12288 bytes of indices, so a change of plane count needs no new storage.
const GLsizeiptr SLICE_VERTEX_BUFFER_BYTES = MAX_SLICE_VERTICES * sizeof(SliceVertex);
const GLsizeiptr SLICE_INDEX_BUFFER_BYTES = MAX_SLICE_INDICES * sizeof(uint16_t);

static_assert(sizeof(GLushort) == sizeof(uint16_t), "slice indices are GL_UNSIGNED_SHORT");
static_assert(MAX_SLICE_VERTICES <= 65536, "slice indices must fit 16 bits");

// Compares axis by axis, not by distance; a NaN coordinate makes the points differ.
bool SamePoint(const Point3& a, const Point3& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

// Leaves the new buffer bound to target, so the caller has to unbind it. With null data the
// storage is reserved but its contents are undefined until something is uploaded.
GLuint MakeBuffer(GLenum target, GLsizeiptr bytes, const void* data, GLenum usage)
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(target, name);
    glBufferData(target, bytes, data, usage);
    return name;
}

// Zeroing the name makes a second call do nothing, and a name that is still 0 causes no GL call.
void DeleteBuffer(GLuint& name)
{
    if (name != 0)
    {
        glDeleteBuffers(1, &name);
        name = 0;
    }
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

// Scales each sign by half the edge length: with size 2 around the origin, h is 1 and edge 0 runs
// from (-1, -1, 1) to (1, -1, 1).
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
    // Edge 0 stands for all twelve, which are equally long in a cube. An edge of 2 gives a
    // tolerance of 0.0002.
    const float mergeTolerance =
        MERGE_TOLERANCE * Length(frame.edges[0].end - frame.edges[0].start);
    int count = 0;
    // The count test protects the caller's array, which has room for six points only.
    for (int i = 0; i < 12 && count < 6; ++i)
    {
        const LineSegment& edge = frame.edges[i];
        float t = 0.0f;
        // A parallel edge gives false, or a NaN t that fails the range test.
        if (!Intersect(edge, plane, t) || !(t >= -EDGE_TOLERANCE && t <= 1.0f + EDGE_TOLERANCE))
            continue;
        // Pulls a hit accepted just outside the edge back onto its end point: t = -0.000005
        // becomes 0 and gives the start corner itself.
        t = Clamp(t, 0.0f, 1.0f);
        const Point3 p = edge.start + (edge.end - edge.start) * t;
        bool seen = false;
        for (int j = 0; j < count && !seen; ++j)
            seen = SamePoint(points[j], p, mergeTolerance);
        // A plane through a cube corner hits the edges meeting there at nearly the same point.
        // Keeping the copies would use up the six places and add triangles without area.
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
    // Where assert is compiled out, this check still keeps the loop from writing past the caller's
    // arrays; the counts returned are all zero.
    if (numberOfPlanes <= 0 || numberOfPlanes > MAX_PLANES)
        return counts;

    const float halfDepth = SliceHalfDepth(frame, viewDirection);
    const float depth = 2.0f * halfDepth;
    // Dividing by one more than the plane count leaves a gap at both ends, so no plane lies on the
    // limits themselves. With halfDepth 1 and three planes the spacing is 0.5 and the offsets are
    // 0.5, 0 and -0.5; a single plane passes through the origin.
    const float spacing = depth / static_cast<float>(numberOfPlanes + 1);
    float offset = halfDepth - spacing;

    Plane plane;
    plane.normal = viewDirection;
    for (int k = 0; k < numberOfPlanes; ++k)
    {
        // The offset is a distance from the origin only because viewDirection has unit length, and
        // it matches the half depth only for a frame centred at the origin.
        plane.point = Point3(0.0f, 0.0f, 0.0f) + offset * viewDirection;
        Point3 points[6];
        const int n = Intersect(plane, frame, points);
        // Intersect returns corners in edge order, which may jump across the polygon. The fan
        // below needs them in order around its outline, or its triangles would overlap and blend
        // twice.
        SortPoints(points, n, viewDirection);

        const int first = counts.vertexCount;
        for (int i = 0; i < n; ++i)
        {
            SliceVertex& v = vertices[first + i];
            v.position[0] = points[i].x;
            v.position[1] = points[i].y;
            v.position[2] = points[i].z;
            // Maps -1 to 0 and +1 to 1, so a coordinate of 0.5 becomes 0.75. This holds only for
            // the cube [-1, 1]^3 that Init builds.
            v.texCoord[0] = (points[i].x + 1.0f) / 2.0f;
            v.texCoord[1] = (points[i].y + 1.0f) / 2.0f;
            v.texCoord[2] = (points[i].z + 1.0f) / 2.0f;
        }
        // All triangles share the first corner, which covers a convex polygon exactly. Six corners
        // give (0,1,2), (0,2,3), (0,3,4) and (0,4,5), hence 12 indices; fewer than three corners
        // give no triangle.
        for (int l = 0; l + 2 < n; ++l)
        {
            uint16_t* triangle = indices + counts.indexCount;
            // Indices count from the start of the whole vertex array, not of this polygon, so that
            // one draw call can cover all slices. The largest possible is 3071.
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

// ---------------------------------------------------------------------------
// Cube
// ---------------------------------------------------------------------------

Cube::Cube()
    : faceColor(0.0f, 0.0f, 1.0f, 0.2f),
      outlineColor(0.0f, 0.0f, 1.0f, 1.0f),
      planeColor(0.5f, 0.5f, 0.5f, 0.5f),
      frame(),
      facePlanes(),
      numberOfPlanes(1),
      triangleCount(0),
      viewDirection(1.0f, 0.0f, 0.0f),
      faceBuffer(0),
      outlineBuffer(0),
      sliceVertexBuffer(0),
      sliceIndexBuffer(0),
      sliceVertexCount(0)
{
}

Cube::~Cube()
{
    Release();
}

// Shared by Init and the destructor. For a cube that was never initialised all names are 0, so it
// makes no GL call.
void Cube::Release()
{
    DeleteBuffer(faceBuffer);
    DeleteBuffer(outlineBuffer);
    DeleteBuffer(sliceVertexBuffer);
    DeleteBuffer(sliceIndexBuffer);
}

void Cube::Init()
{
    CubeDef def;
    // Centre and size must agree with CUBE_FACE_VERTICES, which is fixed at +/-1, and with the
    // texture coordinates in BuildSlices. Changing them here alone would pull outline, faces and
    // slices apart.
    def.center = Point3(0.0f, 0.0f, 0.0f);
    def.size = 2.0f;
    frame = CreateFrame(def);
    facePlanes = CreatePlanes(def);

    // A second Init must not leak the first set of buffers.
    Release();
    // The outline upload reads the edges as one flat run of points; padding inside the structs
    // would shift the vertices.
    static_assert(sizeof(CubeFrame) == 24 * sizeof(Point3), "the frame is the outline's 24 points");
    faceBuffer = MakeBuffer(GL_ARRAY_BUFFER, FACE_BUFFER_BYTES, CUBE_FACE_VERTICES, GL_STATIC_DRAW);
    outlineBuffer = MakeBuffer(GL_ARRAY_BUFFER, OUTLINE_BUFFER_BYTES, frame.edges, GL_STATIC_DRAW);
    // Only storage is reserved here, at full size; UpdatePlanes later overwrites its front part.
    sliceVertexBuffer =
        MakeBuffer(GL_ARRAY_BUFFER, SLICE_VERTEX_BUFFER_BYTES, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    sliceIndexBuffer =
        MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, SLICE_INDEX_BUFFER_BYTES, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // Comes last because UpdatePlanes needs the frame, and uploads only when both slice buffers
    // exist.
    UpdatePlanes();
}

// Computes into the member arrays first and uploads afterwards, so the getters and the GL buffers
// show the same slices once Init has run.
void Cube::UpdatePlanes()
{
    assert(numberOfPlanes > 0 && numberOfPlanes <= MAX_PLANES &&
           "numberOfPlanes > 0 && numberOfPlanes <= MAX_PLANES");
    const SliceCounts counts =
        BuildSlices(frame, viewDirection, numberOfPlanes, sliceVertices, sliceIndices);
    sliceVertexCount = counts.vertexCount;
    triangleCount = counts.triangleCount;

    if (sliceVertexBuffer == 0 || sliceIndexBuffer == 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, sliceVertexBuffer);
    // Uploads only the part in use: one plane across the x axis has 4 vertices and 6 indices, 96
    // and 12 bytes. Older data behind it stays in the buffer but is not drawn, since DrawPlanes
    // goes by triangleCount.
    glBufferSubData(GL_ARRAY_BUFFER, 0, counts.vertexCount * sizeof(SliceVertex), sliceVertices);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sliceIndexBuffer);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, counts.indexCount * sizeof(uint16_t), sliceIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Cube::SetNumberOfPlanes(int n)
{
    // Clamping keeps the count within what BuildSlices accepts and the arrays can hold.
    if (n <= 0)
        numberOfPlanes = 1;
    else if (n > MAX_PLANES)
        numberOfPlanes = MAX_PLANES;
    else
        numberOfPlanes = n;
    UpdatePlanes();
}

void Cube::SetViewDirection(const Vector3& v)
{
    const float length = Length(v);
    // A zero vector would turn every slice into NaN (0/0); it names no direction, so the
    // slices stay as they are.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    // BuildSlices relies on unit length: (0, 0, -5) is stored as (0, 0, -1).
    viewDirection = Normalize(v);
    UpdatePlanes();
}

void Cube::DrawPlanes()
{
    // Without buffers the offsets below would be read as client memory addresses.
    if (numberOfPlanes <= 0 || sliceVertexBuffer == 0 || sliceIndexBuffer == 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, sliceVertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sliceIndexBuffer);
    // With a buffer bound, the pointer arguments are byte offsets into it: positions start at 0
    // and texture coordinates at 12, each 24 bytes apart. The array buffer must therefore be bound
    // before these two calls.
    glVertexPointer(3, GL_FLOAT, sizeof(SliceVertex), reinterpret_cast<const void*>(0));
    glTexCoordPointer(3, GL_FLOAT, sizeof(SliceVertex),
                      reinterpret_cast<const void*>(offsetof(SliceVertex, texCoord)));
    // Shows only when no program replaces it; the renderer's fragment shader does not read the
    // vertex colour.
    glColor4f(planeColor.r, planeColor.g, planeColor.b, planeColor.a);
    // Triangles are drawn in index order, so the slices blend in the order BuildSlices wrote them.
    // The index buffer must still be bound here.
    glDrawElements(GL_TRIANGLES, triangleCount * 3, GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(0));
    // Bindings, client arrays and colour are put back so that later drawing does not inherit them.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void Cube::DrawOutline()
{
    // GL_LINES takes the points in pairs, making 12 edges of the 24.
    DrawVertexBuffer(outlineBuffer, outlineColor, GL_LINES);
}

void Cube::DrawFaces()
{
    // GL_QUADS takes four points at a time, making six faces of the 24.
    DrawVertexBuffer(faceBuffer, faceColor, GL_QUADS);
}

void Cube::DrawVertexBuffer(GLuint buffer, const Color& color, GLenum mode)
{
    // Before Init there is no buffer and nothing is drawn.
    if (buffer == 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // A stride of 0 means tightly packed, so Point3 has to be exactly three floats.
    glVertexPointer(3, GL_FLOAT, 0, reinterpret_cast<const void*>(0));
    glColor4f(color.r, color.g, color.b, color.a);
    glDrawArrays(mode, 0, 24);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}
