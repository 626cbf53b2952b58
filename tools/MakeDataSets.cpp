// Writes the sample data sets into the folder given on the command line.
//
// Every data set is built procedurally and deterministically: shapes given by signed distance
// functions are painted one after another into a float grid, each with a soft edge about two
// samples wide (partial-volume blur, so that the gradient normals light the surfaces smoothly),
// and a little smooth noise is added inside the materials. Air stays exactly 0, so that the
// default grey ramp shows the outer surface and no fog.
//
// Next to each raw file go a ".vt" description file and a ".plot" transfer function. A file is
// only rewritten when its content changes; a raw file whose size is right and whose generator
// version is recorded in the stamp file ".generated" is not even computed again.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Raise this whenever the output of a generator changes, so that old raw files are rebuilt.
constexpr int GENERATOR_VERSION = 1;

// ---------------------------------------------------------------------------------------------
// Vectors and signed distance functions, in sample units.

struct Vec
{
    float x, y, z;
};

Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
Vec operator*(Vec a, Vec b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
Vec operator/(Vec a, Vec b)
{
    return {a.x / b.x, a.y / b.y, a.z / b.z};
}
float Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(Vec a)
{
    return std::sqrt(Dot(a, a));
}
float Clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}
float Mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

float Sphere(Vec p, Vec c, float r)
{
    return Length(p - c) - r;
}

// Approximate distance to an ellipsoid: exact on the surface, good enough near it.
float Ellipsoid(Vec p, Vec c, Vec r)
{
    const Vec q = p - c;
    const float k0 = Length(q / r);
    const float k1 = Length(q / (r * r));
    if (k1 <= 0.0f)
        return -std::min({r.x, r.y, r.z});
    return k0 * (k0 - 1.0f) / k1;
}

float Capsule(Vec p, Vec a, Vec b, float r)
{
    const Vec pa = p - a, ba = b - a;
    const float h = Clamp01(Dot(pa, ba) / Dot(ba, ba));
    return Length(pa - ba * h) - r;
}

// Box with centre c, half extents e, edges rounded with radius round.
float Box(Vec p, Vec c, Vec e, float round = 0.0f)
{
    const Vec q = {std::fabs(p.x - c.x) - e.x + round, std::fabs(p.y - c.y) - e.y + round,
                   std::fabs(p.z - c.z) - e.z + round};
    const Vec outside = {std::max(q.x, 0.0f), std::max(q.y, 0.0f), std::max(q.z, 0.0f)};
    return Length(outside) + std::min(std::max({q.x, q.y, q.z}), 0.0f) - round;
}

// Solid cylinder from a to b with radius r and flat caps.
float Cylinder(Vec p, Vec a, Vec b, float r)
{
    const Vec ba = b - a, pa = p - a;
    const float baba = Dot(ba, ba);
    const float paba = Dot(pa, ba);
    const float x = Length(pa * baba - ba * paba) - r * baba;
    const float y = std::fabs(paba - baba * 0.5f) - baba * 0.5f;
    const float x2 = x * x, y2 = y * y * baba;
    const float d =
        std::max(x, y) < 0.0f ? -std::min(x2, y2) : (x > 0.0f ? x2 : 0.0f) + (y > 0.0f ? y2 : 0.0f);
    return std::copysign(std::sqrt(std::fabs(d)), d) / baba;
}

// Axis-aligned solid cylinders: the axis runs from lo to hi at the given position across it.
float CylinderAxis(float along, float acrossA, float acrossB, float lo, float hi, float r)
{
    const float dr = std::sqrt(acrossA * acrossA + acrossB * acrossB) - r;
    const float dh = std::fabs(along - (lo + hi) * 0.5f) - (hi - lo) * 0.5f;
    const float ox = std::max(dr, 0.0f), oy = std::max(dh, 0.0f);
    return std::min(std::max(dr, dh), 0.0f) + std::sqrt(ox * ox + oy * oy);
}
float CylinderY(Vec p, float x, float z, float lo, float hi, float r)
{
    return CylinderAxis(p.y, p.x - x, p.z - z, lo, hi, r);
}

// Index of the nearest of count evenly spaced positions first, first + step, ...
int Nearest(float v, float first, float step, int count)
{
    return std::min(count - 1, std::max(0, int(std::lround((v - first) / step))));
}

// Cone with rounded ends: sphere of radius ra at a, sphere of radius rb at b, and their tangent
// cone.
float RoundCone(Vec p, Vec a, Vec b, float ra, float rb)
{
    const Vec ba = b - a, pa = p - a;
    const float l2 = Dot(ba, ba);
    const float rr = ra - rb;
    const float a2 = l2 - rr * rr;
    const float il2 = 1.0f / l2;
    const float y = Dot(pa, ba);
    const float z = y - l2;
    const Vec xv = pa * l2 - ba * y;
    const float x2 = Dot(xv, xv);
    const float y2 = y * y * l2;
    const float z2 = z * z * l2;
    const float k = (rr > 0 ? 1.0f : rr < 0 ? -1.0f : 0.0f) * rr * rr * x2;
    if ((z > 0 ? 1.0f : z < 0 ? -1.0f : 0.0f) * a2 * z2 > k)
        return std::sqrt(x2 + z2) * il2 - rb;
    if ((y > 0 ? 1.0f : y < 0 ? -1.0f : 0.0f) * a2 * y2 < k)
        return std::sqrt(x2 + y2) * il2 - ra;
    return (std::sqrt(x2 * a2 * il2) + y * rr) * il2 - ra;
}

// Polynomial smooth minimum: union with a fillet of about k samples.
float SmoothMin(float a, float b, float k)
{
    const float h = Clamp01(0.5f + 0.5f * (b - a) / k);
    return Mix(b, a, h) - k * h * (1.0f - h);
}

float SmoothMax(float a, float b, float k)
{
    return -SmoothMin(-a, -b, k);
}

// ---------------------------------------------------------------------------------------------
// Deterministic noise.

uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Value noise on a lattice, trilinear between lattice points, values in [-1, 1].
class LatticeNoise
{
public:
    LatticeNoise(int w, int h, int d, float spacing, uint32_t seed)
        : spacing(spacing),
          nx(int(w / spacing) + 3),
          ny(int(h / spacing) + 3),
          nz(int(d / spacing) + 3),
          values(size_t(nx) * ny * nz)
    {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = float(Hash(uint32_t(i) * 2654435761u + seed) & 0xffff) / 32767.5f - 1.0f;
    }

