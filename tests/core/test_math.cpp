// Math primitives: vectors, segment/ray intersections, matrices, colours and polygon ordering.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "CoreTestUtil.h"
#include "MathCommon.h"

namespace
{

using testutil::ExpectNear;

// Single precision like the vectors, so a cosine of PI / 2 is only nearly 0; the rotation checks
// therefore need a small tolerance.
const float PI = 3.14159265358979f;

}  // namespace

TEST(Vectors, CrossNormalizeAverageAndDot)
{
    // The right-hand rule: x cross y is +z, and swapping the operands flips the sign.
    const Vector3 z = Cross(Vector3(1, 0, 0), Vector3(0, 1, 0));
    EXPECT_EQ(z.x, 0.0f);
    EXPECT_EQ(z.y, 0.0f);
    EXPECT_EQ(z.z, 1.0f);
    const Vector3 minusZ = Cross(Vector3(0, 1, 0), Vector3(1, 0, 0));
    EXPECT_EQ(minusZ.z, -1.0f);

    // The length is exactly 5, but 3/5 and 4/5 have no exact float, hence the comparison within a
    // few units in the last place.
    const Vector3 n = Normalize(Vector3(0, 3, 4));
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.y, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);

    // A zero vector divides 0 by 0 in each component. The result is NaN, not zero, so code that
    // may hold a zero vector has to test its length before normalizing.
    const Vector3 zero = Normalize(Vector3(0, 0, 0));
    EXPECT_TRUE(std::isnan(zero.x));
    EXPECT_TRUE(std::isnan(zero.y));
    EXPECT_TRUE(std::isnan(zero.z));

    // Component by component: (1+3+5)/3 = 3, (2+4+0)/3 = 2 and (3+5+1)/3 = 3. The count is passed
    // separately because the array arrives as a pointer.
    const Point3 points[] = {Point3(1, 2, 3), Point3(3, 4, 5), Point3(5, 0, 1)};
    const Point3 average = Average(points, 3);
    EXPECT_EQ(average.x, 3.0f);
    EXPECT_EQ(average.y, 2.0f);
    EXPECT_EQ(average.z, 3.0f);

    // 1*4 + 2*5 + 3*6 = 32, and sqrt(4 + 9 + 36) = 7. Both are exact in float, so plain equality
    // holds.
    EXPECT_EQ(Dot(Point3(1, 2, 3), Vector3(4, 5, 6)), 32.0f);
    EXPECT_EQ(Length(Vector3(2, 3, 6)), 7.0f);
    // The parameter is not limited to 0..1: 1.5 goes half the distance again past the second
    // point.
    ExpectNear(Lerp(Point3(0, 0, 0), Point3(2, 4, 6), 1.5f), Point3(3, 6, 9), 0.0f,
               "Lerp extrapolates");
}

TEST(Vectors, ClampTestsLowerBoundFirst)
{
    // The last row has its bounds crossed. 1 is below lo = 4, so 4 comes back although it exceeds
    // hi = 2; a clamp that went on to apply the upper bound to that result would give 2.
    const struct
    {
        int v, lo, hi, expected;
    } rows[] = {{5, 0, 3, 3}, {-1, 0, 3, 0}, {2, 0, 3, 2},
                {0, 0, 3, 0}, {3, 0, 3, 3},  {1, 4, 2, 4}};
    for (const auto& row : rows)
        EXPECT_EQ(Clamp(row.v, row.lo, row.hi), row.expected)
            << "Clamp(" << row.v << ", " << row.lo << ", " << row.hi << ")";
}

TEST(Primitives, InsideRectangleAndSphere)
{
    // Top is the larger y, so y grows upwards in this rectangle. All four edges belong to it: the
    // corners (10, 24) and (18, 16) are inside, while one pixel beyond any edge is outside.
    const ScreenRect rect = {10, 24, 18, 16};  // left, top, right, bottom
    const struct
    {
        int x, y;
        bool inside;
    } rows[] = {{10, 24, true},  {18, 16, true},  {14, 20, true}, {9, 20, false},
                {19, 20, false}, {14, 25, false}, {14, 15, false}};
    for (const auto& row : rows)
        EXPECT_EQ(Inside(row.x, row.y, rect), row.inside) << "(" << row.x << ", " << row.y << ")";

    // The sphere's test is strict, unlike the rectangle's. (3, 1, 1) lies at a distance of exactly
    // 2, so equality alone decides that row.
    Sphere sphere;
    sphere.center = Point3(1, 1, 1);
    sphere.radius = 2;
    EXPECT_FALSE(Inside(Point3(3, 1, 1), sphere)) << "a point on the surface is outside";
    EXPECT_TRUE(Inside(Point3(2.9f, 1, 1), sphere));
    EXPECT_FALSE(Inside(Point3(3.1f, 1, 1), sphere));
}

