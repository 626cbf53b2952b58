// The cube's GL owner: its buffers read back from GL and what the draws put on the screen.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CoreTestUtil.h"
#include "Cube.h"
#include "EmptySpace.h"
#include "Harness.h"

namespace
{

using testutil::ExpectNear;
using testutil::Slices;
using testutil::UnitFrame;

const float SQRT3 = std::sqrt(3.0f);

// Needs a current GL context, and bytes must not exceed the buffer's size, or GL reports an error
// and the returned bytes stay zero. Afterwards the target is bound to 0, whatever was bound
// before.
std::vector<uint8_t> ReadBuffer(GLenum target, GLuint name, size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    glBindBuffer(target, name);
    glGetBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data.data());
    glBindBuffer(target, 0);
    return data;
}

GLint BufferParameter(GLenum target, GLuint name, GLenum parameter)
{
    // Starts at -1, so a failed query cannot pass for a real size or usage.
    GLint value = -1;
    glBindBuffer(target, name);
    glGetBufferParameteriv(target, parameter, &value);
    glBindBuffer(target, 0);
    return value;
}

}  // namespace

TEST(CubeState, DefaultsClampingAndColoursWithoutGL)
{
    // No window is made current in this test, so construction and everything below must work
    // without a GL context.
    auto cube = std::make_unique<Cube>();
    EXPECT_EQ(cube->GetNumberOfPlanes(), 1);
    EXPECT_EQ(cube->GetTriangleCount(), 0);
    EXPECT_EQ(cube->GetViewDirection().x, 1.0f);
    EXPECT_EQ(cube->GetFaceBuffer(), 0u);
    EXPECT_EQ(cube->GetSliceIndexBuffer(), 0u);

    const struct
    {
        const char* name;
        Color initial;
        // Pointers to members let one loop check three setter and getter pairs.
        void (Cube::*set)(const Color&);
        const Color& (Cube::*get)() const;
    } colours[] = {
        {"face", Color(0, 0, 1, 0.2f), &Cube::SetFaceColor, &Cube::GetFaceColor},
        {"outline", Color(0, 0, 1, 1), &Cube::SetOutlineColor, &Cube::GetOutlineColor},
        {"plane", Color(0.5f, 0.5f, 0.5f, 0.5f), &Cube::SetPlaneColor, &Cube::GetPlaneColor},
    };
    for (const auto& row : colours)
    {
        // A copy: the getter returns a reference, which could show the new colour after the setter
        // has run.
        const Color before = ((*cube).*row.get)();
        EXPECT_EQ(before.r, row.initial.r) << row.name;
        EXPECT_EQ(before.g, row.initial.g) << row.name;
        EXPECT_EQ(before.b, row.initial.b) << row.name;
        EXPECT_EQ(before.a, row.initial.a) << row.name;
        ((*cube).*row.set)(Color(0.25f, 0.5f, 0.75f, 1.0f));
        const Color after = ((*cube).*row.get)();
        EXPECT_EQ(after.r, 0.25f) << row.name;
        EXPECT_EQ(after.g, 0.5f) << row.name;
        EXPECT_EQ(after.b, 0.75f) << row.name;
        // The setter is given alpha 1 but must take only red, green and blue. The face (0.2) and
        // the plane (0.5) rows show this; the outline's alpha is 1 to begin with.
        EXPECT_EQ(after.a, row.initial.a) << row.name << " keeps its alpha";
    }

    // Before Init there is nothing to upload and nothing to draw; none of this touches GL.
    cube->SetNumberOfPlanes(5);
    // Length 2 on purpose: the stored direction must come back with length 1.
    cube->SetViewDirection(Vector3(0, 0, 2));
    EXPECT_EQ(cube->GetNumberOfPlanes(), 5);
    EXPECT_EQ(cube->GetViewDirection().z, 1.0f);
    cube->DrawPlanes();
    cube->DrawOutline();
    cube->DrawFaces();
}

// ---------------------------------------------------------------------------
// Cube with GL: buffers read back
// ---------------------------------------------------------------------------

