// The cube's GL buffers: built, updated with the slices and drawn.
#include "Cube.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "EmptySpace.h"

namespace
{

// Six quads of four corners for the faces, and twelve edges of two ends for the outline: 24 points
// each. The slice buffers are sized for the largest result, so BuildPlanes can refill them without
// allocating again.
const GLsizeiptr FACE_BUFFER_BYTES = 24 * sizeof(Point3);
const GLsizeiptr OUTLINE_BUFFER_BYTES = 24 * sizeof(Point3);
const GLsizeiptr SLICE_VERTEX_BUFFER_BYTES = MAX_CLIPPED_SLICE_VERTICES * sizeof(SliceVertex);
const GLsizeiptr SLICE_INDEX_BUFFER_BYTES = MAX_CLIPPED_SLICE_INDICES * sizeof(uint16_t);

static_assert(sizeof(GLushort) == sizeof(uint16_t), "slice indices are GL_UNSIGNED_SHORT");

// Leaves the new buffer bound to its target; Init unbinds it when it is done with that target.
GLuint MakeBuffer(GLenum target, GLsizeiptr bytes, const void* data, GLenum usage)
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(target, name);
    glBufferData(target, bytes, data, usage);
    return name;
}

// Sets the caller's name to 0, which the drawing methods take as "no buffer", so deleting twice
// does no harm.
void DeleteBuffer(GLuint& name)
{
    if (name != 0)
    {
        glDeleteBuffers(1, &name);
        name = 0;
    }
}

}  // namespace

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
      detailPlanes(0),
      clipBox(WholeCube()),
      outsideParts(OutsideParts::Drop),
      hasClipBricks(false),
      triangleCount(0),
      viewDirection(1.0f, 0.0f, 0.0f),
      faceBuffer(0),
      outlineBuffer(0),
      sliceVertexBuffer(0),
      sliceIndexBuffer(0),
      sliceVertexCount(0)
{
}

// If the buffers still exist, their GL context must be current here.
Cube::~Cube()
{
    Release();
}

void Cube::Release()
{
    DeleteBuffer(faceBuffer);
    DeleteBuffer(outlineBuffer);
    DeleteBuffer(sliceVertexBuffer);
    DeleteBuffer(sliceIndexBuffer);
}

// Needs a current GL context. The shape is computed before the buffers, because the outline buffer
// is filled from frame.
void Cube::Init()
{
    CubeDef def;
    def.center = Point3(0.0f, 0.0f, 0.0f);
    def.size = 2.0f;
    frame = CreateFrame(def);
    facePlanes = CreatePlanes(def);

    // A second Init must not leak the first set of buffers.
    Release();
    static_assert(sizeof(CubeFrame) == 24 * sizeof(Point3), "the frame is the outline's 24 points");
    faceBuffer = MakeBuffer(GL_ARRAY_BUFFER, FACE_BUFFER_BYTES, CUBE_FACE_VERTICES, GL_STATIC_DRAW);
    outlineBuffer = MakeBuffer(GL_ARRAY_BUFFER, OUTLINE_BUFFER_BYTES, frame.edges, GL_STATIC_DRAW);
    // A null pointer only reserves storage; BuildPlanes writes the contents later.
    sliceVertexBuffer =
        MakeBuffer(GL_ARRAY_BUFFER, SLICE_VERTEX_BUFFER_BYTES, nullptr, GL_DYNAMIC_DRAW);
    // A buffer left bound would make later vertex pointers into client memory, as in
    // DrawBoxOutline, count as offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    sliceIndexBuffer =
        MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, SLICE_INDEX_BUFFER_BYTES, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    // The new slice buffers hold nothing yet, so the slices must be uploaded again even if their
    // geometry has not changed.
    slicesStale = true;
}

// Rebuilds at once, whether or not the slices are marked stale.
void Cube::UpdatePlanes()
{
    BuildPlanes();
}

