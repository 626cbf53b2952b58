// The volume's renderer: GL set-up, the settings of the scene, what is clipped of it (SliceClip)
// and how it is classified (ClassificationTables). Frames are planned and their passes
// (SlicesPass, ShadowPass, OverlayPainter) run in RendererDraw.cpp, offscreen images made in
// RendererImage.cpp; the window's canvas is RendererCanvas.
#include "HalcosaRenderer.h"

#include <cstdint>

#include "Projection.h"
#include "TextureNormals.h"

const char* const GL2_REQUIRED = "OpenGL 2.0 support is required to run this program.\n";

// ---------------------------------------------------------------------------
// HalcosaRenderer
// ---------------------------------------------------------------------------

HalcosaRenderer::HalcosaRenderer(RenderContext& context_, int width_, int height_)
    : context(&context_),
      width(width_),
      height(height_)
{
    SetCurrent(*context);
    startStatus = InitGL();
    // Without OpenGL 2.0 nothing more can be made: the owner reads StartStatus and ends.
    if (!startStatus)
        return;
    Resize(width, height);
    // Asked once: a driver without the buffer now will not have it later.
    highPrecisionAvailable = frameTarget.Resize(width, height);
    SetHighPrecision(highPrecision);

    cube.Init();
    camera = StartCamera();

    startStatus.Add(programs.Build({ProgramPass::BackToFront, ProgramLookup::Transfer}));
    SetLightDirection(Vector3(0.0f, 0.0f, 1.0f));
    SetLightColor(WHITE);
    // The programs every frame may take; the classified and shadowed ones wait until needed.
    for (ProgramPass pass : {ProgramPass::BackToFront, ProgramPass::FrontToBack})
        for (ProgramLookup lookup : {ProgramLookup::Transfer, ProgramLookup::PreIntegrated})
            if (pass != ProgramPass::BackToFront || lookup != ProgramLookup::Transfer)
                startStatus.Add(programs.Build({pass, lookup}));
    sceneReady = true;
}

HalcosaRenderer::~HalcosaRenderer()
{
    // The members delete their GL objects after this body, in reverse order of declaration
    // (frame target, program, transfer-function texture, volume texture, cube); the context
    // outlives them.
    sceneReady = false;
    SetCurrent(*context);
}

Status HalcosaRenderer::InitGL()
{
    GLenum e = glewInit();
    // GLEW's window-system part wants a GLX context; an EGL context has none, and GLEW has
    // looked up OpenGL's own entry points before it says so.
    if (e == GLEW_ERROR_NO_GLX_DISPLAY && glGetString(GL_VERSION) != nullptr)
        e = GLEW_OK;
    if (e != GLEW_OK)
        return Status::Failed(std::string("Glew could not be initialized: ") +
                              reinterpret_cast<const char*>(glewGetErrorString(e)));
    if (!GLEW_VERSION_2_0)
        return Status::Failed(GL2_REQUIRED);

    LoadViewMatrix();
    return Status::Ok();
}

void HalcosaRenderer::LoadViewMatrix()
{
    float columnMajor[16];
    camera.GetViewMatrix().ToColumnMajor(columnMajor);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMultMatrixf(columnMajor);
}

void HalcosaRenderer::Resize(int w, int h)
{
    width = w;
    height = h;
    context->PinSize(w, h);

    LoadProjection(width, height);
    framePolicy.NoteChange();
}
RenderSettings HalcosaRenderer::Settings() const
{
    const auto rgb = [](const Color& c) { return Color(c.r, c.g, c.b); };
    RenderSettings s;
    s.planes = cube.GetNumberOfPlanes();
    s.useTexture = useTexture;
    s.highPrecision = highPrecision;
    s.preIntegration = IsPreIntegration();
    s.jitter = jitter;
    s.opacityCorrection = opacityCorrection;
    s.fastInteraction = framePolicy.State().fastInteraction;
    s.realTime = !framePolicy.State().onDemand;
    s.planesFollowCamera = planesFollowCamera;
    s.drawPlanes = drawPlanes;
    s.drawOutline = drawOutline;
    s.drawFaces = drawFaces;
    s.light = light;
    s.smoothGradients = smoothGradients;
    s.shadows = shadows;
    s.softShadows = softShadows;
    s.shadowQuality = shadowQuality;
    s.background = rgb(backgroundColor);
    s.outline = rgb(cube.GetOutlineColor());
    s.faces = rgb(cube.GetFaceColor());
    s.planeColor = rgb(cube.GetPlaneColor());
    s.lightColor = rgb(lightColor);
    s.crop = cropRange;
    s.frontToBack = frontToBack;
    s.earlyTermination = earlyTermination;
    s.emptySpaceSkipping = emptySpaceSkipping;
    s.showOrientation = overlay.GetShowOrientation();
    s.showScaleBar = overlay.GetShowScaleBar();
    s.showCursor = overlay.GetShowCursor();
    return s;
}

