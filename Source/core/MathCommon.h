// Single-precision value types of the geometry: points, vectors, matrices, primitives and colours.
#pragma once

#include <cmath>
#include <cstdint>

// ---------------------------------------------------------------------------
// Points and vectors
// ---------------------------------------------------------------------------

template <typename T>
struct BasicPoint3
{
    T x, y, z;

    BasicPoint3()
        : x(0),
          y(0),
          z(0)
    {
    }
    BasicPoint3(T x_, T y_, T z_)
        : x(x_),
          y(y_),
          z(z_)
    {
    }
};

template <typename T>
struct BasicVector3
{
    T x, y, z;

    BasicVector3()
        : x(0),
          y(0),
          z(0)
    {
    }
    BasicVector3(T x_, T y_, T z_)
        : x(x_),
          y(y_),
          z(z_)
    {
    }
};

// The system instantiates the geometry for float only.
using Point3 = BasicPoint3<float>;
using Vector3 = BasicVector3<float>;

// Arrays of points are uploaded to vertex buffers as they stand.
static_assert(sizeof(Point3) == 3 * sizeof(float), "Point3 must be three packed floats");
static_assert(sizeof(Vector3) == 3 * sizeof(float), "Vector3 must be three packed floats");

template <typename T>
inline BasicPoint3<T> operator+(const BasicPoint3<T>& p, const BasicVector3<T>& v)
{
    return BasicPoint3<T>(p.x + v.x, p.y + v.y, p.z + v.z);
}

template <typename T>
inline BasicPoint3<T> operator+(const BasicPoint3<T>& a, const BasicPoint3<T>& b)
{
    return BasicPoint3<T>(a.x + b.x, a.y + b.y, a.z + b.z);
}

template <typename T>
inline BasicVector3<T> operator-(const BasicPoint3<T>& a, const BasicPoint3<T>& b)
{
    return BasicVector3<T>(a.x - b.x, a.y - b.y, a.z - b.z);
}

template <typename T>
inline BasicPoint3<T> operator/(const BasicPoint3<T>& p, T s)
{
    return BasicPoint3<T>(p.x / s, p.y / s, p.z / s);
}

template <typename T>
inline BasicVector3<T> operator*(const BasicVector3<T>& v, T s)
{
    return BasicVector3<T>(v.x * s, v.y * s, v.z * s);
}

template <typename T>
inline BasicVector3<T> operator*(T s, const BasicVector3<T>& v)
{
    return BasicVector3<T>(v.x * s, v.y * s, v.z * s);
}

template <typename T>
inline BasicVector3<T> operator/(const BasicVector3<T>& v, T s)
{
    return BasicVector3<T>(v.x / s, v.y / s, v.z / s);
}

template <typename T>
inline BasicVector3<T> operator-(const BasicVector3<T>& v)
{
    return BasicVector3<T>(-v.x, -v.y, -v.z);
}

// (x*x' + y*y') + z*z', summed in that order. A point counts as the vector from the origin.
template <typename T>
inline T Dot(const BasicPoint3<T>& p, const BasicVector3<T>& v)
{
    return (p.x * v.x + p.y * v.y) + p.z * v.z;
}

template <typename T>
inline T Dot(const BasicVector3<T>& v, const BasicPoint3<T>& p)
{
    return (v.x * p.x + v.y * p.y) + v.z * p.z;
}

template <typename T>
inline T Dot(const BasicVector3<T>& a, const BasicVector3<T>& b)
{
    return (a.x * b.x + a.y * b.y) + a.z * b.z;
}

// The right-handed product a x b.
template <typename T>
inline BasicVector3<T> Cross(const BasicVector3<T>& a, const BasicVector3<T>& b)
{
    return BasicVector3<T>(a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y);
}

