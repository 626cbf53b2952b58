// The volume's renderer: GL set-up, the settings of the scene, what is clipped of it (SliceClip)
// and how it is classified (ClassificationTables). Frames are planned and their passes
// (ContentPass, SlicesPass, ShadowPass, OverlayPainter) run in RendererDraw.cpp, offscreen
// images made in RendererImage.cpp (the reference picture by ReferencePass); the window's
// canvas is RendererCanvas.
#include "HalcosaRenderer.h"

#include <cmath>
#include <cstdint>

#include "Projection.h"
#include "TextureNormals.h"

namespace
{

// `settings` with the row's field made unlike its value in `other` (a NaN compares unequal to
// everything).
RenderSettings Unlike(const RenderSettings& settings, const RenderSettings& other,
                      const SettingRow& row)
{
    RenderSettings unlike = settings;
    CopySetting(row, other, &unlike);
    const float nan = std::nanf("");
    switch (row.type)
    {
        case SettingType::Switch: SettingField<bool>(row, unlike) ^= true; break;
        case SettingType::Count: SettingField<int>(row, unlike) = -1; break;
        case SettingType::Strength: SettingField<float>(row, unlike) = nan; break;
        case SettingType::Colour: SettingField<Color>(row, unlike).r = nan; break;
        case SettingType::Direction: SettingField<Vector3>(row, unlike).x = nan; break;
        case SettingType::Quality:
            SettingField<ShadowQuality>(row, unlike) =
                SettingField<ShadowQuality>(row, unlike) == ShadowQuality::Full
                    ? ShadowQuality::Half
                    : ShadowQuality::Full;
            break;
        case SettingType::Crop: SettingField<CropRange>(row, unlike).min[0] = nan; break;
        case SettingType::Resolution: break;
    }
    return unlike;
}

// Whether a control's own event for the row does anything when its value stays: "Smooth
// Gradients" takes only a change, "Real-Time" is a mode that stays, and "Detach Camera" would
// toggle.
bool RedoneWhenTold(const SettingRow& row)
{
    if (!row.field)
        return false;
    RenderSettings probe;
    const void* field = row.field(probe);
    return field != &probe.smoothGradients && field != &probe.realTime &&
           field != &probe.planesFollowCamera;
}

// The colour as the renderer keeps it: without an alpha of its own.
Color Opaque(const Color& c)
{
    return Color(c.r, c.g, c.b);
}

}  // namespace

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
    highPrecision = highPrecision && highPrecisionAvailable;
    // The buffer is a frame's worth of 8 bytes a pixel: not kept while unused.
    if (!highPrecision)
        frameTarget.Release();

    cube.Init();
    camera = StartCamera();

    startStatus.Add(programs.Build({ProgramPass::BackToFront, ProgramLookup::Transfer}));
    light.direction = Vector3(0.0f, 0.0f, 1.0f);
    lightColor = WHITE;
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
    RenderSettings s = taken;
    s.planes = cube.GetNumberOfPlanes();
    s.useTexture = useTexture;
    s.highPrecision = highPrecision;
    s.preIntegration = IsPreIntegration();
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