Status HalcosaRenderer::SetSettings(const RenderSettings& s)
{
    const RenderSettings now = Settings();
    const auto differs = [](const Color& a, const Color& b)
    { return a.r != b.r || a.g != b.g || a.b != b.b; };
    if (s.planes != now.planes)
        SetNumberOfPlanes(s.planes);
    if (s.useTexture != now.useTexture)
        SetUseTexture(s.useTexture);
    if (s.highPrecision != now.highPrecision)
        SetHighPrecision(s.highPrecision);
    if (s.preIntegration != now.preIntegration)
        SetPreIntegration(s.preIntegration);
    if (s.jitter != now.jitter)
        SetJitter(s.jitter);
    if (s.opacityCorrection != now.opacityCorrection)
        SetOpacityCorrection(s.opacityCorrection);
    if (s.fastInteraction != now.fastInteraction)
        SetFastInteraction(s.fastInteraction);
    if (s.realTime != now.realTime)
        SetOnlyOnChange(!s.realTime);
    if (s.planesFollowCamera != now.planesFollowCamera)
        TogglePlanesFollowCamera();
    if (s.drawPlanes != now.drawPlanes)
        SetDrawPlanes(s.drawPlanes);
    if (s.drawOutline != now.drawOutline)
        SetDrawOutline(s.drawOutline);
    if (s.drawFaces != now.drawFaces)
        SetDrawFaces(s.drawFaces);
    if (!(s.light == now.light))
        SetLight(s.light);
    Status status;
    if (s.smoothGradients != now.smoothGradients)
        status = SetSmoothGradients(s.smoothGradients);
    if (s.shadows != now.shadows)
        SetShadows(s.shadows);
    if (s.softShadows != now.softShadows)
        SetSoftShadows(s.softShadows);
    if (s.shadowQuality != now.shadowQuality)
        SetShadowQuality(s.shadowQuality);
    if (differs(s.background, now.background))
        SetBackgroundColor(s.background);
    if (differs(s.outline, now.outline))
        SetOutlineColor(s.outline);
    if (differs(s.faces, now.faces))
        SetCubeColor(s.faces);
    if (differs(s.planeColor, now.planeColor))
        SetPlaneColor(s.planeColor);
    if (differs(s.lightColor, now.lightColor))
        SetLightColor(s.lightColor);
    RenderSettings cropOnly = now;
    cropOnly.crop = s.crop;
    if (!(cropOnly == now))
        SetCropRange(s.crop);
    if (s.frontToBack != now.frontToBack || s.earlyTermination != now.earlyTermination)
        SetFrontToBack(s.frontToBack, s.earlyTermination);
    if (s.emptySpaceSkipping != now.emptySpaceSkipping)
        SetEmptySpaceSkipping(s.emptySpaceSkipping);
    if (s.showOrientation != now.showOrientation)
        SetShowOrientation(s.showOrientation);
    if (s.showScaleBar != now.showScaleBar)
        SetShowScaleBar(s.showScaleBar);
    if (s.showCursor != now.showCursor)
        SetShowCursor(s.showCursor);
    return status;
}

void HalcosaRenderer::SetFrameTime(float seconds)
{
    frameTime = seconds;
}

double HalcosaRenderer::Now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
}

void HalcosaRenderer::NoteInput(float settle)
{
    const double now = Now();
    detail.NoteInput(now);
    framePolicy.NoteInput(now, settle);
}

