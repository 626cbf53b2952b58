// Half-angle slicing for shadows: the slicing direction, the compositing order and the light's
// projection.
#include "HalfAngle.h"

#include <algorithm>
#include <cmath>

namespace
{

bool IsDirection(const Vector3& v)
{
    const float length = Length(v);
    return length > 0.0f && std::isfinite(length);
}

Vector3 Sum(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

}  // namespace

HalfAngleSlicing HalfAngle(const Vector3& viewDirection, const Vector3& lightDirection)
{
    HalfAngleSlicing slicing;
    const Vector3 view = IsDirection(viewDirection) ? Normalize(viewDirection)
                                                    : Vector3(0.0f, 0.0f, -1.0f);
    slicing.sliceDirection = view;
    slicing.lightTravel = view;
    if (!IsDirection(lightDirection))
        return slicing;
    const Vector3 travel = -Normalize(lightDirection);
    slicing.lightTravel = travel;
    slicing.frontToBack = Dot(travel, view) >= 0.0f;
    // The sum of two unit vectors at most 90 degrees apart is at least sqrt 2 long: never 0.
    const Vector3 half = slicing.frontToBack ? Sum(view, travel) : Sum(travel, -view);
    // A light along the view (or against it) slices exactly as the view does, not a rounding
    // apart: the picture is then the unshadowed one.
    const float along = std::fabs(Dot(travel, view));
    slicing.sliceDirection = along > 1.0f - 1e-6f ? (slicing.frontToBack ? view : -view)
                                                  : Normalize(half);
    const float cosine = std::fabs(Dot(slicing.sliceDirection, view));
    slicing.rayStretch = 1.0f / std::max(cosine, 0.5f);
    return slicing;
}

void LightProjection(const Vector3& lightTravel, float radius, float matrix[16])
{
    const Vector3 l = Normalize(lightTravel);
    // Any axis not close to the light's gives a right axis perpendicular to it.
    const Vector3 axis =
        std::fabs(l.y) < 0.9f ? Vector3(0.0f, 1.0f, 0.0f) : Vector3(1.0f, 0.0f, 0.0f);
    const Vector3 right = Normalize(Cross(l, axis));
    const Vector3 up = Cross(right, l);
    const float s = 1.0f / radius;
    // Rows: right, up and the light's way, each scaled; column-major storage.
    const Vector3 rows[3] = {right * s, up * s, l * s};
    for (int r = 0; r < 3; ++r)
    {
        matrix[0 + r] = rows[r].x;
        matrix[4 + r] = rows[r].y;
        matrix[8 + r] = rows[r].z;
        matrix[12 + r] = 0.0f;
    }
    matrix[3] = matrix[7] = matrix[11] = 0.0f;
    matrix[15] = 1.0f;
}

int LightBufferSide(ShadowQuality quality, int viewWidth, int viewHeight, int maxSide)
{
    const int larger = std::max(std::max(viewWidth, viewHeight), 1);
    const int side = quality == ShadowQuality::Full ? larger : std::max(larger / 2, 1);
    return std::max(std::min(side, maxSide), 1);
}

float SoftShadowOffset(int planes)
{
    return SOFT_SHADOW_SPREAD / std::sqrt(static_cast<float>(std::max(planes, 1)));
}

int ShadowLagSlices(float lightRadius, int lightSide, float spacing)
{
    if (!(spacing > 0.0f) || lightSide <= 0)
        return 1;
    const float texel = 2.0f * lightRadius / static_cast<float>(lightSide);
    const float slices = std::ceil(1.5f * texel / spacing);
    return static_cast<int>(std::min(std::max(slices, 1.0f), float(MAX_SHADOW_LAG)));
}

int ShadowBatchPlanes(int planes, int lag, int maxBatches)
{
    maxBatches = std::max(maxBatches, 1);
    const int spread = (std::max(planes, 0) + maxBatches - 1) / maxBatches;
    return std::max({lag, spread, 1});
}
