// Slicing geometry: the cube's frame and face planes, plane intersections, the sorted,
// back-to-front slices for every direction, and the slices cut at a box.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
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

// The distance from the centre to a corner of the cube from -1 to 1, and so the half depth of the
// slices along the main diagonal.
const float SQRT3 = std::sqrt(3.0f);

}  // namespace

// ---------------------------------------------------------------------------
// Geometry without GL
// ---------------------------------------------------------------------------

TEST(CubeGeometry, FrameAndFacePlanes)
{
    // Half of size 4 is 2, so the corners run from (-1, 0, 1) to (3, 4, 5). The three centre
    // coordinates differ, so that swapped axes show up.
    CubeDef def;
    def.center = Point3(1, 2, 3);
    def.size = 4;
    const CubeFrame frame = CreateFrame(def);
    // Edge 4 runs from (+,-,-) to (-,-,-), edge 10 from (-,+,-) to (-,+,+).
    ExpectNear(&frame.edges[4].start.x, Point3(3, 0, 1), 0, "edge 4 start");
    ExpectNear(&frame.edges[4].end.x, Point3(-1, 0, 1), 0, "edge 4 end");
    ExpectNear(&frame.edges[10].start.x, Point3(-1, 4, 1), 0, "edge 10 start");
    ExpectNear(&frame.edges[10].end.x, Point3(-1, 4, 5), 0, "edge 10 end");
    // Catches an edge that joins the wrong corners: a face diagonal would be 5.66 long instead of
    // 4.
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(Length(frame.edges[i].end - frame.edges[i].start), 4.0f) << "edge " << i;

    // Planes ignore the centre and point outward: +x, -x, +y, -y, +z, -z.
    const std::array<Plane, 6> planes = CreatePlanes(def);
    const Vector3 normals[6] = {Vector3(1, 0, 0),  Vector3(-1, 0, 0), Vector3(0, 1, 0),
                                Vector3(0, -1, 0), Vector3(0, 0, 1),  Vector3(0, 0, -1)};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(Dot(planes[i].normal, normals[i]), 1.0f) << "plane " << i;
        // The distance along the normal is half the size, 2. If the centre at x = 1 were counted,
        // the +x plane would give 3.
        EXPECT_EQ(Dot(planes[i].point, normals[i]), 2.0f) << "plane " << i;
    }

    // Every face quad is counter-clockwise seen from outside.
    for (int q = 0; q < 6; ++q)
    {
        const Point3* quad = &CUBE_FACE_VERTICES[4 * q];
        // For corners listed counter-clockwise as seen from outside, the cross product of the two
        // vectors from the first corner points away from the cube.
        const Vector3 outward = Cross(quad[1] - quad[0], quad[2] - quad[0]);
        const Point3 centre = Average(quad, 4);
        // The cube is centred on the origin, so the face's centre also serves as its outward
        // direction. A positive product means that the two agree.
        EXPECT_GT(Dot(centre, outward), 0.0f) << "face " << q;
        EXPECT_FLOAT_EQ(Length(centre - Point3(0, 0, 0)), 1.0f) << "face " << q;
    }
}

TEST(CubeGeometry, OnePlaneAlongXIsTheMiddleSquare)
{
    // A single plane lies halfway through the depth, here at x = 0.
    const Slices s(Vector3(1, 0, 0), 1);
    ASSERT_EQ(s.counts.vertexCount, 4);
    ASSERT_EQ(s.counts.triangleCount, 2);
    ASSERT_EQ(s.counts.indexCount, 6);
    // Both the start corner and the order are fixed: the square runs counter-clockwise about +x,
    // the direction of slicing.
    const Point3 positions[4] = {Point3(0, 1, 1), Point3(0, -1, 1), Point3(0, -1, -1),
                                 Point3(0, 1, -1)};
    // A texture coordinate is (position + 1) / 2, so -1, 0 and 1 become 0, 0.5 and 1.
    const Point3 texCoords[4] = {Point3(0.5f, 1, 1), Point3(0.5f, 0, 1), Point3(0.5f, 0, 0),
                                 Point3(0.5f, 1, 0)};
    for (int i = 0; i < 4; ++i)
    {
        ExpectNear(s.vertices[i].position, positions[i], 0, "position " + std::to_string(i));
        ExpectNear(s.vertices[i].texCoord, texCoords[i], 0, "texCoord " + std::to_string(i));
    }
    // Two triangles fanned out from vertex 0, which is how each slice polygon is split.
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.indices[i], indices[i]) << "index " << i;
}

