// Bounding cube and slicing planes: the slicing arithmetic, the buffers read back from GL and
// what the draws put on the screen.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Cube.h"
#include "Harness.h"

namespace
{

// This is half the depth of UnitFrame along a main diagonal: (1 + 1 + 1) / sqrt(3) = sqrt(3),
// about 1.732.
const float SQRT3 = std::sqrt(3.0f);

// The reference cube spans -1 to 1 on every axis. The tests rely on that range when they compute a
// texture coordinate as (p + 1) / 2 and when they compare the buffers of a freshly initialised
// Cube with it.
CubeFrame UnitFrame()
{
    CubeDef def;
    def.center = Point3(0, 0, 0);
    def.size = 2;
    return CreateFrame(def);
}

// Independent scratch arrays, so the cube's own ones are not what a test compares with.
struct Slices
{
    SliceVertex vertices[MAX_SLICE_VERTICES];
    uint16_t indices[MAX_SLICE_INDICES];
    SliceCounts counts;

    // Takes a direction of any length other than zero and normalises it, so a test can pass the
    // same raw vector here and to Cube::SetViewDirection.
    Slices(const Vector3& direction, int planes)
    {
        // The fill makes elements that BuildSlices counts but does not write stand out. An index
        // left at 0xABAB is 43947, far above any vertex count, and a position left at 0xABABABAB
        // is a tiny negative number that lies on no edge.
        std::memset(vertices, 0xAB, sizeof(vertices));
        std::memset(indices, 0xAB, sizeof(indices));
        counts = BuildSlices(UnitFrame(), Normalize(direction), planes, vertices, indices);
    }
    Point3 Position(int i) const
    {
        return Point3(vertices[i].position[0], vertices[i].position[1], vertices[i].position[2]);
    }
};

// Reads three consecutive floats, so a caller may pass the address of a point's x as well as a
// position array. A tolerance of 0 asks for equal values, though +0 and -0 still compare equal.
void ExpectPoint(const float* actual, const Point3& expected, float tolerance,
                 const std::string& what)
{
    EXPECT_NEAR(actual[0], expected.x, tolerance) << what;
    EXPECT_NEAR(actual[1], expected.y, tolerance) << what;
    EXPECT_NEAR(actual[2], expected.z, tolerance) << what;
}

// Copies the first bytes of a buffer out of GL and leaves the target unbound. The count must not
// exceed the buffer's size: GL would then refuse the read, the vector would stay zero and an error
// would wait for the next glGetError.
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
    // A failed query leaves -1, which equals no size or usage that the tests expect.
    GLint value = -1;
    glBindBuffer(target, name);
    glGetBufferParameteriv(target, parameter, &value);
    glBindBuffer(target, 0);
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Geometry without GL
// ---------------------------------------------------------------------------

TEST(CubeGeometry, FrameAndFacePlanes)
{
    // The half size is 2, so x runs from -1 to 3, y from 0 to 4 and z from 1 to 5. The three
    // ranges differ, which makes swapped axes show up in the edge checks.
    CubeDef def;
    def.center = Point3(1, 2, 3);
    def.size = 4;
    const CubeFrame frame = CreateFrame(def);
    // Edge 4 runs from (+,-,-) to (-,-,-), edge 10 from (-,+,-) to (-,+,+).
    ExpectPoint(&frame.edges[4].start.x, Point3(3, 0, 1), 0, "edge 4 start");
    ExpectPoint(&frame.edges[4].end.x, Point3(-1, 0, 1), 0, "edge 4 end");
    ExpectPoint(&frame.edges[10].start.x, Point3(-1, 4, 1), 0, "edge 10 start");
    ExpectPoint(&frame.edges[10].end.x, Point3(-1, 4, 5), 0, "edge 10 end");
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(Length(frame.edges[i].end - frame.edges[i].start), 4.0f) << "edge " << i;

    // Planes ignore the centre and point outward: +x, -x, +y, -y, +z, -z.
    const std::array<Plane, 6> planes = CreatePlanes(def);
    const Vector3 normals[6] = {Vector3(1, 0, 0),  Vector3(-1, 0, 0), Vector3(0, 1, 0),
                                Vector3(0, -1, 0), Vector3(0, 0, 1),  Vector3(0, 0, -1)};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(Dot(planes[i].normal, normals[i]), 1.0f) << "plane " << i;
        // The distance along the normal is half the size, 2. With the centre (1, 2, 3) mixed in,
        // the +x plane would give 3 instead.
        EXPECT_EQ(Dot(planes[i].point, normals[i]), 2.0f) << "plane " << i;
    }

