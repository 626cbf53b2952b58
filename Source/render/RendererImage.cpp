// The renderer's offscreen drawing: one full frame into an offscreen image (see OffscreenImage),
// read back, and the reference picture.
#include "HalcosaRenderer.h"

#include "OffscreenImage.h"
#include "Projection.h"
#include "ReferencePass.h"

// Draws a full frame at a requested size and reads it back as bytes, or the cube cut into a given
// number of planes, read back as floats. Both make the context current, plan a full frame and
// update the slicing before setting the opacity exponent, the target and the matrices. A target
// that cannot be begun ends either call before any of that planning.
bool HalcosaRenderer::IsWindowSize(int w, int h) const
{
    int windowWidth = 0, windowHeight = 0;
    context->GetBufferSize(&windowWidth, &windowHeight);
    return windowWidth == w && windowHeight == h;
}

int HalcosaRenderer::GetMaxImageSide()
{
    SetCurrent(*context);
    return OffscreenImage::MaxSide();
}

Status HalcosaRenderer::DrawImage(int w, int h, float lineWidth, std::vector<uint8_t>* rgb)
{
    SetCurrent(*context);
    const bool inWindow = w == width && h == height && IsWindowSize(w, h);
    OffscreenImage image;
    const Status begun = image.Begin(w, h, inWindow);
    if (!begun)
        return begun;

    // The full-quality frame as Draw() gives it (every plane, blended as "High Precision"
    // says), into the target at its own size.
    const int userPlanes = cube.GetNumberOfPlanes();
    const FramePlan plan = PlanNextFrame(FrameKind::Full);
    UpdateSlicing(plan);
    // With correction off both plane counts are equal. The shadow pass then multiplies by its ray
    // stretch if the frame is shadowed: an exponent of 1 and a stretch of 1.2 give 1.2.
    transferTexture.SetOpacityExponent(shadowPass.FrameOpacityExponent(
        OpacityExponent(opacityCorrection ? OPACITY_REFERENCE_PLANES : userPlanes, userPlanes)));
    FrameTarget largerPrecise;
    // An image of another size gets a local target, so the canvas's frameTarget is not resized for
    // it.
    FrameTarget* precise = inWindow ? &frameTarget : &largerPrecise;
    // If the target cannot be resized, the frame is drawn without it rather than failing.
    const bool blendPrecisely =
        highPrecision && SlicesPass::ResizeBlending(precise, w, h, frontToBack);
    if (blendPrecisely)
        precise->Bind();
    LoadProjection(w, h);
    LoadViewMatrix();
    glLineWidth(lineWidth);
    ContentPass::Begin(backgroundColor);
    const RenderSettings settings = Settings();
    ContentPass::DrawFull(FrameContextOf(plan, settings), Shown(), slicesPass, shadowPass,
                          backgroundColor, &frameStatus);
    glLineWidth(1.0f);
    if (blendPrecisely)
        precise->CopyTo(image.Framebuffer());
    // Drawn after the copy, so the overlay lies over the finished frame and never enters the
    // precise target.
    overlay.Draw(w, h);
    image.ReadBack(rgb);
    LoadProjection(width, height);
    glMatrixMode(GL_MODELVIEW);
    return TakeFrameStatus();
}

Status HalcosaRenderer::DrawReferenceImage(int planes, std::vector<float>* rgb)
{
    SetCurrent(*context);
    FrameTarget precise;
    const Status begun = OffscreenImage::BeginReference(planes, width, height, &precise);
    if (!begun)
        return begun;
    // The same direction as the canvas's slices, the whole cube cut into the given planes.
    const FramePlan plan = PlanNextFrame(FrameKind::Full);
    UpdateSlicing(plan);
    const ReferencePass reference(cube, planes);
    // Kept to be put back after the drawing, since the transfer texture is shared with the canvas.
    const float exponent = transferTexture.GetOpacityExponent();
    transferTexture.SetOpacityExponent(OpacityExponent(OPACITY_REFERENCE_PLANES, planes));

    precise.Bind();
    LoadProjection(width, height);
    LoadViewMatrix();
    ContentPass::Begin(backgroundColor);
    const RenderSettings settings = Settings();
    if (useTexture && !reference.Empty())
        reference.Draw(FrameContextOf(plan, settings), slicesPass);
    glFinish();
    precise.ReadColors(rgb);
    transferTexture.SetOpacityExponent(exponent);
    return Status::Ok();
}