class CubeGL : public testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before Init, which creates GL buffers and so needs a current context.
        harness::GLWindow::Get().MakeCurrent();
        cube = std::make_unique<Cube>();
        cube->Init();
    }

    // The used front of the slice buffers as GL holds it, compared with an independent build.
    void ExpectUploaded(const Vector3& direction, int planes, const std::string& what)
    {
        // Built on the CPU from the same direction and plane count, without asking the cube, so
        // that it can serve as the reference.
        const Slices expected(direction, planes);
        // Asking for a count also carries out any slicing still pending, so it must come before
        // the buffers are read. The asserts leave the helper on a mismatch, which keeps the byte
        // sizes below from running past what was uploaded.
        ASSERT_EQ(cube->GetSliceVertexCount(), expected.counts.vertexCount) << what;
        ASSERT_EQ(cube->GetTriangleCount(), expected.counts.triangleCount) << what;
        const size_t vertexBytes = expected.counts.vertexCount * sizeof(SliceVertex);
        const size_t indexBytes = expected.counts.indexCount * sizeof(uint16_t);
        const auto vertices =
            ReadBuffer(GL_ARRAY_BUFFER, cube->GetSliceVertexBuffer(), vertexBytes);
        const auto indices =
            ReadBuffer(GL_ELEMENT_ARRAY_BUFFER, cube->GetSliceIndexBuffer(), indexBytes);
        // Compares bytes rather than values, so the uploaded vertices must match to the last bit;
        // even 0 against -0 would fail.
        EXPECT_EQ(std::memcmp(vertices.data(), expected.vertices, vertexBytes), 0) << what;
        EXPECT_EQ(std::memcmp(indices.data(), expected.indices, indexBytes), 0) << what;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;
    }

    std::unique_ptr<Cube> cube;
};

TEST_F(CubeGL, InitBuildsTheFourBuffersAndTheFirstSlice)
{
    const struct
    {
        const char* name;
        GLenum target;
        GLuint buffer;
        GLint bytes;
        GLint usage;
    } rows[] = {
        {"faces", GL_ARRAY_BUFFER, cube->GetFaceBuffer(), 288, GL_STATIC_DRAW},
        {"outline", GL_ARRAY_BUFFER, cube->GetOutlineBuffer(), 288, GL_STATIC_DRAW},
        // Room for the most planes cut at a box, parts outside kept.
        {"slice vertices", GL_ARRAY_BUFFER, cube->GetSliceVertexBuffer(),
         MAX_CLIPPED_SLICE_VERTICES * 24, GL_DYNAMIC_DRAW},
        {"slice indices", GL_ELEMENT_ARRAY_BUFFER, cube->GetSliceIndexBuffer(),
         MAX_CLIPPED_SLICE_INDICES * 2, GL_DYNAMIC_DRAW},
    };
    // The name is asserted first because 0 means no buffer, and querying with 0 bound is a GL
    // error. A slice vertex takes 24 bytes and an index 2, which gives the expected sizes of the
    // two dynamic buffers.
    for (const auto& row : rows)
    {
        ASSERT_NE(row.buffer, 0u) << row.name;
        EXPECT_EQ(BufferParameter(row.target, row.buffer, GL_BUFFER_SIZE), row.bytes) << row.name;
        EXPECT_EQ(BufferParameter(row.target, row.buffer, GL_BUFFER_USAGE), row.usage) << row.name;
    }
    GLint binding = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);

    const auto faces = ReadBuffer(GL_ARRAY_BUFFER, cube->GetFaceBuffer(), 288);
    EXPECT_EQ(std::memcmp(faces.data(), CUBE_FACE_VERTICES, 288), 0);
    const auto outline = ReadBuffer(GL_ARRAY_BUFFER, cube->GetOutlineBuffer(), 288);
    const CubeFrame frame = UnitFrame();
    // The frame is compared as raw memory, so its 288 bytes must be laid out just as the outline
    // buffer holds them.
    EXPECT_EQ(std::memcmp(outline.data(), &frame, 288), 0);

    // One slice through the middle across x.
    ExpectUploaded(Vector3(1, 0, 0), 1, "after Init");
    // Twelve bytes are six 16-bit indices: the square slice as two triangles that share vertex 0.
    const auto indices = ReadBuffer(GL_ELEMENT_ARRAY_BUFFER, cube->GetSliceIndexBuffer(), 12);
    const uint16_t* fan = reinterpret_cast<const uint16_t*>(indices.data());
    const uint16_t expected[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fan[i], expected[i]);
    const auto vertices = ReadBuffer(GL_ARRAY_BUFFER, cube->GetSliceVertexBuffer(), 4 * 24);
    const SliceVertex* v = reinterpret_cast<const SliceVertex*>(vertices.data());
    // The single plane lies at x = 0, halfway through the cube. Positions run from -1 to 1 and
    // texture coordinates from 0 to 1, so its texture x is (0 + 1) / 2 = 0.5. The tolerance of 0
    // asks for exact values.
    ExpectNear(v[1].position, Point3(0, -1, 1), 0, "uploaded position 1");
    ExpectNear(v[3].texCoord, Point3(0.5f, 1, 0), 0, "uploaded texCoord 3");
}

