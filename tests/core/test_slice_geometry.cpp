// Slicing geometry: the cube's frame and face planes, plane intersections and the sorted,
// back-to-front slices for every direction.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CoreTestUtil.h"
#include "SliceGeometry.h"

namespace
{

using testutil::ExpectNear;
using testutil::Slices;
using testutil::UnitFrame;

const float SQRT3 = std::sqrt(3.0f);

}  // namespace

// ---------------------------------------------------------------------------
// Geometry without GL
// ---------------------------------------------------------------------------

TEST(CubeGeometry, FrameAndFacePlanes)
{
    CubeDef def;
    def.center = Point3(1, 2, 3);
    def.size = 4;
    const CubeFrame frame = CreateFrame(def);
    // Edge 4 runs from (+,-,-) to (-,-,-), edge 10 from (-,+,-) to (-,+,+).
    ExpectNear(&frame.edges[4].start.x, Point3(3, 0, 1), 0, "edge 4 start");
    ExpectNear(&frame.edges[4].end.x, Point3(-1, 0, 1), 0, "edge 4 end");
    ExpectNear(&frame.edges[10].start.x, Point3(-1, 4, 1), 0, "edge 10 start");
    ExpectNear(&frame.edges[10].end.x, Point3(-1, 4, 5), 0, "edge 10 end");
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(Length(frame.edges[i].end - frame.edges[i].start), 4.0f) << "edge " << i;

    // Planes ignore the centre and point outward: +x, -x, +y, -y, +z, -z.
    const std::array<Plane, 6> planes = CreatePlanes(def);
    const Vector3 normals[6] = {Vector3(1, 0, 0),  Vector3(-1, 0, 0), Vector3(0, 1, 0),
                                Vector3(0, -1, 0), Vector3(0, 0, 1),  Vector3(0, 0, -1)};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(Dot(planes[i].normal, normals[i]), 1.0f) << "plane " << i;
        EXPECT_EQ(Dot(planes[i].point, normals[i]), 2.0f) << "plane " << i;
    }

    // Every face quad is counter-clockwise seen from outside.
    for (int q = 0; q < 6; ++q)
    {
        const Point3* quad = &CUBE_FACE_VERTICES[4 * q];
        const Vector3 outward = Cross(quad[1] - quad[0], quad[2] - quad[0]);
        const Point3 centre = Average(quad, 4);
        EXPECT_GT(Dot(centre, outward), 0.0f) << "face " << q;
        EXPECT_FLOAT_EQ(Length(centre - Point3(0, 0, 0)), 1.0f) << "face " << q;
    }
}

TEST(CubeGeometry, OnePlaneAlongXIsTheMiddleSquare)
{
    const Slices s(Vector3(1, 0, 0), 1);
    ASSERT_EQ(s.counts.vertexCount, 4);
    ASSERT_EQ(s.counts.triangleCount, 2);
    ASSERT_EQ(s.counts.indexCount, 6);
    const Point3 positions[4] = {Point3(0, 1, 1), Point3(0, -1, 1), Point3(0, -1, -1),
                                 Point3(0, 1, -1)};
    const Point3 texCoords[4] = {Point3(0.5f, 1, 1), Point3(0.5f, 0, 1), Point3(0.5f, 0, 0),
                                 Point3(0.5f, 1, 0)};
    for (int i = 0; i < 4; ++i)
    {
        ExpectNear(s.vertices[i].position, positions[i], 0, "position " + std::to_string(i));
        ExpectNear(s.vertices[i].texCoord, texCoords[i], 0, "texCoord " + std::to_string(i));
    }
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.indices[i], indices[i]) << "index " << i;
}

