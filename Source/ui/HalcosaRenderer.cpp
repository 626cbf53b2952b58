// The OpenGL canvas of the main window: context, GL state, the scene, navigation input and the
// textured drawing of the volume.
#include "HalcosaRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include <wx/dcclient.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include "ErrorMessage.h"

// Each source is one line without line breaks: no // comments and no preprocessor lines.
const char* const VERTEX_SOURCE =
    "void main(){\tgl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;\tgl_Position = "
    "ftransform();}";

const char* const FRAGMENT_SOURCE =
    "uniform sampler1D transferFunc;uniform sampler3D volTex;uniform vec3 Ambient;/* Light vector "
    "*/uniform vec3 LDir;/* Light diffuse */uniform vec3 LDiffuse;void main(){\t"
    "vec4 tex = texture3D(volTex, gl_TexCoord[0].xyz);\t"
    "/* Unbias the normal vector */\t"
    "vec3 n = normalize( vec3(tex.gba) - 0.5 );\t"
    "/* Samples the transfer function */\t"
    "vec4 trans = texture1D(transferFunc, tex.r);\t"
    "/* Computes diffuse ligting using the RGB color data from the transfer function */\t"
    "vec3 diffuse = Ambient + LDiffuse * vec3(trans.rgb) * dot(n, LDir);\t"
    "gl_FragColor = vec4(diffuse, trans.a);}";

const char* const PRE_INTEGRATED_VERTEX_SOURCE =
    "uniform vec3 SlabStep;void main(){\t"
    "/* The slab around the slice: half a spacing in front of it to half a spacing behind */\t"
    "gl_TexCoord[0] = gl_TextureMatrix[0] * (gl_MultiTexCoord0 - vec4(0.5 * SlabStep, 0.0));\t"
    "gl_TexCoord[1] = gl_TextureMatrix[0] * (gl_MultiTexCoord0 + vec4(0.5 * SlabStep, 0.0));\t"
    "gl_TexCoord[2] = gl_TextureMatrix[0] * gl_MultiTexCoord0;\t"
    "gl_Position = ftransform();}";

const char* const PRE_INTEGRATED_FRAGMENT_SOURCE =
    "uniform sampler2D preIntegrated;uniform sampler3D volTex;uniform vec3 Ambient;"
    "uniform vec3 LDir;uniform vec3 LDiffuse;void main(){\t"
    "vec4 front = texture3D(volTex, gl_TexCoord[0].xyz);\t"
    "vec4 back = texture3D(volTex, gl_TexCoord[1].xyz);\t"
    "vec4 centre = texture3D(volTex, gl_TexCoord[2].xyz);\t"
    "/* The slab's two halves, each lit by the mean of the normals at its ends */\t"
    "vec3 g1 = vec3(front.gba) + vec3(centre.gba) - 1.0;\t"
    "vec3 g2 = vec3(centre.gba) + vec3(back.gba) - 1.0;\t"
    "vec4 t1 = texture2D(preIntegrated, vec2(front.r, centre.r));\t"
    "vec4 t2 = texture2D(preIntegrated, vec2(centre.r, back.r));\t"
    "vec3 c1 = Ambient + LDiffuse * vec3(t1.rgb) * dot(g1 / max(length(g1), 1e-6), LDir);\t"
    "vec3 c2 = Ambient + LDiffuse * vec3(t2.rgb) * dot(g2 / max(length(g2), 1e-6), LDir);\t"
    "c1 = clamp(c1, 0.0, 1.0);\t"
    "c2 = clamp(c2, 0.0, 1.0);\t"
    "/* The front half over the back half */\t"
    "float a = 1.0 - (1.0 - t1.a) * (1.0 - t2.a);\t"
    "vec3 c = (t1.a * c1 + (1.0 - t1.a) * t2.a * c2) / max(a, 1e-6);\t"
    "gl_FragColor = vec4(c, a);}";

namespace
{

// The box of lower and upper corners given per axis.
ClipBox BoxOf(const float lower[3], const float upper[3])
{
    return ClipBox{Point3(lower[0], lower[1], lower[2]), Point3(upper[0], upper[1], upper[2])};
}

const char* const GL2_REQUIRED = "OpenGL 2.0 support is required to run this program.\n";

// A wxGLCanvas on an X server without GLX stops in a toolkit assertion and hangs, so the
// extension is looked for on a connection of our own before any canvas exists.
bool DisplayHasGLX()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int errorBase = 0, eventBase = 0;
    const bool hasGLX = glXQueryExtension(display, &errorBase, &eventBase);
    XCloseDisplay(display);
    return hasGLX;
}

