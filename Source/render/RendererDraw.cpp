// The frames of the canvas: which one a pass draws (asked of the frame policy), and drawing it.
#include "HalcosaRenderer.h"

#include <chrono>
#include <cmath>

// Each source is one line without line breaks: no // comments and no preprocessor lines.
const char* const VERTEX_SOURCE =
    "void main(){\tgl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;\tgl_Position = "
    "ftransform();}";

// The lighting both fragment shaders share (see LightSettings). A sample's shading weight is
// the length of its decoded normal, full from 0.9 on: an encoded unit normal decodes to a length
// of at least 0.98, and a zero gradient, which encodes as 127 in each component, to 0. So a
// surface is lit as it always was, a region of one value (no gradient) keeps the transfer
// function's colour as if it faced the light rather than turning dark behind a normal that
// means nothing, and between the two the texture's linear filtering fades one into the other:
// full shading is reached at a gradient of half a grey level per voxel, the smallest that 8-bit
// samples have. The highlight fades with the same weight.
#define HALCOSA_LIGHTING_GLSL                                                                      \
    "uniform vec3 Ambient;uniform vec3 LDir;uniform vec3 LDiffuse;uniform vec3 LSpecular;"         \
    "uniform vec3 HalfDir;uniform float Shininess;"                                                \
    "float ShadingWeight(vec3 e){"                                                                 \
    "return clamp(length(e * (255.0 / 127.0) - 1.0) / 0.9, 0.0, 1.0);}"                            \
    "vec3 Shade(vec3 rgb, vec3 n, float w){"                                                       \
    "return Ambient + LDiffuse * rgb * mix(1.0, dot(n, LDir), w) + "                               \
    "LSpecular * (pow(max(dot(n, HalfDir), 0.0), Shininess) * w);}"

// Jittered slicing (RenderSettings): every sample of a pixel moves along the slicing direction by
// the same offset, JitterStep (one plane spacing in the volume texture's coordinates, zero when
// off) times a value in -0.5..0.5 of interleaved gradient noise over the pixel's window
// position. The noise is fixed per pixel, so a still view does not flicker, and neighbouring
// pixels take well-spread offsets, so the planes' rings break up into fine noise.
#define HALCOSA_JITTER_GLSL                                                                        \
    "uniform vec3 JitterStep;"                                                                     \
    "vec3 Jitter(){"                                                                               \
    "float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));"     \
    "return JitterStep * (n - 0.5);}"

const char* const FRAGMENT_SOURCE =
    "uniform sampler1D transferFunc;uniform sampler3D volTex;" HALCOSA_LIGHTING_GLSL
        HALCOSA_JITTER_GLSL "void main(){\t"
    "vec4 tex = texture3D(volTex, gl_TexCoord[0].xyz + Jitter());\t"
    "/* Unbias the normal vector */\t"
    "vec3 n = normalize( vec3(tex.gba) - 0.5 );\t"
    "/* Samples the transfer function */\t"
    "vec4 trans = texture1D(transferFunc, tex.r);\t"
    "/* Lights the transfer function's colour */\t"
    "vec3 diffuse = Shade(vec3(trans.rgb), n, ShadingWeight(vec3(tex.gba)));\t"
    "gl_FragColor = vec4(diffuse, trans.a);}";

// Classification by value and gradient magnitude: FRAGMENT_SOURCE with the two-dimensional
// table looked up at (value, magnitude) in place of the one-dimensional one.
const char* const CLASSIFIED_FRAGMENT_SOURCE =
    "uniform sampler2D classTable;uniform sampler3D magTex;uniform sampler3D "
    "volTex;" HALCOSA_LIGHTING_GLSL HALCOSA_JITTER_GLSL "void main(){\t"
    "vec3 p = gl_TexCoord[0].xyz + Jitter();\t"
    "vec4 tex = texture3D(volTex, p);\t"
    "vec3 n = normalize( vec3(tex.gba) - 0.5 );\t"
    "float m = texture3D(magTex, p).r;\t"
    "vec4 trans = texture2D(classTable, vec2(tex.r, m));\t"
    "vec3 diffuse = Shade(vec3(trans.rgb), n, ShadingWeight(vec3(tex.gba)));\t"
    "gl_FragColor = vec4(diffuse, trans.a);}";

const char* const PRE_INTEGRATED_VERTEX_SOURCE =
    "uniform vec3 SlabStep;void main(){\t"
    "/* The slab around the slice: half a spacing in front of it to half a spacing behind */\t"
    "gl_TexCoord[0] = gl_TextureMatrix[0] * (gl_MultiTexCoord0 - vec4(0.5 * SlabStep, 0.0));\t"
    "gl_TexCoord[1] = gl_TextureMatrix[0] * (gl_MultiTexCoord0 + vec4(0.5 * SlabStep, 0.0));\t"
    "gl_TexCoord[2] = gl_TextureMatrix[0] * gl_MultiTexCoord0;\t"
    "gl_Position = ftransform();}";

