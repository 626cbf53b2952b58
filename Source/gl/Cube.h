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
    // bricks now and uploads them. Before Init only the slices are computed (there is nothing to
    // upload into).
    // The setters below do not rebuild: a change marks the slices stale, and they are rebuilt
    // once, when they are next drawn or read (DrawPlanes and the slice getters), however many
    // changes came between; the getters then need the context current as drawing does.
    void UpdatePlanes();
    // Slices built since construction (for tests and measuring: a change of several settings
    // must build them once).
    unsigned GetSliceBuilds() const { return sliceBuilds; }

    // n <= 0 gives 1 plane, n > MAX_PLANES gives MAX_PLANES; then the slices are stale.
    void SetNumberOfPlanes(int n);

    // Slices only `planes` of the number of planes (a coarser picture in the same depth range);
    // 0 or anything at or above the number of planes slices them all. Stale when the planes
    // sliced change.
    void SetDetailPlanes(int planes);

    // Cuts the slices at the box (cube coordinates), at the depths of the unclipped slices, and
    // keeps or drops the parts outside it (see BuildClippedSlices). WholeCube() cuts nothing:
    // the plain slices. Stale when box or parts change.
    void SetClipBox(const ClipBox& box, OutsideParts outside = OutsideParts::Drop);

    // Cuts each slice at the box of the given boxes (cube coordinates, the visible bricks of a
    // volume) that its plane meets, within the clip box, keeping or dropping the parts outside
    // (see PlaneBoxes). Null cuts at the clip box alone. The boxes are copied; stale when
    // they, the clip box or the parts change.
    void SetClipBricks(const std::vector<ClipBox>* bricks, OutsideParts outside);

    // SetClipBox and SetClipBricks in one.
    void SetClip(const ClipBox& box, const std::vector<ClipBox>* bricks, OutsideParts outside);

    // SetViewDirection and SetDetailPlanes in one, for a frame that may change both; stale
    // when the direction or the planes sliced changed.
    void SetSlicing(const Vector3& direction, int detail);

    // Direction from the viewer into the scene; normalised here. A zero or non-finite vector
    // is ignored (it has no direction). The slices are then stale.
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
    int GetTriangleCount() const
    {
        EnsureSlices();
        return triangleCount;
    }
    const Vector3& GetViewDirection() const { return viewDirection; }
    GLuint GetFaceBuffer() const { return faceBuffer; }
    GLuint GetOutlineBuffer() const { return outlineBuffer; }
    // The slice buffers, holding the current slices.
    GLuint GetSliceVertexBuffer() const
    {
        EnsureSlices();
        return sliceVertexBuffer;
    }
    GLuint GetSliceIndexBuffer() const
    {
        EnsureSlices();
        return sliceIndexBuffer;
    }
    // Used front parts of the slice buffers (indices = 3 * triangles).
    int GetSliceVertexCount() const
    {
        EnsureSlices();
        return sliceVertexCount;
    }
    int GetSliceIndexCount() const { return 3 * GetTriangleCount(); }
    // The current slices (the data that was uploaded).
    const SliceVertex* GetSliceVertices() const
    {
        EnsureSlices();
        return sliceVertices;
    }
    const uint16_t* GetSliceIndices() const
    {
        EnsureSlices();
        return sliceIndices;
    }

private:
    void DrawVertexBuffer(GLuint buffer, const Color& color, GLenum mode);
    void Release();
    // Builds and uploads the slices when a change made them stale. The slices are a cache of
    // the settings above, so a const reader may fill it.
    void EnsureSlices() const
    {
        if (slicesStale)
            BuildPlanes();
    }
    void BuildPlanes() const;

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
    mutable int triangleCount;
    Vector3 viewDirection;
    GLuint faceBuffer;
    GLuint outlineBuffer;
    GLuint sliceVertexBuffer;
    GLuint sliceIndexBuffer;
    mutable int sliceVertexCount;
    mutable bool slicesStale = true;
    mutable unsigned sliceBuilds = 0;
    // Scratch for UpdatePlanes, sized for MAX_PLANES cut at a box so a rebuild allocates
    // nothing.
    mutable SliceVertex sliceVertices[MAX_CLIPPED_SLICE_VERTICES];
    mutable uint16_t sliceIndices[MAX_CLIPPED_SLICE_INDICES];
    mutable float planeDepths[MAX_PLANES];
    mutable ClipBox planeBoxes[MAX_PLANES];
};