TEST(Primitives, SegmentPlaneIntersection)
{
    Plane plane;
    plane.point = Point3(1, 0, 0);
    plane.normal = Vector3(1, 0, 0);

    // For the plane x = 1, t is (1 - start.x) / (end.x - start.x). From 0 to 0.25 that is 1 / 0.25
    // = 4, and from 2 to 3 it is -1 / 1 = -1. A true result therefore says only that the segment
    // is not parallel to the plane; whether the crossing lies on the segment is decided by 0 <= t
    // <= 1.
    const struct
    {
        const char* name;
        Point3 start, end;
        bool hit;
        float t;  // checked when finite
    } rows[] = {
        {"crossing at the middle", Point3(0, 0, 0), Point3(2, 0, 0), true, 0.5f},
        {"reversed", Point3(2, 0, 0), Point3(0, 0, 0), true, 0.5f},
        {"beyond the end (the caller limits t)", Point3(0, 0, 0), Point3(0.25f, 0, 0), true, 4.0f},
        {"behind the start", Point3(2, 0, 0), Point3(3, 0, 0), true, -1.0f},
        {"parallel", Point3(0, 0, 0), Point3(0, 2, 0), false,
         std::numeric_limits<float>::infinity()},
    };
    for (const auto& row : rows)
    {
        LineSegment segment;
        segment.start = row.start;
        segment.end = row.end;
        // A finite starting value that no row expects: if Intersect left t alone, the parallel row
        // would still see 123 and fail.
        float t = 123.0f;
        EXPECT_EQ(Intersect(segment, plane, t), row.hit) << row.name;
        // The infinity in the parallel row only marks the expected t as not finite. Its sign is
        // not compared, and the unequal branch accepts NaN as well.
        if (std::isfinite(row.t))
            EXPECT_FLOAT_EQ(t, row.t) << row.name;
        else
            EXPECT_FALSE(std::isfinite(t)) << row.name << ": t is always written";
    }

    // A parallel segment inside the plane: 0/0.
    LineSegment inPlane;
    // Here the distance to the plane is 0 as well as the change along the normal. The result must
    // still be false, so a caller never uses the NaN.
    inPlane.start = Point3(1, 0, 0);
    inPlane.end = Point3(1, 3, 0);
    float t = 0.0f;
    EXPECT_FALSE(Intersect(inPlane, plane, t));
    EXPECT_TRUE(std::isnan(t));
}

TEST(Primitives, RaySphereIntersection)
{
    Sphere unit;
    unit.center = Point3(0, 0, 0);
    unit.radius = 1;
    // Room for two points is required. The return value tells how many of them hold a hit; out
    // keeps older points from earlier calls, so entries past the count mean nothing.
    Point3 out[2];

    // The ray meets the surface at distances 4 and 6, which give z = 5 - 4 = 1 and z = 5 - 6 = -1.
    // The smaller distance has to come first.
    Ray fromOutside;
    fromOutside.origin = Point3(0, 0, 5);
    fromOutside.direction = Vector3(0, 0, -1);
    ASSERT_EQ(Intersect(fromOutside, unit, out), 2);
    ExpectNear(out[0], Point3(0, 0, 1), 0.0f, "nearer point first");
    ExpectNear(out[1], Point3(0, 0, -1), 0.0f, "farther point second");

    Sphere offset;
    offset.center = Point3(2, -1, 3);
    offset.radius = 1;
    // From the centre the distances are -1 and +1. The negative one lies behind the origin and is
    // dropped, so the single hit is the centre plus the unit direction (1/3, 2/3, 2/3).
    Ray fromCentre;
    fromCentre.origin = offset.center;
    fromCentre.direction = Normalize(Vector3(1, 2, 2));
    ASSERT_EQ(Intersect(fromCentre, offset, out), 1);
    ExpectNear(out[0], Point3(2 + 1 / 3.0f, -1 + 2 / 3.0f, 3 + 2 / 3.0f), 1e-6f, "centre + d");

    // The line does cross the sphere, but at distances -4 and -6, so both crossings are behind the
    // origin.
    Ray behind;
    behind.origin = Point3(0, 0, 5);
    behind.direction = Vector3(0, 0, 1);
    EXPECT_EQ(Intersect(behind, unit, out), 0) << "sphere behind the ray";

    // The line stays 2 away from the centre of a sphere of radius 1, so there is no real crossing,
    // unlike the row before.
    Ray miss;
    miss.origin = Point3(0, 2, 5);
    miss.direction = Vector3(0, 0, -1);
    EXPECT_EQ(Intersect(miss, unit, out), 0) << "ray passes by";

    // Both distances are 5. The count stays 2, so a caller may not take two hits to mean two
    // different points.
    Ray tangent;
    tangent.origin = Point3(0, 1, 5);
    tangent.direction = Vector3(0, 0, -1);
    ASSERT_EQ(Intersect(tangent, unit, out), 2) << "a tangent gives two equal points";
    ExpectNear(out[0], Point3(0, 1, 0), 0.0f, "tangent point");
    ExpectNear(out[1], Point3(0, 1, 0), 0.0f, "tangent point");

    // The distances are 0 and 2. Since 0 counts, a ray started from an earlier hit reports that
    // same point again.
    Ray onSurface;
    onSurface.origin = Point3(0, 0, 1);
    onSurface.direction = Vector3(0, 0, -1);
    ASSERT_EQ(Intersect(onSurface, unit, out), 2) << "a root of exactly 0 is a hit";
    ExpectNear(out[0], Point3(0, 0, 1), 0.0f, "origin itself");
}