Status HalcosaRenderer::SetSettings(const RenderSettings& given, const SettingRow* told)
{
    const RenderSettings now = Settings();
    // As the renderer keeps them: a light out of range or a colour's alpha is no change.
    RenderSettings wanted = given;
    wanted.light = ClampLight(given.light);
    for (Color* color : {&wanted.background, &wanted.outline, &wanted.faces, &wanted.planeColor,
                         &wanted.lightColor})
        *color = Opaque(*color);
    // A control's own event counts as a change of its setting.
    const RenderSettings before = told && RedoneWhenTold(*told) ? Unlike(now, wanted, *told) : now;
    // Detached or re-attached, the planes turn with the next frame that something else asks for.
    RenderSettings drawn = wanted;
    drawn.planesFollowCamera = before.planesFollowCamera;
    unsigned work = WorkForChange(before, drawn);

    Status status;
    if (work & WORK_NORMALS)
    {
        status = SetSmoothGradients(wanted.smoothGradients);
        // The normals stay as they were, and so does the setting; the rest applies.
        if (!status)
        {
            wanted.smoothGradients = drawn.smoothGradients = now.smoothGradients;
            work = WorkForChange(before, drawn);
        }
    }

    if (wanted.planes != before.planes)
        cube.SetNumberOfPlanes(wanted.planes);
    useTexture = wanted.useTexture;
    highPrecision = wanted.highPrecision && highPrecisionAvailable;
    opacityCorrection = wanted.opacityCorrection;
    // An interactive frame on the canvas still wants its full-quality one.
    if (wanted.fastInteraction != before.fastInteraction)
        framePolicy.SetFastInteraction(wanted.fastInteraction);
    framePolicy.SetOnDemand(!wanted.realTime);
    planesFollowCamera = wanted.planesFollowCamera;
    drawPlanes = wanted.drawPlanes;
    drawOutline = wanted.drawOutline;
    drawFaces = wanted.drawFaces;
    SetLight(wanted.light);
    if (wanted.shadows != before.shadows)
        SetShadows(wanted.shadows);
    if (wanted.softShadows != before.softShadows)
        SetSoftShadows(wanted.softShadows);
    if (wanted.shadowQuality != before.shadowQuality)
        SetShadowQuality(wanted.shadowQuality);
    backgroundColor = wanted.background;
    cube.SetOutlineColor(wanted.outline);
    cube.SetFaceColor(wanted.faces);
    cube.SetPlaneColor(wanted.planeColor);
    lightColor = wanted.lightColor;
    const bool cropped = !EqualCrops(wanted.crop, before.crop);
    if (cropped)
    {
        cropRange = ValidCropRange(wanted.crop);
        framePolicy.ShowOutlineUntil(Now() + cropOutlineSeconds);
    }
    if (wanted.frontToBack != before.frontToBack ||
        wanted.earlyTermination != before.earlyTermination)
        SetFrontToBack(wanted.frontToBack, wanted.earlyTermination);
    emptySpaceSkipping = wanted.emptySpaceSkipping;
    if (wanted.showOrientation != before.showOrientation)
        SetShowOrientation(wanted.showOrientation);
    if (wanted.showScaleBar != before.showScaleBar)
        SetShowScaleBar(wanted.showScaleBar);
    if (wanted.showCursor != before.showCursor)
        SetShowCursor(wanted.showCursor);

    // What the change makes stale, redone once. The slices follow at the next frame: the cube
    // slices again when its planes, clip or direction changed, and the frame picks its programs.
    if (work & WORK_RECLIP)
        ApplyClip();
    if (work & WORK_TABLES)
        transferTexture.SetPreIntegration(wanted.preIntegration);
    // The buffer is a frame's worth of 8 bytes a pixel: not kept while unused.
    if ((work & WORK_TARGETS) && !highPrecision)
        frameTarget.Release();
    if (work & WORK_REDRAW)
        framePolicy.NoteChange();
    taken = wanted;
    // A crop change counts as input for the level of detail.
    if (cropped)
        NoteInput();
    return status;
}

void HalcosaRenderer::SetFrameTime(float seconds)
{
    frameTime = seconds;
}

void HalcosaRenderer::SetTuning(const RendererTuning& tuning)
{
    detail.SetBudget(tuning.frameBudget);
    cropOutlineSeconds = tuning.cropOutlineSeconds;
    countingFragments = tuning.countingFragments;
}

RendererTuning HalcosaRenderer::Tuning() const
{
    RendererTuning tuning;
    tuning.frameBudget = detail.GetBudget();
    tuning.cropOutlineSeconds = cropOutlineSeconds;
    tuning.countingFragments = countingFragments;
    return tuning;
}

void HalcosaRenderer::SetCursor(const std::optional<Point3>& point)
{
    if (point)
        SetCursorPoint(*point);
    else
        ClearCursorPoint();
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

ClipBox HalcosaRenderer::GetCropBox() const
{
    return SliceClip::CropBox(cropRange, volumeTexture.Box());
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