    // (x, y, z) in sample indices, not negative.
    float At(float x, float y, float z) const
    {
        const float fx = x / spacing, fy = y / spacing, fz = z / spacing;
        const int ix = int(fx), iy = int(fy), iz = int(fz);
        const float ax = fx - ix, ay = fy - iy, az = fz - iz;
        const float* v = &values[ix + size_t(nx) * iy + size_t(nx) * ny * iz];
        const size_t sy = size_t(nx), sz = size_t(nx) * ny;
        const float c00 = Mix(v[0], v[1], ax), c10 = Mix(v[sy], v[sy + 1], ax);
        const float c01 = Mix(v[sz], v[sz + 1], ax), c11 = Mix(v[sz + sy], v[sz + sy + 1], ax);
        return Mix(Mix(c00, c10, ay), Mix(c01, c11, ay), az);
    }

private:
    float spacing;
    int nx, ny, nz;
    std::vector<float> values;
};

// ---------------------------------------------------------------------------------------------
// The float grid and the painter.

struct Bounds
{
    Vec lo, hi;
};

Bounds Around(Vec c, Vec e)
{
    return {c - e, c + e};
}
Bounds AroundSegment(Vec a, Vec b, float r)
{
    return {{std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::min(a.z, b.z) - r},
            {std::max(a.x, b.x) + r, std::max(a.y, b.y) + r, std::max(a.z, b.z) + r}};
}

class Grid
{
public:
    // Positions are given relative to the centre of the grid, y up, z towards the viewer.
    Grid(int w, int h, int d)
        : w(w),
          h(h),
          d(d),
          v(size_t(w) * h * d, 0.0f)
    {
    }

    // Blends value(p, distance) into the grid with coverage 0.5 - distance/edge (clamped to 0..1),
    // inside the bounds; distance is negative inside the shape. Deeper than flatDepth inside the
    // shape the value must not depend on p any more (value(p, -infinity)); blocks of samples that
    // lie clearly outside, or clearly that deep inside, are then handled without evaluating dist
    // per sample.
    template <class Dist, class Value>
    void PaintWith(const Bounds& b, Dist dist, Value value, float edge = 3.0f,
                   float flatDepth = 1e6f)
    {
        const float margin = edge * 0.5f + 1.0f;
        const int x0 = std::max(0, int(std::floor(b.lo.x - margin + cx)));
        const int y0 = std::max(0, int(std::floor(b.lo.y - margin + cy)));
        const int z0 = std::max(0, int(std::floor(b.lo.z - margin + cz)));
        const int x1 = std::min(w - 1, int(std::ceil(b.hi.x + margin + cx)));
        const int y1 = std::min(h - 1, int(std::ceil(b.hi.y + margin + cy)));
        const int z1 = std::min(d - 1, int(std::ceil(b.hi.z + margin + cz)));
        const float inv = 1.0f / edge;
        const float deepValue = value(Vec{0, 0, 0}, -1e9f);
        // The distance functions used here change by at most about one per sample (a little more
        // for the approximate ones), so a block whose centre is further from the surface than twice
        // its half diagonal plus a margin lies wholly on one side of it.
        constexpr int B = 8;
        const float safe = 2.0f * (B * 0.5f * 1.7321f) + 2.0f;
        for (int bz = z0; bz <= z1; bz += B)
            for (int by = y0; by <= y1; by += B)
                for (int bx = x0; bx <= x1; bx += B)
                {
                    const int ex = std::min(bx + B - 1, x1), ey = std::min(by + B - 1, y1),
                              ez = std::min(bz + B - 1, z1);
                    const Vec centre = {(bx + ex) * 0.5f - cx, (by + ey) * 0.5f - cy,
                                        (bz + ez) * 0.5f - cz};
                    const float dc = dist(centre);
                    if (dc > safe + edge * 0.5f)
                        continue;
                    const bool deep = dc < -(safe + std::max(edge * 0.5f, flatDepth));
                    for (int z = bz; z <= ez; ++z)
                        for (int y = by; y <= ey; ++y)
                        {
                            float* row = &v[size_t(w) * (y + size_t(h) * z)];
                            for (int x = bx; x <= ex; ++x)
                            {
                                if (deep)
                                {
                                    row[x] = deepValue;
                                    continue;
                                }
                                const Vec p = {x - cx, y - cy, z - cz};
                                const float distance = dist(p);
                                const float coverage = 0.5f - distance * inv;
                                if (coverage <= 0.0f)
                                    continue;
                                const float target = value(p, distance);
                                row[x] = coverage >= 1.0f ? target : Mix(row[x], target, coverage);
                            }
                        }
                }
    }

    template <class Dist>
    void Paint(const Bounds& b, float value, Dist dist, float edge = 3.0f)
    {
        PaintWith(
            b, dist, [value](Vec, float) { return value; }, edge, 0.0f);
    }

    // A solid whose value rises from base - drop at its surface to base at depth ramp, so that the
    // gradient, and with it the lighting, keeps pointing outwards for a few samples under the
    // surface instead of following the noise inside.
    template <class Dist>
    void PaintGraded(const Bounds& b, float base, float drop, float ramp, Dist dist,
                     float edge = 3.0f)
    {
        PaintWith(
            b, dist, [=](Vec, float d) { return base - drop * Clamp01(1.0f + d / ramp); }, edge,
            ramp);
    }

    Bounds All() const { return {{-cx, -cy, -cz}, {cx, cy, cz}}; }

    // Adds smooth noise of the given amplitude to every non-air sample and rounds to bytes.
    std::vector<uint8_t> ToBytes(float amplitude, uint32_t seed) const
    {
        const LatticeNoise coarse(w, h, d, 6.0f, seed), fine(w, h, d, 2.5f, seed * 7 + 1);
        std::vector<uint8_t> bytes(v.size());
        size_t i = 0;
        for (int z = 0; z < d; ++z)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x, ++i)
                {
                    const float s = v[i];
                    if (s < 0.5f)
                    {
                        bytes[i] = 0;
                        continue;
                    }
                    // Fade the noise out towards air so that outer surfaces stay clean.
                    const float fade = std::min(1.0f, s / 40.0f);
                    const float n = 0.75f * coarse.At(float(x), float(y), float(z)) +
                                    0.25f * fine.At(float(x), float(y), float(z));
                    const float value = s + amplitude * fade * n;
                    bytes[i] = uint8_t(std::lround(std::min(255.0f, std::max(0.0f, value))));
                }
        return bytes;
    }

    const int w, h, d;
    const float cx = w * 0.5f - 0.5f, cy = h * 0.5f - 0.5f, cz = d * 0.5f - 0.5f;

private:
    std::vector<float> v;
};

