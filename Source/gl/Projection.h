// The perspective projection of the canvas and its offscreen images, loaded into OpenGL.
#pragma once

// Sets the viewport to width x height pixels and loads the canvas's perspective for that size
// (near plane 1, far plane 100; see Matrix4::SetPerspective) into the projection matrix, which
// stays the current matrix. Needs a current context.
void LoadProjection(int width, int height);