    // Every face quad is counter-clockwise seen from outside.
    for (int q = 0; q < 6; ++q)
    {
        // Each face owns four consecutive points of the array, so face q starts at 4 * q.
        const Point3* quad = &CUBE_FACE_VERTICES[4 * q];
        // The cross product of two sides that leave the first corner points towards the side from
        // which the corners run counter-clockwise.
        const Vector3 outward = Cross(quad[1] - quad[0], quad[2] - quad[0]);
        // The cube is centred on the origin, so the face's centre, taken as a vector, also points
        // outward. Its dot product with the normal is positive exactly when the winding faces out,
        // and its length is the half size 1.
        const Point3 centre = Average(quad, 4);
        EXPECT_GT(Dot(centre, outward), 0.0f) << "face " << q;
        EXPECT_FLOAT_EQ(Length(centre - Point3(0, 0, 0)), 1.0f) << "face " << q;
    }
}

TEST(CubeGeometry, OnePlaneAlongXIsTheMiddleSquare)
{
    // The planes divide the depth into planes + 1 equal parts. Here the half depth is 1 and the
    // spacing 2 * 1 / (1 + 1) = 1, so the single plane lies at 1 - 1 = 0.
    const Slices s(Vector3(1, 0, 0), 1);
    ASSERT_EQ(s.counts.vertexCount, 4);
    ASSERT_EQ(s.counts.triangleCount, 2);
    ASSERT_EQ(s.counts.indexCount, 6);
    // The order matters as well as the points: in the (y, z) plane the corners lie at 45, 135, 225
    // and 315 degrees, an increasing angle about +x that starts at (1, 1).
    const Point3 positions[4] = {Point3(0, 1, 1), Point3(0, -1, 1), Point3(0, -1, -1),
                                 Point3(0, 1, -1)};
    // Each coordinate is (p + 1) / 2, so position (0, -1, 1) has the texture coordinate (0.5, 0,
    // 1).
    const Point3 texCoords[4] = {Point3(0.5f, 1, 1), Point3(0.5f, 0, 1), Point3(0.5f, 0, 0),
                                 Point3(0.5f, 1, 0)};
    for (int i = 0; i < 4; ++i)
    {
        ExpectPoint(s.vertices[i].position, positions[i], 0, "position " + std::to_string(i));
        ExpectPoint(s.vertices[i].texCoord, texCoords[i], 0, "texCoord " + std::to_string(i));
    }
    // A polygon of n vertices becomes a fan of n - 2 triangles around its first vertex, here (0,
    // 1, 2) and (0, 2, 3).
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.indices[i], indices[i]) << "index " << i;
}

TEST(CubeGeometry, ThreePlanesAlongXRunBackToFront)
{
    const Slices s(Vector3(1, 0, 0), 3);
    ASSERT_EQ(s.counts.vertexCount, 12);
    ASSERT_EQ(s.counts.triangleCount, 6);
    // The spacing is 2 / (3 + 1) = 0.5, which gives 1 - 0.5, 1 - 1 and 1 - 1.5. The plane farthest
    // along the view direction comes first, since blending needs the back drawn before the front.
    const float planeX[3] = {0.5f, 0.0f, -0.5f};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i)
        {
            const SliceVertex& v = s.vertices[4 * k + i];
            EXPECT_FLOAT_EQ(v.position[0], planeX[k]) << "plane " << k << " vertex " << i;
            EXPECT_EQ(std::fabs(v.position[1]), 1.0f);
            EXPECT_EQ(std::fabs(v.position[2]), 1.0f);
        }
    // The fans of later planes are offset by the vertices before them.
    const uint16_t last[6] = {8, 9, 10, 8, 10, 11};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.indices[12 + i], last[i]);
}

