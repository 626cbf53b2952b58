// The GL owner of the offscreen framebuffers: the high-precision colour buffer that frames are
// blended in before they are copied to the window, and the target of images read back.
#pragma once

#include <vector>

#include <GL/glew.h>

// Hundreds of faint slices blended into the window's 8 bits per channel lose most of what each
// adds: a step smaller than half a level rounds away, so many planes come out darker and
// banded, and pictures at different plane counts differ for that alone. Blended here, in a
// floating-point buffer (16-bit half floats, GL_RGBA16F) or else a 16-bit fixed-point one
// (GL_RGBA16), they add up as they should; the copy rounds once. The same owner holds the
// target of an image drawn offscreen at another size than the canvas's (GL_RGB8 with a depth
// buffer, see MakeImage). Not copyable: it owns GL names. Every call needs the renderer's context
// current.
class FrameTarget
{
public:
    FrameTarget() = default;
    ~FrameTarget();
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    // Makes the buffer width x height (kept when it already is): GL_RGBA16F where the driver
    // has float colour buffers with clamped fragment colours (OpenGL 3.0, or ARB_texture_float
    // and ARB_color_buffer_float), else GL_RGBA16; with fullFloat, only 32-bit floats
    // (GL_RGBA32F: for measuring, and for front-to-back compositing, whose many small additions
    // to a large sum half floats would round away) and false where the driver has none. Each
    // with a depth and stencil buffer (GL_DEPTH24_STENCIL8, where front-to-back compositing
    // marks the opaque pixels) where the driver gives one. Returns false, holding no buffer,
    // where the driver has no framebuffer objects or refuses the formats at that size; frames
    // are then drawn to the window directly.
    bool Resize(int width, int height, bool fullFloat = false);
    // Makes the target of an image: width x height of GL_RGB8 with a 24-bit depth buffer, as
    // the window's own buffers are. Returns false, holding no buffer, where the driver refuses
    // it; GetFailedStatus and GetFailedError then tell why. Needs framebuffer objects.
    bool MakeImage(int width, int height);
    // The framebuffer status and the GL error of the last failed Make (GL_FRAMEBUFFER_COMPLETE
    // and GL_NO_ERROR when the last one succeeded).
    GLenum GetFailedStatus() const { return failedStatus; }
    GLenum GetFailedError() const { return failedError; }
    // Deletes the buffers (a later Resize or MakeImage makes them again).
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
    // GL_RGBA16F, GL_RGBA16, GL_RGBA32F or (an image target) GL_RGB8 while ready, else 0.
    GLenum GetFormat() const { return format; }

private:
    // depthFormat: 0 (none), GL_DEPTH_COMPONENT24 or GL_DEPTH24_STENCIL8.
    bool Make(GLenum colorFormat, int newWidth, int newHeight, GLenum depthFormat = 0);
    // Float formats, whose fragment colours are clamped while drawing into them.
    bool IsFloat() const { return format == GL_RGBA16F || format == GL_RGBA32F; }

    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
    GLuint depthBuffer = 0;
    GLenum failedStatus = GL_FRAMEBUFFER_COMPLETE;
    GLenum failedError = GL_NO_ERROR;
    GLenum format = 0;
    int width = 0;
    int height = 0;
};
