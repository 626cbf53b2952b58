// The offscreen high-precision colour buffer of the frames: made, bound, copied to the window.
#include "FrameTarget.h"

#include <algorithm>
#include <vector>

#include "GLCheck.h"

namespace
{

// Float colour buffers, and the switch that clamps fragment colours before blending into one.
bool HasClampedFloatBuffers()
{
    // Without OpenGL 3.0 both extensions are required: float storage alone would leave no way to
    // clamp the colours that are blended.
    return GLEW_VERSION_3_0 || (GLEW_ARB_texture_float && GLEW_ARB_color_buffer_float);
}

// Does nothing where neither switch exists. Resize makes float formats only after
// HasClampedFloatBuffers, so a float target always finds one.
void ClampFragmentColors(GLenum mode)
{
    if (GLEW_VERSION_3_0)
        glClampColor(GL_CLAMP_FRAGMENT_COLOR, mode);
    else if (GLEW_ARB_color_buffer_float)
        glClampColorARB(GL_CLAMP_FRAGMENT_COLOR_ARB, mode);
}

}  // namespace

FrameTarget::~FrameTarget()
{
    Release();
}

void FrameTarget::Release()
{
    if (framebuffer != 0)
        glDeleteFramebuffers(1, &framebuffer);
    if (colorBuffer != 0)
        glDeleteRenderbuffers(1, &colorBuffer);
    if (depthBuffer != 0)
        glDeleteRenderbuffers(1, &depthBuffer);
    // Clearing the size and format keeps Resize from matching a deleted buffer. The failed status
    // and error are left alone, because Make releases on failure and its caller still wants to
    // read them.
    framebuffer = 0;
    colorBuffer = 0;
    depthBuffer = 0;
    format = 0;
    width = 0;
    height = 0;
}

bool FrameTarget::Resize(int newWidth, int newHeight, bool fullFloat)
{
    // An image target of the same size is not reused, and neither is a 32-bit float buffer when
    // fullFloat is false. A GL_RGBA16 buffer does count as a match then, so the fallback is not
    // remade every frame.
    if (framebuffer != 0 && newWidth == width && newHeight == height && format != GL_RGB8 &&
        (format == GL_RGBA32F) == fullFloat)
        return true;
    Release();
    if (!(GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object) || newWidth <= 0 || newHeight <= 0)
        return false;
    // With a stencil buffer for front-to-back compositing where the driver gives one, else
    // without (frames are then blended back to front).
    for (const GLenum depthFormat : {GLenum(GL_DEPTH24_STENCIL8), GLenum(0)})
    {
        // Stencil outranks float here: GL_RGBA16 with stencil is tried before GL_RGBA16F without
        // it. Each failed Make has released its objects, so the next try starts empty.
        if (fullFloat)
        {
            if (HasClampedFloatBuffers() && Make(GL_RGBA32F, newWidth, newHeight, depthFormat))
                return true;
            // Goes on to the try without stencil, never to a fixed-point format.
            continue;
        }
        if (HasClampedFloatBuffers() && Make(GL_RGBA16F, newWidth, newHeight, depthFormat))
            return true;
        if (Make(GL_RGBA16, newWidth, newHeight, depthFormat))
            return true;
    }
    return false;
}

bool FrameTarget::MakeImage(int newWidth, int newHeight)
{
    // Make overwrites the stored names, so old objects have to be deleted first or they would
    // leak.
    Release();
    return Make(GL_RGB8, newWidth, newHeight, GL_DEPTH_COMPONENT24);
}

bool FrameTarget::Make(GLenum colorFormat, int newWidth, int newHeight, GLenum depthFormat)
{
    // Errors left over from elsewhere must not be taken for a refused format.
    ClearGLErrors();
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, colorFormat, newWidth, newHeight);
    if (depthFormat != 0)
    {
        glGenRenderbuffers(1, &depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, newWidth, newHeight);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    if (depthFormat != 0)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  depthFormat == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                     : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthBuffer);
    // The check applies to the bound framebuffer, so it precedes the unbinding. Both results are
    // needed: refused storage shows as a GL error, an unsupported combination as an incomplete
    // status.
    failedStatus = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    failedError = TakeGLError();
    // Leaves the window's framebuffer bound, whatever was bound before; drawing into the target
    // needs Bind.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (failedError != GL_NO_ERROR || failedStatus != GL_FRAMEBUFFER_COMPLETE)
    {
        Release();
        return false;
    }
    format = colorFormat;
    width = newWidth;
    height = newHeight;
    return true;
}

void FrameTarget::Bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Fixed-point formats clamp on their own and need no switch.
    if (IsFloat())
        ClampFragmentColors(GL_TRUE);
}

void FrameTarget::ReadColors(std::vector<float>* rgb)
{
    // The cast comes first so that the product is computed in size_t, not int.
    rgb->resize(static_cast<size_t>(width) * height * 3);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // A row takes width * 12 bytes, always a multiple of 4, so no padding is added. An alignment
    // of 8 would pad a 5-pixel row from 60 to 64 bytes and overrun the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGB, GL_FLOAT, rgb->data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The read buffer belongs to the bound framebuffer, and GL_BACK is valid only for the
    // window's, so this follows the unbinding.
    glReadBuffer(GL_BACK);
    if (IsFloat())
        ClampFragmentColors(GL_FIXED_ONLY);
    // GL's rows run bottom to top: swapped in place.
    const size_t row = static_cast<size_t>(width) * 3;
    // Stopping at half the height swaps each pair once: with 5 rows, 0 goes with 4 and 1 with 3,
    // while row 2 stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rgb->begin() + static_cast<ptrdiff_t>(y * row),
                         rgb->begin() + static_cast<ptrdiff_t>((y + 1) * row),
                         rgb->begin() + static_cast<ptrdiff_t>((height - 1 - y) * row));
}

void FrameTarget::CopyToWindow()
{
    CopyTo(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FrameTarget::CopyTo(GLuint destination)
{
    if (IsFloat())
        ClampFragmentColors(GL_FIXED_ONLY);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destination);
    // Equal rectangles copy pixel for pixel without filtering. Only colour is copied; the
    // destination keeps its own depth and stencil.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, destination);
}