const char* const PRE_INTEGRATED_FRAGMENT_SOURCE =
    "uniform sampler2D preIntegrated;uniform sampler3D volTex;" HALCOSA_LIGHTING_GLSL
        HALCOSA_JITTER_GLSL "void main(){\t"
    "vec3 j = Jitter();\t"
    "vec4 front = texture3D(volTex, gl_TexCoord[0].xyz + j);\t"
    "vec4 back = texture3D(volTex, gl_TexCoord[1].xyz + j);\t"
    "vec4 centre = texture3D(volTex, gl_TexCoord[2].xyz + j);\t"
    "/* The slab's two halves, each lit by the mean of the normals at its ends */\t"
    "vec3 g1 = vec3(front.gba) + vec3(centre.gba) - 1.0;\t"
    "vec3 g2 = vec3(centre.gba) + vec3(back.gba) - 1.0;\t"
    "vec4 t1 = texture2D(preIntegrated, vec2(front.r, centre.r));\t"
    "vec4 t2 = texture2D(preIntegrated, vec2(centre.r, back.r));\t"
    "vec3 c1 = Shade(vec3(t1.rgb), g1 / max(length(g1), 1e-6), "
    "ShadingWeight(0.5 * (vec3(front.gba) + vec3(centre.gba))));\t"
    "vec3 c2 = Shade(vec3(t2.rgb), g2 / max(length(g2), 1e-6), "
    "ShadingWeight(0.5 * (vec3(centre.gba) + vec3(back.gba))));\t"
    "c1 = clamp(c1, 0.0, 1.0);\t"
    "c2 = clamp(c2, 0.0, 1.0);\t"
    "/* The front half over the back half */\t"
    "float a = 1.0 - (1.0 - t1.a) * (1.0 - t2.a);\t"
    "vec3 c = (t1.a * c1 + (1.0 - t1.a) * t2.a * c2) / max(a, 1e-6);\t"
    "gl_FragColor = vec4(c, a);}";