TEST(CubeGeometry, MainDiagonalGivesAHexagonThroughEdgeMidpoints)
{
    // The plane x + y + z = 0 crosses six of the twelve edges, for example at (1, -1, 0), and a
    // hexagon makes a fan of 6 - 2 = 4 triangles.
    const Slices s(Vector3(1, 1, 1), 1);
    ASSERT_EQ(s.counts.vertexCount, 6);
    ASSERT_EQ(s.counts.triangleCount, 4);
    for (int i = 0; i < 6; ++i)
    {
        const Point3 p = s.Position(i);
        // A midpoint has one zero coordinate and two of magnitude 1 (summing to zero).
        const float magnitudes = std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z);
        EXPECT_NEAR(magnitudes, 2.0f, 1e-6f) << "vertex " << i;
        EXPECT_NEAR(p.x + p.y + p.z, 0.0f, 1e-6f) << "vertex " << i;
    }
    EXPECT_NEAR(SliceHalfDepth(UnitFrame(), Normalize(Vector3(1, 1, 1))), SQRT3, 1e-6f);
}

// Planes that pass exactly through cube corners meet several edges in each corner; every
// corner must still appear once, or part of the slice is lost.
TEST(CubeGeometry, PlanesThroughCornersKeepEveryCornerOnce)
{
    const struct
    {
        const char* name;
        Vector3 direction;
        int planes;
        // Both expected counts are totals over all planes of the row.
        int expectedVertices;
        int expectedTriangles;
    } rows[] = {
        // x + y = 0 contains four corners: a 2 x 2.83 rectangle.
        {"face diagonal, one plane", Vector3(1, 1, 0), 1, 4, 2},
        // Offsets +-1/sqrt(3): each plane holds three corners.
        {"main diagonal, two planes", Vector3(1, 1, 1), 2, 6, 2},
        // Triangles near the corners and through three corners each, the hexagon in the middle.
        {"main diagonal, five planes", Vector3(-1, 1, -1), 5, 3 + 3 + 6 + 3 + 3, 1 + 1 + 4 + 1 + 1},
    };
    // In the five-plane row the spacing is 2 * sqrt(3) / 6, so the planes lie where the signed sum
    // of the coordinates is 2, 1, 0, -1 and -2. The sums 1 and -1 pass through three corners each,
    // where several edges meet the plane in the same point.
    for (const auto& row : rows)
    {
        const Slices s(row.direction, row.planes);
        EXPECT_EQ(s.counts.vertexCount, row.expectedVertices) << row.name;
        EXPECT_EQ(s.counts.triangleCount, row.expectedTriangles) << row.name;
        // Compares every pair, across planes too, which is valid because parallel planes at
        // different offsets share no point. The limit is on the squared distance, so points closer
        // than 0.001 count as duplicates.
        for (int i = 0; i < s.counts.vertexCount; ++i)
            for (int j = i + 1; j < s.counts.vertexCount; ++j)
                EXPECT_GT(LengthSquared(s.Position(i) - s.Position(j)), 1e-6f)
                    << row.name << ": vertices " << i << " and " << j;
    }
    // The face-diagonal rectangle has its true area 2 * 2 sqrt(2).
    const Slices rectangle(Vector3(1, 1, 0), 1);
    // The counts alone do not show that the right corners were kept. Half the length of the cross
    // product is a triangle's area, and two triangles of 2 * sqrt(2) each must add up to about
    // 5.66.
    float area = 0;
    for (int t = 0; t < rectangle.counts.triangleCount; ++t)
    {
        const Point3 a = rectangle.Position(rectangle.indices[3 * t]);
        const Point3 b = rectangle.Position(rectangle.indices[3 * t + 1]);
        const Point3 c = rectangle.Position(rectangle.indices[3 * t + 2]);
        area += Length(Cross(b - a, c - a)) / 2;
    }
    EXPECT_NEAR(area, 4 * std::sqrt(2.0f), 1e-5f);
}