TEST(Matrix, PerspectiveMatchesTheOpenGLFrustum)
{
    Matrix4 m;
    m.SetPerspective(640, 480, 1, 100);
    // Elements are stored row by row. With near 1 the y scale 2 means a near plane of height 1;
    // its width is 640/480 = 4/3, so the x scale is 2 / (4/3) = 1.5. The depth row holds -(100 +
    // 1) / 99 and -2 * 100 * 1 / 99, and element 14 makes w equal to -z.
    float expected[16] = {};
    expected[0] = 1.5f;
    expected[5] = 2.0f;
    expected[10] = -101.0f / 99.0f;
    expected[11] = -200.0f / 99.0f;
    expected[14] = -1.0f;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m.m[i], expected[i]) << "element " << i;

    // An asymmetric frustum fills the off-centre terms.
    m.SetFrustum(-1, 3, -2, 2, 1, 3);
    // The arguments are left, right, bottom, top, near, far. Width and height are both 4, so the
    // scales are 2 * 1 / 4 = 0.5. The x offset is (3 - 1) / 4 = 0.5 and the y offset (2 - 2) / 4 =
    // 0; depth gives -(3 + 1) / 2 = -2 and -2 * 3 * 1 / 2 = -3.
    EXPECT_FLOAT_EQ(m.m[0], 0.5f);
    EXPECT_FLOAT_EQ(m.m[2], 0.5f);
    EXPECT_FLOAT_EQ(m.m[5], 0.5f);
    EXPECT_FLOAT_EQ(m.m[6], 0.0f);
    EXPECT_FLOAT_EQ(m.m[10], -2.0f);
    EXPECT_FLOAT_EQ(m.m[11], -3.0f);
    // Zero here, where an identity has 1: w must come from z alone, or the perspective division
    // would be wrong.
    EXPECT_EQ(m.m[15], 0.0f);
}