TEST_F(CubeGL, DirectionAndPlaneCountChangesAreUploaded)
{
    cube->SetNumberOfPlanes(3);
    ExpectUploaded(Vector3(1, 0, 0), 3, "three planes");

    // The reference below takes the same direction at half the length, and the bytes must still
    // agree: only the direction counts.
    cube->SetViewDirection(Vector3(2, 2, 2));
    EXPECT_NEAR(Length(cube->GetViewDirection()), 1.0f, 1e-6f);
    ExpectUploaded(Vector3(1, 1, 1), 3, "main diagonal");

    // Full capacity: 512 planes fill the buffers' front without overrunning them.
    cube->SetViewDirection(Vector3(2, -3, -4));
    cube->SetNumberOfPlanes(MAX_PLANES);
    EXPECT_LE(cube->GetSliceVertexCount(), MAX_SLICE_VERTICES);
    EXPECT_LE(cube->GetSliceIndexCount(), MAX_SLICE_INDICES);
    // More than 1536 vertices over 512 planes means that some slices have more than three corners,
    // so this tilted direction puts more load on the buffers than triangles alone would.
    EXPECT_GT(cube->GetSliceVertexCount(), 3 * MAX_PLANES);
    ExpectUploaded(Vector3(2, -3, -4), MAX_PLANES, "512 planes");

    // A zero vector has no direction: the slices stay.
    cube->SetViewDirection(Vector3(0, 0, 0));
    // Normalizing a zero vector would divide by zero and store NaN, which would then spoil the
    // slices.
    EXPECT_FALSE(std::isnan(cube->GetViewDirection().x));
    ExpectUploaded(Vector3(2, -3, -4), MAX_PLANES, "after a zero direction");
}