// The state every frame relies on, set by the frame itself rather than once at start-up: the
// clear colour and back-to-front blending; nothing tests depth or culls faces.
void HalcosaRenderer::BeginFrame()
{
    glClearColor(backgroundColor.r, backgroundColor.g, backgroundColor.b, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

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
    conditions.classified = classified;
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
    figures.frontToBack = lastFrameFrontToBack;
    figures.shadowed = lastFrameShadowed;
    figures.fragments = fragmentCounter.Total();
    figures.sliceBuilds = cube.GetSliceBuilds();
    return figures;
}

RendererParts HalcosaRenderer::Parts() const
{
    return RendererParts{cube,
                         volumeTexture,
                         transferTexture,
                         classTexture,
                         programs.Program({ProgramPass::BackToFront, ProgramLookup::Transfer}),
                         lightBuffer,
                         overlay,
                         framePolicy,
                         detail,
                         visibleBox,
                         visibleBricks,
                         width,
                         height,
                         pictureWidth > 0 ? pictureWidth : width,
                         pictureHeight > 0 ? pictureHeight : height,
                         frameTime,
                         viewChanged,
                         highPrecision ? frameTarget.GetFormat() : GLenum(0),
                         classified,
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
    frameStatus.Add(compositor.TakeProgramsFailure());
    frameStatus.Add(lightBuffer.TakeProgramsFailure());
    // The frame was drawn all the same, without what failed.
    Status status = frameStatus;
    status.ok = true;
    frameStatus = Status::Ok();
    return status;
}

void HalcosaRenderer::DrawQuickFrame()
{
    framePolicy.QuickFrameDrawn(frameTime);
    BeginFrame();
    DrawQuickContent();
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

    UpdateSlicing(planes, interactive);
    // Each drawn plane stands for the planes the opacities were made for divided by the planes
    // drawn: the reference count with correction on, else the user's count (exponent 1 for a
    // full-quality frame, today's picture).
    transferTexture.SetOpacityExponent(FrameOpacityExponent(
        OpacityExponent(opacityCorrection ? OPACITY_REFERENCE_PLANES : userPlanes, planes)));

    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const bool offscreen = highPrecision && ResizeBlending(&frameTarget, width, height);
    if (offscreen)
        frameTarget.Bind();
    BeginFrame();
    DrawFullContent();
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

void HalcosaRenderer::UpdateSlicing(int planes, bool interactive)
{
    // A texture uploaded past LoadDataSet (a test, a tool) brings its own bricks.
    if (bricksUploadCount != volumeTexture.UploadCount())
        UpdateVisibleBox();

    Vector3 direction = cube.GetViewDirection();
    if (planesFollowCamera && viewChanged)
    {
        direction = camera.GetViewDirection();
        viewChanged = false;
    }
    // Shadows slice halfway between the view and the light, which both may turn.
    shadowFrame = PlansShadows(Settings(), LightBuffer::IsAvailable());
    if (shadowFrame)
    {
        shadowSlicing = HalfAngle(camera.GetViewDirection(), LightInVolume(light, camera));
        direction = shadowSlicing.sliceDirection;
        shadowInteractive = interactive;
        viewChanged = true;
    }
    // A pre-integrated slice samples half a spacing in front of and behind it, and a spacing is
    // at most the cube's diagonal (2 sqrt 3) over planes + 1: the bricks are grown by half of that
    // for every direction, with a little to spare for rounding.
    // A jittered sample lies up to half a spacing further on either side.
    const int halfSpacings = (IsPreIntegration() ? 1 : 0) + (taken.jitter ? 1 : 0);
    const float margin = useTexture ? static_cast<float>(halfSpacings) * 1.05f * std::sqrt(3.0f) /
                                          static_cast<float>(planes + 1)
                                    : 0.0f;
    if (margin != clipMargin)
    {
        clipMargin = margin;
        ApplyClip();
    }
    cube.SetSlicing(direction, interactive ? planes : 0);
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

void HalcosaRenderer::DrawQuickContent()
{
    // While the view moves only the cheap outline (and faces); the slicing waits.
    if (drawFaces)
        cube.DrawFaces();
    cube.DrawOutline();
}

void HalcosaRenderer::DrawFullContent()
{
    if (drawPlanes)
    {
        if (useTexture && !DrawShadowedPlanes())
        {
            // Front to back needs the destination's alpha and a stencil buffer: the frame
            // target has both, the window's visual need not.
            const bool under =
                frontToBack && FrontToBackCompositor::CanComposite() && compositor.Begin();
            DrawTexturedPlanes(nullptr, nullptr, under);
            if (under)
                compositor.End(backgroundColor);
        }
        else if (!useTexture)
            cube.DrawPlanes();
    }
    // Translucent faces, then edges, blended over the planes; there is no depth test.
    if (drawFaces)
        cube.DrawFaces();
    if (drawOutline)
        cube.DrawOutline();
}

void HalcosaRenderer::DrawTexturedPlanes(const std::vector<SliceVertex>* slices,
                                         const std::vector<uint16_t>* indices, bool underOperator)
{
    // A classified frame is drawn with post-classification: the pre-integrated table is one of
    // value pairs only.
    const bool preIntegrated = IsPreIntegration() && slices == nullptr && !classified;
    // Of each pass's programs, the classified one, the pre-integrated one or the plain one.
    const ProgramLookup lookup = classified      ? ProgramLookup::Classified
                                 : preIntegrated ? ProgramLookup::PreIntegrated
                                                 : ProgramLookup::Transfer;
    ShaderProgram& plain = programs.Get({ProgramPass::BackToFront, lookup});
    ShaderProgram& under = programs.Get({ProgramPass::FrontToBack, lookup});
    ShaderProgram& program = shadowPass      ? programs.Get({ProgramPass::ShadowEye, lookup})
                             : underOperator ? under
                                             : plain;
    // The uniform setters leave no program current, so they come before the program is bound.
    // Both orders' programs get the light, so either shows the current one.
    for (ShaderProgram* p : {&plain, &under})
        SetLightUniforms(p);
    // One spacing along the slicing direction, in the cube's texture space (half the cube's
    // coordinates).
    const Vector3 step = shadowPass ? ShadowSlabStep(camera.GetViewDirection())
                                    : (0.5f * cube.GetSliceSpacing()) * cube.GetViewDirection();
    if (preIntegrated)
        program.SetUniform3f(step.x, step.y, step.z, "SlabStep");
    // The slices carry the cube's texture coordinates; the texture matrix of unit 0 maps them
    // onto the data set's box.
    float textureMatrix[16];
    BoxTextureMatrix(volumeTexture.Box(), textureMatrix);
    // The jitter's spacing in the volume texture's coordinates (the matrix only scales the
    // axes); the given slices (the reference picture) are never jittered.
    const bool jittered = taken.jitter && slices == nullptr;
    program.SetUniform3f(jittered ? textureMatrix[0] * step.x : 0.0f,
                         jittered ? textureMatrix[5] * step.y : 0.0f,
                         jittered ? textureMatrix[10] * step.z : 0.0f, "JitterStep");
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadMatrixf(textureMatrix);
    volumeTexture.Bind(UnitIndex(TextureUnit::Volume));
    transferTexture.Bind(UnitIndex(TextureUnit::Transfer));
    if (preIntegrated)
        transferTexture.BindPreIntegrated(UnitIndex(TextureUnit::PreIntegrated));
    if (classified)
        BindClassification();
    program.Bind();
    glEnable(GL_TEXTURE_3D);
    // A fragment of alpha 0 leaves the blended picture exactly as it was; discarding it early
    // spares the blending and writing of the empty parts of the volume.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    if (shadowPass)
        DrawShadowSlices(&program, &programs.Get({ProgramPass::ShadowLight, lookup}));
    else if (slices == nullptr)
        DrawSlicedPlanes(underOperator);
    else
        Cube::DrawSlices(slices->data(), indices->data(), static_cast<int>(indices->size()));
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_3D);
    program.Unbind();
    if (preIntegrated)
        transferTexture.UnbindPreIntegrated();
    if (classified)
        UnbindClassification();
    transferTexture.Unbind();
    volumeTexture.Unbind();
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