// A distance function evaluated once on the samples of a box, for shapes that several paints share.
class Field
{
public:
    template <class Dist>
    Field(const Grid& g, const Bounds& b, Dist dist)
        : cx(g.cx),
          cy(g.cy),
          cz(g.cz),
          x0(std::max(0, int(std::floor(b.lo.x + cx)))),
          y0(std::max(0, int(std::floor(b.lo.y + cy)))),
          z0(std::max(0, int(std::floor(b.lo.z + cz)))),
          x1(std::min(g.w - 1, int(std::ceil(b.hi.x + cx)))),
          y1(std::min(g.h - 1, int(std::ceil(b.hi.y + cy)))),
          z1(std::min(g.d - 1, int(std::ceil(b.hi.z + cz)))),
          sx(x1 - x0 + 1),
          sy(y1 - y0 + 1),
          values(size_t(sx) * sy * (z1 - z0 + 1))
    {
        size_t i = 0;
        for (int z = z0; z <= z1; ++z)
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x, ++i)
                    values[i] = dist(Vec{x - cx, y - cy, z - cz});
    }

    // p must be a sample position; outside the box the shape is far away.
    float operator()(Vec p) const
    {
        const int x = int(std::lround(p.x + cx)), y = int(std::lround(p.y + cy)),
                  z = int(std::lround(p.z + cz));
        if (x < x0 || y < y0 || z < z0 || x > x1 || y > y1 || z > z1)
            return 1e6f;
        return values[size_t(x - x0) + size_t(sx) * (size_t(y - y0) + size_t(sy) * size_t(z - z0))];
    }

private:
    float cx, cy, cz;
    int x0, y0, z0, x1, y1, z1, sx, sy;
    std::vector<float> values;
};

// ---------------------------------------------------------------------------------------------
// Transfer functions.

struct Point
{
    int dataValue;
    float value;
};

struct Plot
{
    std::vector<Point> r, g, b, a;
};

std::string PlotText(const Plot& plot)
{
    std::ostringstream out;
    const std::pair<const char*, const std::vector<Point>*> channels[] = {
        {"r ", &plot.r}, {"g ", &plot.g}, {"b ", &plot.b}, {"a ", &plot.a}};
    for (const auto& [tag, points] : channels)
    {
        out << tag << points->size() << "\n";
        for (const Point& p : *points)
            out << p.dataValue << " " << p.value << "\n";
    }
    return out.str();
}

// ---------------------------------------------------------------------------------------------
// Data set 1: a human head, 256 x 256 x 256, about 8.5 samples per centimetre, face towards +z.

constexpr float SOFT_TISSUE = 72, FAT = 46, BRAIN = 100, WHITE_MATTER = 110, CSF = 28, BONE = 215,
                TOOTH = 250, EYE = 36, LENS = 90, DISC = 88;

// The dental arch, a U open towards the back; t in [-1, 1], front teeth at t = 0.
Vec DentalArch(float t, float y, float scale)
{
    const float a = t * 1.9f;
    return {std::sin(a) * 29.0f * scale, y, 34.0f + std::cos(a) * 30.0f * scale};
}