TEST(Matrix, RotationsAreRightHanded)
{
    Matrix4 m;
    // Positive angles turn counter-clockwise seen from the tip of the axis, so about y the x axis
    // goes to -z. The axis need not have unit length, as the rows with lengths 3 and 2 show. A
    // third of a turn about (1, 1, 1) carries x to y without changing any length.
    const struct
    {
        const char* name;
        Vector3 axis;  // zero for SetRotationY
        float angle;
        Point3 in, out;
    } rows[] = {
        {"Y by pi/2", Vector3(0, 0, 0), PI / 2, Point3(1, 0, 0), Point3(0, 0, -1)},
        {"Y by -pi/2", Vector3(0, 0, 0), -PI / 2, Point3(0, 0, 1), Point3(-1, 0, 0)},
        {"axis z by pi/2", Vector3(0, 0, 1), PI / 2, Point3(1, 0, 0), Point3(0, 1, 0)},
        {"axis x (unnormalised) by pi/2", Vector3(3, 0, 0), PI / 2, Point3(0, 1, 0),
         Point3(0, 0, 1)},
        {"axis y by pi/2 equals SetRotationY", Vector3(0, 2, 0), PI / 2, Point3(1, 0, 0),
         Point3(0, 0, -1)},
        {"main diagonal by 2pi/3 permutes the axes", Vector3(1, 1, 1), 2 * PI / 3, Point3(1, 0, 0),
         Point3(0, 1, 0)},
    };
    for (const auto& row : rows)
    {
        // A zero axis cannot describe a rotation, so it is free to select SetRotationY. The
        // comparison can be exact because the rows give literal zeros.
        if (LengthSquared(row.axis) == 0.0f)
            m.SetRotationY(row.angle);
        else
            m.SetRotation(row.axis, row.angle);
        ExpectNear(m * row.in, row.out, 1e-6f, row.name);
        // m is reused from row to row, so these elements also show that each setter leaves a plain
        // rotation, with w = 1 and no x translation.
        EXPECT_EQ(m.m[15], 1.0f) << row.name;
        EXPECT_EQ(m.m[3], 0.0f) << row.name;
    }
}

TEST(Matrix, PointTransformUsesTheTranslationColumnAndToColumnMajorTransposes)
{
    // Every element gets a different value, so a mix-up of rows and columns shows. Read by rows, x
    // is 0*1 + 1*2 + 2*3 + 3 = 11; read by columns it would be 0*1 + 4*2 + 8*3 + 12 = 44.
    Matrix4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i);
    // The bottom row (12..15) is ignored: no perspective division.
    const Point3 p = m * Point3(1, 2, 3);
    EXPECT_EQ(p.x, 0 + 2 + 6 + 3.0f);
    EXPECT_EQ(p.y, 4 + 10 + 18 + 7.0f);
    EXPECT_EQ(p.z, 8 + 18 + 30 + 11.0f);

    // OpenGL takes matrices column by column. The x translation, element 3 here, has to land at
    // index 12 there.
    float columns[16];
    m.ToColumnMajor(columns);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(columns[4 * col + row], m.m[4 * row + col]) << row << "," << col;

    // The multiples of 5 (0, 5, 10, 15) are the diagonal of a 4x4 matrix. Starting from the filled
    // matrix above proves that all sixteen elements are overwritten.
    m.SetIdentity();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "identity element " << i;
}

TEST(Colour, ConstructionSetAndBytes)
{
    EXPECT_EQ(Color().a, 1.0f);
    EXPECT_EQ(Color().r, 0.0f);
    EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);
    EXPECT_EQ(Color(0.1f, 0.2f, 0.3f, 0.4f).a, 0.4f);

    Color c(0.0f, 0.0f, 1.0f, 0.2f);
    c.Set(1.0f, 0.5f, 0.25f);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.b, 0.25f);
    EXPECT_EQ(c.a, 0.2f) << "Set keeps alpha";

    // Bytes are cut off, not rounded: 0.5 * 255 = 127.5 becomes 127.
    const struct
    {
        Color color;
        uint8_t r, g, b;
    } rows[] = {
        {Color(0.5f, 0.5f, 0.5f), 127, 127, 127},
        {Color(1, 1, 1), 255, 255, 255},
        {Color(0, 0, 0), 0, 0, 0},
        {LIGHT_BLUE, 173, 216, 230},
    };
    for (const auto& row : rows)
    {
        // No row expects 1, so an output that ToBytes failed to write would be noticed.
        uint8_t r = 1, g = 1, b = 1;
        row.color.ToBytes(r, g, b);
        EXPECT_EQ(r, row.r);
        EXPECT_EQ(g, row.g);
        EXPECT_EQ(b, row.b);
    }

    // byte/255 converts back to the same byte for every byte value.
    for (int byte = 0; byte < 256; ++byte)
    {
        // Because ToBytes truncates, a product just below a whole number would lose one: a byte of
        // 173 could come back as 172. Float rounding differs from value to value, so all 256 are
        // tried. The three channels hold the same value and one check is enough.
        const float value = static_cast<float>(byte) / 255.0f;
        uint8_t r = 0, g = 0, b = 0;
        Color(value, value, value).ToBytes(r, g, b);
        ASSERT_EQ(r, byte);
    }

    const struct
    {
        const char* name;
        Color color;
        float r, g, b;
    } constants[] = {{"RED", RED, 1, 0, 0},
                     {"GREEN", GREEN, 0, 1, 0},
                     {"BLUE", BLUE, 0, 0, 1},
                     {"BLACK", BLACK, 0, 0, 0},
                     {"WHITE", WHITE, 1, 1, 1},
                     {"GRAY", GRAY, 0.5f, 0.5f, 0.5f},
                     {"LIGHT_BLUE", LIGHT_BLUE, 173 / 255.0f, 216 / 255.0f, 230 / 255.0f}};
    for (const auto& row : constants)
    {
        EXPECT_EQ(row.color.r, row.r) << row.name;
        EXPECT_EQ(row.color.g, row.g) << row.name;
        EXPECT_EQ(row.color.b, row.b) << row.name;
        EXPECT_EQ(row.color.a, 1.0f) << row.name;
    }
}

