// Loading the canvas's perspective projection.
#include "Projection.h"

#include <GL/glew.h>

#include "MathCommon.h"

// Turns a pixel size into the viewport and a matching fixed-function projection matrix.
void LoadProjection(int width, int height)
{
    glViewport(0, 0, width, height);
    Matrix4 projection;
    projection.SetPerspective(static_cast<float>(width), static_cast<float>(height), 1.0f, 100.0f);
    float columnMajor[16];
    projection.ToColumnMajor(columnMajor);
    glMatrixMode(GL_PROJECTION);
    // Without this reset glMultMatrixf would multiply each projection onto the previous one.
    glLoadIdentity();
    glMultMatrixf(columnMajor);
}
