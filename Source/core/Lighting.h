// The volume's light: where it comes from, how strong each of its terms is, and the vectors
// the shaders get for a camera.
#pragma once

#include "Camera.h"
#include "MathCommon.h"

// Limits of the strengths and of the shininess (the panel's fields and the command line).
constexpr float MAX_LIGHT_STRENGTH = 4.0f;
constexpr float MIN_SHININESS = 1.0f;
constexpr float MAX_SHININESS = 256.0f;

// A sample is lit by Blinn-Phong with one directional light:
//   colour = ambient + diffuse x light x tf.rgb x mix(1, n.L, w) + specular x light x (n.H)^s x w
// with n the sample's normal, L the light's direction, H the half vector between L and the
// direction towards the eye, s the shininess and w the shading weight of the gradient (see
// the shaders): 1 on surfaces, 0 where the gradient is 0, where the sample keeps the
// transfer function's colour as if it faced the light. Negative values of n.H count as 0.
// The defaults are the picture the program always drew: a grey ambient of 0.1, the full
// diffuse term, no specular highlight, the light along +z in the volume's coordinates.
struct LightSettings
{
    // In the volume's coordinates, or with followsView in the view's: x to the right of the
    // picture, y up, z towards the viewer. Not normalised (the shader gets it as it is).
    Vector3 direction{0.0f, 0.0f, 1.0f};
    // Off by default: the direction fields keep the meaning they always had (and saved
    // settings and earlier pictures with them).
    bool followsView = false;
    float ambient = 0.1f;     // 0..MAX_LIGHT_STRENGTH, grey added to every lit sample
    float diffuse = 1.0f;     // 0..MAX_LIGHT_STRENGTH
    float specular = 0.0f;    // 0..MAX_LIGHT_STRENGTH; 0 turns the highlight off
    float shininess = 32.0f;  // MIN_SHININESS..MAX_SHININESS, the exponent of n.H

    bool operator==(const LightSettings& o) const
    {
        return direction.x == o.direction.x && direction.y == o.direction.y &&
               direction.z == o.direction.z && followsView == o.followsView &&
               ambient == o.ambient && diffuse == o.diffuse && specular == o.specular &&
               shininess == o.shininess;
    }
    bool operator!=(const LightSettings& o) const { return !(*this == o); }
};

// The light's direction in the volume's coordinates for the camera: the direction itself, or
// with followsView the direction turned from the view's axes (the camera's right, up and
// backward) into the volume's. The length stays as it was.
Vector3 LightInVolume(const LightSettings& light, const Camera& camera);

// The unit half vector between the light's direction (in the volume's coordinates, any
// length) and the direction towards the eye (the camera's backward axis). A light straight
// from behind the volume (light and eye opposite), or a zero light, has no half vector: the
// eye's direction stands in for it, so the highlight is never NaN.
Vector3 HalfVector(const Vector3& lightInVolume, const Camera& camera);

// The settings with every strength and the shininess brought into their ranges (a NaN
// becomes the default).
LightSettings ClampLight(const LightSettings& light);
