// The OpenGL canvas of the main window: context, GL state, the scene, navigation input and the
// textured drawing of the volume.
#include "HalcosaRenderer.h"

#include <algorithm>
#include <array>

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

namespace
{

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

    cube.Init();
    camera.SetMinDistance(1.0f);

    shaderProgram.BuildFromSources(VERTEX_SOURCE, FRAGMENT_SOURCE);
    shaderProgram.SetUniform1i(0, "volTex");
    shaderProgram.SetUniform1i(1, "transferFunc");
    SetLightDirection(Vector3(0.0f, 0.0f, 1.0f));
    SetLightColor(WHITE);
    shaderProgram.SetUniform3f(0.1f, 0.1f, 0.1f, "Ambient");
    sceneReady = true;
}

HalcosaRenderer::~HalcosaRenderer()
{
    // The members delete their GL objects after this body, in reverse order of declaration
    // (program, transfer-function texture, volume texture, cube); the context outlives them.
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
    if (onlyOnChange)
    {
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
    DrawFullFrame();
}

void HalcosaRenderer::DrawFullFrame()
{
    BeginFrame();
    DrawFullContent();
    SwapBuffers();
    ++swapCount;
    needsRedraw = false;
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
    // in on-demand mode a waiting change or the quick frames of a moving view do. Drawing here
    // too would draw twice in one frame period, and a full frame among the quick frames would
    // both cost the slicing and end them early.
    // While a load runs the loop does not pass (the load's progress lets only repaints
    // through), so the last frame is drawn here then in every mode.
    if (!loading && (!onlyOnChange || needsRedraw))
        return;
    // Nothing would draw until the next change: the last frame, a full one, again.
    SetCurrent(*context);
    LoadViewMatrix();
    DrawFullFrame();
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
    if (planesFollowCamera && viewChanged)
    {
        cube.SetViewDirection(camera.GetViewDirection());
        viewChanged = false;
    }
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

void HalcosaRenderer::DrawTexturedPlanes()
{
    // The uniform setters leave no program current, so they come before the program is bound.
    shaderProgram.SetUniform3f(lightDirection.x, lightDirection.y, lightDirection.z, "LDir");
    shaderProgram.SetUniform3f(lightColor.r, lightColor.g, lightColor.b, "LDiffuse");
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
    shaderProgram.Bind();
    glEnable(GL_TEXTURE_3D);
    // A fragment of alpha 0 leaves the blended picture exactly as it was; discarding it early
    // spares the blending and writing of the empty parts of the volume.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    cube.DrawPlanes();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_3D);
    shaderProgram.Unbind();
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
    useTexture = value;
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
    return loaded;
}

int HalcosaRenderer::GetHistogram(unsigned int* destination, int count) const
{
    return volumeTexture.GetHistogram(destination, count);
}

void HalcosaRenderer::OnTransferPlotChanged(const TransferChannels& channels)
{
    if (!transferTexture.Build(channels))
    {
        ShowError("The transfer function cannot be used: a channel is empty, does not span the "
                  "data values 0 to 255 or goes back in data value.");
        return;
    }
    needsRedraw = true;
}

// ---------------------------------------------------------------------------
// Navigation input
// ---------------------------------------------------------------------------

void HalcosaRenderer::OnKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode())
    {
        case 'A': camera.Yaw(-5.0f * frameTime); break;
        case 'D': camera.Yaw(5.0f * frameTime); break;
        case 'W': camera.Pitch(-5.0f * frameTime); break;
        case 'S': camera.Pitch(5.0f * frameTime); break;
        case 'Z': camera.Zoom(25.0f * frameTime); break;
        case 'X': camera.Zoom(-25.0f * frameTime); break;
        default: return;
    }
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
    camera.Zoom(frameTime * steps * 25.0f);
    settleTime = 0.5f;
    needsRedraw = true;
}

void HalcosaRenderer::OnLeftDown(wxMouseEvent& event)
{
    lastX = event.GetX();
    lastY = event.GetY();
    leftButtonDown = true;
    needsRedraw = true;
    // Default handling gives the canvas the keyboard focus.
    event.Skip();
}

void HalcosaRenderer::OnLeftUp(wxMouseEvent&)
{
    leftButtonDown = false;
    needsRedraw = true;
}

void HalcosaRenderer::OnMouseMove(wxMouseEvent& event)
{
    if (!event.LeftIsDown())
        return;
    const int x = event.GetX();
    const int y = event.GetY();
    camera.Pitch(static_cast<float>(lastY - y) * frameTime * 0.5f);
    camera.Yaw(static_cast<float>(lastX - x) * frameTime * 0.5f);
    lastX = x;
    lastY = y;
    viewChanged = true;
    needsRedraw = true;
}
