// The offscreen 16-bit colour buffer of the frames: made, bound, copied to the window.
#include "FrameTarget.h"

FrameTarget::~FrameTarget()
{
    Release();
}

// Also resets the size, so the object returns to its initial state and can be released again or
// resized.
void FrameTarget::Release()
{
    if (framebuffer != 0)
        glDeleteFramebuffers(1, &framebuffer);
    if (colorBuffer != 0)
        glDeleteRenderbuffers(1, &colorBuffer);
    framebuffer = 0;
    colorBuffer = 0;
    width = 0;
    height = 0;
}

bool FrameTarget::Resize(int newWidth, int newHeight)
{
    if (framebuffer != 0 && newWidth == width && newHeight == height)
        return true;
    // The old buffer goes before the new size is checked, so a failed call leaves none and the
    // next call tries again.
    Release();
    if (!(GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object) || newWidth <= 0 || newHeight <= 0)
        return false;
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA16, newWidth, newHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    // The check applies to the bound framebuffer, so it has to come before the unbinding.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        Release();
        return false;
    }
    // Recorded only on success, so the early return above compares against a buffer that exists.
    width = newWidth;
    height = newHeight;
    return true;
}

void FrameTarget::Bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void FrameTarget::CopyToWindow()
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Both rectangles are equal, so pixels are copied one to one without scaling.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
