// The viewer: an eye orbiting the origin that looks at a fixed target, with a bounded zoom; the
// camera the view starts with and the views along the volume's axes.
#pragma once

#include "MathCommon.h"
#include "VolumePlacement.h"

// Needs no GL context: the renderer loads GetViewMatrix() as its model-view matrix and hands
// GetViewDirection() to the cube's slicing planes.
class Camera
{
public:
    // Eye (0, 1, 5) looking at the origin with y up; minimum distance 0.
    Camera();

    // Places the eye and the target. `up` only serves to find the right axis; the stored up
    // axis is made perpendicular to the line of sight. eye must differ from target and the
    // line of sight must not be parallel to `up`.
    void LookAt(const Point3& eye, const Point3& target, const Vector3& up);

    // Places the eye and the target with the axes exactly as given, for a camera saved earlier
    // (LookAt would recompute them, a last bit apart). The axes must be the unit, mutually
    // perpendicular right, up and forward (towards the target) of such a camera.
    void RestoreAxes(const Point3& eye, const Point3& target, const Vector3& right,
                     const Vector3& up, const Vector3& forward);

    // Radius of the sphere around the target that Zoom keeps the eye out of.
    void SetMinDistance(float d) { minDistance = d; }

    // Unit vector from the eye towards the target (into the scene).
    Vector3 GetViewDirection() const { return forward; }

    // Row-major world-to-eye transform; the eye looks down its negative z axis.
    Matrix4 GetViewMatrix() const;

    // Turns the eye about the world's y axis through the origin by angle radians, and rebuilds
    // right from the world's y axis (which turns an upside-down view upright again). Looking
    // straight down or up, where that axis gives no right, right turns with the eye instead:
    // the picture spins about its centre, as it does with the eye just off the axis.
    void Yaw(float angle);

    // Turns the eye about the camera's own right axis through the origin by angle radians;
    // right does not change. Not limited: the eye may pass over the top.
    void Pitch(float angle);

    // Moves the eye amount units along the line of sight (positive is nearer). The eye stops on
    // the sphere of radius minDistance around the target rather than entering it or passing
    // through the target. Moving away is unlimited. Only the position changes.
    void Zoom(float amount);

    const Point3& GetPosition() const { return position; }
    const Point3& GetTarget() const { return target; }
    float GetMinDistance() const { return minDistance; }
    const Vector3& GetRight() const { return right; }
    const Vector3& GetUp() const { return up; }
    const Vector3& GetForward() const { return forward; }

private:
    Point3 position;
    Point3 target;
    float minDistance;
    Vector3 right;
    Vector3 up;
    Vector3 forward;
};

// The camera the view starts with and returns to on "Reset View": Camera() kept out of the unit
// sphere around the target (minimum distance 1).
Camera StartCamera();

// `camera` with its eye moved along its line of sight so that the sphere around the target
// holding the whole box (cube coordinates) just fits the view of the canvas's projection (see
// Matrix4::SetPerspective: vertical half-angle atan(1/2)) at width / height = aspect, in the
// narrower of its two directions. The sphere, not the box's outline, is fitted so that the box
// stays whole in the view however it is turned. The direction, target and minimum distance stay;
// the eye never comes nearer than the minimum distance, nor so near that the sphere crosses the
// projection's near plane (1 in front of the eye). aspect must be positive and finite; the
// target should be the box's centre (the data set's box is centred on the cube's).
Camera FrameBox(const Camera& camera, const VolumeBox& box, float aspect);

// The camera the view returns to on "Reset View" with a data set of that box loaded: the start
// camera's direction, framed as FrameBox does.
Camera FramedStartCamera(const VolumeBox& box, float aspect);

// The six views along the volume's axes. The axes: x towards the patient's left, y up
// (superior), z towards the viewer of the start camera (anterior).
enum class AxisView
{
    Front,   // eye on +z, up +y
    Back,    // eye on -z, up +y
    Left,    // eye on +x (the patient's left side), up +y
    Right,   // eye on -x, up +y
    Top,     // eye on +y looking down, up -z: the front at the bottom of the picture, as the W
             // key shows it when it turns the eye over the top
    Bottom,  // eye on -y looking up, up +z
};

// `camera` moved to look along the view's axis: the same target, the eye on the axis through
// the target at its present distance from it, and the view's up; the minimum distance stays.
// The eye must differ from the target.
Camera AxisViewCamera(const Camera& camera, AxisView view);