// The slices must reach every corner: the extent along the view is that of the farthest
// corner, |dx| + |dy| + |dz|, not the distance to the first face plane (1/max|d|).
TEST(CubeGeometry, InitialCameraDirectionSlicesReachTheCorners)
{
    // The length of (0, -1, -5) is sqrt(26), so the corner extent is (0 + 1 + 5) / sqrt(26), while
    // the face z = -1 is met after sqrt(26) / 5.
    const Vector3 d = Normalize(Vector3(0, -1, -5));
    const float faceDistance = std::sqrt(26.0f) / 5;    // about 1.02
    const float cornerDistance = 6 / std::sqrt(26.0f);  // about 1.18
    EXPECT_NEAR(SliceHalfDepth(UnitFrame(), d), cornerDistance, 1e-6f);

    const Slices s(d, MAX_PLANES);
    // Vertices are stored plane by plane from back to front, so the first vertex belongs to the
    // farthest plane and the last vertex to the nearest one.
    const float first = Dot(s.Position(0), d);
    const float last = Dot(s.Position(s.counts.vertexCount - 1), d);
    // No plane lies on a corner itself: the first one is a full spacing inside, here 2 * 1.177 /
    // 513, or about 0.0046.
    const float spacing = 2 * cornerDistance / (MAX_PLANES + 1);
    EXPECT_NEAR(first, cornerDistance - spacing, 1e-5f);
    EXPECT_NEAR(last, -cornerDistance + spacing, 1e-4f);
    EXPECT_GT(first, faceDistance) << "the corner beyond the face distance gets slices";

    const struct
    {
        Vector3 direction;
        // The expected value is the sum of the component magnitudes of the unit direction. For (3,
        // 0, 4) the unit vector is (0.6, 0, 0.8), which gives 1.4 = 7 / 5.
        float halfDepth;
    } rows[] = {{Vector3(1, 0, 0), 1},
                {Vector3(0, 0, -1), 1},
                {Vector3(1, -1, 0), std::sqrt(2.0f)},
                {Vector3(1, 1, 1), SQRT3},
                {Vector3(3, 0, 4), 7 / 5.0f}};
    for (const auto& row : rows)
        EXPECT_NEAR(SliceHalfDepth(UnitFrame(), Normalize(row.direction)), row.halfDepth, 1e-6f)
            << row.direction.x << " " << row.direction.y << " " << row.direction.z;
}

