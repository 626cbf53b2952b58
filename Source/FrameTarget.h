// The GL owner of the offscreen colour buffer that frames are blended in at 16 bits per channel
// before they are copied to the window.
#pragma once

#include <GL/glew.h>

// Hundreds of faint slices blended into the window's 8 bits per channel lose most of what each
// adds: a step smaller than half a level rounds away, so many planes come out darker and
// banded, and pictures at different plane counts differ for that alone. Blended here at 16
// bits, they add up as they should; the copy rounds once. Not copyable: it owns GL names.
// Every call needs the renderer's context current.
class FrameTarget
{
public:
    FrameTarget() = default;
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    // Makes the buffer width x height (kept when it already is). Returns false, holding no
    // buffer, where the driver has no framebuffer objects or refuses a 16-bit colour buffer of
    // that size; frames are then drawn to the window directly, as before.
    bool Resize(int width, int height);

    // Directs drawing (and reading) to the buffer. Needs a successful Resize.
    void Bind();
    // Copies the buffer to the window's back buffer and directs drawing to the window again.
    void CopyToWindow();

    bool IsReady() const { return framebuffer != 0; }
    GLuint GetFramebuffer() const { return framebuffer; }

private:
    void Release();

    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
    int width = 0;
    int height = 0;
};