// RGBA, double buffered, with a 32-bit depth buffer where the driver has one and the largest
// it offers otherwise (the depth buffer is cleared but never tested). Ends the process like a
// missing OpenGL 2.0 when the display has no OpenGL at all.
std::array<int, 6> CanvasAttributes()
{
    if (!DisplayHasGLX())
        FatalError(GL2_REQUIRED, 1);
    for (int depth : {32, 24, 16, 1})
    {
        const std::array<int, 6> attributes = {
            WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, depth, 0, 0};
        if (wxGLCanvas::IsDisplaySupported(attributes.data()))
            return attributes;
    }
    FatalError(GL2_REQUIRED, 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// HalcosaRenderer
// ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(HalcosaRenderer, wxGLCanvas)
    EVT_PAINT(HalcosaRenderer::OnPaint)
    EVT_KEY_DOWN(HalcosaRenderer::OnKeyDown)
    EVT_MOUSEWHEEL(HalcosaRenderer::OnMouseWheel)
    EVT_LEFT_DOWN(HalcosaRenderer::OnLeftDown)
    EVT_LEFT_UP(HalcosaRenderer::OnLeftUp)
    EVT_MOTION(HalcosaRenderer::OnMouseMove)
wxEND_EVENT_TABLE()

HalcosaRenderer::HalcosaRenderer(wxWindow* parent, int width_, int height_)
    : wxGLCanvas(parent, wxID_ANY, CanvasAttributes().data(), wxDefaultPosition,
                 wxSize(width_, height_), 0, "Volume Renderer", wxNullPalette),
      width(width_),
      height(height_)
{
    Show(true);
    context.reset(new wxGLContext(this));
    SetCurrent(*context);
    InitGL();
    Resize(width, height);
    // Asked once: a driver without the buffer now will not have it later.
    highPrecisionAvailable = frameTarget.Resize(width, height);
    SetHighPrecision(highPrecision);

    cube.Init();
    camera = StartCamera();

    shaderProgram.BuildFromSources(VERTEX_SOURCE, FRAGMENT_SOURCE);
    shaderProgram.SetUniform1i(0, "volTex");
    shaderProgram.SetUniform1i(1, "transferFunc");
    SetLightDirection(Vector3(0.0f, 0.0f, 1.0f));
    SetLightColor(WHITE);
    shaderProgram.SetUniform3f(0.1f, 0.1f, 0.1f, "Ambient");
    preIntegratedProgram.BuildFromSources(PRE_INTEGRATED_VERTEX_SOURCE,
                                          PRE_INTEGRATED_FRAGMENT_SOURCE);
    preIntegratedProgram.SetUniform1i(0, "volTex");
    preIntegratedProgram.SetUniform1i(2, "preIntegrated");
    preIntegratedProgram.SetUniform3f(0.1f, 0.1f, 0.1f, "Ambient");
    sceneReady = true;
}

HalcosaRenderer::~HalcosaRenderer()
{
    // The members delete their GL objects after this body, in reverse order of declaration
    // (frame target, program, transfer-function texture, volume texture, cube); the context
    // outlives them.
    sceneReady = false;
    if (context)
        SetCurrent(*context);
}

void HalcosaRenderer::InitGL()
{
    const GLenum e = glewInit();
    if (e != GLEW_OK)
        FatalError(wxString("Glew could not be initialized: ") +
                       wxString(reinterpret_cast<const char*>(glewGetErrorString(e))),
                   1);
    if (!GLEW_VERSION_2_0)
        FatalError(GL2_REQUIRED, 1);

    LoadViewMatrix();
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
    // Minimum = maximum: sizers can neither stretch nor shrink the canvas.
    SetMinSize(wxSize(w, h));
    SetMaxSize(wxSize(w, h));
    SetSize(wxSize(w, h));

    glViewport(0, 0, width, height);
    Matrix4 projection;
    projection.SetPerspective(static_cast<float>(width), static_cast<float>(height), 1.0f, 100.0f);
    float columnMajor[16];
    projection.ToColumnMajor(columnMajor);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMultMatrixf(columnMajor);
    needsRedraw = true;
}

// The state every frame relies on, set by the frame itself rather than once at start-up: the
// clear colour and back-to-front blending; nothing tests depth or culls faces.
void HalcosaRenderer::BeginFrame()
{
    glClearColor(backgroundColor.r, backgroundColor.g, backgroundColor.b, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void HalcosaRenderer::Draw()
{
    LoadViewMatrix();
    const bool interactive = fastInteraction && detail.IsInteractive(Now());
    // The crop box's outline has had its time: the next frame goes without it.
    if (cropOutlineShown && Now() >= cropOutlineUntil)
        needsRedraw = true;
    if (onlyOnChange)
    {
        if (fastInteraction)
        {
            // The redraw that input asks for is interactive; the full-quality frame waits
            // until the interaction is over.
            if (needsRedraw)
                DrawFrame(interactive);
            else if (refinePending && !interactive)
                DrawFrame(false);
            return;
        }
        if (!needsRedraw)
            return;
        if (leftButtonDown || settleTime > 0.0f)
        {
            settleTime = std::max(0.0f, settleTime - frameTime);
            BeginFrame();
            DrawQuickContent();
            SwapBuffers();
            ++swapCount;
            ++quickFrameCount;
            return;
        }
    }
    DrawFrame(interactive);
}

void HalcosaRenderer::DrawFrame(bool interactive)
{
    const int userPlanes = cube.GetNumberOfPlanes();
    const int planes = interactive ? detail.InteractivePlanes(userPlanes) : userPlanes;
    // A frame that can afford every plane is a full-quality one: nothing is left to refine.
    interactive = interactive && planes < userPlanes;

    UpdateSlicing(planes, interactive);
    // Each drawn plane stands for the planes the opacities were made for divided by the planes
    // drawn: the reference count with correction on, else the user's count (exponent 1 for a
    // full-quality frame, today's picture).
    transferTexture.SetOpacityExponent(
        OpacityExponent(opacityCorrection ? OPACITY_REFERENCE_PLANES : userPlanes, planes));

    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const bool offscreen = highPrecision && frameTarget.Resize(width, height);
    if (offscreen)
        frameTarget.Bind();
    BeginFrame();
    DrawFullContent();
    DrawCropOutline();
    if (offscreen)
        frameTarget.CopyToWindow();
    // The swap waits for the drawing to finish, so the time covers the whole frame.
    SwapBuffers();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    ++swapCount;
    if (interactive)
        ++interactiveFrameCount;
    needsRedraw = false;
    refinePending = interactive;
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
    // A pre-integrated slice samples half a spacing in front of and behind it, and a spacing is
    // at most the cube's diagonal (2 sqrt 3) over planes + 1: the bricks are grown by half of that
    // for every direction, with a little to spare for rounding.
    const float margin = IsPreIntegration() && useTexture
                             ? 1.05f * std::sqrt(3.0f) / static_cast<float>(planes + 1)
                             : 0.0f;
    if (margin != clipMargin)
    {
        clipMargin = margin;
        ApplyClip();
    }
    cube.SetSlicing(direction, interactive ? planes : 0);
}

void HalcosaRenderer::DrawCropOutline()
{
    cropOutlineShown = cropOutlineUntil >= 0.0 && Now() < cropOutlineUntil;
    if (cropOutlineShown)
        cube.DrawBoxOutline(GetCropBox(), CROP_OUTLINE_COLOR);
}

void HalcosaRenderer::OnPaint(wxPaintEvent&)
{
    // The toolkit wants a paint DC in every paint handler, whether it draws or not.
    wxPaintDC dc(this);
    // A message box shown while the constructor builds the scene runs its own loop, which can
    // deliver paint events before there is a scene; none are drawn once destruction has begun.
    if (!sceneReady || IsBeingDeleted())
        return;
    // The loop's next pass draws the whole canvas anyway: in real-time mode every pass does,
    // in on-demand mode a waiting change, the quick frames of a moving view or the full frame
    // after interaction do. Drawing here too would draw twice in one frame period, and a full
    // frame among the quick or interactive frames would both cost the slicing and end them
    // early. While a load runs the loop does not pass (the load's progress lets only repaints
    // through), so the last frame is drawn here then in every mode.
    if (!loading && (!onlyOnChange || needsRedraw || refinePending))
        return;
    // Nothing would draw until the next change: the last frame, a full one, again.
    SetCurrent(*context);
    LoadViewMatrix();
    DrawFrame(false);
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
        if (useTexture)
            DrawTexturedPlanes();
        else
            cube.DrawPlanes();
    }
    // Translucent faces, then edges, blended over the planes; there is no depth test.
    if (drawFaces)
        cube.DrawFaces();
    if (drawOutline)
        cube.DrawOutline();
}

void HalcosaRenderer::DrawTexturedPlanes(const std::vector<SliceVertex>* slices,
                                         const std::vector<uint16_t>* indices)
{
    const bool preIntegrated = IsPreIntegration() && slices == nullptr;
    ShaderProgram& program = preIntegrated ? preIntegratedProgram : shaderProgram;
    // The uniform setters leave no program current, so they come before the program is bound.
    program.SetUniform3f(lightDirection.x, lightDirection.y, lightDirection.z, "LDir");
    program.SetUniform3f(lightColor.r, lightColor.g, lightColor.b, "LDiffuse");
    if (preIntegrated)
    {
        // One spacing along the slicing direction, in the cube's texture space (half the
        // cube's coordinates).
        const Vector3 step = (0.5f * cube.GetSliceSpacing()) * cube.GetViewDirection();
        program.SetUniform3f(step.x, step.y, step.z, "SlabStep");
    }
    // The slices carry the cube's texture coordinates; the texture matrix of unit 0 maps them
    // onto the data set's box.
    float textureMatrix[16];
    BoxTextureMatrix(volumeTexture.Box(), textureMatrix);
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadMatrixf(textureMatrix);
    volumeTexture.Bind(0);
    transferTexture.Bind(1);
    if (preIntegrated)
        transferTexture.BindPreIntegrated(2);
    program.Bind();
    glEnable(GL_TEXTURE_3D);
    // A fragment of alpha 0 leaves the blended picture exactly as it was; discarding it early
    // spares the blending and writing of the empty parts of the volume.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    if (slices == nullptr)
        cube.DrawPlanes();
    else
        Cube::DrawSlices(slices->data(), indices->data(), static_cast<int>(indices->size()));
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_3D);
    program.Unbind();
    if (preIntegrated)
        transferTexture.UnbindPreIntegrated();
    transferTexture.Unbind();
    volumeTexture.Unbind();
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void HalcosaRenderer::SetFrameTime(float seconds)
{
    frameTime = seconds;
}

double HalcosaRenderer::Now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
}

void HalcosaRenderer::NoteInput()
{
    detail.NoteInput(Now());
}

void HalcosaRenderer::SetBackgroundColor(const Color& color)
{
    backgroundColor = color;
    needsRedraw = true;
}

void HalcosaRenderer::SetOnlyOnChange(bool value)
{
    onlyOnChange = value;
}

void HalcosaRenderer::SetCubeColor(const Color& color)
{
    cube.SetFaceColor(color);
    needsRedraw = true;
}

void HalcosaRenderer::SetOutlineColor(const Color& color)
{
    cube.SetOutlineColor(color);
    needsRedraw = true;
}

void HalcosaRenderer::SetPlaneColor(const Color& color)
{
    cube.SetPlaneColor(color);
    needsRedraw = true;
}

void HalcosaRenderer::SetNumberOfPlanes(int n)
{
    cube.SetNumberOfPlanes(n);
    needsRedraw = true;
}

void HalcosaRenderer::SetOpacityCorrection(bool value)
{
    opacityCorrection = value;
    needsRedraw = true;
}

void HalcosaRenderer::SetFastInteraction(bool value)
{
    fastInteraction = value;
    // An interactive frame on the canvas still wants its full-quality one.
    if (refinePending)
        needsRedraw = true;
    refinePending = false;
}

void HalcosaRenderer::SetEmptySpaceSkipping(bool value)
{
    if (value != emptySpaceSkipping)
    {
        emptySpaceSkipping = value;
        ApplyClip();
    }
    needsRedraw = true;
}

void HalcosaRenderer::SetHighPrecision(bool value)
{
    highPrecision = value && highPrecisionAvailable;
    // The buffer is a frame's worth of 8 bytes a pixel: not kept while unused.
    if (!highPrecision)
        frameTarget.Release();
    needsRedraw = true;
}

void HalcosaRenderer::SetPreIntegration(bool value)
{
    transferTexture.SetPreIntegration(value);
    needsRedraw = true;
}

void HalcosaRenderer::SetCropRange(const CropRange& crop)
{
    cropRange = ValidCropRange(crop);
    cropOutlineUntil = Now() + cropOutlineSeconds;
    ApplyClip();
    NoteInput();
    needsRedraw = true;
}

ClipBox HalcosaRenderer::GetCropBox() const
{
    float lower[3], upper[3];
    CropOnBox(cropRange, volumeTexture.Box(), lower, upper);
    return BoxOf(lower, upper);
}

void HalcosaRenderer::SetFrameBudget(double seconds)
{
    detail.SetBudget(seconds);
}

void HalcosaRenderer::SetDrawFaces(bool value)
{
    drawFaces = value;
    needsRedraw = true;
}

void HalcosaRenderer::SetDrawOutline(bool value)
{
    drawOutline = value;
    needsRedraw = true;
}

void HalcosaRenderer::SetDrawPlanes(bool value)
{
    drawPlanes = value;
    needsRedraw = true;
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
    needsRedraw = true;
}

void HalcosaRenderer::SetLightColor(const Color& color)
{
    lightColor = color;
    needsRedraw = true;
}

void HalcosaRenderer::SetLightDirection(const Vector3& direction)
{
    lightDirection = direction;
    needsRedraw = true;
}

bool HalcosaRenderer::LoadDataSet(const std::string& name, const std::string& folder,
                                  VolumeInfo* info, LoadProgress* progress)
{
    needsRedraw = true;
    loading = true;
    const bool loaded = volumeTexture.Load(name, folder, info, progress);
    loading = false;
    if (!loaded)
        return false;
    UpdateVisibleBox();
    return true;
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
        for (const SampleBox& brick : VisibleBrickBoxes(bricks, table + 3, 4))
            visibleBricks.push_back(
                SampleBoxToCube(brick, place, bricks.Width(), bricks.Height(), bricks.Depth()));
        visibleBox = SampleBoxToCube(VisibleSampleBox(bricks, table + 3, 4), place, bricks.Width(),
                                     bricks.Height(), bricks.Depth());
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

int HalcosaRenderer::GetHistogram(unsigned int* destination, int count) const
{
    return volumeTexture.GetHistogram(destination, count);
}

void HalcosaRenderer::SetCamera(const Camera& newCamera)
{
    camera = newCamera;
    viewChanged = true;
    needsRedraw = true;
}

void HalcosaRenderer::OnTransferPlotChanged(const TransferChannels& channels)
{
    if (!transferTexture.Build(channels))
    {
        ShowError("The transfer function cannot be used: a channel is empty, does not span the "
                  "data values 0 to 255 or goes back in data value.");
        return;
    }
    UpdateVisibleBox();
    NoteInput();
    needsRedraw = true;
}

// ---------------------------------------------------------------------------
// Navigation input
// ---------------------------------------------------------------------------

void HalcosaRenderer::OnKeyDown(wxKeyEvent& event)
{
    // Keys with Ctrl or Alt are the menus' shortcuts (Ctrl+Z is not a zoom, Ctrl+S is not a
    // turn): they go on to the frame's accelerators.
    if (event.HasAnyModifiers() && event.GetModifiers() != wxMOD_SHIFT)
    {
        event.Skip();
        return;
    }
    const float step = InputTimeStep();
    switch (event.GetKeyCode())
    {
        case 'A': camera.Yaw(-5.0f * step); break;
        case 'D': camera.Yaw(5.0f * step); break;
        case 'W': camera.Pitch(-5.0f * step); break;
        case 'S': camera.Pitch(5.0f * step); break;
        case 'Z': camera.Zoom(25.0f * step); break;
        case 'X': camera.Zoom(-25.0f * step); break;
        default: return;
    }
    NoteInput();
    settleTime = 0.5f;
    viewChanged = true;
    needsRedraw = true;
}

void HalcosaRenderer::OnMouseWheel(wxMouseEvent& event)
{
    // A wheel event without a delta carries no amount; dividing by it would put the eye at
    // infinity for good.
    if (event.GetWheelDelta() == 0)
        return;
    const float steps =
        static_cast<float>(event.GetWheelRotation()) / static_cast<float>(event.GetWheelDelta());
    camera.Zoom(InputTimeStep() * steps * 25.0f);
    NoteInput();
    settleTime = 0.5f;
    needsRedraw = true;
}

void HalcosaRenderer::OnLeftDown(wxMouseEvent& event)
{
    lastX = event.GetX();
    lastY = event.GetY();
    leftButtonDown = true;
    // Only the quick frames of a held button need a new frame; a press moves nothing.
    if (!fastInteraction)
        needsRedraw = true;
    // Default handling gives the canvas the keyboard focus.
    event.Skip();
}

void HalcosaRenderer::OnLeftUp(wxMouseEvent&)
{
    leftButtonDown = false;
    if (!fastInteraction)
        needsRedraw = true;
}

void HalcosaRenderer::OnMouseMove(wxMouseEvent& event)
{
    if (!event.LeftIsDown())
        return;
    const int x = event.GetX();
    const int y = event.GetY();
    const float step = InputTimeStep();
    camera.Pitch(static_cast<float>(lastY - y) * step * 0.5f);
    camera.Yaw(static_cast<float>(lastX - x) * step * 0.5f);
    lastX = x;
    lastY = y;
    NoteInput();
    viewChanged = true;
    needsRedraw = true;
}