TEST(CubeGeometry, ThreePlanesAlongXRunBackToFront)
{
    const Slices s(Vector3(1, 0, 0), 3);
    ASSERT_EQ(s.counts.vertexCount, 12);
    ASSERT_EQ(s.counts.triangleCount, 6);
    // Three planes divide the depth of 2 into four gaps of 0.5, so none lies on a face of the
    // cube. The largest position along the direction is the farthest slice and comes first.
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
    // Each earlier slice used 4 vertices and 6 indices, so the third fan starts at vertex 8 and
    // index 12.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.indices[12 + i], last[i]);
}

TEST(CubeGeometry, MainDiagonalGivesAHexagonThroughEdgeMidpoints)
{
    // The plane x + y + z = 0 cuts six of the cube's edges. A polygon of six corners fans into 6 -
    // 2 = 4 triangles.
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
    // The half depth is the sum of the direction's absolute components: 3 / sqrt(3) = sqrt(3).
    EXPECT_NEAR(SliceHalfDepth(UnitFrame(), Normalize(Vector3(1, 1, 1))), SQRT3, 1e-6f);
}

// Planes that pass exactly through cube corners meet several edges in each corner; every
// corner must still appear once, or part of the slice is lost.
TEST(CubeGeometry, PlanesThroughCornersKeepEveryCornerOnce)
{
    // In the row with five planes, the signed sums of the coordinates are 2, 1, 0, -1 and -2. At 2
    // the plane cuts a small triangle off a corner, at 1 it passes through three corners, and at 0
    // it gives the hexagon.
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
        // Compares all pairs of vertices, also across slices. The limit is on the squared length,
        // so two vertices must be more than 0.001 apart.
        for (int i = 0; i < s.counts.vertexCount; ++i)
            for (int j = i + 1; j < s.counts.vertexCount; ++j)
                EXPECT_GT(LengthSquared(s.Position(i) - s.Position(j)), 1e-6f)
                    << row.name << ": vertices " << i << " and " << j;
    }
    // The face-diagonal rectangle has its true area 2 * 2 sqrt(2).
    const Slices rectangle(Vector3(1, 1, 0), 1);
    // The count of vertices alone would not reveal corners joined in the wrong order. The area
    // does: each triangle adds half the length of its cross product, to a total of about 5.657.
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
    // The view of a camera at (0, 1, 5) looking at the origin.
    const Vector3 d = Normalize(Vector3(0, -1, -5));
    const float faceDistance = std::sqrt(26.0f) / 5;    // about 1.02
    // The components sum to (0 + 1 + 5) / sqrt(26), about 1.177.
    const float cornerDistance = 6 / std::sqrt(26.0f);  // about 1.18
    EXPECT_NEAR(SliceHalfDepth(UnitFrame(), d), cornerDistance, 1e-6f);

    const Slices s(d, MAX_PLANES);
    // The vertices of one slice share their depth, so the first and the last vertex stand for the
    // first and the last slice.
    const float first = Dot(s.Position(0), d);
    const float last = Dot(s.Position(s.counts.vertexCount - 1), d);
    // n planes leave n + 1 equal gaps over the full depth, so the outermost planes lie one gap
    // inside the corners, where a slice would shrink to a point.
    const float spacing = 2 * cornerDistance / (MAX_PLANES + 1);
    EXPECT_NEAR(first, cornerDistance - spacing, 1e-5f);
    EXPECT_NEAR(last, -cornerDistance + spacing, 1e-4f);
    EXPECT_GT(first, faceDistance) << "the corner beyond the face distance gets slices";

    // For (3, 0, 4) the normalised components are 0.6, 0 and 0.8, which sum to 7/5. Along an axis
    // the half depth is just 1.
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
    // The fixed directions include the awkward ones: along axes, where planes are parallel to
    // faces, and along diagonals, where they run through corners and edges.
    std::vector<Vector3> directions = {
        Vector3(1, 0, 0),  Vector3(0, -1, 0), Vector3(0, 0, 1),   Vector3(1, 1, 0),
        Vector3(0, 1, -1), Vector3(1, 1, 1),  Vector3(-1, 1, -1), Vector3(0, -1, -5),
    };
    // A small generator with a fixed start, so the directions are the same on each run and a
    // failure can be repeated.
    unsigned seed = 12345;
    auto next = [&seed]()
    {
        // Unsigned arithmetic wraps around by definition, so the overflow of this product is
        // intended.
        seed = seed * 1103515245u + 12345u;
        // Takes 16 bits above the lowest 8 and maps 0 to 65535 onto -1 to just under 1.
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
            // A plane cuts a cube in a polygon of at most six corners. That makes at most 4
            // triangles and 12 indices for a plane, the bound checked below.
            ASSERT_LE(s.counts.vertexCount, 6 * planes);
            ASSERT_EQ(s.counts.indexCount, 3 * s.counts.triangleCount);
            ASSERT_LE(s.counts.indexCount, 12 * planes);
            for (int i = 0; i < s.counts.vertexCount; ++i)
            {
                const Point3 p = s.Position(i);
                const float coordinates[3] = {p.x, p.y, p.z};
                // Counts the coordinates that lie on a face. A point on an edge has two of them
                // and a corner has three, while a point inside a face has one.
                int onFace = 0;
                for (int a = 0; a < 3; ++a)
                {
                    // No tolerance here: a position rounded to slightly more than 1 would give a
                    // texture coordinate outside 0 to 1.
                    ASSERT_LE(std::fabs(coordinates[a]), 1.0f) << "vertex " << i;
                    onFace += std::fabs(std::fabs(coordinates[a]) - 1.0f) < 1e-5f;
                    ASSERT_EQ(s.vertices[i].texCoord[a], (coordinates[a] + 1) / 2);
                }
                ASSERT_GE(onFace, 2) << "vertex " << i << " lies on an edge";
            }
            // Starts beyond sqrt(3), the greatest depth a corner can have, so the first triangle
            // always passes.
            float previousDepth = 2.0f;
            for (int t = 0; t < s.counts.triangleCount; ++t)
            {
                const uint16_t* tri = &s.indices[3 * t];
                // In a fan the indices rise within each triangle, as in (0, 2, 3). This also rules
                // out a triangle that uses a vertex twice.
                ASSERT_LT(tri[0], tri[1]);
                ASSERT_LT(tri[1], tri[2]);
                ASSERT_LT(tri[2], s.counts.vertexCount);
                const Point3 a = s.Position(tri[0]), b = s.Position(tri[1]), c = s.Position(tri[2]);
                // All three corners must lie at one depth, or the triangle would join two slices.
                EXPECT_NEAR(Dot(a, d), Dot(b, d), 1e-5f);
                EXPECT_NEAR(Dot(a, d), Dot(c, d), 1e-5f);
                // Increasing angle about d: the fan's normal points along d.
                EXPECT_GE(Dot(Cross(b - a, c - a), d), -1e-6f) << "triangle " << t;
                // Triangles of one slice have equal depths up to rounding, so the order is checked
                // with a small allowance and not strictly.
                EXPECT_LE(Dot(a, d), previousDepth + 1e-5f) << "triangle " << t;
                previousDepth = Dot(a, d);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Cube without a context: plain values, clamping and colours
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Slices cut at a box
// ---------------------------------------------------------------------------

namespace
{

// Clipped slices of the unit cube in vectors with a guard beyond the largest output.
struct ClippedSlices
{
    // Extra elements behind the documented maximum. An overrun of up to this many elements lands
    // in memory the test owns, where GuardUntouched finds it.
    static constexpr int GUARD = 64;
    std::vector<SliceVertex> vertices;
    std::vector<uint16_t> indices;
    SliceCounts counts;

    ClippedSlices(const Vector3& direction, int planes, const ClipBox& box, OutsideParts outside)
        : vertices(MAX_CLIPPED_SLICE_VERTICES + GUARD),
          indices(MAX_CLIPPED_SLICE_INDICES + GUARD)
    {
        // The pattern must be in place before the slices are built, as GuardUntouched later looks
        // for what is left of it. The direction is normalised here, so callers may pass one of any
        // length but zero.
        Clear();
        counts = BuildClippedSlices(UnitFrame(), Normalize(direction), planes, box, outside,
                                    vertices.data(), indices.data());
    }
    // With a box per plane.
    ClippedSlices(const Vector3& direction, const std::vector<ClipBox>& planeBoxes,
                  OutsideParts outside)
        : vertices(MAX_CLIPPED_SLICE_VERTICES + GUARD),
          indices(MAX_CLIPPED_SLICE_INDICES + GUARD)
    {
        Clear();
        // The number of boxes is the number of planes: box k applies to plane k, counted from the
        // back.
        counts = BuildClippedSlices(UnitFrame(), Normalize(direction),
                                    static_cast<int>(planeBoxes.size()), planeBoxes.data(), outside,
                                    vertices.data(), indices.data());
    }
    // Fills the whole of both vectors, not just the guard, so that writes between the reported
    // counts and the maximum are noticed too.
    void Clear()
    {
        std::memset(vertices.data(), 0xAB, vertices.size() * sizeof(SliceVertex));
        std::memset(indices.data(), 0xAB, indices.size() * sizeof(uint16_t));
    }
    Point3 Position(int i) const
    {
        return Point3(vertices[i].position[0], vertices[i].position[1], vertices[i].position[2]);
    }
    // Looks at everything behind the reported counts, which have to be within the vectors' sizes.
    // A builder that writes more than it reports fails here even when it stays below the maximum.
    bool GuardUntouched() const
    {
        const uint8_t* v = reinterpret_cast<const uint8_t*>(vertices.data() + counts.vertexCount);
        for (size_t i = 0; i < (vertices.size() - counts.vertexCount) * sizeof(SliceVertex); ++i)
            if (v[i] != 0xAB)
                return false;
        // Two bytes of 0xAB read as one 16-bit index give 0xABAB in either byte order.
        for (size_t i = counts.indexCount; i < indices.size(); ++i)
            if (indices[i] != 0xABAB)
                return false;
        return true;
    }
};

// A convex polygon cut to the half-space side * (coordinate - bound) <= 0, in double.
std::vector<Point3> CutReference(const std::vector<Point3>& polygon, int axis, float bound,
                                 float side)
{
    // Walks the polygon's edges and collects the corners that remain plus the points where an edge
    // crosses the bound. An empty polygon skips the loop and stays empty.
    std::vector<Point3> out;
    auto coordinate = [axis](const Point3& p) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const Point3& a = polygon[i];
        // The remainder closes the polygon: the last corner is paired with the first.
        const Point3& b = polygon[(i + 1) % polygon.size()];
        // Signed distance from the bound, positive outside. With side -1 the bound is a lower one:
        // for bound -0.5 and coordinate -0.8 the distance is 0.3, so the point is cut away.
        const double da = side * (double(coordinate(a)) - bound);
        const double db = side * (double(coordinate(b)) - bound);
        // A corner exactly on the bound is kept.
        if (da <= 0)
            out.push_back(a);
        // Both comparisons are strict, so a corner on the bound, already kept above, isn't added
        // again as a crossing. For distances -0.25 and 0.75 the new point lies a quarter of the
        // way from a to b.
        if ((da < 0 && db > 0) || (da > 0 && db < 0))
            out.push_back(a + (b - a) * float(da / (da - db)));
    }
    return out;
}

// Sums a fan of triangles from the first corner, which is right for convex polygons. Writing i + 1
// < size instead of i < size - 1 keeps the unsigned size from wrapping for an empty polygon, so
// fewer than three corners give 0.
double PolygonArea(const std::vector<Point3>& polygon)
{
    double area = 0;
    for (size_t i = 1; i + 1 < polygon.size(); ++i)
        area += Length(Cross(polygon[i] - polygon[0], polygon[i + 1] - polygon[0])) / 2;
    return area;
}

// Area of the triangles on each plane depth of the unclipped slicing, and checks that every
// triangle lies on one of those depths.
std::vector<double> AreaPerPlane(const ClippedSlices& s, const std::vector<float>& depths,
                                 const Vector3& d)
{
    // A plane without triangles keeps area 0, which is what an empty box should give.
    std::vector<double> area(depths.size(), 0.0);
    for (int t = 0; t < s.counts.triangleCount; ++t)
    {
        const Point3 a = s.Position(s.indices[3 * t]), b = s.Position(s.indices[3 * t + 1]),
                     c = s.Position(s.indices[3 * t + 2]);
        // Triangles carry no plane number, so each is assigned to the nearest depth. The planes of
        // the test below are at least about 0.03 apart, far more than rounding can shift a vertex.
        // The list of depths must not be empty.
        size_t plane = 0;
        for (size_t k = 1; k < depths.size(); ++k)
            if (std::fabs(Dot(a, d) - depths[k]) < std::fabs(Dot(a, d) - depths[plane]))
                plane = k;
        // Cutting must move points within their plane only; a corner that left it would show as a
        // seam between the inner and outer parts.
        for (const Point3& p : {a, b, c})
            EXPECT_NEAR(Dot(p, d), depths[plane], 2e-6f) << "triangle " << t << " off its plane";
        area[plane] += Length(Cross(b - a, c - a)) / 2;
    }
    return area;
}

}  // namespace

// The cut slices keep the planes of the whole slicing: the same depths, the part inside the box
// with exactly the area of the whole slice cut to the box, and with the outside parts kept the
// whole slice's area, the inner parts unchanged. One box for all planes, or a box per plane.
TEST(ClippedSlices, KeepThePlaneDepthsAndCutEachSliceToTheBox)
{
    std::vector<Vector3> directions = {Vector3(1, 0, 0), Vector3(0, 0, -1), Vector3(1, 1, 0),
                                       Vector3(1, 1, 1), Vector3(0, -1, -5)};
    // The fixed seed gives the same number sequence on each run. How the distribution turns it
    // into floats is up to the standard library, so directions can differ between platforms.
    std::mt19937 random(4242);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < 10; ++i)
        directions.push_back(Vector3(unit(random), unit(random), unit(random)));
    const std::vector<ClipBox> boxes = {
        {Point3(-0.5f, -0.5f, -0.5f), Point3(0.5f, 0.5f, 0.5f)},
        // Touching the cube's faces on some axes, as a head reaching the bottom does.
        {Point3(-0.625f, -1, -0.875f), Point3(0.625f, 1, 0.875f)},
        {Point3(-1, -1, 0.25f), Point3(1, 1, 1)},
        {Point3(0.1f, -0.9f, -0.3f), Point3(0.15f, 0.2f, 0.9f)},  // thin
        {Point3(0.5f, 0.5f, 0.5f), Point3(3, 3, 3)},              // reaching beyond the cube
    };
    // Lower bounds above the upper ones: no point satisfies both.
    const ClipBox empty = {Point3(1, 1, 1), Point3(-1, -1, -1)};
    // -1: a box per plane, taken from the list in turn, every third plane's empty.
    for (int layout = -1; layout < static_cast<int>(boxes.size()); ++layout)
        for (const Vector3& raw : directions)
            for (const int planes : {1, 7, 64})
            {
                // Filled for the shared box as well, so the checks further down can look up the
                // box of plane k without asking which layout is running.
                std::vector<ClipBox> planeBoxes(planes);
                // With a box per plane, planes 0, 1, 3 and 4 take boxes 0, 1, 3 and 4, planes 2
                // and 5 are empty, and plane 6 starts over with box 1.
                for (int k = 0; k < planes; ++k)
                    planeBoxes[k] = layout >= 0  ? boxes[layout]
                                    : k % 3 == 2 ? empty
                                                 : boxes[k % boxes.size()];
                SCOPED_TRACE(testing::Message()
                             << "direction " << raw.x << " " << raw.y << " " << raw.z << ", "
                             << (layout < 0 ? std::string("a box per plane")
                                            : "box " + std::to_string(layout))
                             << ", " << planes << " planes");
                const Vector3 d = Normalize(raw);
                // The uncut slicing is the reference for the depths, the polygons and the areas
                // below.
                const Slices whole(d, planes);
                // The whole slicing's polygons, one per plane, in order.
                std::vector<std::vector<Point3>> polygons;
                std::vector<float> depths;
                for (int t = 0; t < whole.counts.triangleCount; ++t)
                {
                    const uint16_t* tri = &whole.indices[3 * t];
                    // A fan starts with two consecutive indices, as in (0, 1, 2); its later
                    // triangles, such as (0, 2, 3), have a gap between the first two. So this test
                    // finds the first triangle of each plane.
                    if (polygons.empty() || tri[1] == tri[0] + 1)
                    {
                        polygons.emplace_back();
                        polygons.back().push_back(whole.Position(tri[0]));
                        polygons.back().push_back(whole.Position(tri[1]));
                        depths.push_back(Dot(whole.Position(tri[0]), d));
                    }
                    // Each further triangle of a fan adds one new corner, its third index, which
                    // restores the polygon in order.
                    polygons.back().push_back(whole.Position(tri[2]));
                }
                // The planes lie strictly between the outermost corners, so each cuts the cube and
                // has a polygon. This makes the index in polygons the plane's number.
                ASSERT_EQ(static_cast<int>(polygons.size()), planes);
                // The depths are those SliceDepths gives.
                std::vector<float> sliceDepths(planes);
                SliceDepths(UnitFrame(), d, planes, sliceDepths.data());
                for (int k = 0; k < planes; ++k)
                    ASSERT_NEAR(sliceDepths[k], depths[k], 1e-6f) << "plane " << k;

                // The two constructors call the two forms of BuildClippedSlices, so both are held
                // to the same checks.
                const ClippedSlices inner =
                    layout >= 0 ? ClippedSlices(d, planes, boxes[layout], OutsideParts::Drop)
                                : ClippedSlices(d, planeBoxes, OutsideParts::Drop);
                const ClippedSlices all =
                    layout >= 0 ? ClippedSlices(d, planes, boxes[layout], OutsideParts::Keep)
                                : ClippedSlices(d, planeBoxes, OutsideParts::Keep);
                ASSERT_TRUE(inner.GuardUntouched());
                ASSERT_TRUE(all.GuardUntouched());
                const std::vector<double> innerArea = AreaPerPlane(inner, depths, d);
                const std::vector<double> allArea = AreaPerPlane(all, depths, d);
                for (int t = 0; t < inner.counts.triangleCount; ++t)
                {
                    const Point3 p = inner.Position(inner.indices[3 * t]);
                    // The vertices don't say which plane they belong to, and the box depends on
                    // it, so the plane is found by its depth again.
                    size_t k = 0;
                    for (size_t j = 1; j < depths.size(); ++j)
                        if (std::fabs(Dot(p, d) - depths[j]) < std::fabs(Dot(p, d) - depths[k]))
                            k = j;
                    const ClipBox& box = planeBoxes[k];
                    for (int c = 0; c < 3; ++c)
                    {
                        const Point3 v = inner.Position(inner.indices[3 * t + c]);
                        // The limits are those of the box cut to the cube: the last box reaches to
                        // 3, but its slices end at 1. For an empty box the limits become 1 and -1,
                        // so any triangle on such a plane fails.
                        ASSERT_GE(v.x, std::max(box.lower.x, -1.0f) - 1e-6f);
                        ASSERT_LE(v.x, std::min(box.upper.x, 1.0f) + 1e-6f);
                        ASSERT_GE(v.y, std::max(box.lower.y, -1.0f) - 1e-6f);
                        ASSERT_LE(v.y, std::min(box.upper.y, 1.0f) + 1e-6f);
                        ASSERT_GE(v.z, std::max(box.lower.z, -1.0f) - 1e-6f);
                        ASSERT_LE(v.z, std::min(box.upper.z, 1.0f) + 1e-6f);
                    }
                }
                for (int i = 0; i < inner.counts.vertexCount; ++i)
                {
                    const Point3 p = inner.Position(i);
                    // Exact, as in the uncut slices: the coordinate has to be computed from the
                    // final position and not interpolated separately along the cut edge.
                    ASSERT_EQ(inner.vertices[i].texCoord[0], (p.x + 1) / 2);
                    ASSERT_EQ(inner.vertices[i].texCoord[2], (p.z + 1) / 2);
                }
                for (size_t k = 0; k < polygons.size(); ++k)
                {
                    std::vector<Point3> cut = polygons[k];
                    const ClipBox& box = planeBoxes[k];
                    const float lower[3] = {box.lower.x, box.lower.y, box.lower.z};
                    const float upper[3] = {box.upper.x, box.upper.y, box.upper.z};
                    // Cuts the plane's polygon at the six sides of the box in turn, lower bounds
                    // with side -1 and upper bounds with +1. It stops early once nothing is left.
                    for (int axis = 0; axis < 3 && !cut.empty(); ++axis)
                    {
                        cut = CutReference(cut, axis, lower[axis], -1.0f);
                        cut = CutReference(cut, axis, upper[axis], 1.0f);
                    }
                    // Inside this loop the name stands for the polygon's area and hides the
                    // slicing of the same name.
                    const double whole = PolygonArea(polygons[k]);
                    // An absolute part for tiny polygons plus a part that grows with the area: for
                    // a square of area 4 the allowance is 6e-5.
                    EXPECT_NEAR(innerArea[k], PolygonArea(cut), 2e-5 + 1e-5 * whole)
                        << "plane " << k;
                    // Inner and outer pieces together must cover the slice once. A gap would make
                    // the sum smaller, an overlap larger.
                    EXPECT_NEAR(allArea[k], whole, 2e-5 + 1e-5 * whole) << "plane " << k;
                }
                // The inner parts are the same vertices with or without the outside parts: each
                // plane's inner polygon comes first in both.
                int a = 0;
                for (int v = 0; v < inner.counts.vertexCount; ++v)
                {
                    // The position in the full output moves forward only, so the inner vertices
                    // must appear there bit for bit and in the same order, with outside vertices
                    // allowed in between.
                    while (a < all.counts.vertexCount &&
                           std::memcmp(&all.vertices[a], &inner.vertices[v], sizeof(SliceVertex)) !=
                               0)
                        ++a;
                    ASSERT_LT(a, all.counts.vertexCount) << "inner vertex " << v << " is missing";
                    // Steps past the match, so one vertex can't answer for two inner vertices.
                    ++a;
                }
            }
}