// Turns the current direction, plane count and clipping into slice vertices and indices, then
// uploads them. It is const because the slices are a cache of those settings, kept in mutable
// members.
void Cube::BuildPlanes() const
{
    slicesStale = false;
    ++sliceBuilds;
    assert(numberOfPlanes > 0 && numberOfPlanes <= MAX_PLANES &&
           "numberOfPlanes > 0 && numberOfPlanes <= MAX_PLANES");
    const int planes = GetSlicedPlanes();
    SliceCounts counts;
    if (hasClipBricks)
    {
        // Each plane's box: the visible bricks it meets, within the clip box.
        SliceDepths(frame, viewDirection, planes, planeDepths);
        // Needs the depths just computed, since the bricks a plane meets depend on where it lies
        // along the view direction.
        PlaneBoxes(clipBricks, viewDirection, planeDepths, planes, planeBoxes);
        for (int k = 0; k < planes; ++k)
        {
            ClipBox& b = planeBoxes[k];
            // The intersection of two boxes: the larger of the lower corners and the smaller of
            // the upper ones. Boxes that do not meet come out inverted: x from 0.5 to 1 within -1
            // to 0.25 gives lower 0.5 and upper 0.25.
            b.lower =
                Point3(std::max(b.lower.x, clipBox.lower.x), std::max(b.lower.y, clipBox.lower.y),
                       std::max(b.lower.z, clipBox.lower.z));
            b.upper =
                Point3(std::min(b.upper.x, clipBox.upper.x), std::min(b.upper.y, clipBox.upper.y),
                       std::min(b.upper.z, clipBox.upper.z));
        }
        counts = BuildClippedSlices(frame, viewDirection, planes, planeBoxes, outsideParts,
                                    sliceVertices, sliceIndices);
    }
    else if (clipBox == WholeCube())
        // The plain slicing, which gives the same slices as clipping to the whole cube.
        counts = BuildSlices(frame, viewDirection, planes, sliceVertices, sliceIndices);
    else
        counts = BuildClippedSlices(frame, viewDirection, planes, clipBox, outsideParts,
                                    sliceVertices, sliceIndices);
    sliceVertexCount = counts.vertexCount;
    triangleCount = counts.triangleCount;

    // Without buffers the arrays and counts above are still complete, so slices can be built
    // before Init; only the upload is left out.
    if (sliceVertexBuffer == 0 || sliceIndexBuffer == 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, sliceVertexBuffer);
    // Only the part in use is written. What an earlier, larger set left behind it is not drawn, as
    // DrawPlanes goes by the new triangle count.
    glBufferSubData(GL_ARRAY_BUFFER, 0, counts.vertexCount * sizeof(SliceVertex), sliceVertices);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sliceIndexBuffer);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, counts.indexCount * sizeof(uint16_t), sliceIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Holds the count within 1 to MAX_PLANES, the range BuildPlanes asserts.
void Cube::SetNumberOfPlanes(int n)
{
    if (n <= 0)
        numberOfPlanes = 1;
    else if (n > MAX_PLANES)
        numberOfPlanes = MAX_PLANES;
    else
        numberOfPlanes = n;
    slicesStale = true;
}

// The detail count can only lower the number of planes. With 500 planes, a detail of 200 gives
// 200, while 800 or 0 (no detail limit) gives 500.
int Cube::GetSlicedPlanes() const
{
    return detailPlanes > 0 && detailPlanes < numberOfPlanes ? detailPlanes : numberOfPlanes;
}

// n planes divide the depth into n + 1 gaps: with a half depth of 1 and 3 planes the spacing is 2
// / 4 = 0.5.
float Cube::GetSliceSpacing() const
{
    return 2.0f * SliceHalfDepth(frame, viewDirection) / static_cast<float>(GetSlicedPlanes() + 1);
}

void Cube::SetDetailPlanes(int planes)
{
    // Compares the effective count before and after: with 500 planes, going from a detail of 600
    // to 700 changes nothing and costs no rebuild.
    const int sliced = GetSlicedPlanes();
    detailPlanes = std::max(planes, 0);
    if (GetSlicedPlanes() != sliced)
        slicesStale = true;
}

// Changes the box only: bricks set earlier stay in force and are cut to the new box.
void Cube::SetClipBox(const ClipBox& box, OutsideParts outside)
{
    if (box == clipBox && outside == outsideParts)
        return;
    clipBox = box;
    outsideParts = outside;
    slicesStale = true;
}

void Cube::SetClipBricks(const std::vector<ClipBox>* bricks, OutsideParts outside)
{
    SetClip(clipBox, bricks, outside);
}

// A null list turns brick clipping off, whereas an empty one keeps it on with no brick visible.
// The list is copied, so the caller may change or free its own afterwards.
void Cube::SetClip(const ClipBox& box, const std::vector<ClipBox>* bricks, OutsideParts outside)
{
    // A transfer-function edit asks again at every step, mostly for the same bricks.
    if (box == clipBox && outside == outsideParts && (bricks != nullptr) == hasClipBricks &&
        (bricks == nullptr || *bricks == clipBricks))
        return;
    clipBox = box;
    hasClipBricks = bricks != nullptr;
    clipBricks = bricks != nullptr ? *bricks : std::vector<ClipBox>();
    outsideParts = outside;
    slicesStale = true;
}

