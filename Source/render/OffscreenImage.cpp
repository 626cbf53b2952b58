// The offscreen pictures' targets and their read-back.
#include "OffscreenImage.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "RenderOptions.h"

namespace
{

bool HasFramebufferObjects()
{
    return GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object;
}

// printf's formatting into a string; the messages here are short.
template <typename... Args>
std::string Format(const char* format, Args... args)
{
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

int OffscreenImage::MaxSide()
{
    if (!HasFramebufferObjects())
        return 0;
    GLint renderbuffer = 0;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return std::max(0, std::min({renderbuffer, viewport[0], viewport[1]}));
}

Status OffscreenImage::Begin(int w, int h, bool window)
{
    const int maxSide = MaxSide();
    if (maxSide == 0)
    {
        return Status::Failed("the graphics driver has no framebuffer objects (OpenGL 3.0 or "
                              "GL_ARB_framebuffer_object) to draw an image offscreen");
    }
    if (w < MIN_IMAGE_SIDE || h < MIN_IMAGE_SIDE || w > maxSide || h > maxSide)
    {
        return Status::Failed(Format("an image of %d x %d pixels is beyond what the graphics "
                                     "driver can draw (each side %d to %d pixels)",
                                     w, h, MIN_IMAGE_SIDE, maxSide));
    }
    width = w;
    height = h;
    inWindow = window;
    // At the canvas's own size the frame goes into the canvas's back buffer, which is not
    // swapped: the software driver compiles its blending for the colour buffer's format, and the
    // window's format has no renderbuffer equivalent, so only this gives the view's very pixels.
    // Larger images go into a framebuffer object.
    if (inWindow)
        return Status::Ok();
    if (!target.MakeImage(w, h))
    {
        const GLenum glError = target.GetFailedError();
        return Status::Failed(glError == GL_OUT_OF_MEMORY
                                  ? std::string("the graphics driver has not enough memory for it")
                                  : Format("the graphics driver cannot draw it offscreen "
                                           "(framebuffer status 0x%x, error 0x%x)",
                                           target.GetFailedStatus(), glError));
    }
    target.Bind();
    return Status::Ok();
}

void OffscreenImage::ReadBack(std::vector<uint8_t>* rgb)
{
    const int w = width;
    const int h = height;
    glFinish();
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(inWindow ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (!inWindow)
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);

    // GL's rows run bottom to top; an image's top to bottom. Alpha is dropped: the view shows
    // the colour only.
    rgb->resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* from = &rgba[static_cast<size_t>(h - 1 - y) * w * 4];
        uint8_t* to = &(*rgb)[static_cast<size_t>(y) * w * 3];
        for (int x = 0; x < w; ++x)
        {
            to[3 * x] = from[4 * x];
            to[3 * x + 1] = from[4 * x + 1];
            to[3 * x + 2] = from[4 * x + 2];
        }
    }
}

Status OffscreenImage::BeginReference(int planes, int w, int h, FrameTarget* precise)
{
    if (planes < 1 || planes > MAX_REFERENCE_PLANES)
    {
        return Status::Failed(
            Format("%d planes are outside 1 to %d", planes, MAX_REFERENCE_PLANES));
    }
    if (!precise->Resize(w, h, true))
    {
        return Status::Failed("the graphics driver has no 32-bit float colour buffer");
    }
    return Status::Ok();
}
