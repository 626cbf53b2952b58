// Look-at camera: view matrix, yaw, pitch and bounded zoom; the start camera and the axis views.
#include "Camera.h"

#include <algorithm>
#include <cassert>
#include <cmath>

Camera::Camera()
    : minDistance(0.0f)
{
    LookAt(Point3(0.0f, 1.0f, 5.0f), Point3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
}

void Camera::LookAt(const Point3& eye, const Point3& target_, const Vector3& up_)
{
    position = eye;
    target = target_;
    forward = Normalize(target - position);
    right = Normalize(Cross(forward, up_));
    up = Normalize(Cross(right, forward));
}

void Camera::RestoreAxes(const Point3& eye, const Point3& target_, const Vector3& right_,
                         const Vector3& up_, const Vector3& forward_)
{
    position = eye;
    target = target_;
    right = right_;
    up = up_;
    forward = forward_;
}

Matrix4 Camera::GetViewMatrix() const
{
    Matrix4 view;
    view.SetIdentity();
    view.m[0] = right.x;
    view.m[1] = right.y;
    view.m[2] = right.z;
    view.m[3] = -Dot(right, position);
    view.m[4] = up.x;
    view.m[5] = up.y;
    view.m[6] = up.z;
    view.m[7] = -Dot(up, position);
    view.m[8] = -forward.x;
    view.m[9] = -forward.y;
    view.m[10] = -forward.z;
    view.m[11] = Dot(forward, position);
    return view;
}

void Camera::Yaw(float angle)
{
    Matrix4 rotation;
    rotation.SetRotationY(angle);
    position = rotation * position;
    forward = Normalize(target - position);
    // Looking straight up or down leaves no right axis in the horizontal plane (normalising the
    // zero vector would fill the axes with NaN): right turns with the eye, which is where the
    // rebuilt right of an eye just off the axis goes too.
    const Vector3 side = Cross(forward, Vector3(0.0f, 1.0f, 0.0f));
    if (LengthSquared(side) > 0.0f)
        right = Normalize(side);
    else
    {
        // The rotation has no translation part: it turns a direction as it turns a point.
        const Point3 turned = rotation * Point3(right.x, right.y, right.z);
        right = Normalize(turned - Point3());
    }
    up = Normalize(Cross(right, forward));
}

void Camera::Pitch(float angle)
{
    Matrix4 rotation;
    rotation.SetRotation(right, angle);
    position = rotation * position;
    forward = Normalize(target - position);
    up = Normalize(Cross(right, forward));
}

void Camera::Zoom(float amount)
{
    const Point3 candidate = position + forward * amount;
    Sphere sphere;
    sphere.center = target;
    sphere.radius = minDistance;
    // A step longer than the way to the far side of the sphere would jump over it and leave the
    // eye beyond the target, looking away from it; such a step stops on the sphere as well.
    const bool passesTarget = minDistance > 0.0f && Dot(forward, target - candidate) < 0.0f;
    if (!Inside(candidate, sphere) && !passesTarget)
    {
        position = candidate;
        return;
    }
    Ray ray;
    ray.origin = target;
    ray.direction = Normalize(-forward);
    Point3 hits[2];
    const int n = Intersect(ray, sphere, hits);
    assert(n == 1 && "n == 1");
    if (n == 1)
        position = hits[0];
}

Camera StartCamera()
{
    Camera camera;
    camera.SetMinDistance(1.0f);
    return camera;
}

Camera AxisViewCamera(const Camera& camera, AxisView view)
{
    // Where the eye lies seen from the target, and the view's up.
    Vector3 axis, up(0.0f, 1.0f, 0.0f);
    switch (view)
    {
        case AxisView::Front: axis = Vector3(0.0f, 0.0f, 1.0f); break;
        case AxisView::Back: axis = Vector3(0.0f, 0.0f, -1.0f); break;
        case AxisView::Left: axis = Vector3(1.0f, 0.0f, 0.0f); break;
        case AxisView::Right: axis = Vector3(-1.0f, 0.0f, 0.0f); break;
        case AxisView::Top:
            axis = Vector3(0.0f, 1.0f, 0.0f);
            up = Vector3(0.0f, 0.0f, -1.0f);
            break;
        case AxisView::Bottom:
            axis = Vector3(0.0f, -1.0f, 0.0f);
            up = Vector3(0.0f, 0.0f, 1.0f);
            break;
    }
    const Point3& target = camera.GetTarget();
    const float distance = Length(camera.GetPosition() - target);
    Camera result = camera;
    result.LookAt(target + axis * distance, target, up);
    return result;
}

Camera FrameBox(const Camera& camera, const VolumeBox& box, float aspect)
{
    const Point3& target = camera.GetTarget();
    // The farthest corner from the target gives the sphere's radius.
    float radius = 0.0f;
    for (int corner = 0; corner < 8; ++corner)
    {
        const Point3 p((corner & 1) ? box.max[0] : box.min[0],
                       (corner & 2) ? box.max[1] : box.min[1],
                       (corner & 4) ? box.max[2] : box.min[2]);
        radius = std::max(radius, Length(p - target));
    }
    // Half-angles of the projection: tan = 1/2 vertically and aspect/2 horizontally.
    const float halfTangent = 0.5f * std::min(1.0f, aspect);
    const float sine = halfTangent / std::sqrt(1.0f + halfTangent * halfTangent);
    // The whole sphere beyond the near plane too (distance 1 from the eye, see LoadProjection),
    // which a small box framed from its minimum distance would cross.
    const float distance = std::max({radius / sine, camera.GetMinDistance(), radius + 1.0f});
    Camera result = camera;
    result.LookAt(target + (-camera.GetForward()) * distance, target, camera.GetUp());
    return result;
}

Camera FramedStartCamera(const VolumeBox& box, float aspect)
{
    return FrameBox(StartCamera(), box, aspect);
}
