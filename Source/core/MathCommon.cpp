// Free functions and operations of the geometry value types.
#include "MathCommon.h"

#include <cassert>
#include <cfloat>

const Color RED(1.0f, 0.0f, 0.0f);
const Color GREEN(0.0f, 1.0f, 0.0f);
const Color BLUE(0.0f, 0.0f, 1.0f);
const Color BLACK(0.0f, 0.0f, 0.0f);
const Color WHITE(1.0f, 1.0f, 1.0f);
const Color GRAY(0.5f, 0.5f, 0.5f);
const Color LIGHT_BLUE(0.6784314f, 0.84705883f, 0.9019608f);

// There is no test for n = 0, which would divide 0 by 0 and give NaN.
Point3 Average(const Point3* points, int n)
{
    Point3 sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < n; ++i)
        sum = sum + points[i];
    return sum / static_cast<float>(n);
}

bool Inside(int x, int y, const ScreenRect& rect)
{
    return rect.left <= x && x <= rect.right && rect.bottom <= y && y <= rect.top;
}

bool Inside(const Point3& p, const Sphere& sphere)
{
    // Comparing squares saves the square root.
    return LengthSquared(p - sphere.center) < sphere.radius * sphere.radius;
}

// Here t is the fraction of the way from start to end. From z = 0 to z = 4 against the plane z =
// 1, num is 1, den is 4 and t is 0.25. A t outside 0..1 still returns true, so the caller must
// test the range.
bool Intersect(const LineSegment& segment, const Plane& plane, float& t)
{
    const float num = Dot(plane.point, plane.normal) - Dot(plane.normal, segment.start);
    const float den = Dot(plane.normal, segment.end - segment.start);
    // Always divide: a parallel segment gives an infinity or NaN that callers' range tests reject.
    t = num / den;
    return den != 0.0f;
}

// Solves t^2 + b*t + c = 0, whose leading factor is 1 only for a unit direction. From (0, 0, -3)
// along +z against a unit sphere at the origin, b = -6, c = 8 and disc = 4, so t is 2 and 4. A
// tangent ray returns 2 with the same point twice.
int Intersect(const Ray& ray, const Sphere& sphere, Point3* out)
{
    const Vector3 oc = ray.origin - sphere.center;
    const Vector3& d = ray.direction;
    const float b = 2.0f * Dot(d, oc);
    const float c = Dot(oc, oc) - sphere.radius * sphere.radius;
    const float disc = b * b - 4.0f * c;
    if (disc < 0.0f)
        return 0;
    const float s = std::sqrt(disc);
    const float t0 = (-b - s) / 2.0f;
    const float t1 = (s - b) / 2.0f;
    if (t0 < 0.0f && t1 < 0.0f)
        return 0;
    // The origin is inside the sphere, so only the far crossing lies ahead.
    if (t0 < 0.0f)
    {
        out[0] = ray.origin + d * t1;
        return 1;
    }
    out[0] = ray.origin + d * t0;
    out[1] = ray.origin + d * t1;
    return 2;
}

Matrix4& Matrix4::SetIdentity()
{
    for (float& e : m)
        e = 0.0f;
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return *this;
}

// The -1 in m[14] puts -z into w for the later division. Depth then runs from -1 at the near plane
// to 1 at the far one: with near 1 and far 3, m[10] is -2 and m[11] is -3, so z = -3 gives 3 / 3.
// Each pair of bounds must differ, or a division by zero follows.
Matrix4& Matrix4::SetFrustum(float left, float right, float bottom, float top, float nearZ,
                             float farZ)
{
    for (float& e : m)
        e = 0.0f;
    m[0] = 2.0f * nearZ / (right - left);
    m[2] = (right + left) / (right - left);
    m[5] = 2.0f * nearZ / (top - bottom);
    m[6] = (top + bottom) / (top - bottom);
    m[10] = -(farZ + nearZ) / (farZ - nearZ);
    m[11] = -(2.0f * farZ * nearZ) / (farZ - nearZ);
    m[14] = -1.0f;
    return *this;
}

