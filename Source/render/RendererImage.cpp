// The renderer's offscreen drawing: one full frame into a framebuffer object, read back as an
// image.
#include <algorithm>
#include <cstdio>
#include <string>

#include "HalcosaRenderer.h"

#include "FrameTarget.h"
#include "Projection.h"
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

bool HalcosaRenderer::IsWindowSize(int w, int h) const
{
    int windowWidth = 0, windowHeight = 0;
    context->GetBufferSize(&windowWidth, &windowHeight);
    return windowWidth == w && windowHeight == h;
}

int HalcosaRenderer::GetMaxImageSide()
{
    SetCurrent(*context);
    if (!HasFramebufferObjects())
        return 0;
    GLint renderbuffer = 0;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return std::max(0, std::min({renderbuffer, viewport[0], viewport[1]}));
}

Status HalcosaRenderer::DrawImage(int w, int h, float lineWidth, std::vector<uint8_t>* rgb)
{
    const int maxSide = GetMaxImageSide();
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
    // At the canvas's own size the frame goes into the canvas's back buffer, which is not
    // swapped: the software driver compiles its blending for the colour buffer's format, and the
    // window's format has no renderbuffer equivalent, so only this gives the view's very pixels.
    // Larger images go into a framebuffer object.
    const bool ownBuffer = w == width && h == height && IsWindowSize(w, h);
    FrameTarget target;
    if (!ownBuffer)
    {
        if (!target.MakeImage(w, h))
        {
            const GLenum glError = target.GetFailedError();
            return Status::Failed(
                glError == GL_OUT_OF_MEMORY
                    ? std::string("the graphics driver has not enough memory for it")
                    : Format("the graphics driver cannot draw it offscreen "
                             "(framebuffer status 0x%x, error 0x%x)",
                             target.GetFailedStatus(), glError));
        }
        target.Bind();
    }

    // The full-quality frame as Draw() gives it (every plane, blended as "High Precision"
    // says), into the target at its own size.
    const int userPlanes = cube.GetNumberOfPlanes();
    const FramePlan plan = PlanNextFrame(FrameKind::Full);
    UpdateSlicing(plan);
    transferTexture.SetOpacityExponent(shadowPass.FrameOpacityExponent(
        OpacityExponent(opacityCorrection ? OPACITY_REFERENCE_PLANES : userPlanes, userPlanes)));
    FrameTarget largerPrecise;
    FrameTarget* precise = ownBuffer ? &frameTarget : &largerPrecise;
    const bool blendPrecisely =
        highPrecision && SlicesPass::ResizeBlending(precise, w, h, frontToBack);
    if (blendPrecisely)
        precise->Bind();
    LoadProjection(w, h);
    LoadViewMatrix();
    glLineWidth(lineWidth);
    BeginFrame();
    const RenderSettings settings = Settings();
    DrawFullContent(FrameContextOf(plan, settings));
    glLineWidth(1.0f);
    if (blendPrecisely)
        precise->CopyTo(ownBuffer ? 0 : target.GetFramebuffer());
    overlay.Draw(w, h);
    glFinish();

    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(ownBuffer ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (!ownBuffer)
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    LoadProjection(width, height);
    glMatrixMode(GL_MODELVIEW);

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
    return TakeFrameStatus();
}

Status HalcosaRenderer::DrawReferenceImage(int planes, std::vector<float>* rgb)
{
    SetCurrent(*context);
    if (planes < 1 || planes > MAX_REFERENCE_PLANES)
    {
        return Status::Failed(
            Format("%d planes are outside 1 to %d", planes, MAX_REFERENCE_PLANES));
    }
    FrameTarget precise;
    if (!precise.Resize(width, height, true))
    {
        return Status::Failed("the graphics driver has no 32-bit float colour buffer");
    }
    // The same direction as the canvas's slices, the whole cube cut into the given planes.
    const FramePlan plan = PlanNextFrame(FrameKind::Full);
    UpdateSlicing(plan);
    std::vector<SliceVertex> slices(6 * static_cast<size_t>(planes));
    std::vector<uint16_t> indices(12 * static_cast<size_t>(planes));
    const SliceCounts counts = BuildSlices(cube.GetFrame(), cube.GetViewDirection(), planes,
                                           slices.data(), indices.data());
    slices.resize(static_cast<size_t>(counts.vertexCount));
    indices.resize(static_cast<size_t>(counts.indexCount));
    const float exponent = transferTexture.GetOpacityExponent();
    transferTexture.SetOpacityExponent(OpacityExponent(OPACITY_REFERENCE_PLANES, planes));

    precise.Bind();
    LoadProjection(width, height);
    LoadViewMatrix();
    BeginFrame();
    const RenderSettings settings = Settings();
    if (useTexture && counts.indexCount > 0)
        slicesPass.DrawGiven(FrameContextOf(plan, settings), slices, indices);
    glFinish();
    precise.ReadColors(rgb);
    transferTexture.SetOpacityExponent(exponent);
    return Status::Ok();
}
