// The light's vectors for a camera, and its settings kept in range.
#include "Lighting.h"

#include <cmath>

namespace
{

// NaN is tested first because both comparisons in Clamp are false for it and would let it through.
// Infinities end at a bound.
float InRange(float value, float lo, float hi, float fallback)
{
    return std::isnan(value) ? fallback : Clamp(value, lo, hi);
}

Vector3 Sum(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

}  // namespace

Vector3 LightInVolume(const LightSettings& light, const Camera& camera)
{
    if (!light.followsView)
        return light.direction;
    // The view's z points to the viewer but the camera's forward points away, hence the minus: (0,
    // 0, 1) gives the reversed forward axis.
    const Vector3& d = light.direction;
    return Sum(Sum(camera.GetRight() * d.x, camera.GetUp() * d.y), camera.GetForward() * -d.z);
}

Vector3 HalfVector(const Vector3& lightInVolume, const Camera& camera)
{
    const Vector3 eye = -camera.GetForward();
    const float length = Length(lightInVolume);
    // Written as a negation so that a NaN length also takes this way out, before the division.
    if (!(length > 0.0f))
        return eye;
    const Vector3 sum = Sum(lightInVolume / length, eye);
    // Nearly opposite: the sum is all rounding and its direction means nothing.
    if (LengthSquared(sum) < 1e-8f)
        return eye;
    return Normalize(sum);
}

LightSettings ClampLight(const LightSettings& light)
{
    // Supplies the fallbacks for NaN. The direction and followsView pass through unchanged.
    const LightSettings defaults;
    LightSettings out = light;
    out.ambient = InRange(light.ambient, 0.0f, MAX_LIGHT_STRENGTH, defaults.ambient);
    out.diffuse = InRange(light.diffuse, 0.0f, MAX_LIGHT_STRENGTH, defaults.diffuse);
    out.specular = InRange(light.specular, 0.0f, MAX_LIGHT_STRENGTH, defaults.specular);
    out.shininess = InRange(light.shininess, MIN_SHININESS, MAX_SHININESS, defaults.shininess);
    return out;
}