TEST(Polygon, ReferanceAngleIsSignedAboutTheAxis)
{
    // The sign comes from the axis: swapping the two vectors or negating the axis negates the
    // angle. Lengths do not matter, as (-1, 1, 0) and (2, 0, 0) are not unit vectors.
    const Vector3 z(0, 0, 1);
    EXPECT_FLOAT_EQ(ReferanceAngle(z, Vector3(1, 0, 0), Vector3(0, 1, 0)), PI / 2);
    EXPECT_FLOAT_EQ(ReferanceAngle(z, Vector3(0, 1, 0), Vector3(1, 0, 0)), -PI / 2);
    EXPECT_FLOAT_EQ(ReferanceAngle(-z, Vector3(1, 0, 0), Vector3(0, 1, 0)), -PI / 2);
    EXPECT_FLOAT_EQ(ReferanceAngle(z, Vector3(1, 0, 0), Vector3(-1, 1, 0)), 3 * PI / 4);
    EXPECT_EQ(ReferanceAngle(z, Vector3(1, 0, 0), Vector3(2, 0, 0)), 0.0f);
}

TEST(Polygon, SortPointsOrdersCornersByAngle)
{
    // A square in the plane x = 0, corners given crosswise. Keys relative to the first corner:
    // (0,-1,-1) lies opposite it (an exactly zero cross product counts as +pi), (0,-1,1) at
    // +pi/2 and (0,1,-1) at -pi/2, which therefore comes first.
    Point3 square[] = {Point3(0, 1, 1), Point3(0, -1, -1), Point3(0, -1, 1), Point3(0, 1, -1)};
    SortPoints(square, 4, Vector3(1, 0, 0));
    const Point3 expected[] = {Point3(0, 1, -1), Point3(0, 1, 1), Point3(0, -1, 1),
                               Point3(0, -1, -1)};
    // The points are only moved within the array, never recomputed, so they can be compared with a
    // tolerance of 0.
    for (int i = 0; i < 4; ++i)
        ExpectNear(square[i], expected[i], 0.0f, "square corner");

    // A pentagon given in scrambled order: the keys are angles relative to the first point, so
    // the result starts at the smallest (negative) one, which is not the first point given.
    const int order[] = {2, 0, 4, 1, 3};
    Point3 pentagon[5];
    for (int i = 0; i < 5; ++i)
    {
        // order[i] is the corner's number around the circle, so corner 2, at 4pi/5, is given first
        // and becomes the reference.
        const float angle = static_cast<float>(order[i]) * 2 * PI / 5;
        pentagon[i] = Point3(std::cos(angle), std::sin(angle), 0);
    }
    SortPoints(pentagon, 5, Vector3(0, 0, 1));
    // Reference at 4pi/5: relative angles of 0, 2pi/5, 4pi/5, 6pi/5, 8pi/5 are -4pi/5, -2pi/5,
    // 0, 2pi/5, 4pi/5, so the order is 0, 1, 2, 3, 4 (counter-clockwise about +z).
    for (int i = 0; i < 5; ++i)
    {
        const float angle = static_cast<float>(i) * 2 * PI / 5;
        ExpectNear(pentagon[i], Point3(std::cos(angle), std::sin(angle), 0), 1e-6f,
                   "pentagon corner");
    }

    // Fewer than three points stay as given.
    Point3 two[] = {Point3(0, 1, 0), Point3(1, 0, 0)};
    SortPoints(two, 2, Vector3(0, 0, 1));
    EXPECT_EQ(two[0].y, 1.0f);
    EXPECT_EQ(two[1].x, 1.0f);
}