// Sets direction and detail together and marks the slices stale only if the result differs, unlike
// SetViewDirection, which marks them for every valid vector.
void Cube::SetSlicing(const Vector3& direction, int detail)
{
    const int sliced = GetSlicedPlanes();
    const Vector3 previous = viewDirection;
    const float length = Length(direction);
    // As in SetViewDirection: a vector without a direction leaves the direction as it is.
    if (length > 0.0f && std::isfinite(length))
        viewDirection = Normalize(direction);
    detailPlanes = std::max(detail, 0);
    // An exact comparison of the normalized vectors: a rounding difference merely costs a rebuild,
    // while a tolerance could let small turns pass unnoticed.
    if (GetSlicedPlanes() != sliced || viewDirection.x != previous.x ||
        viewDirection.y != previous.y || viewDirection.z != previous.z)
        slicesStale = true;
}

void Cube::SetViewDirection(const Vector3& v)
{
    // The negated test below also catches NaN, for which every comparison is false.
    const float length = Length(v);
    // A zero vector would turn every slice into NaN (0/0); it names no direction, so the
    // slices stay as they are.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    viewDirection = Normalize(v);
    slicesStale = true;
}

namespace
{

// Triangles of slice vertices at `vertices` and 16-bit indices at `indices`: client memory, or
// offsets into the bound buffers (null for their start).
void DrawSliceArrays(const SliceVertex* vertices, const uint16_t* indices, int indexCount)
{
    // As integers: an offset added to a null pointer is no pointer arithmetic C++ allows.
    const uintptr_t base = reinterpret_cast<uintptr_t>(vertices);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The stride is the whole SliceVertex, as positions and texture coordinates alternate in one
    // array.
    glVertexPointer(3, GL_FLOAT, sizeof(SliceVertex), reinterpret_cast<const void*>(base));
    glTexCoordPointer(3, GL_FLOAT, sizeof(SliceVertex),
                      reinterpret_cast<const void*>(base + offsetof(SliceVertex, texCoord)));
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    // Left enabled, the texture coordinate array would be read by the next draw that sets only a
    // vertex pointer, such as DrawVertexBuffer.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

void Cube::DrawPlanes()
{
    // Comes before triangleCount is read, since a rebuild changes it.
    EnsureSlices();
    // Without buffers the offsets below would be read as client memory addresses.
    if (numberOfPlanes <= 0 || sliceVertexBuffer == 0 || sliceIndexBuffer == 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, sliceVertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sliceIndexBuffer);
    glColor4f(planeColor.r, planeColor.g, planeColor.b, planeColor.a);
    // With the buffers bound, the pointers are offsets into them.
    DrawSliceArrays(nullptr, nullptr, triangleCount * 3);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The current colour outlives the draw, so it is put back to white lest it tint what is drawn
    // next.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Takes slices from client memory, so no array or element buffer may be bound, or the pointers
// would be read as offsets.
void Cube::DrawSlices(const SliceVertex* vertices, const uint16_t* indices, int indexCount)
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    DrawSliceArrays(vertices, indices, indexCount);
}

void Cube::DrawOutline()
{
    DrawVertexBuffer(outlineBuffer, outlineColor, GL_LINES);
}

void Cube::DrawFaces()
{
    DrawVertexBuffer(faceBuffer, faceColor, GL_QUADS);
}

// Draws from a local array, which is enough because glDrawArrays has read client memory by the
// time it returns. No array buffer may be bound.
void Cube::DrawBoxOutline(const ClipBox& box, const Color& color)
{
    const CubeFrame boxFrame = CreateBoxFrame(box);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, boxFrame.edges);
    glColor4f(color.r, color.g, color.b, color.a);
    glDrawArrays(GL_LINES, 0, 24);
    glDisableClientState(GL_VERTEX_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Serves both fixed shapes, as 24 vertices make twelve lines or six quads. Before Init and after
// Release the name is 0 and nothing is drawn.
void Cube::DrawVertexBuffer(GLuint buffer, const Color& color, GLenum mode)
{
    if (buffer == 0)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexPointer(3, GL_FLOAT, 0, reinterpret_cast<const void*>(0));
    glColor4f(color.r, color.g, color.b, color.a);
    glDrawArrays(mode, 0, 24);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}