std::vector<uint8_t> MakeHead()
{
    Grid g(256, 256, 256);

    // Skin: skull cap, face, brows, nose, lips, chin, ears, neck.
    auto head = [&](Vec p)
    {
        float d = Ellipsoid(p, {0, 34, -14}, {69, 84, 86});
        d = SmoothMin(d, Ellipsoid(p, {0, -22, 14}, {50, 58, 58}), 16);
        d = SmoothMin(d, Ellipsoid(p, {0, 33, 62}, {40, 9, 10}), 8);
        d = SmoothMin(d, RoundCone(p, {0, 18, 70}, {0, -12, 90}, 6, 8), 8);
        d = SmoothMin(d, Ellipsoid(p, {0, -18, 82}, {14, 7, 9}), 5);
        d = SmoothMin(d, Ellipsoid(p, {0, -45, 68}, {19, 8, 9}), 6);
        d = SmoothMin(d, Ellipsoid(p, {0, -72, 50}, {22, 13, 14}), 10);
        for (float side : {-1.0f, 1.0f})
            d = SmoothMin(d, Ellipsoid(p, {side * 70, 10, -16}, {6, 20, 13}), 6);
        d = SmoothMin(d, Capsule(p, {0, -150, -20}, {0, -55, -14}, 38), 18);
        return d;
    };
    g.PaintGraded(g.All(), SOFT_TISSUE, 18, 6, head);
    // The mouth slit between the lips.
    g.Paint(Around({0, -46, 70}, {20, 4, 10}), 0.0f,
            [&](Vec p) {
                return std::max(Ellipsoid(p, {0, -46, 72}, {17, 1.2f, 10}), 63.0f - p.z);
            });

    // Brain case: an ellipsoid whose floor lies above the eyes at the front and drops at the back.
    const Vec cavityCentre = {0, 36, -14}, cavityRadii = {56, 70, 72};
    const Bounds skullBounds = {{-70, -60, -96}, {70, 116, 80}};
    const Field cavity(
        g, skullBounds,
        [&](Vec p)
        {
            // Anterior fossa above the eyes, the temporal lobes' middle fossae at the sides, the
            // back.
            const float front = Clamp01((p.z + 30.0f) / 42.0f);
            const float temporal = Clamp01((std::fabs(p.x) - 14.0f) / 16.0f) *
                                   Clamp01((p.z + 40.0f) / 20.0f) * Clamp01((28.0f - p.z) / 14.0f);
            const float floorY =
                -40.0f + 74.0f * front * front * (3.0f - 2.0f * front) - 34.0f * temporal;
            return SmoothMax(Ellipsoid(p, cavityCentre, cavityRadii), (floorY - p.y) * 0.8f, 8);
        });

    // Skull: the shell around the brain case joined with the face skeleton, hollowed out by the eye
    // sockets, the nose and the sinuses.
    const Bounds faceBounds = {{-64, -42, -20}, {64, 46, 72}};
    auto eyeSocket = [](Vec p, float side) {
        return RoundCone(p, {side * 12, 16, 12}, {side * 28, 14, 66}, 3, 16);
    };
    auto face = [&](Vec p)
    {
        float d = Ellipsoid(p, {0, -2, 16}, {46, 42, 52});
        d = SmoothMax(d, -30.0f - p.y, 3);
        d = SmoothMax(d, -4.0f - p.z, 3);
        d = SmoothMax(d, (std::fabs(p.x) - 22.0f - 0.9f * std::max(0.0f, p.z - 16.0f)) * 0.7f,
                      4);                                            // narrower behind
        d = SmoothMin(d, Ellipsoid(p, {0, 31, 52}, {36, 6, 7}), 8);  // brow ridge
        for (float side : {-1.0f, 1.0f})
        {
            // Cheek bone and its flat arch back to the ear.
            const Vec q = {p.x, p.y * 1.6f, p.z};
            d = SmoothMin(d, Capsule(q, {side * 40, 0, 44}, {side * 46, 6, 26}, 6.0f), 4);
            d = SmoothMin(d, Capsule(q, {side * 46, 6, 26}, {side * 58, 8, -16}, 4.5f), 4);
        }
        for (int i = 0; i < 12; ++i)  // upper jaw carrying the teeth
            d = SmoothMin(d,
                          Capsule(p, DentalArch(-1.0f + i / 6.0f, -30, 1.0f),
                                  DentalArch(-1.0f + (i + 1) / 6.0f, -30, 1.0f), 6.5f),
                          3);
        // Cavities.
        float hollow = Ellipsoid(p, {0, -6, 34}, {9, 22, 36});                       // nasal cavity
        hollow = std::min(hollow, RoundCone(p, {0, -16, 62}, {0, 4, 62}, 8.5f, 4));  // its opening
        hollow = std::min(hollow, Ellipsoid(p, {0, 40, 54}, {12, 6, 4}));  // frontal sinus
        hollow =
            std::min(hollow, Ellipsoid(p, {0, 14, 38}, {6, 12, 20}));  // air cells between the eyes
        for (float side : {-1.0f, 1.0f})
        {
            hollow = std::min(hollow, eyeSocket(p, side));
            hollow = std::min(hollow,
                              Ellipsoid(p, {side * 22, -12, 32}, {11, 11, 14}));  // maxillary sinus
        }
        return SmoothMax(d, -hollow, 2);
    };
    g.PaintGraded(skullBounds, BONE, 45, 4,
                  [&](Vec p)
                  {
                      const float c = cavity(p);
                      float d = std::fabs(c - 3.5f) - 3.5f;
                      if (p.x >= faceBounds.lo.x && p.x <= faceBounds.hi.x &&
                          p.y >= faceBounds.lo.y && p.y <= faceBounds.hi.y &&
                          p.z >= faceBounds.lo.z && p.z <= faceBounds.hi.z)
                          d = std::max(SmoothMin(d, face(p), 3), -c);
                      return d;
                  });
    for (float side : {-1.0f, 1.0f})
        g.Paint(Around({side * 20, 15, 40}, {20, 20, 30}), FAT,
                [&](Vec p) { return std::max(eyeSocket(p, side) + 1.0f, -cavity(p)); });

    // Brain with folds: the noise cuts grooves of cerebrospinal fluid into its surface.
    g.Paint(skullBounds, CSF, cavity);
    const LatticeNoise folds(256, 256, 256, 7.0f, 17);
    const Field brain(g, skullBounds,
                      [&](Vec p)
                      {
                          const float c = cavity(p);
                          if (c > 1.0f)
                              return c;
                          const float fold =
                              std::fabs(folds.At(p.x + g.cx, p.y + g.cy, p.z + g.cz));
                          const float fissure = 2.5f - std::fabs(p.x);
                          return std::max(c + 2.0f + 5.0f * fold, std::min(fissure, p.y - 30.0f));
                      });
    g.Paint(skullBounds, BRAIN, brain);
    g.Paint(
        skullBounds, WHITE_MATTER, [&](Vec p) { return brain(p) + 10.0f; }, 4);
    for (float side : {-1.0f, 1.0f})
    {
        const Vec c = {side * 8, 34, -10};
        g.Paint(Around(c, {10, 12, 32}), CSF, [&](Vec p) { return Ellipsoid(p, c, {4, 8, 26}); });
    }

    // Eyes and their lenses; air in the nose and the throat.
    for (float side : {-1.0f, 1.0f})
    {
        const Vec eye = {side * 27, 14, 58};
        g.Paint(Around(eye, {12, 12, 12}), EYE, [&](Vec p) { return Sphere(p, eye, 10); });
        g.Paint(
            Around(eye + Vec{0, 0, 9}, {6, 6, 4}), LENS,
            [&](Vec p) {
                return Ellipsoid(p, eye + Vec{0, 0, 9}, {4.0f, 4.0f, 2.0f});
            },
            1.5f);
        const Vec a = {side * 6, -22, 88}, b = {side * 5, -12, 66};
        g.Paint(AroundSegment(a, b, 6), 0.0f, [&](Vec p) { return Capsule(p, a, b, 3.0f); });
    }
    g.Paint(Around({0, -6, 34}, {12, 24, 38}), 0.0f,
            [&](Vec p) {
                return Ellipsoid(p, {0, -6, 34}, {8, 21, 35});
            });
    g.Paint(AroundSegment({0, -128, 14}, {0, -12, 6}, 10), 0.0f,
            [&](Vec p)
            {
                return SmoothMin(Capsule(p, {0, -140, 14}, {0, -56, 10}, 6.5f),
                                 Capsule(p, {0, -56, 10}, {0, -14, 4}, 8), 6);
            });

    // Lower jaw: the body along the dental arch, back to the angle, then up to the joint at the
    // ear.
    g.PaintGraded({{-60, -84, -24}, {60, -4, 70}}, BONE, 45, 4,
                  [&](Vec p)
                  {
                      float d = 1e6f;
                      for (int i = 0; i < 12; ++i)
                      {
                          const Vec a = DentalArch(-1.0f + i / 6.0f, -66, 1.08f),
                                    b = DentalArch(-1.0f + (i + 1) / 6.0f, -66, 1.08f);
                          d = std::min(d, Capsule(p, a, b, 6.0f));
                          d = std::min(d, Capsule(p, a - Vec{0, 7, 0}, b - Vec{0, 7, 0}, 5.0f));
                      }
                      for (float side : {-1.0f, 1.0f})
                      {
                          const Vec end = DentalArch(side, -68, 1.08f),
                                    angle = {side * 44, -72, -4}, joint = {side * 54, -10, -16};
                          d = SmoothMin(d, Capsule(p, end, angle, 5.5f), 3);
                          // The branch is a plate: a convex outline in the y-z plane, about 7
                          // samples thick.
                          const float yz[4][2] = {
                              {angle.y, angle.z}, {joint.y, joint.z}, {-18, 10}, {-60, 16}};
                          float branch = -1e6f;
                          for (int k = 0; k < 4; ++k)
                          {
                              const float* s0 = yz[k];
                              const float* s1 = yz[(k + 1) % 4];
                              const float ey = s1[0] - s0[0], ez = s1[1] - s0[1];
                              const float len = std::sqrt(ey * ey + ez * ez);
                              branch =
                                  std::max(branch, ((p.y - s0[0]) * ez - (p.z - s0[1]) * ey) / len);
                          }
                          const float centreX =
                              side * (44.0f + 10.0f * Clamp01((p.y + 72.0f) / 62.0f));
                          branch = std::max(branch + 2.0f, std::fabs(p.x - centreX) - 1.5f) - 2.0f;
                          d = SmoothMin(d, branch, 3);
                      }
                      return d;
                  });
    const int teeth = 16;
    for (int i = 0; i < teeth; ++i)
    {
        const float t = -0.94f + 1.88f * (i + 0.5f) / teeth;
        const float r = 3.4f + 1.4f * t * t;
        const Vec top = DentalArch(t, -32, 0.97f), bottom = DentalArch(t, -43, 0.97f);
        g.PaintGraded(
            AroundSegment(top, bottom, r + 2), TOOTH, 30, 2.5f,
            [&](Vec p) { return Capsule(p, top, bottom, r); }, 2.5f);
        const Vec lowTop = DentalArch(t, -50, 1.0f), lowBottom = DentalArch(t, -62, 1.04f);
        g.PaintGraded(
            AroundSegment(lowTop, lowBottom, r + 2), TOOTH, 30, 2.5f,
            [&](Vec p) { return Capsule(p, lowTop, lowBottom, r * 0.9f); }, 2.5f);
    }

    // Neck: vertebrae with discs and arches, the spinal cord.
    for (int i = 0; i < 7; ++i)
    {
        const float y = -124.0f + i * 12.0f;
        const Vec c = {0, y, -26};
        g.Paint(Around(c, {13, 8, 13}), DISC,
                [&](Vec p) {
                    return Cylinder(p, c - Vec{0, 6, 0}, c + Vec{0, 6, 0}, 9.5f);
                });
        const Vec ring = {0, y, -44};
        g.PaintGraded(
            Around(c + Vec{0, -4, -20}, {22, 12, 36}), BONE, 45, 3,
            [&](Vec p)
            {
                const float body = Cylinder(p, c - Vec{0, 4, 0}, c + Vec{0, 4, 0}, 10.5f);
                const float tube = Cylinder(p, ring - Vec{0, 3, 0}, ring + Vec{0, 3, 0}, 11.0f);
                const float arch = std::max(tube, -(tube + 5.0f));
                const float spine = Capsule(p, ring + Vec{0, 0, -10}, ring + Vec{0, -6, -24}, 3.0f);
                return SmoothMin(SmoothMin(body, arch, 2), spine, 3);
            });
    }
    g.Paint(AroundSegment({0, -128, -44}, {0, -40, -40}, 8), BRAIN,
            [&](Vec p) {
                return Capsule(p, {0, -140, -44}, {0, -40, -40}, 5.0f);
            });

    return g.ToBytes(4.0f, 1);
}