void HalcosaRenderer::SetBackgroundColor(const Color& color)
{
    backgroundColor = color;
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetOnlyOnChange(bool value)
{
    framePolicy.SetOnDemand(value);
}

void HalcosaRenderer::SetCubeColor(const Color& color)
{
    cube.SetFaceColor(color);
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetOutlineColor(const Color& color)
{
    cube.SetOutlineColor(color);
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetPlaneColor(const Color& color)
{
    cube.SetPlaneColor(color);
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetNumberOfPlanes(int n)
{
    cube.SetNumberOfPlanes(n);
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetOpacityCorrection(bool value)
{
    opacityCorrection = value;
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetFastInteraction(bool value)
{
    // An interactive frame on the canvas still wants its full-quality one.
    framePolicy.SetFastInteraction(value);
}

void HalcosaRenderer::SetEmptySpaceSkipping(bool value)
{
    if (value != emptySpaceSkipping)
    {
        emptySpaceSkipping = value;
        ApplyClip();
    }
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetHighPrecision(bool value)
{
    highPrecision = value && highPrecisionAvailable;
    // The buffer is a frame's worth of 8 bytes a pixel: not kept while unused.
    if (!highPrecision)
        frameTarget.Release();
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetPreIntegration(bool value)
{
    transferTexture.SetPreIntegration(value);
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetJitter(bool value)
{
    jitter = value;
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetCropRange(const CropRange& crop)
{
    cropRange = ValidCropRange(crop);
    framePolicy.ShowOutlineUntil(Now() + cropOutlineSeconds);
    ApplyClip();
    NoteInput();
}

ClipBox HalcosaRenderer::GetCropBox() const
{
    return SliceClip::CropBox(cropRange, volumeTexture.Box());
}

void HalcosaRenderer::SetFrameBudget(double seconds)
{
    detail.SetBudget(seconds);
}

void HalcosaRenderer::SetDrawFaces(bool value)
{
    drawFaces = value;
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetDrawOutline(bool value)
{
    drawOutline = value;
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetDrawPlanes(bool value)
{
    drawPlanes = value;
    framePolicy.NoteChange();
}

void HalcosaRenderer::TogglePlanesFollowCamera()
{
    planesFollowCamera = !planesFollowCamera;
}

void HalcosaRenderer::SetUseTexture(bool value)
{
    if (value != useTexture)
    {
        useTexture = value;
        ApplyClip();
    }
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetLightColor(const Color& color)
{
    lightColor = color;
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetLightDirection(const Vector3& direction)
{
    light.direction = direction;
    framePolicy.NoteChange();
}

Status HalcosaRenderer::LoadDataSet(const std::string& name, const std::string& folder,
                                    VolumeInfo* info, LoadProgress* progress,
                                    LoadedDataSet* dataSet)
{
    framePolicy.NoteChange();
    framePolicy.SetLoading(true);
    Status loaded = volumeTexture.Load(name, folder, info, progress, dataSet);
    framePolicy.SetLoading(false);
    if (!loaded)
        return loaded;
    if (info != nullptr)
        overlay.SetDataSet(*info);
    // The new data set's magnitudes, while a classification needs them; what cannot be had is
    // told and the data set stays loaded.
    Status status = ApplyClassification();
    status.ok = true;
    UpdateVisibleBox();
    // Loads make central differences; a failure here keeps them.
    if (smoothGradients)
    {
        Status smoothed = ApplyGradientOperator(true);
        smoothed.ok = true;
        status.Add(smoothed);
    }
    return status;
}

void HalcosaRenderer::UpdateVisibleBox()
{
    clip.UpdateVisible(volumeTexture, transferTexture.GetTable(),
                       classificationTables.IsClassified()
                           ? classificationTables.Texture().HighestOpacities()
                           : nullptr);
    ApplyClip();
}

void HalcosaRenderer::ApplyClip()
{
    clip.Apply(&cube, cropRange, volumeTexture.Box(), useTexture, emptySpaceSkipping);
}

int HalcosaRenderer::GetHistogram(unsigned int* destination, int count) const
{
    return volumeTexture.GetHistogram(destination, count);
}

void HalcosaRenderer::SetCamera(const Camera& newCamera)
{
    camera = newCamera;
    viewChanged = true;
    framePolicy.NoteChange();
}

void HalcosaRenderer::MoveCamera(const Camera& moved, float settle, bool turned)
{
    camera = moved;
    NoteInput(settle);
    if (turned)
        viewChanged = true;
}

void HalcosaRenderer::SetButtonDown(bool down)
{
    framePolicy.SetButtonDown(down);
}

Status HalcosaRenderer::SetTransferFunction(const TransferChannels& channels)
{
    if (!transferTexture.Build(channels))
    {
        // A classification told just before still applies, over the previous channels.
        Status status = Status::Failed(
            "The transfer function cannot be used: a channel is empty, does not span the "
            "data values 0 to 255 or goes back in data value.");
        status.Add(ApplyClassification());
        UpdateVisibleBox();
        return status;
    }
    Status status = ApplyClassification();
    UpdateVisibleBox();
    NoteInput();
    return status;
}

void HalcosaRenderer::SetShowOrientation(bool show)
{
    overlay.SetShowOrientation(show);
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetShowScaleBar(bool show)
{
    overlay.SetShowScaleBar(show);
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetCursorPoint(const Point3& point)
{
    overlay.SetCursor(point);
    framePolicy.NoteChange();
}

void HalcosaRenderer::ClearCursorPoint()
{
    if (!overlay.HasCursor())
        return;
    overlay.ClearCursor();
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetShowCursor(bool show)
{
    overlay.SetShowCursor(show);
    framePolicy.NoteChange();
}

void HalcosaRenderer::ViewRay(int x, int y, Point3* origin, Vector3* direction) const
{
    // The canvas's frustum (Matrix4::SetPerspective): at distance 1 in front of the eye the
    // view spans aspect across and 1 up.
    const float w = static_cast<float>(width > 0 ? width : 1);
    const float h = static_cast<float>(height > 0 ? height : 1);
    const float across = ((static_cast<float>(x) + 0.5f) / w - 0.5f) * (w / h);
    const float up = 0.5f - (static_cast<float>(y) + 0.5f) / h;
    const Vector3& r = camera.GetRight();
    const Vector3& u = camera.GetUp();
    const Vector3& f = camera.GetForward();
    *origin = camera.GetPosition();
    *direction = Vector3(r.x * across + u.x * up + f.x, r.y * across + u.y * up + f.y,
                         r.z * across + u.z * up + f.z);
}

void HalcosaRenderer::SetFrontToBack(bool value, bool terminate)
{
    frontToBack = value;
    earlyTermination = terminate;
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetLight(const LightSettings& settings)
{
    const LightSettings clamped = ClampLight(settings);
    if (clamped == light)
        return;
    light = clamped;
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetShadows(bool value)
{
    shadows = value;
    // The slices go back to the view's direction when the shadows go.
    viewChanged = true;
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetSoftShadows(bool value)
{
    softShadows = value;
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetShadowQuality(ShadowQuality quality)
{
    shadowQuality = quality;
    framePolicy.NoteChange();
}

Status HalcosaRenderer::SetSmoothGradients(bool value)
{
    if (value == smoothGradients)
        return Status::Ok();
    Status status = ApplyGradientOperator(value);
    if (!status)
        return status;
    smoothGradients = value;
    framePolicy.NoteChange();
    return status;
}

Status HalcosaRenderer::ApplyGradientOperator(bool smooth)
{
    SetCurrent(*context);
    return RecomputeTextureNormals(volumeTexture, smooth);
}

Status HalcosaRenderer::SetClassification(const Classification& newClassification)
{
    Status status = AcceptClassification(newClassification);
    if (!status)
        return status;
    status = ApplyClassification();
    UpdateVisibleBox();
    NoteInput();
    return status;
}

Status HalcosaRenderer::StageClassification(const Classification& changed)
{
    if (changed != classification)
        return AcceptClassification(changed);
    return Status::Ok();
}

Status HalcosaRenderer::AcceptClassification(const Classification& newClassification)
{
    if (!IsUsableChannel(newClassification.gradient))
        return Status::Failed(
            "The gradient curve cannot be used: it is empty, does not span the magnitudes "
            "0 to 255 or goes back in magnitude.");
    classification = newClassification;
    return Status::Ok();
}

Status HalcosaRenderer::ApplyClassification()
{
    bool changed = false;
    const Status status = classificationTables.Apply(classification, &volumeTexture,
                                                     transferTexture, &programs, &changed);
    // Pre-integration's bricks are grown for it; both ways the picture stays right.
    if (changed)
        framePolicy.NoteChange();
    return status;
}
