// The GL owner of the bounding cube's buffers: outline, faces and the slicing planes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <GL/glew.h>

#include "MathCommon.h"
#include "SliceGeometry.h"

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

    // Rebuilds the slices for the current direction, plane count, detail planes, clip box and
    // bricks and uploads them. Before Init only the slices are computed (there is nothing to
    // upload into).
    void UpdatePlanes();

    // n <= 0 gives 1 plane, n > MAX_PLANES gives MAX_PLANES; then rebuilds.
    void SetNumberOfPlanes(int n);

    // Slices only `planes` of the number of planes (a coarser picture in the same depth range);
    // 0 or anything at or above the number of planes slices them all. Rebuilds when the planes
    // sliced change.
    void SetDetailPlanes(int planes);

    // Cuts the slices at the box (cube coordinates), at the depths of the unclipped slices, and
    // keeps or drops the parts outside it (see BuildClippedSlices). WholeCube() cuts nothing:
    // the plain slices. Rebuilds when box or parts change.
    void SetClipBox(const ClipBox& box, OutsideParts outside = OutsideParts::Drop);

    // Cuts each slice at the box of the given boxes (cube coordinates, the visible bricks of a
    // volume) that its plane meets, within the clip box, keeping or dropping the parts outside
    // (see PlaneBoxes). Null cuts at the clip box alone. The boxes are copied; rebuilds when
    // they, the clip box or the parts change.
    void SetClipBricks(const std::vector<ClipBox>* bricks, OutsideParts outside);

    // SetClipBox and SetClipBricks in one, rebuilding once when anything changed.
    void SetClip(const ClipBox& box, const std::vector<ClipBox>* bricks, OutsideParts outside);

    // SetViewDirection and SetDetailPlanes in one, rebuilding at most once: for a frame that
    // may change both.
    void SetSlicing(const Vector3& direction, int detail);

    // Direction from the viewer into the scene; normalised here. A zero or non-finite vector
    // is ignored (it has no direction). Rebuilds the slices.
    void SetViewDirection(const Vector3& v);

    // Slices as textured triangles (texture coordinates on the client texture unit) in the
    // plane colour; which textures and program are bound is the caller's business.
    void DrawPlanes();
    // Slices from client memory (vertices and indices as BuildSlices writes them), drawn as
    // DrawPlanes draws its own, in white; for slicings the buffers are not made for.
    static void DrawSlices(const SliceVertex* vertices, const uint16_t* indices, int indexCount);
    // The twelve edges as GL_LINES in the outline colour.
    void DrawOutline();
    // The six faces as GL_QUADS in the face colour.
    void DrawFaces();
    // The twelve edges of the box (cube coordinates, not empty) as GL_LINES in the colour, from
    // client memory: for a box that changes from frame to frame.
    void DrawBoxOutline(const ClipBox& box, const Color& color);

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
    // Planes of the slices built: min(detail planes, number of planes), or the number of planes.
    int GetSlicedPlanes() const;
    // Distance between two neighbouring slices built, in cube coordinates.
    float GetSliceSpacing() const;
    int GetDetailPlanes() const { return detailPlanes; }
    const ClipBox& GetClipBox() const { return clipBox; }
    bool HasClipBricks() const { return hasClipBricks; }
    OutsideParts GetOutsideParts() const { return outsideParts; }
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
    int detailPlanes;
    ClipBox clipBox;
    OutsideParts outsideParts;
    bool hasClipBricks;
    std::vector<ClipBox> clipBricks;
    int triangleCount;
    Vector3 viewDirection;
    GLuint faceBuffer;
    GLuint outlineBuffer;
    GLuint sliceVertexBuffer;
    GLuint sliceIndexBuffer;
    int sliceVertexCount;
    // Scratch for UpdatePlanes, sized for MAX_PLANES cut at a box so a rebuild allocates
    // nothing.
    SliceVertex sliceVertices[MAX_CLIPPED_SLICE_VERTICES];
    uint16_t sliceIndices[MAX_CLIPPED_SLICE_INDICES];
    float planeDepths[MAX_PLANES];
    ClipBox planeBoxes[MAX_PLANES];
};