Plot HeadPlot()
{
    Plot p;
    // Skin pale pink and faint, bone ivory, teeth white; fat, brain and air hidden.
    p.r = {{0, 0}, {40, 0}, {60, 0.95f}, {95, 0.95f}, {160, 1}, {255, 1}};
    p.g = {{0, 0}, {40, 0}, {60, 0.62f}, {95, 0.62f}, {160, 0.93f}, {255, 1}};
    p.b = {{0, 0}, {40, 0}, {60, 0.52f}, {95, 0.52f}, {160, 0.78f}, {255, 1}};
    p.a = {{0, 0},   {56, 0},      {64, 0.024f}, {82, 0.024f}, {90, 0},
           {125, 0}, {165, 0.22f}, {235, 0.22f}, {255, 0.4f}};
    return p;
}

// ---------------------------------------------------------------------------------------------
// Data set 2: an air-cooled four-cylinder engine, 256 x 256 x 113, crankshaft along x, cylinders up
// (y).

// Sample values, chosen so that the large aluminium surfaces (air to aluminium) cross no other
// material's range: oil lowest, then aluminium, the covers, the iron liners and pistons, steel.
constexpr float OIL = 40, ALUMINIUM = 100, COVER = 140, IRON = 185, STEEL = 230;

// A hollow tube along the segment: outer radius r, wall thickness wall.
float Tube(Vec p, Vec a, Vec b, float r, float wall)
{
    const float d = Capsule(p, a, b, r);
    return std::max(d, -(d + wall));
}