// Every slice, in any direction and number: vertices on the cube's edges and on one plane,
// texture coordinates from the position, planes back to front, fans facing the same way.
TEST(CubeGeometry, SlicesAreWellFormedInEveryDirection)
{
    // The listed directions put planes parallel to faces, edges or through corners, where
    // intersections coincide. The pseudo-random ones added below cover the general case.
    std::vector<Vector3> directions = {
        Vector3(1, 0, 0),  Vector3(0, -1, 0), Vector3(0, 0, 1),   Vector3(1, 1, 0),
        Vector3(0, 1, -1), Vector3(1, 1, 1),  Vector3(-1, 1, -1), Vector3(0, -1, -5),
    };
    // A fixed seed gives the same number sequence on each run, so a failure can be repeated.
    unsigned seed = 12345;
    auto next = [&seed]()
    {
        // The arithmetic is unsigned, so overflow wraps around by definition. The 16 bits taken
        // from the middle give 0 to 65535, which the division and subtraction map to the range
        // from -1 up to just below 1.
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 32768.0f - 1.0f;
    };
    for (int i = 0; i < 24; ++i)
        directions.push_back(Vector3(next(), next(), next()));

    const int planeCounts[] = {1, 2, 3, 7, 64, MAX_PLANES};
    for (const Vector3& raw : directions)
    {
        const Vector3 d = Normalize(raw);
        for (const int planes : planeCounts)
        {
            SCOPED_TRACE(testing::Message() << "direction " << raw.x << " " << raw.y << " " << raw.z
                                            << ", " << planes << " planes");
            const Slices s(d, planes);
            // A plane crosses a cube in a polygon of at most six corners, hence 6 vertices and 4
            // triangles or 12 indices per plane. The buffer capacities rest on the same limits.
            // ASSERT ends the test at the first violation instead of repeating it for thousands of
            // vertices.
            ASSERT_LE(s.counts.vertexCount, 6 * planes);
            ASSERT_EQ(s.counts.indexCount, 3 * s.counts.triangleCount);
            ASSERT_LE(s.counts.indexCount, 12 * planes);
            for (int i = 0; i < s.counts.vertexCount; ++i)
            {
                const Point3 p = s.Position(i);
                const float coordinates[3] = {p.x, p.y, p.z};
                // Counts the coordinates that sit at -1 or 1. A point inside a face has one, a
                // point on an edge two and a corner three.
                int onFace = 0;
                for (int a = 0; a < 3; ++a)
                {
                    // There is no tolerance here: a position even slightly outside the cube would
                    // give a texture coordinate outside 0 to 1.
                    ASSERT_LE(std::fabs(coordinates[a]), 1.0f) << "vertex " << i;
                    onFace += std::fabs(std::fabs(coordinates[a]) - 1.0f) < 1e-5f;
                    ASSERT_EQ(s.vertices[i].texCoord[a], (coordinates[a] + 1) / 2);
                }
                ASSERT_GE(onFace, 2) << "vertex " << i << " lies on an edge";
            }
            // Starts above sqrt(3), the largest depth that a point of the cube can have, so the
            // first triangle passes whatever the direction.
            float previousDepth = 2.0f;
            for (int t = 0; t < s.counts.triangleCount; ++t)
            {
                const uint16_t* tri = &s.indices[3 * t];
                // Within a fan the indices are first, first + i and first + i + 1, so they rise
                // strictly. A repeated index would make a triangle without area.
                ASSERT_LT(tri[0], tri[1]);
                ASSERT_LT(tri[1], tri[2]);
                ASSERT_LT(tri[2], s.counts.vertexCount);
                const Point3 a = s.Position(tri[0]), b = s.Position(tri[1]), c = s.Position(tri[2]);
                EXPECT_NEAR(Dot(a, d), Dot(b, d), 1e-5f);
                EXPECT_NEAR(Dot(a, d), Dot(c, d), 1e-5f);
                // Increasing angle about d: the fan's normal points along d.
                EXPECT_GE(Dot(Cross(b - a, c - a), d), -1e-6f) << "triangle " << t;
                // Triangles of one plane share their depth, so equal values must pass. The
                // tolerance absorbs rounding between vertices of the same plane.
                EXPECT_LE(Dot(a, d), previousDepth + 1e-5f) << "triangle " << t;
                previousDepth = Dot(a, d);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Cube without a context: plain values, clamping and colours
// ---------------------------------------------------------------------------

TEST(CubeState, DefaultsClampingAndColoursWithoutGL)
{
    // No context is made current in this test, so the constructor, the setters and the draws must
    // all work before Init.
    auto cube = std::make_unique<Cube>();
    EXPECT_EQ(cube->GetNumberOfPlanes(), 1);
    EXPECT_EQ(cube->GetTriangleCount(), 0);
    EXPECT_EQ(cube->GetViewDirection().x, 1.0f);
    // Buffer names stay 0 until Init creates the buffers.
    EXPECT_EQ(cube->GetFaceBuffer(), 0u);
    EXPECT_EQ(cube->GetSliceIndexBuffer(), 0u);

    const struct
    {
        const char* name;
        Color initial;
        // Pointers to members let one loop run the same checks on all three colour setters and
        // getters.
        void (Cube::*set)(const Color&);
        const Color& (Cube::*get)() const;
    } colours[] = {
        {"face", Color(0, 0, 1, 0.2f), &Cube::SetFaceColor, &Cube::GetFaceColor},
        {"outline", Color(0, 0, 1, 1), &Cube::SetOutlineColor, &Cube::GetOutlineColor},
        {"plane", Color(0.5f, 0.5f, 0.5f, 0.5f), &Cube::SetPlaneColor, &Cube::GetPlaneColor},
    };
    for (const auto& row : colours)
    {
        // Taken by value because the getter returns a reference, which could show the new colour
        // after the setter runs.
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
        EXPECT_EQ(after.a, row.initial.a) << row.name << " keeps its alpha";
    }

    // Before Init there is nothing to upload and nothing to draw; none of this touches GL.
    cube->SetNumberOfPlanes(5);
    // The direction is stored normalised, so a z of 2 reads back as 1.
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
    // The context has to be current before Init creates its buffers. Each test gets a new cube
    // with the default direction and one plane, so no test depends on what another one set.
    void SetUp() override
    {
        harness::GLWindow::Get().MakeCurrent();
        cube = std::make_unique<Cube>();
        cube->Init();
    }

    // The used front of the slice buffers as GL holds it, compared with an independent build.
    void ExpectUploaded(const Vector3& direction, int planes, const std::string& what)
    {
        const Slices expected(direction, planes);
        // A wrong count returns from this helper before the reads below use it as a size. It does
        // not end the calling test.
        ASSERT_EQ(cube->GetSliceVertexCount(), expected.counts.vertexCount) << what;
        ASSERT_EQ(cube->GetTriangleCount(), expected.counts.triangleCount) << what;
        // Only the used part is compared. The buffers keep their full capacity, and what lies
        // beyond the current slices has no defined content for the tests.
        const size_t vertexBytes = expected.counts.vertexCount * sizeof(SliceVertex);
        const size_t indexBytes = expected.counts.indexCount * sizeof(uint16_t);
        const auto vertices =
            ReadBuffer(GL_ARRAY_BUFFER, cube->GetSliceVertexBuffer(), vertexBytes);
        const auto indices =
            ReadBuffer(GL_ELEMENT_ARRAY_BUFFER, cube->GetSliceIndexBuffer(), indexBytes);
        // This is a comparison of bits, not of nearly equal floats. It holds only if the cube
        // passes BuildSlices the same normalised direction and plane count as Slices does.
        EXPECT_EQ(std::memcmp(vertices.data(), expected.vertices, vertexBytes), 0) << what;
        EXPECT_EQ(std::memcmp(indices.data(), expected.indices, indexBytes), 0) << what;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;
    }

    std::unique_ptr<Cube> cube;
};

TEST_F(CubeGL, InitBuildsTheFourBuffersAndTheFirstSlice)
{
    // The faces take 6 * 4 and the outline 12 * 2 points, each 24 points of 12 bytes = 288. The
    // slice buffers are allocated for 512 planes at once: 512 * 6 vertices of 24 bytes = 73728,
    // and 512 * 12 indices of 2 bytes = 12288.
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
        {"slice vertices", GL_ARRAY_BUFFER, cube->GetSliceVertexBuffer(), 73728, GL_DYNAMIC_DRAW},
        {"slice indices", GL_ELEMENT_ARRAY_BUFFER, cube->GetSliceIndexBuffer(), 12288,
         GL_DYNAMIC_DRAW},
    };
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
    // The frame's twelve edges of two points each are laid out as the line vertices that the
    // outline buffer holds, so the structure can be compared byte for byte.
    const CubeFrame frame = UnitFrame();
    EXPECT_EQ(std::memcmp(outline.data(), &frame, 288), 0);

    // One slice through the middle across x.
    ExpectUploaded(Vector3(1, 0, 0), 1, "after Init");
    // ExpectUploaded gets its reference from BuildSlices too, so a few values worked out by hand
    // are checked in addition. Twelve bytes are the six 16-bit indices of one square.
    const auto indices = ReadBuffer(GL_ELEMENT_ARRAY_BUFFER, cube->GetSliceIndexBuffer(), 12);
    const uint16_t* fan = reinterpret_cast<const uint16_t*>(indices.data());
    const uint16_t expected[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fan[i], expected[i]);
    const auto vertices = ReadBuffer(GL_ARRAY_BUFFER, cube->GetSliceVertexBuffer(), 4 * 24);
    const SliceVertex* v = reinterpret_cast<const SliceVertex*>(vertices.data());
    ExpectPoint(v[1].position, Point3(0, -1, 1), 0, "uploaded position 1");
    ExpectPoint(v[3].texCoord, Point3(0.5f, 1, 0), 0, "uploaded texCoord 3");
}

TEST_F(CubeGL, DirectionAndPlaneCountChangesAreUploaded)
{
    // After Init a setter must rebuild and upload at once: the buffers are read back here without
    // any draw in between.
    cube->SetNumberOfPlanes(3);
    ExpectUploaded(Vector3(1, 0, 0), 3, "three planes");

    // Doubling (1, 1, 1) changes only the exponents of the floats, so both vectors can normalise
    // to the same bits, as the byte comparison needs.
    cube->SetViewDirection(Vector3(2, 2, 2));
    EXPECT_NEAR(Length(cube->GetViewDirection()), 1.0f, 1e-6f);
    ExpectUploaded(Vector3(1, 1, 1), 3, "main diagonal");

    // Full capacity: 512 planes fill the buffers' front without overrunning them.
    cube->SetViewDirection(Vector3(2, -3, -4));
    cube->SetNumberOfPlanes(MAX_PLANES);
    EXPECT_LE(cube->GetSliceVertexCount(), MAX_SLICE_VERTICES);
    EXPECT_LE(cube->GetSliceIndexCount(), MAX_SLICE_INDICES);
    // A plane that cuts the cube gives at least three vertices, so a total above 3 * 512 = 1536
    // shows that this oblique direction also produces larger polygons.
    EXPECT_GT(cube->GetSliceVertexCount(), 3 * MAX_PLANES);
    ExpectUploaded(Vector3(2, -3, -4), MAX_PLANES, "512 planes");

    // A zero vector has no direction: the slices stay.
    cube->SetViewDirection(Vector3(0, 0, 0));
    // Dividing by a length of 0 would give NaN, which would then spread into every slice position.
    EXPECT_FALSE(std::isnan(cube->GetViewDirection().x));
    ExpectUploaded(Vector3(2, -3, -4), MAX_PLANES, "after a zero direction");
}

TEST_F(CubeGL, PlaneCountIsClampedAndRebuilt)
{
    const struct
    {
        int requested;
        int expected;
    } rows[] = {{0, 1},     {-3, 1}, {513, MAX_PLANES}, {100000, MAX_PLANES}, {1, 1},
                {512, 512}, {7, 7}};
    // Across x every slice is a square of two triangles, so the triangle count shows directly how
    // many planes were built: a request of 100000 is cut to 512 and gives 1024.
    cube->SetViewDirection(Vector3(1, 0, 0));
    for (const auto& row : rows)
    {
        // The requests go up and down again, so stale slices from a larger count would be noticed
        // in the counts and the buffers.
        cube->SetNumberOfPlanes(row.requested);
        EXPECT_EQ(cube->GetNumberOfPlanes(), row.expected) << "requested " << row.requested;
        EXPECT_EQ(cube->GetTriangleCount(), 2 * row.expected) << "requested " << row.requested;
        ExpectUploaded(Vector3(1, 0, 0), row.expected,
                       "requested " + std::to_string(row.requested));
    }
}

TEST_F(CubeGL, DestructorDeletesTheBuffers)
{
    // The names are copied out because they cannot be asked for once the cube is destroyed.
    const GLuint names[4] = {cube->GetFaceBuffer(), cube->GetOutlineBuffer(),
                             cube->GetSliceVertexBuffer(), cube->GetSliceIndexBuffer()};
    for (GLuint name : names)
        EXPECT_TRUE(glIsBuffer(name));
    cube->Init();  // a second Init replaces the buffers without leaking the first ones
    // GL may hand out a deleted name again. An old name that is still a buffer is therefore
    // accepted only if the cube owns it now.
    for (GLuint name : names)
        EXPECT_FALSE(glIsBuffer(name) && name != cube->GetFaceBuffer() &&
                     name != cube->GetOutlineBuffer() && name != cube->GetSliceVertexBuffer() &&
                     name != cube->GetSliceIndexBuffer());
    const GLuint current[4] = {cube->GetFaceBuffer(), cube->GetOutlineBuffer(),
                               cube->GetSliceVertexBuffer(), cube->GetSliceIndexBuffer()};
    // Destroys the cube while the context is still current, which the deletion of the buffers and
    // the glIsBuffer queries need.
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
    // One unit covers 320 / 3.2 = 100 pixels, so x = -1 lands at (-1 + 1.6) * 100 = 60 and y = -1
    // at (-1 + 1.2) * 100 = 20. The depth range of -10 to 10 contains the whole cube without
    // moving it.
    glOrtho(-1.6, 1.6, -1.2, 1.2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With the depth test on, a surface drawn behind an earlier one would be dropped, and the
    // blended sums expected below would not come out.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    cube->SetViewDirection(Vector3(0, 0, -1));
    cube->SetNumberOfPlanes(3);
    cube->SetPlaneColor(Color(0, 1, 0));    // alpha stays 0.5
    cube->SetOutlineColor(Color(1, 0, 0));  // alpha 1
    cube->SetFaceColor(Color(0, 0, 1));     // alpha stays 0.2

    // Clears to black before each draw, so the pixels show that draw alone, and reads the back
    // buffer without swapping.
    auto drawAndRead = [&](void (Cube::*draw)())
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ((*cube).*draw)();
        glFinish();
        return harness::ReadBackBuffer(width, height);
    };
    auto expectStateRestored = [](const char* what)
    {
        // A leftover colour, enabled array or bound buffer would change later fixed-function
        // drawing, so each draw has to clean up after itself.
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
    // The green value goes from 0 to about 128, 191 and 223, since each layer covers half of what
    // remains. The tolerance allows for rounding to 8 bits at every step.
    EXPECT_NEAR(pixels.At(160, 120)[1], 223, 2);
    EXPECT_EQ(pixels.At(160, 120)[0], 0);
    // A point close to the square's corner, at about (-0.9, -0.9), shows that the slices fill the
    // square and not just its middle.
    EXPECT_NEAR(pixels.At(70, 30)[1], 223, 2);
    EXPECT_EQ(pixels.At(20, 120)[1], 0) << "outside the cube";

    // Front and back faces at alpha 0.2; the side faces are edge-on.
    pixels = drawAndRead(&Cube::DrawFaces);
    expectStateRestored("DrawFaces");
    // Two layers at alpha 0.2 leave 0.8 * 0.8 of the black, so blue is (1 - 0.64) * 255, or about
    // 92.
    EXPECT_NEAR(pixels.At(160, 120)[2], 92, 2);
    EXPECT_EQ(pixels.At(20, 120)[2], 0);

    // The edges project onto the square's border, x = 60 or 260, y = 20 or 220.
    pixels = drawAndRead(&Cube::DrawOutline);
    expectStateRestored("DrawOutline");
    // Searches a 3 x 3 block because a line on a pixel boundary may be drawn on either side of it.
    // The outline's alpha is 1, so its pixels must be pure red.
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
    EXPECT_EQ(pixels.At(160, 120)[0], 0) << "the outline leaves the inside empty";

    // The window and its context are shared between tests, so blending must not stay on for the
    // next one.
    glDisable(GL_BLEND);
}
