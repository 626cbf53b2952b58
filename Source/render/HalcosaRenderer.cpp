// The volume's renderer: GL set-up, the settings of the scene and what is clipped of it. Frames
// are drawn in RendererDraw.cpp, input handled in RendererInput.cpp, offscreen images made in
// RendererImage.cpp; the window's canvas is RendererCanvas.
#include "HalcosaRenderer.h"

#include <cmath>
#include <cstdint>

#include "Projection.h"

namespace
{

// The box of lower and upper corners given per axis.
ClipBox BoxOf(const float lower[3], const float upper[3])
{
    return ClipBox{Point3(lower[0], lower[1], lower[2]), Point3(upper[0], upper[1], upper[2])};
}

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
    float lower[3], upper[3];
    CropOnBox(cropRange, volumeTexture.Box(), lower, upper);
    return BoxOf(lower, upper);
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
    const float* table = transferTexture.GetTable();
    const BrickGrid& bricks = volumeTexture.Bricks();
    visibleBricks.clear();
    visibleBox = WholeCube();
    allVisible = table == nullptr || bricks.IsEmpty();
    bricksUploadCount = volumeTexture.UploadCount();
    if (!allVisible)
    {
        // The bricks cover the whole texture, which the texture matrix puts on the data set's
        // box: SampleBoxToCube maps them the same way.
        const VolumeBox& place = volumeTexture.Box();
        // Classified, a value shows where it shows at any magnitude.
        const float* opacities = classified ? classTexture.HighestOpacities() : table + 3;
        const int stride = classified ? 1 : 4;
        for (const SampleBox& brick : VisibleBrickBoxes(bricks, opacities, stride))
            visibleBricks.push_back(
                SampleBoxToCube(brick, place, bricks.Width(), bricks.Height(), bricks.Depth()));
        visibleBox = SampleBoxToCube(VisibleSampleBox(bricks, opacities, stride), place,
                                     bricks.Width(), bricks.Height(), bricks.Depth());
        // Value 0 shows: the whole cube does.
        allVisible = visibleBox == WholeCube();
    }
    ApplyClip();
}

void HalcosaRenderer::ApplyClip()
{
    // Every slice is cut at the crop box, where the parts outside go. Only the textured slices
    // are cut at the visible bricks too. Without skipping the parts outside the bricks (within
    // the crop box) are drawn as well: the inner parts are then the same triangles either way,
    // and the rasterizer interpolates their texture coordinates alike, so skipping changes no
    // pixel. With a crop the parts outside the bricks go as well, which changes no pixel
    // either: they show nothing.
    float lower[3], upper[3];
    CropToCube(cropRange, volumeTexture.Box(), lower, upper);
    const ClipBox crop = BoxOf(lower, upper);
    const OutsideParts outside =
        emptySpaceSkipping || crop != WholeCube() ? OutsideParts::Drop : OutsideParts::Keep;
    if (!useTexture || allVisible)
    {
        cube.SetClip(crop, nullptr, outside);
        return;
    }
    if (clipMargin <= 0.0f)
    {
        cube.SetClip(crop, &visibleBricks, outside);
        return;
    }
    std::vector<ClipBox> grown(visibleBricks);
    for (ClipBox& box : grown)
    {
        box.lower =
            Point3(box.lower.x - clipMargin, box.lower.y - clipMargin, box.lower.z - clipMargin);
        box.upper =
            Point3(box.upper.x + clipMargin, box.upper.y + clipMargin, box.upper.z + clipMargin);
    }
    cube.SetClip(crop, &grown, outside);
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
