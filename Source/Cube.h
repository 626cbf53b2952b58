// The bounding cube [-1, 1]^3 and the view-aligned slicing planes cut through it, in GL buffers.
#pragma once

#include <array>
#include <cstdint>

#include <GL/glew.h>

#include "MathCommon.h"

// ---------------------------------------------------------------------------
// Geometry (no GL)
// ---------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------
// Cube: owner of the four GL buffers
// ---------------------------------------------------------------------------

// Not copyable: it owns GL buffer names. Every GL call needs the renderer's context current.
class Cube
{
public:
    // Plain values only; no GL call.
    Cube();
    // Deletes the buffers that exist; the context must be current.
    ~Cube();
    Cube(const Cube&) = delete;
    Cube& operator=(const Cube&) = delete;

    // Builds the frame, the face planes and the four buffers, then the slices. Needs a current
    // context with the OpenGL 2.0 entry points loaded.
    void Init();

    // Rebuilds the slices for the current direction and plane count and uploads them. Before
    // Init only the slices are computed (there is nothing to upload into).
    void UpdatePlanes();

    // n <= 0 gives 1 plane, n > MAX_PLANES gives MAX_PLANES; then rebuilds.
    void SetNumberOfPlanes(int n);

    // Direction from the viewer into the scene; normalised here. A zero or non-finite vector
    // is ignored (it has no direction). Rebuilds the slices.
    void SetViewDirection(const Vector3& v);

    // Slices as textured triangles (texture coordinates on the client texture unit) in the
    // plane colour; which textures and program are bound is the caller's business.
    void DrawPlanes();
    // The twelve edges as GL_LINES in the outline colour.
    void DrawOutline();
    // The six faces as GL_QUADS in the face colour.
    void DrawFaces();

    // Take r, g and b from c; each colour keeps its own alpha.
    void SetFaceColor(const Color& c) { faceColor.Set(c.r, c.g, c.b); }
    void SetOutlineColor(const Color& c) { outlineColor.Set(c.r, c.g, c.b); }
    void SetPlaneColor(const Color& c) { planeColor.Set(c.r, c.g, c.b); }

    const Color& GetFaceColor() const { return faceColor; }
    const Color& GetOutlineColor() const { return outlineColor; }
    const Color& GetPlaneColor() const { return planeColor; }
    const CubeFrame& GetFrame() const { return frame; }
    const std::array<Plane, 6>& GetFacePlanes() const { return facePlanes; }
    int GetNumberOfPlanes() const { return numberOfPlanes; }
    int GetTriangleCount() const { return triangleCount; }
    const Vector3& GetViewDirection() const { return viewDirection; }
    GLuint GetFaceBuffer() const { return faceBuffer; }
    GLuint GetOutlineBuffer() const { return outlineBuffer; }
    GLuint GetSliceVertexBuffer() const { return sliceVertexBuffer; }
    GLuint GetSliceIndexBuffer() const { return sliceIndexBuffer; }
    // Used front parts of the slice buffers, as last uploaded (indices = 3 * triangles).
    int GetSliceVertexCount() const { return sliceVertexCount; }
    int GetSliceIndexCount() const { return 3 * triangleCount; }
    // The last computed slices (the data that was uploaded).
    const SliceVertex* GetSliceVertices() const { return sliceVertices; }
    const uint16_t* GetSliceIndices() const { return sliceIndices; }

private:
    void DrawVertexBuffer(GLuint buffer, const Color& color, GLenum mode);
    void Release();

    Color faceColor;
    Color outlineColor;
    Color planeColor;
    CubeFrame frame;
    std::array<Plane, 6> facePlanes;
    int numberOfPlanes;
    int triangleCount;
    Vector3 viewDirection;
    GLuint faceBuffer;
    GLuint outlineBuffer;
    GLuint sliceVertexBuffer;
    GLuint sliceIndexBuffer;
    int sliceVertexCount;
    // Scratch for UpdatePlanes, sized for MAX_PLANES so a rebuild allocates nothing.
    SliceVertex sliceVertices[MAX_SLICE_VERTICES];
    uint16_t sliceIndices[MAX_SLICE_INDICES];
};