TEST(CubeGeometry, ThreePlanesAlongXRunBackToFront)
{
    const Slices s(Vector3(1, 0, 0), 3);
    ASSERT_EQ(s.counts.vertexCount, 12);
    ASSERT_EQ(s.counts.triangleCount, 6);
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
    for (const auto& row : rows)
    {
        const Slices s(row.direction, row.planes);
        EXPECT_EQ(s.counts.vertexCount, row.expectedVertices) << row.name;
        EXPECT_EQ(s.counts.triangleCount, row.expectedTriangles) << row.name;
        for (int i = 0; i < s.counts.vertexCount; ++i)
            for (int j = i + 1; j < s.counts.vertexCount; ++j)
                EXPECT_GT(LengthSquared(s.Position(i) - s.Position(j)), 1e-6f)
                    << row.name << ": vertices " << i << " and " << j;
    }
    // The face-diagonal rectangle has its true area 2 * 2 sqrt(2).
    const Slices rectangle(Vector3(1, 1, 0), 1);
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
    const Vector3 d = Normalize(Vector3(0, -1, -5));
    const float faceDistance = std::sqrt(26.0f) / 5;    // about 1.02
    const float cornerDistance = 6 / std::sqrt(26.0f);  // about 1.18
    EXPECT_NEAR(SliceHalfDepth(UnitFrame(), d), cornerDistance, 1e-6f);

    const Slices s(d, MAX_PLANES);
    const float first = Dot(s.Position(0), d);
    const float last = Dot(s.Position(s.counts.vertexCount - 1), d);
    const float spacing = 2 * cornerDistance / (MAX_PLANES + 1);
    EXPECT_NEAR(first, cornerDistance - spacing, 1e-5f);
    EXPECT_NEAR(last, -cornerDistance + spacing, 1e-4f);
    EXPECT_GT(first, faceDistance) << "the corner beyond the face distance gets slices";

    const struct
    {
        Vector3 direction;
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
    std::vector<Vector3> directions = {
        Vector3(1, 0, 0),  Vector3(0, -1, 0), Vector3(0, 0, 1),   Vector3(1, 1, 0),
        Vector3(0, 1, -1), Vector3(1, 1, 1),  Vector3(-1, 1, -1), Vector3(0, -1, -5),
    };
    unsigned seed = 12345;
    auto next = [&seed]()
    {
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
            ASSERT_LE(s.counts.vertexCount, 6 * planes);
            ASSERT_EQ(s.counts.indexCount, 3 * s.counts.triangleCount);
            ASSERT_LE(s.counts.indexCount, 12 * planes);
            for (int i = 0; i < s.counts.vertexCount; ++i)
            {
                const Point3 p = s.Position(i);
                const float coordinates[3] = {p.x, p.y, p.z};
                int onFace = 0;
                for (int a = 0; a < 3; ++a)
                {
                    ASSERT_LE(std::fabs(coordinates[a]), 1.0f) << "vertex " << i;
                    onFace += std::fabs(std::fabs(coordinates[a]) - 1.0f) < 1e-5f;
                    ASSERT_EQ(s.vertices[i].texCoord[a], (coordinates[a] + 1) / 2);
                }
                ASSERT_GE(onFace, 2) << "vertex " << i << " lies on an edge";
            }
            float previousDepth = 2.0f;
            for (int t = 0; t < s.counts.triangleCount; ++t)
            {
                const uint16_t* tri = &s.indices[3 * t];
                ASSERT_LT(tri[0], tri[1]);
                ASSERT_LT(tri[1], tri[2]);
                ASSERT_LT(tri[2], s.counts.vertexCount);
                const Point3 a = s.Position(tri[0]), b = s.Position(tri[1]), c = s.Position(tri[2]);
                EXPECT_NEAR(Dot(a, d), Dot(b, d), 1e-5f);
                EXPECT_NEAR(Dot(a, d), Dot(c, d), 1e-5f);
                // Increasing angle about d: the fan's normal points along d.
                EXPECT_GE(Dot(Cross(b - a, c - a), d), -1e-6f) << "triangle " << t;
                EXPECT_LE(Dot(a, d), previousDepth + 1e-5f) << "triangle " << t;
                previousDepth = Dot(a, d);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Cube without a context: plain values, clamping and colours
// ---------------------------------------------------------------------------