Matrix4& Matrix4::SetPerspective(float width, float height, float nearZ, float farZ)
{
    // The width follows the fixed height of 1: 1600 x 800 gives left -1 and right 1.
    const float aspect = width / height;
    return SetFrustum(-aspect / 2.0f, aspect / 2.0f, -0.5f, 0.5f, nearZ, farZ);
}

// A positive quarter turn takes +z to +x.
Matrix4& Matrix4::SetRotationY(float angle)
{
    SetIdentity();
    m[0] = std::cos(angle);
    m[2] = std::sin(angle);
    m[8] = -std::sin(angle);
    m[10] = std::cos(angle);
    return *this;
}

Matrix4& Matrix4::SetRotation(Vector3 axis, float angle)
{
    // The terms below form a rotation only for a unit axis. The axis is passed by value, so the
    // caller's copy is untouched.
    axis = axis / Length(axis);
    const float x = axis.x, y = axis.y, z = axis.z;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    SetIdentity();
    m[0] = t * x * x + c;
    m[1] = t * x * y - s * z;
    m[2] = t * x * z + s * y;
    m[4] = t * x * y + s * z;
    m[5] = t * y * y + c;
    m[6] = t * y * z - s * x;
    m[8] = t * x * z - s * y;
    m[9] = t * y * z + s * x;
    m[10] = t * z * z + c;
    return *this;
}

// The translation in m[3], m[7] and m[11] lands in out[12] to out[14]. The copy is not in place,
// so out must not be m itself.
void Matrix4::ToColumnMajor(float* out) const
{
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            out[4 * col + row] = m[4 * row + col];
}

Point3 operator*(const Matrix4& matrix, const Point3& p)
{
    const float* m = matrix.m;
    return Point3(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3],
                  m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

void Color::ToBytes(uint8_t& r8, uint8_t& g8, uint8_t& b8) const
{
    // Going through int keeps values above 1 defined: they wrap instead of saturating, so 1.01
    // gives 257 and then 1. A value of 0.5 gives 127.
    r8 = static_cast<uint8_t>(static_cast<int>(255.0f * r));
    g8 = static_cast<uint8_t>(static_cast<int>(255.0f * g));
    b8 = static_cast<uint8_t>(static_cast<int>(255.0f * b));
}

// atan2 gives an angle from 0 to pi, and the side of the cross product on the axis gives the sign.
// Neither vector needs unit length, since both arguments scale alike. From +x to +y the angle is
// pi/2 about +z and -pi/2 about -z.
float ReferanceAngle(const Vector3& axis, const Vector3& a, const Vector3& b)
{
    const Vector3 c = Cross(a, b);
    const float angle = std::atan2(Length(c), Dot(a, b));
    return Dot(c, axis) < 0.0f ? -angle : angle;
}

void SortPoints(Point3* points, int n, const Vector3& axis)
{
    // Builds with NDEBUG drop this test, so callers must keep the limit themselves: key has room
    // for six.
    assert(n <= 6 && "n <= 6");
    if (n < 3)
        return;
    const Point3 centre = Average(points, n);
    // Angles are measured from the first point, which need not end up first: keys 0, 2.1 and -2.1
    // put the third point in front.
    const Vector3 ref = points[0] - centre;
    float key[6];
    key[0] = 0.0f;
    // All keys are computed before any point moves, because ref and centre belong to the original
    // order.
    for (int i = 1; i < n; ++i)
        key[i] = ReferanceAngle(axis, ref, points[i] - centre);
    // Insertion sort; an element moves left only past strictly greater keys, so ties keep order.
    for (int i = 1; i < n; ++i)
    {
        const Point3 p = points[i];
        const float k = key[i];
        int j = i - 1;
        while (j >= 0 && key[j] > k)
        {
            points[j + 1] = points[j];
            key[j + 1] = key[j];
            --j;
        }
        points[j + 1] = p;
        key[j + 1] = k;
    }
}
