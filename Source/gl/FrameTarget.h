// The GL owner of the offscreen high-precision colour buffer that frames are blended in before
// they are copied to the window.
#pragma once

#include <vector>

#include <GL/glew.h>

// Hundreds of faint slices blended into the window's 8 bits per channel lose most of what each
// adds: a step smaller than half a level rounds away, so many planes come out darker and
// banded, and pictures at different plane counts differ for that alone. Blended here, in a
// floating-point buffer (16-bit half floats, GL_RGBA16F) or else a 16-bit fixed-point one
// (GL_RGBA16), they add up as they should; the copy rounds once. Not copyable: it owns GL names.
// Every call needs the renderer's context current.
class FrameTarget
{
public:
    FrameTarget() = default;
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    // Makes the buffer width x height (kept when it already is): GL_RGBA16F where the driver
    // has float colour buffers with clamped fragment colours (OpenGL 3.0, or ARB_texture_float
    // and ARB_color_buffer_float), else GL_RGBA16. Returns false, holding no buffer, where the
    // driver has no framebuffer objects or refuses both formats at that size; frames are then
    // drawn to the window directly. With fullFloat, only 32-bit floats (GL_RGBA32F, for
    // measuring: rounding plays no part then) and false where the driver has none.
    bool Resize(int width, int height, bool fullFloat = false);
    // Deletes the buffer (a later Resize makes it again).
    void Release();

    // Directs drawing (and reading) to the buffer, with fragment colours clamped to [0, 1] as
    // the window's buffer clamps them (a float buffer would keep the shader's negative or too
    // bright colours and blend them). Needs a successful Resize.
    void Bind();
    // Reads the buffer back (after drawing into it): 3 floats a pixel, top row first. Directs
    // drawing to the window again and puts the clamping back to its default.
    void ReadColors(std::vector<float>* rgb);
    // Copies the buffer to the window's back buffer, directs drawing to the window again and
    // puts the clamping back to its default.
    void CopyToWindow();
    // Copies the buffer to the framebuffer `destination` (0: the window's back buffer), which
    // must be as large, and directs drawing and reading there.
    void CopyTo(GLuint destination);

    bool IsReady() const { return framebuffer != 0; }
    GLuint GetFramebuffer() const { return framebuffer; }
    // GL_RGBA16F, GL_RGBA16 or GL_RGBA32F while ready, else 0.
    GLenum GetFormat() const { return format; }

private:
    bool Make(GLenum colorFormat, int newWidth, int newHeight);

    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
    GLenum format = 0;
    int width = 0;
    int height = 0;
};