TEST_F(CubeGL, ChangesAreSlicedOnceWhenTheSlicesAreNextUsed)
{
    const ClipBox half{Point3(-0.5f, -0.5f, -0.5f), Point3(0.5f, 0.5f, 0.5f)};
    // Init and earlier work may already have counted builds, so the checks compare against this
    // starting number.
    const unsigned start = cube->GetSliceBuilds();
    cube->SetNumberOfPlanes(64);
    cube->SetViewDirection(Vector3(1, 2, 3));
    cube->SetClipBox(half);
    cube->SetDetailPlanes(16);
    // Four settings have changed and nothing is sliced yet; the triangle count on the next line is
    // what forces the one build that covers them together.
    EXPECT_EQ(cube->GetSliceBuilds(), start);
    EXPECT_GT(cube->GetTriangleCount(), 0);
    EXPECT_EQ(cube->GetSliceBuilds(), start + 1);
    // Drawing and reading again, and settings set to what they are, slice nothing more.
    cube->DrawPlanes();
    cube->SetClipBox(half);
    // Sets direction and detail count in one call. The direction is given at its original length,
    // so it must be recognised as the one already stored in normalized form.
    cube->SetSlicing(Vector3(1, 2, 3), 16);
    EXPECT_GT(cube->GetSliceVertexCount(), 0);
    EXPECT_EQ(cube->GetSliceBuilds(), start + 1);
    // Drawing slices what changed before it draws.
    cube->SetNumberOfPlanes(32);
    cube->DrawPlanes();
    // One build for the clipped slices and one for the new plane count; the draw itself had to
    // trigger the second.
    EXPECT_EQ(cube->GetSliceBuilds(), start + 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CubeGL, PlaneCountIsClampedAndRebuilt)
{
    const struct
    {
        int requested;
        int expected;
    } rows[] = {{0, 1},     {-3, 1}, {513, MAX_PLANES}, {100000, MAX_PLANES}, {1, 1},
                {512, 512}, {7, 7}};
    // Across an axis a plane cuts the cube in a square, two triangles, so the triangle count
    // reveals the planes really sliced: a request for 513 is held to 512 and gives 1024.
    cube->SetViewDirection(Vector3(1, 0, 0));
    for (const auto& row : rows)
    {
        cube->SetNumberOfPlanes(row.requested);
        EXPECT_EQ(cube->GetNumberOfPlanes(), row.expected) << "requested " << row.requested;
        EXPECT_EQ(cube->GetTriangleCount(), 2 * row.expected) << "requested " << row.requested;
        ExpectUploaded(Vector3(1, 0, 0), row.expected,
                       "requested " + std::to_string(row.requested));
    }
}

// What the cube uploads for fewer detail planes, a clip box and the visible bricks: the core's
// slicing of each.
TEST_F(CubeGL, DetailPlanesClipBoxAndBricksAreUploaded)
{
    // Normalized up front because the same vector goes to the cube and to the reference functions,
    // whose results are compared byte for byte.
    const Vector3 d = Normalize(Vector3(0.3f, -0.5f, -0.8f));
    cube->SetNumberOfPlanes(200);
    cube->SetViewDirection(d);
    // Does the work of ExpectUploaded for slicings that are not of the whole cube, which the
    // caller builds. The arrays may be longer than the counts say: only their used front is
    // compared.
    auto expectUploaded = [this](const std::vector<SliceVertex>& vertices,
                                 const std::vector<uint16_t>& indices, const SliceCounts& counts,
                                 const std::string& what)
    {
        ASSERT_EQ(cube->GetSliceVertexCount(), counts.vertexCount) << what;
        ASSERT_EQ(cube->GetSliceIndexCount(), counts.indexCount) << what;
        const size_t vertexBytes = counts.vertexCount * sizeof(SliceVertex);
        const size_t indexBytes = counts.indexCount * sizeof(uint16_t);
        EXPECT_EQ(std::memcmp(
                      ReadBuffer(GL_ARRAY_BUFFER, cube->GetSliceVertexBuffer(), vertexBytes).data(),
                      vertices.data(), vertexBytes),
                  0)
            << what;
        EXPECT_EQ(
            std::memcmp(
                ReadBuffer(GL_ELEMENT_ARRAY_BUFFER, cube->GetSliceIndexBuffer(), indexBytes).data(),
                indices.data(), indexBytes),
            0)
            << what;
    };
    // Sized for the largest clipped slicing and reused by the builds below, each of which
    // overwrites the front of the arrays.
    std::vector<SliceVertex> vertices(MAX_CLIPPED_SLICE_VERTICES);
    std::vector<uint16_t> indices(MAX_CLIPPED_SLICE_INDICES);

    // 30 of the 200 planes, over the same depth range; 0 and more than the count slice all.
    cube->SetDetailPlanes(30);
    EXPECT_EQ(cube->GetSlicedPlanes(), 30);
    // The detail count limits what is sliced but leaves the plane count set by the caller as it
    // was.
    EXPECT_EQ(cube->GetNumberOfPlanes(), 200);
    ExpectUploaded(d, 30, "30 detail planes");
    for (const int detail : {0, 200, 500})
    {
        cube->SetDetailPlanes(detail);
        EXPECT_EQ(cube->GetSlicedPlanes(), 200) << detail;
    }
    ExpectUploaded(d, 200, "all planes again");

    const ClipBox box = {Point3(-0.4f, -0.9f, -0.2f), Point3(0.6f, 0.3f, 0.7f)};
    for (const OutsideParts outside : {OutsideParts::Drop, OutsideParts::Keep})
    {
        // The same box is sliced both ways, with the parts outside it dropped and then kept; each
        // mode must upload what the core builds for it.
        cube->SetClipBox(box, outside);
        const SliceCounts counts =
            BuildClippedSlices(UnitFrame(), d, 200, box, outside, vertices.data(), indices.data());
        expectUploaded(vertices, indices, counts, "clip box");
    }
    cube->SetClipBox(WholeCube());
    ExpectUploaded(d, 200, "the whole cube clips nothing");

    // Bricks: each plane cut at the box of the bricks it meets.
    const std::vector<ClipBox> bricks = {{Point3(-0.5f, -0.5f, -0.5f), Point3(-0.25f, 0.5f, 0)},
                                         {Point3(0.25f, 0, 0.5f), Point3(0.5f, 0.25f, 0.75f)}};
    // The cube is given the vector's address, so the vector stays alive and unchanged until the
    // nullptr call below takes it away again.
    cube->SetClipBricks(&bricks, OutsideParts::Drop);
    EXPECT_TRUE(cube->HasClipBricks());
    std::vector<float> depths(200);
    // The reference is built in the order the data needs: the depth of each plane, then the box of
    // the bricks that plane meets, then the slices cut at those boxes.
    SliceDepths(UnitFrame(), d, 200, depths.data());
    std::vector<ClipBox> planeBoxes(200);
    PlaneBoxes(bricks, d, depths.data(), 200, planeBoxes.data());
    const SliceCounts counts =
        BuildClippedSlices(UnitFrame(), d, 200, planeBoxes.data(), OutsideParts::Drop,
                           vertices.data(), indices.data());
    expectUploaded(vertices, indices, counts, "bricks");
    // A plane that meets a brick adds at least one triangle, so fewer than 200 triangles from 200
    // planes means that some were dropped altogether.
    EXPECT_LT(counts.triangleCount, 200) << "most planes meet no brick";
    cube->SetClipBricks(nullptr, OutsideParts::Drop);
    ExpectUploaded(d, 200, "no bricks");
}

TEST_F(CubeGL, DestructorDeletesTheBuffers)
{
    // Names are noted now because the getters give the new buffers after the second Init.
    const GLuint names[4] = {cube->GetFaceBuffer(), cube->GetOutlineBuffer(),
                             cube->GetSliceVertexBuffer(), cube->GetSliceIndexBuffer()};
    for (GLuint name : names)
        EXPECT_TRUE(glIsBuffer(name));
    cube->Init();  // a second Init replaces the buffers without leaking the first ones
    // GL may hand a freed name out again, so an old name that is still a buffer is accepted if the
    // cube owns it now; otherwise it was leaked.
    for (GLuint name : names)
        EXPECT_FALSE(glIsBuffer(name) && name != cube->GetFaceBuffer() &&
                     name != cube->GetOutlineBuffer() && name != cube->GetSliceVertexBuffer() &&
                     name != cube->GetSliceIndexBuffer());
    // Taken before the reset, after which there is no cube left to ask.
    const GLuint current[4] = {cube->GetFaceBuffer(), cube->GetOutlineBuffer(),
                               cube->GetSliceVertexBuffer(), cube->GetSliceIndexBuffer()};
    cube.reset();
    for (GLuint name : current)
        EXPECT_FALSE(glIsBuffer(name));
}

// ---------------------------------------------------------------------------
// Cube with GL: pixels
// ---------------------------------------------------------------------------

// Looking down -z through an orthographic box 3.2 x 2.4 wide: the cube's square spans the
// pixels 60..260 by 20..220 of the 320 x 240 window.
TEST_F(CubeGL, DrawsPlanesFacesAndOutlineInTheirColours)
{
    const int width = 320, height = 240;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Both axes come to 0.01 units per pixel, so the cube's edge at x = -1 lands on (-1 + 1.6) /
    // 0.01 = 60, and y = -1 lands on 20.
    glOrtho(-1.6, 1.6, -1.2, 1.2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With the depth test on, a plane drawn behind an earlier one could be rejected, and the
    // blended sums below would not come out.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // The planes face the viewer, so each one covers the cube's whole square on the screen.
    cube->SetViewDirection(Vector3(0, 0, -1));
    cube->SetNumberOfPlanes(3);
    cube->SetPlaneColor(Color(0, 1, 0));    // alpha stays 0.5
    cube->SetOutlineColor(Color(1, 0, 0));  // alpha 1
    cube->SetFaceColor(Color(0, 0, 1));     // alpha stays 0.2

    // Clears to opaque black, runs one draw and waits for it to finish before reading, so that a
    // picture holds nothing from the draw before.
    auto drawAndRead = [&](void (Cube::*draw)())
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ((*cube).*draw)();
        glFinish();
        return harness::ReadBackBuffer(width, height);
    };
    // The draws use shared fixed-function state, so each must leave the colour white, the arrays
    // off and no buffer bound, or the next drawing would inherit its settings.
    auto expectStateRestored = [](const char* what)
    {
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        for (float c : colour)
            EXPECT_EQ(c, 1.0f) << what << ": current colour back to white";
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY)) << what;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << what;
        GLint binding = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
        EXPECT_EQ(binding, 0) << what;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &binding);
        EXPECT_EQ(binding, 0) << what;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;
    };

    // Three half-transparent green squares over black: 1 - 0.5^3 of full green.
    harness::Pixels pixels = drawAndRead(&Cube::DrawPlanes);
    expectStateRestored("DrawPlanes");
    // 255 * (1 - 0.125) = 223.1; the tolerance of 2 leaves room for rounding at each of the three
    // blends.
    EXPECT_NEAR(pixels.At(160, 120)[1], 223, 2);
    EXPECT_EQ(pixels.At(160, 120)[0], 0);
    // Close to the square's corner at (60, 20), which shows that the planes reach the edges and do
    // not just cover the middle.
    EXPECT_NEAR(pixels.At(70, 30)[1], 223, 2);
    EXPECT_EQ(pixels.At(20, 120)[1], 0) << "outside the cube";

    // Front and back faces at alpha 0.2; the side faces are edge-on.
    pixels = drawAndRead(&Cube::DrawFaces);
    expectStateRestored("DrawFaces");
    // Two faces at alpha 0.2 leave 0.8 * 0.8 = 0.64 of the black, so blue is 0.36 * 255 = 91.8.
    // One face alone would give 51, so both must be drawn.
    EXPECT_NEAR(pixels.At(160, 120)[2], 92, 2);
    EXPECT_EQ(pixels.At(20, 120)[2], 0);

    // The edges project onto the square's border, x = 60 or 260, y = 20 or 220.
    pixels = drawAndRead(&Cube::DrawOutline);
    expectStateRestored("DrawOutline");
    // Searches a 3 by 3 block, because a line exactly on a pixel border may be drawn on either
    // side of it. The outline's alpha is 1, so its pixels must be pure red, not a blend.
    auto redNear = [&pixels](int x, int y)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const uint8_t* p = pixels.At(x + dx, y + dy);
                if (p[0] == 255 && p[1] == 0 && p[2] == 0)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(redNear(60, 120));
    EXPECT_TRUE(redNear(260, 120));
    EXPECT_TRUE(redNear(160, 20));
    EXPECT_TRUE(redNear(160, 220));
    // Edges along the view direction shrink to the square's corners and the others fall on its
    // border, so none crosses the centre.
    EXPECT_EQ(pixels.At(160, 120)[0], 0) << "the outline leaves the inside empty";

    // Turned on above for this test's blended colours, and not left on for whatever draws next in
    // this context.
    glDisable(GL_BLEND);
}