template <typename T>
inline T LengthSquared(const BasicVector3<T>& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

template <typename T>
inline T Length(const BasicVector3<T>& v)
{
    return std::sqrt(LengthSquared(v));
}

// No zero test: a zero vector yields NaN in all three components (0/0).
template <typename T>
inline BasicVector3<T> Normalize(const BasicVector3<T>& v)
{
    const T length = Length(v);
    return BasicVector3<T>(v.x / length, v.y / length, v.z / length);
}

// a + (b - a)*t; t outside 0..1 extrapolates.
template <typename T>
inline BasicPoint3<T> Lerp(const BasicPoint3<T>& a, const BasicPoint3<T>& b, const T& t)
{
    return a + (b - a) * t;
}

// lo if v < lo, else hi if v > hi, else v. The lower bound is tested first.
template <typename T>
inline T Clamp(const T& v, const T& lo, const T& hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// ---------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------

struct Plane
{
    Point3 point;    // any point on the plane
    Vector3 normal;  // unit length for every plane the system builds
};

struct LineSegment
{
    Point3 start;  // t = 0
    Point3 end;    // t = 1
};

struct Ray
{
    Point3 origin;
    Vector3 direction;  // unit length where Intersect(ray, sphere) is used
};

struct Sphere
{
    Point3 center;
    float radius;  // always assigned by the user of the type
};

// Integer rectangle; top is the larger y bound and bottom the smaller one.
struct ScreenRect
{
    int left;
    int top;
    int right;
    int bottom;
};

// Sum of the first n points in array order, divided by n. Called with n >= 3.
Point3 Average(const Point3* points, int n);

// left <= x <= right and bottom <= y <= top, all inclusive.
bool Inside(int x, int y, const ScreenRect& rect);

// Strictly inside: a point on the surface is outside.
bool Inside(const Point3& p, const Sphere& sphere);

// Segment against plane. t is always written (infinite or NaN when the segment is parallel);
// returns den != 0, so a NaN denominator counts as a hit and callers reject it by range tests.
bool Intersect(const LineSegment& segment, const Plane& plane, float& t);

// Ray (unit direction) against sphere; writes 0, 1 or 2 points to out (room for two),
// nearer first, and returns how many.
int Intersect(const Ray& ray, const Sphere& sphere, Point3* out);

// ---------------------------------------------------------------------------
// Matrix
// ---------------------------------------------------------------------------

// Row-major 4x4 (m[4*row + col]) acting on column vectors.
struct Matrix4
{
    float m[16];

    Matrix4& SetIdentity();
    Matrix4& SetFrustum(float left, float right, float bottom, float top, float nearZ, float farZ);
    // Half-height 0.5 at the near plane: vertical field of view 2*atan(0.5/near).
    Matrix4& SetPerspective(float width, float height, float nearZ, float farZ);
    Matrix4& SetRotationY(float angle);
    // Right-handed rotation about axis (divided by its own length, no zero test).
    Matrix4& SetRotation(Vector3 axis, float angle);
    // out[4*col + row] = m[4*row + col], the order glMultMatrixf expects.
    void ToColumnMajor(float* out) const;
};

// Affine part only: the bottom row is ignored and there is no perspective division.
Point3 operator*(const Matrix4& matrix, const Point3& p);

// ---------------------------------------------------------------------------
// Colour
// ---------------------------------------------------------------------------

struct Color
{
    float r, g, b, a;

    Color()
        : r(0),
          g(0),
          b(0),
          a(1)
    {
    }
    Color(float r_, float g_, float b_)
        : r(r_),
          g(g_),
          b(b_),
          a(1)
    {
    }
    Color(float r_, float g_, float b_, float a_)
        : r(r_),
          g(g_),
          b(b_),
          a(a_)
    {
    }

    // Replaces r, g and b; keeps a.
    void Set(float r_, float g_, float b_)
    {
        r = r_;
        g = g_;
        b = b_;
    }

    // 255*c truncated toward zero, low 8 bits kept; alpha is not converted.
    // byte/255 converts back to exactly the same byte.
    void ToBytes(uint8_t& r8, uint8_t& g8, uint8_t& b8) const;
};

extern const Color RED;
extern const Color GREEN;
extern const Color BLUE;
extern const Color BLACK;
extern const Color WHITE;
extern const Color GRAY;
extern const Color LIGHT_BLUE;

// ---------------------------------------------------------------------------
// Polygon ordering (slicing)
// ---------------------------------------------------------------------------

// Signed angle in [-pi, pi] that turns a into b, positive for a right-handed turn about axis.
float ReferanceAngle(const Vector3& axis, const Vector3& a, const Vector3& b);

// Sorts n <= 6 points in place by their angle about axis around their average, starting with
// the smallest angle (clockwise for a viewer looking along the axis). n < 3 leaves them as given.
void SortPoints(Point3* points, int n, const Vector3& axis);
