// The linked cursor in the 3D view: its three axis lines over the frame, and the view's rays
// for picking.
#include <GL/glew.h>

#include "HalcosaRenderer.h"
#include "RendererOverlay.h"

namespace
{

// Half the length of each line, in cube units (the cube spans 2), and its colour: that of the
// slice views' cursor.
const float CURSOR_HALF_LENGTH = 0.12f;
const float CURSOR_RGB[3] = {1.0f, 0.86f, 0.0f};

}  // namespace

void OverlayPainter::DrawCursor() const
{
    glLineWidth(2.0f);
    glColor4f(CURSOR_RGB[0], CURSOR_RGB[1], CURSOR_RGB[2], 1.0f);
    glBegin(GL_LINES);
    const float p[3] = {cursor.x, cursor.y, cursor.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        float a[3] = {p[0], p[1], p[2]};
        float b[3] = {p[0], p[1], p[2]};
        a[axis] -= CURSOR_HALF_LENGTH;
        b[axis] += CURSOR_HALF_LENGTH;
        glVertex3fv(a);
        glVertex3fv(b);
    }
    glEnd();
}

void HalcosaRenderer::SetCursorPoint(const Point3& point)
{
    overlay.SetCursor(point);
    framePolicy.NoteChange();
}

void HalcosaRenderer::ClearCursorPoint()
{
    if (!overlay.HasCursor())
        return;
    overlay.ClearCursor();
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetShowCursor(bool show)
{
    overlay.SetShowCursor(show);
    framePolicy.NoteChange();
}

void HalcosaRenderer::ViewRay(int x, int y, Point3* origin, Vector3* direction) const
{
    // The canvas's frustum (Matrix4::SetPerspective): at distance 1 in front of the eye the
    // view spans aspect across and 1 up.
    const float w = static_cast<float>(width > 0 ? width : 1);
    const float h = static_cast<float>(height > 0 ? height : 1);
    const float across = ((static_cast<float>(x) + 0.5f) / w - 0.5f) * (w / h);
    const float up = 0.5f - (static_cast<float>(y) + 0.5f) / h;
    const Vector3& r = camera.GetRight();
    const Vector3& u = camera.GetUp();
    const Vector3& f = camera.GetForward();
    *origin = camera.GetPosition();
    *direction = Vector3(r.x * across + u.x * up + f.x, r.y * across + u.y * up + f.y,
                         r.z * across + u.z * up + f.z);
}