std::vector<uint8_t> MakeEngine()
{
    Grid g(256, 256, 113);
    const float cylinders[4] = {-81, -27, 27, 81};
    const float boreRadius = 21, crankY = -60, crankRadius = 20, rodLength = 76;
    const float crankAngle[4] = {0.7f, 3.84f, 3.84f, 0.7f};  // radians, 1 and 4 near the top

    // Aluminium: finned cylinder block, crankcase, sump and cylinder head, in one piece. Repeated
    // features (fins, bosses, bores, bearing walls) only test the nearest one.
    const float walls[5] = {-108, -54, 0, 54, 108};
    g.PaintGraded(g.All(), ALUMINIUM, 25, 4,
                  [&](Vec p)
                  {
                      const int cyl = Nearest(p.x, -81, 54, 4), wall = Nearest(p.x, -108, 54, 5);
                      const float cx = cylinders[cyl], wx = walls[wall],
                                  bz = p.z < 0 ? -31.0f : 31.0f;
                      float d = Box(p, {0, 12, 0}, {110, 40, 32}, 6);  // cylinder block
                      d = std::min(d, Box(p, {0, -22.0f + 8.5f * Nearest(p.y, -22, 8.5f, 9), 0},
                                          {116, 1.6f, 43}, 1.5f));                  // fins
                      d = SmoothMin(d, Box(p, {0, -64, 0}, {116, 36, 42}, 10), 4);  // crankcase
                      d = SmoothMin(d, Box(p, {0, -110, 0}, {100, 14, 36}, 8), 4);  // sump
                      d = SmoothMin(d, Box(p, {0, 68, 0}, {114, 16, 36}, 5), 2);    // cylinder head
                      d = SmoothMin(d, CylinderY(p, wx, bz, 60, 86, 6), 2);         // bolt bosses
                      // Hollows: crankcase and sump inside (the main bearing walls stay), the
                      // bores, the combustion chambers, the ports.
                      float hollow = std::max(Box(p, {0, -78, 0}, {106, 44, 32}, 8),
                                              5.0f - std::fabs(p.x - wx));
                      hollow = std::min(hollow, Box(p, {0, -108, 0}, {94, 12, 30}, 6));
                      hollow = std::min(hollow, CylinderY(p, cx, 0, -34, 53, boreRadius));
                      hollow = std::min(hollow, Ellipsoid(p, {cx, 52, 0}, {19, 7, 19}));
                      hollow = std::min(hollow, Capsule(p, {cx, 60, -10}, {cx, 72, -40}, 6));
                      hollow = std::min(hollow, Capsule(p, {cx, 60, 10}, {cx, 70, 40}, 6));
                      return std::max(d, -hollow);
                  });
    // Oil in the sump.
    g.Paint({{-96, -122, -34}, {96, -112, 34}}, OIL,
            [&](Vec p) {
                return std::max(Box(p, {0, -108, 0}, {93, 11, 29}, 5), p.y + 113.0f);
            });

    // Iron pistons in the bores, each with its connecting rod.
    for (int i = 0; i < 4; ++i)
    {
        const float x = cylinders[i];
        const float angle = crankAngle[i];
        const Vec crankPin = {x, crankY + crankRadius * std::cos(angle),
                              crankRadius * std::sin(angle)};
        const float pinY = crankPin.y + std::sqrt(rodLength * rodLength - crankPin.z * crankPin.z);
        const Vec pin = {x, pinY, 0};
        g.PaintGraded(Around(pin + Vec{0, 2, 0}, {22, 18, 22}), IRON, 15, 3,
                      [&](Vec p)
                      {
                          float d = CylinderY(p, x, 0, pin.y - 12, pin.y + 14, boreRadius - 1);
                          for (float ring : {8.0f, 11.5f})  // ring grooves
                              d = std::max(d, std::min(0.8f - std::fabs(p.y - pin.y - ring),
                                                       Length(Vec{p.x - x, 0, p.z}) - 18.5f));
                          return d;
                      });
        // Connecting rod with its big end around the crank pin, and the piston pin.
        g.PaintGraded(
            AroundSegment(pin, crankPin, 14), STEEL, 20, 3,
            [&](Vec p)
            {
                float d = RoundCone(p, crankPin, pin, 7, 4.5f);
                d = SmoothMin(d, Cylinder(p, crankPin - Vec{7, 0, 0}, crankPin + Vec{7, 0, 0}, 12),
                              3);
                d = std::max(d, -Cylinder(p, crankPin - Vec{9, 0, 0}, crankPin + Vec{9, 0, 0}, 8));
                return std::min(d, Cylinder(p, pin - Vec{14, 0, 0}, pin + Vec{14, 0, 0}, 4.5f));
            });
    }

    // Crankshaft: main journals, webs with counterweights, crank pins, the pulley and the flywheel.
    g.PaintGraded(AroundSegment({-127, crankY, 0}, {127, crankY, 0}, 10), STEEL, 20, 3,
                  [&](Vec p) {
                      return Cylinder(p, {-126, crankY, 0}, {126, crankY, 0}, 9.5f);
                  });
    for (int i = 0; i < 4; ++i)
    {
        const float x = cylinders[i], angle = crankAngle[i];
        const Vec dir = {0, std::cos(angle), std::sin(angle)};
        const Vec crankPin = Vec{x, crankY, 0} + dir * crankRadius;
        g.PaintGraded(
            Around({x, crankY, 0}, {19, 31, 31}), STEEL, 20, 3,
            [&](Vec p)
            {
                float d = Cylinder(p, crankPin - Vec{12, 0, 0}, crankPin + Vec{12, 0, 0}, 8);
                for (float side : {-1.0f, 1.0f})
                {
                    // Web: from the pin to a counterweight opposite it.
                    const float wx = x + side * 15.0f;
                    const Vec centre = {wx, crankY, 0};
                    float web = Capsule(p, centre + dir * crankRadius, centre - dir * 6.0f, 10.0f);
                    web = SmoothMin(
                        web, Cylinder(p, centre - dir * 2.0f, centre - dir * 14.0f, 20.0f), 2);
                    d = std::min(d, std::max(web, std::fabs(p.x - wx) - 3.5f));
                }
                return d;
            });
    }
    g.PaintGraded(Around({-122, crankY, 0}, {6, 25, 25}), STEEL, 20, 3,
                  [&](Vec p)
                  {
                      const float pulley = Cylinder(p, {-127, crankY, 0}, {-117, crankY, 0}, 24);
                      const float groove = std::max(2.0f - std::fabs(p.x + 122.0f),
                                                    20.0f - Length(Vec{0, p.y - crankY, p.z}));
                      return std::max(pulley, -groove);
                  });
    g.PaintGraded(Around({122, crankY, 0}, {5, 47, 47}), STEEL, 20, 3,
                  [&](Vec p) {
                      return Cylinder(p, {118, crankY, 0}, {126, crankY, 0}, 46);
                  });

    // Cylinder head internals: valves, camshafts with their cams, spark plugs, head bolts.
    for (float x : cylinders)
    {
        for (float z : {-9.0f, 9.0f})
        {
            const Vec top = {x, 92, z * 1.3f};
            g.PaintGraded(
                AroundSegment({x, 49, z}, top, 8), STEEL, 20, 2,
                [&](Vec p)
                {
                    return std::min(Capsule(p, {x, 50, z}, top, 1.8f),
                                    Cylinder(p, {x, 49.5f, z}, {x, 52.5f, z}, 7.0f));
                },
                2.5f);
        }
        g.PaintGraded(
            AroundSegment({x, 54, 0}, {x, 116, 0}, 6), STEEL, 20, 2,
            [&](Vec p)
            {
                return std::min(Cylinder(p, {x, 54, 0}, {x, 100, 0}, 3.5f),
                                Cylinder(p, {x, 100, 0}, {x, 116, 0}, 5.0f));
            },
            2.5f);
    }
    for (float z : {-14.0f, 14.0f})
        g.PaintGraded(
            AroundSegment({-116, 96, z}, {116, 96, z}, 8), STEEL, 20, 2,
            [&](Vec p)
            {
                float d = Cylinder(p, {-116, 96, z}, {116, 96, z}, 4);
                for (float x : cylinders)
                    d = std::min(d, std::max(Ellipsoid(p, {x, 98, z}, {40, 7, 6}),
                                             std::fabs(p.x - x - z * 0.2f) - 3.5f));
                return d;
            },
            2.5f);
    for (float x : {-108.0f, -54.0f, 0.0f, 54.0f, 108.0f})
        for (float z : {-31.0f, 31.0f})
            g.PaintGraded(
                AroundSegment({x, 44, z}, {x, 90, z}, 6), STEEL, 20, 2,
                [&](Vec p)
                {
                    return std::min(Cylinder(p, {x, 44, z}, {x, 86, z}, 2.5f),
                                    Cylinder(p, {x, 86, z}, {x, 90, z}, 5.0f));
                },
                2.5f);

    // Valve cover (around the camshafts and the plugs) and intake manifold at the back.
    g.PaintGraded(
        {{-116, 82, -34}, {116, 112, 34}}, COVER, 15, 2,
        [&](Vec p)
        {
            const float cover = Box(p, {0, 96, 0}, {108, 13, 25}, 9);
            float d = std::max(cover, -(cover + 3.0f));
            for (float x : cylinders)
                d = std::max(d, -Cylinder(p, {x, 80, 0}, {x, 120, 0}, 6.5f));
            return d;
        },
        2.5f);
    g.PaintGraded(
        {{-112, 30, -56}, {112, 80, -30}}, COVER, 15, 2,
        [&](Vec p)
        {
            const float plenum = Box(p, {0, 40, -47}, {96, 10, 7}, 5);
            float d = std::max(plenum, -(plenum + 2.5f));
            for (float x : cylinders)
                d = SmoothMin(d, Tube(p, {x, 70, -36}, {x, 46, -47}, 6, 2.5f), 2);
            return d;
        },
        2.5f);
    // Exhaust: four steel pipes from the front ports into a collector along the block.
    g.PaintGraded(
        {{-128, 10, 30}, {128, 80, 56}}, STEEL, 20, 2,
        [&](Vec p)
        {
            float d = Tube(p, {-40, 22, 47}, {127, 22, 47}, 6.5f, 3);
            for (float x : cylinders)
                d = SmoothMin(d, Tube(p, {x, 70, 38}, {x * 0.5f + 10, 22, 47}, 6, 3), 2);
            return d;
        },
        2.5f);

    return g.ToBytes(4.0f, 2);
}

