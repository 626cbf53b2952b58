// The frames of the canvas: which one a pass draws (asked of the frame policy), and running the
// passes that draw it by the frame's plan.
#include "HalcosaRenderer.h"

#include <chrono>

Status HalcosaRenderer::Draw()
{
    LoadViewMatrix();
    const FramePlan plan = PlanNextFrame(framePolicy.Decide(Now()).kind);
    switch (plan.kind)
    {
        case FrameKind::Nothing: break;
        case FrameKind::Quick: DrawQuickFrame(); break;
        case FrameKind::Interactive:
        case FrameKind::Full: DrawFrame(plan); break;
    }
    return TakeFrameStatus();
}

FramePlan HalcosaRenderer::PlanNextFrame(FrameKind kind) const
{
    FrameConditions conditions;
    conditions.affordablePlanes = detail.InteractivePlanes(cube.GetNumberOfPlanes());
    conditions.shadowsAvailable = LightBuffer::IsAvailable();
    conditions.classified = classificationTables.IsClassified();
    return PlanFrame(kind, Settings(), conditions);
}

FrameFigures HalcosaRenderer::Figures() const
{
    FrameFigures figures;
    figures.swaps = swapCount;
    figures.quickFrames = quickFrameCount;
    figures.interactiveFrames = interactiveFrameCount;
    figures.planes = lastFramePlanes;
    figures.seconds = lastFrameSeconds;
    figures.frontToBack = slicesPass.LastFrontToBack();
    figures.shadowed = shadowPass.LastFrameShadowed();
    figures.fragments = slicesPass.Fragments();
    figures.sliceBuilds = cube.GetSliceBuilds();
    return figures;
}

RendererParts HalcosaRenderer::Parts() const
{
    return RendererParts{cube,
                         volumeTexture,
                         transferTexture,
                         classificationTables.Texture(),
                         programs.Program({ProgramPass::BackToFront, ProgramLookup::Transfer}),
                         shadowPass.Buffer(),
                         overlay,
                         framePolicy,
                         detail,
                         clip.VisibleBox(),
                         clip.VisibleBricks(),
                         width,
                         height,
                         pictureWidth > 0 ? pictureWidth : width,
                         pictureHeight > 0 ? pictureHeight : height,
                         frameTime,
                         viewChanged,
                         highPrecision ? frameTarget.GetFormat() : GLenum(0),
                         classificationTables.IsClassified(),
                         camera,
                         classification,
                         Tuning()};
}

RendererCapabilities HalcosaRenderer::Capabilities()
{
    RendererCapabilities capabilities;
    capabilities.highPrecision = highPrecisionAvailable;
    capabilities.framebuffers = LightBuffer::IsAvailable();
    capabilities.maxImageSide = GetMaxImageSide();
    return capabilities;
}

Status HalcosaRenderer::TakeFrameStatus()
{
    frameStatus.Add(slicesPass.TakeProgramsFailure());
    frameStatus.Add(shadowPass.TakeProgramsFailure());
    // The frame was drawn all the same, without what failed.
    Status status = frameStatus;
    status.ok = true;
    frameStatus = Status::Ok();
    return status;
}

void HalcosaRenderer::DrawQuickFrame()
{
    framePolicy.QuickFrameDrawn(frameTime);
    ContentPass::Begin(backgroundColor);
    ContentPass::DrawQuick(cube, Shown());
    overlay.Draw(width, height);
    SwapBuffers();
    ++swapCount;
    ++quickFrameCount;
}

void HalcosaRenderer::DrawFrame(const FramePlan& plan)
{
    const int userPlanes = cube.GetNumberOfPlanes();
    const int planes = plan.planes;
    const bool interactive = plan.interactive;

    UpdateSlicing(plan);
    // Each drawn plane stands for the planes the opacities were made for divided by the planes
    // drawn: the reference count with correction on, else the user's count (exponent 1 for a
    // full-quality frame, today's picture).
    transferTexture.SetOpacityExponent(shadowPass.FrameOpacityExponent(
        OpacityExponent(opacityCorrection ? OPACITY_REFERENCE_PLANES : userPlanes, planes)));

    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const bool offscreen =
        highPrecision && SlicesPass::ResizeBlending(&frameTarget, width, height, frontToBack);
    if (offscreen)
        frameTarget.Bind();
    ContentPass::Begin(backgroundColor);
    const RenderSettings settings = Settings();
    ContentPass::DrawFull(FrameContextOf(plan, settings), Shown(), slicesPass, shadowPass,
                          backgroundColor, &frameStatus);
    const bool outlineShown = DrawCropOutline();
    if (offscreen)
        frameTarget.CopyToWindow();
    overlay.Draw(width, height);
    // The swap waits for the drawing to finish, so the time covers the whole frame.
    SwapBuffers();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    ++swapCount;
    if (interactive)
        ++interactiveFrameCount;
    framePolicy.FrameDrawn(interactive, outlineShown);
    if (drawPlanes)
    {
        lastFramePlanes = cube.GetSlicedPlanes();
        lastFrameSeconds = seconds;
        detail.RecordFrame(lastFramePlanes, seconds);
    }
}

FrameContext HalcosaRenderer::FrameContextOf(const FramePlan& plan, const RenderSettings& settings)
{
    slicesPass.SetCountingFragments(countingFragments);
    return FrameContext{plan,          settings,        camera,       cube,
                        volumeTexture, transferTexture, classificationTables.Texture(), programs};
}

void HalcosaRenderer::UpdateSlicing(const FramePlan& plan)
{
    // A texture uploaded past LoadDataSet (a test, a tool) brings its own bricks.
    if (clip.IsStale(volumeTexture))
        UpdateVisibleBox();

    Vector3 direction = cube.GetViewDirection();
    if (plan.direction == SlicingDirection::Camera && viewChanged)
    {
        direction = camera.GetViewDirection();
        viewChanged = false;
    }
    shadowPass.PlanFrame(plan.shadows, camera, light, plan.interactive);
    if (plan.shadows)
    {
        direction = shadowPass.SliceDirection();
        viewChanged = true;
    }
    if (clip.SetMargin(SlicesPass::ClipMargin(plan, IsPreIntegration())))
        ApplyClip();
    cube.SetSlicing(direction, plan.interactive ? plan.planes : 0);
}

bool HalcosaRenderer::DrawCropOutline()
{
    const double until = framePolicy.State().outlineUntil;
    const bool shown = until >= 0.0 && Now() < until;
    if (shown)
        cube.DrawBoxOutline(GetCropBox(), CROP_OUTLINE_COLOR);
    return shown;
}

Status HalcosaRenderer::DrawExposed()
{
    // A message box shown while the constructor builds the scene runs its own loop, which can
    // deliver paint events before there is a scene; none are drawn once destruction has begun
    // (the canvas's handler asks the window too).
    if (!sceneReady)
        return Status::Ok();
    // The loop's next pass draws the whole canvas anyway: in real-time mode every pass does,
    // in on-demand mode a waiting change, the quick frames of a moving view or the full frame
    // after interaction do. Drawing here too would draw twice in one frame period, and a full
    // frame among the quick or interactive frames would both cost the slicing and end them
    // early. While a load runs the loop does not pass (the load's progress lets only repaints
    // through), so the last frame is drawn here then in every mode.
    if (!framePolicy.PaintRedraws())
        return Status::Ok();
    // Nothing would draw until the next change: the last frame, a full one, again.
    SetCurrent(*context);
    LoadViewMatrix();
    DrawFrame(PlanNextFrame(FrameKind::Full));
    return TakeFrameStatus();
}