TEST(ClippedSlices, EdgeCasesOfTheBox)
{
    // An oblique direction, so that the slices vary in shape and no plane is parallel to a face of
    // the cube or of the box.
    const Vector3 d = Normalize(Vector3(0.3f, -0.5f, -0.8f));
    const Slices whole(d, 50);
    // In each row exactly one of the two flags is set: the output is either the whole slicing or
    // nothing.
    struct Case
    {
        const char* name;
        // When the box leaves nothing to cut, either because it holds the cube or because it
        // misses it, Keep must return the slices untouched and not split into pieces. A NaN bound
        // fails each comparison and has to end up as an empty box.
        ClipBox box;
        OutsideParts outside;
        bool sameAsWhole;  // bitwise the whole slicing
        bool nothing;
    } cases[] = {
        {"the whole cube, inner parts", WholeCube(), OutsideParts::Drop, true, false},
        {"the whole cube, outside parts kept", WholeCube(), OutsideParts::Keep, true, false},
        {"a box holding the cube",
         {Point3(-5, -5, -5), Point3(5, 5, 5)},
         OutsideParts::Drop,
         true,
         false},
        {"empty", {Point3(1, 1, 1), Point3(-1, -1, -1)}, OutsideParts::Drop, false, true},
        {"NaN", {Point3(NAN, 0, 0), Point3(1, 1, 1)}, OutsideParts::Drop, false, true},
        {"beyond the cube", {Point3(2, 2, 2), Point3(3, 3, 3)}, OutsideParts::Drop, false, true},
        {"beyond the cube, outside parts kept",
         {Point3(2, 2, 2), Point3(3, 3, 3)},
         OutsideParts::Keep,
         true,
         false},
        {"empty, outside parts kept",
         {Point3(1, 1, 1), Point3(-1, -1, -1)},
         OutsideParts::Keep,
         true,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ClippedSlices s(d, 50, c.box, c.outside);
        EXPECT_TRUE(s.GuardUntouched());
        if (c.nothing)
        {
            EXPECT_EQ(s.counts.vertexCount, 0);
            EXPECT_EQ(s.counts.triangleCount, 0);
        }
        if (!c.sameAsWhole)
            continue;
        // The sizes must agree before the bytes are compared, since the lengths below come from
        // the whole slicing.
        ASSERT_EQ(s.counts.vertexCount, whole.counts.vertexCount);
        ASSERT_EQ(s.counts.indexCount, whole.counts.indexCount);
        // Compared bit for bit: a slice that needs no cutting must not pass through arithmetic
        // that could change its last digits.
        EXPECT_EQ(std::memcmp(s.vertices.data(), whole.vertices,
                              sizeof(SliceVertex) * whole.counts.vertexCount),
                  0);
        EXPECT_EQ(std::memcmp(s.indices.data(), whole.indices,
                              sizeof(uint16_t) * whole.counts.indexCount),
                  0);
    }

    // A box only touched by a plane gives no polygon for it; no corner of an inner polygon is
    // stored twice.
    const ClipBox flat = {Point3(-0.5f, -0.5f, 0.0f), Point3(0.5f, 0.5f, 0.0f)};
    // A single plane along z lies at z = 0, exactly where this box has its zero thickness. Points
    // of the plane do meet the bounds, yet a box without volume must not yield a polygon.
    const ClippedSlices touched(Vector3(0, 0, 1), 1, flat, OutsideParts::Drop);
    EXPECT_EQ(touched.counts.triangleCount, 0);
}

// The largest output stays within the bounds of the header for any box and direction.
TEST(ClippedSlices, FullPlaneCountStaysWithinTheBounds)
{
    std::mt19937 random(77);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int trial = 0; trial < 40; ++trial)
    {
        // The components may be of any length, as the constructor of ClippedSlices normalises
        // them.
        const Vector3 d(unit(random), unit(random), unit(random));
        float a[3], b[3];
        for (int axis = 0; axis < 3; ++axis)
        {
            // Two numbers are drawn for each axis and sorted below, so the lower bound never
            // exceeds the upper one and the box lies within the cube.
            a[axis] = unit(random);
            b[axis] = unit(random);
        }
        const ClipBox box = {
            Point3(std::min(a[0], b[0]), std::min(a[1], b[1]), std::min(a[2], b[2])),
            Point3(std::max(a[0], b[0]), std::max(a[1], b[1]), std::max(a[2], b[2]))};
        // Keeping the outside parts at the full plane count gives the most output, since slices
        // that cross the box are split into several polygons.
        const ClippedSlices s(d, MAX_PLANES, box, OutsideParts::Keep);
        // Comes first, because a write past the reported counts makes the counts themselves
        // doubtful.
        ASSERT_TRUE(s.GuardUntouched()) << "trial " << trial;
        ASSERT_LE(s.counts.vertexCount, MAX_CLIPPED_SLICE_VERTICES);
        ASSERT_LE(s.counts.indexCount, MAX_CLIPPED_SLICE_INDICES);
        ASSERT_EQ(s.counts.indexCount, 3 * s.counts.triangleCount);
        // An index at or beyond the vertex count would make the renderer read a vertex that was
        // never written.
        for (int i = 0; i < s.counts.indexCount; ++i)
            ASSERT_LT(s.indices[i], s.counts.vertexCount);
    }
}