Plot EnginePlot()
{
    Plot p;
    // Oil amber, aluminium pale blue and translucent, covers green, iron bronze, steel orange.
    p.r = {{0, 0},      {30, 0.9f},   {55, 0.9f},   {62, 0.55f}, {118, 0.55f}, {122, 0.2f},
           {160, 0.2f}, {164, 0.85f}, {208, 0.85f}, {212, 1},    {255, 1}};
    p.g = {{0, 0},      {30, 0.6f},  {55, 0.6f},  {62, 0.7f},   {118, 0.7f}, {122, 0.8f},
           {160, 0.8f}, {164, 0.6f}, {208, 0.6f}, {212, 0.45f}, {255, 0.4f}};
    p.b = {{0, 0},      {30, 0.1f},   {55, 0.1f},   {62, 0.95f}, {118, 0.95f}, {122, 0.3f},
           {160, 0.3f}, {164, 0.35f}, {208, 0.35f}, {212, 0.1f}, {255, 0.1f}};
    p.a = {{0, 0},      {34, 0},      {38, 0.02f},  {44, 0.02f},  {48, 0},      {66, 0},
           {76, 0.03f}, {112, 0.03f}, {118, 0},     {122, 0},     {128, 0.1f},  {150, 0.1f},
           {156, 0},    {164, 0},     {172, 0.25f}, {205, 0.25f}, {214, 0.35f}, {255, 0.35f}};
    return p;
}

// ---------------------------------------------------------------------------------------------
// Data set 3: a caffeine molecule, 120 x 120 x 64, 10 samples per angstrom, ring plane facing +z:
// a ball-and-stick model inside a faint cloud of electron density. Small enough to keep in the
// repository.

constexpr float CLOUD = 60, STICK = 100, HYDROGEN = 125, CARBON = 160, NITROGEN = 195, OXYGEN = 235;

struct Atom
{
    char element;
    Vec position;  // angstrom
};

std::vector<Atom> CaffeineAtoms()
{
    // Purine frame: a regular hexagon (N1 C2 N3 C4 C5 C6) and a regular pentagon (C4 C5 N7 C8 N9)
    // sharing the C4-C5 edge, bond length 1.4 angstrom, in the z = 0 plane.
    const float pi = 3.14159265f, ring = 1.4f;
    auto polar = [](float angleDeg, float r)
    {
        const float a = angleDeg * 3.14159265f / 180.0f;
        return Vec{std::cos(a) * r, std::sin(a) * r, 0};
    };
    const Vec C5 = polar(30, ring), C6 = polar(90, ring), N1 = polar(150, ring),
              C2 = polar(210, ring), N3 = polar(270, ring), C4 = polar(330, ring);
    const float pentagonRadius = ring / (2.0f * std::sin(pi / 5.0f));
    const Vec pentagonCentre = {ring * std::cos(pi / 6.0f) + ring / (2.0f * std::tan(pi / 5.0f)), 0,
                                0};
    const Vec N7 = pentagonCentre + polar(72, pentagonRadius),
              C8 = pentagonCentre + polar(0, pentagonRadius),
              N9 = pentagonCentre + polar(288, pentagonRadius);
    std::vector<Atom> atoms = {{'N', N1}, {'C', C2}, {'N', N3}, {'C', C4}, {'C', C5},
                               {'C', C6}, {'N', N7}, {'C', C8}, {'N', N9}};
    atoms.push_back({'O', C6 + polar(90, 1.23f)});
    atoms.push_back({'O', C2 + polar(210, 1.23f)});
    atoms.push_back({'H', C8 + polar(0, 1.08f)});
    // Methyl groups on N1, N3 and N7, each with three hydrogens in a tetrahedral arrangement.
    const std::pair<Vec, float> methyls[] = {{N1, 150.0f}, {N3, 270.0f}, {N7, 72.0f}};
    for (const auto& [nitrogen, angle] : methyls)
    {
        const Vec u = polar(angle, 1.0f);
        const Vec carbon = nitrogen + u * 1.47f;
        atoms.push_back({'C', carbon});
        const Vec v = {-u.y, u.x, 0}, w = {0, 0, 1};
        for (int k = 0; k < 3; ++k)
        {
            const float phi = (90.0f + 120.0f * k) * pi / 180.0f;
            atoms.push_back(
                {'H',
                 carbon + (u * 0.334f + (v * std::cos(phi) + w * std::sin(phi)) * 0.943f) * 1.09f});
        }
    }
    return atoms;
}

std::vector<uint8_t> MakeCaffeine()
{
    Grid g(120, 120, 64);
    const float scale = 10.0f;
    const Vec shift = {-0.45f, 0.15f, 0};
    std::vector<Atom> atoms = CaffeineAtoms();
    for (Atom& a : atoms)
        a.position = (a.position + shift) * scale;

    // Electron density: a Gaussian per atom, heavier atoms denser, mapped softly into 0..CLOUD.
    g.PaintWith(
        g.All(), [](Vec) { return -10.0f; },
        [&](Vec p, float)
        {
            float rho = 0;
            for (const Atom& a : atoms)
            {
                const float sigma = (a.element == 'H' ? 0.55f : 0.7f) * scale;
                const float weight = a.element == 'H'   ? 1.0f
                                     : a.element == 'C' ? 4.0f
                                     : a.element == 'N' ? 5.0f
                                                        : 6.0f;
                const Vec d = p - a.position;
                const float r2 = Dot(d, d) / (2 * sigma * sigma);
                if (r2 < 12.0f)
                    rho += weight * std::exp(-r2);
            }
            return CLOUD * (1.0f - std::exp(-rho / 2.0f));
        });

    // Sticks: single bonds as one rod, double bonds as two thinner rods side by side in the plane.
    auto bonded = [&](size_t i, size_t j)
    {
        const float length = Length(atoms[i].position - atoms[j].position) / scale;
        const bool hydrogen = atoms[i].element == 'H' || atoms[j].element == 'H';
        return length < (hydrogen ? 1.2f : 1.6f) &&
               !(atoms[i].element == 'H' && atoms[j].element == 'H');
    };
    auto isDouble = [&](size_t i, size_t j)
    {
        const char a = atoms[i].element, b = atoms[j].element;
        // C=O, C4=C5 and C8=N9 (atoms 3-4 and 7-8 in the list).
        return (a == 'O' || b == 'O') || (i == 3 && j == 4) || (i == 7 && j == 8);
    };
    for (size_t i = 0; i < atoms.size(); ++i)
        for (size_t j = i + 1; j < atoms.size(); ++j)
        {
            if (!bonded(i, j))
                continue;
            const Vec a = atoms[i].position, b = atoms[j].position;
            if (isDouble(i, j))
            {
                const Vec along = (b - a) * (1.0f / Length(b - a));
                const Vec side = Vec{-along.y, along.x, 0} * 2.0f;
                for (float s : {-1.0f, 1.0f})
                    g.PaintGraded(
                        AroundSegment(a + side * s, b + side * s, 3), STICK, 10, 1.5f,
                        [&](Vec p) { return Capsule(p, a + side * s, b + side * s, 1.5f); }, 2);
            }
            else
                g.PaintGraded(
                    AroundSegment(a, b, 4), STICK, 10, 2,
                    [&](Vec p) { return Capsule(p, a, b, 2.2f); }, 2);
        }

    // Balls.
    for (const Atom& a : atoms)
    {
        const float radius = a.element == 'H' ? 3.4f : a.element == 'C' ? 5.0f : 4.8f;
        const float value = a.element == 'H'   ? HYDROGEN
                            : a.element == 'C' ? CARBON
                            : a.element == 'N' ? NITROGEN
                                               : OXYGEN;
        g.PaintGraded(
            Around(a.position, {radius, radius, radius}), value, 6, 3,
            [&](Vec p) { return Sphere(p, a.position, radius); }, 1.2f);
    }
    return g.ToBytes(2.0f, 3);
}

Plot CaffeinePlot()
{
    Plot p;
    // Cloud pale blue and faint; sticks light grey; hydrogen white, carbon dark grey, nitrogen
    // blue, oxygen red.
    p.r = {{0, 0},      {10, 0.5f},  {55, 0.5f},  {80, 0.8f},  {112, 0.8f}, {115, 1}, {138, 1},
           {142, 0.4f}, {176, 0.4f}, {180, 0.2f}, {212, 0.2f}, {216, 1},    {255, 1}};
    p.g = {{0, 0},       {10, 0.7f},   {55, 0.7f},  {80, 0.8f},  {112, 0.8f},
           {115, 1},     {138, 1},     {142, 0.4f}, {176, 0.4f}, {180, 0.35f},
           {212, 0.35f}, {216, 0.15f}, {255, 0.15f}};
    p.b = {{0, 0},       {10, 1},      {55, 1},  {80, 0.8f}, {112, 0.8f}, {115, 1},   {138, 1},
           {142, 0.45f}, {176, 0.45f}, {180, 1}, {212, 1},   {216, 0.1f}, {255, 0.1f}};
    p.a = {{0, 0},       {14, 0},      {20, 0.012f}, {40, 0.012f}, {48, 0},      {84, 0},
           {90, 0.15f},  {108, 0.15f}, {112, 0},     {114, 0},     {118, 0.12f}, {134, 0.12f},
           {138, 0},     {144, 0},     {148, 0.12f}, {170, 0.12f}, {175, 0},     {180, 0},
           {184, 0.45f}, {206, 0.45f}, {211, 0},     {218, 0},     {222, 0.5f},  {255, 0.5f}};
    return p;
}

// ---------------------------------------------------------------------------------------------
// Files.

bool ReadFile(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    content = s.str();
    return true;
}

// Writes the file unless it already holds exactly this content. Returns false on a write error.
bool WriteIfChanged(const std::string& path, const std::string& content, bool& written)
{
    std::string old;
    written = false;
    if (ReadFile(path, old) && old == content)
        return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
    out.close();
    if (!out)
    {
        std::cerr << "MakeDataSets: cannot write " << path << "\n";
        return false;
    }
    written = true;
    return true;
}

long long FileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<long long>(in.tellg()) : -1;
}

struct DataSet
{
    std::string name;
    std::string description;
    int w, h, d;
    std::function<std::vector<uint8_t>()> make;
    std::function<Plot()> plot;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: MakeDataSets <folder>\n";
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::error_code error;
    std::filesystem::create_directories(folder, error);

    const std::vector<DataSet> dataSets = {
        {"head", "A human head: skin, skull, brain, eyes, teeth and neck vertebrae", 256, 256, 256,
         MakeHead, HeadPlot},
        {"engine", "An air-cooled four-cylinder engine with pistons, crankshaft and valves", 256,
         256, 113, MakeEngine, EnginePlot},
        {"caffeine", "A caffeine molecule: ball-and-stick model in its electron cloud", 120, 120,
         64, MakeCaffeine, CaffeinePlot},
    };

    // The stamp file records the generator version of every raw file written.
    const std::string stampPath = folder + ".generated";
    std::map<std::string, int> stamps;
    {
        std::ifstream in(stampPath);
        std::string name;
        int version;
        while (in >> name >> version)
            stamps[name] = version;
    }

    bool ok = true;
    for (const DataSet& set : dataSets)
    {
        const auto start = std::chrono::steady_clock::now();
        const std::string rawName = set.name + ".raw";
        const long long size = static_cast<long long>(set.w) * set.h * set.d;
        bool written = false;
        std::string action = "up to date";
        if (stamps.count(rawName) == 0 || stamps[rawName] != GENERATOR_VERSION ||
            FileSize(folder + rawName) != size)
        {
            const std::vector<uint8_t> samples = set.make();
            if (WriteIfChanged(folder + rawName, std::string(samples.begin(), samples.end()),
                               written))
                stamps[rawName] = GENERATOR_VERSION;
            else
                ok = false;
            action = written ? "written" : "unchanged";
        }
        std::ostringstream vt;
        vt << "# " << set.description << " (MakeDataSets " << GENERATOR_VERSION << ")\n"
           << "1\n"
           << set.w << " " << set.h << " " << set.d << " 1\n"
           << "RAW " << rawName << "\n";
        bool vtWritten = false, plotWritten = false;
        ok = WriteIfChanged(folder + set.name + ".vt", vt.str(), vtWritten) && ok;
        ok = WriteIfChanged(folder + set.name + ".plot", PlotText(set.plot()), plotWritten) && ok;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("MakeDataSets: %s %dx%dx%d: raw %s%s%s (%.2f s)\n", set.name.c_str(), set.w,
                    set.h, set.d, action.c_str(), vtWritten ? ", .vt written" : "",
                    plotWritten ? ", .plot written" : "", seconds);
    }

    std::ostringstream stampText;
    for (const auto& [name, version] : stamps)
        stampText << name << " " << version << "\n";
    bool written = false;
    ok = WriteIfChanged(stampPath, stampText.str(), written) && ok;
    return ok ? 0 : 1;
}
