// The OpenGL canvas of the main window: context, GL state, frame drawing and navigation input.
#include "HalcosaRenderer.h"

#include <array>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include "ErrorMessage.h"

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
// it offers otherwise (the depth buffer is cleared but never tested).
std::array<int, 6> CanvasAttributes()
{
    if (!DisplayHasGLX())
        FatalError(GL2_REQUIRED, 1);
    for (int depth : {32, 24, 16, 1})
    {
        const std::array<int, 6> attributes = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, depth, 0, 0};
        if (wxGLCanvas::IsDisplaySupported(attributes.data()))
            return attributes;
    }
    FatalError(GL2_REQUIRED, 1);
}

}  // namespace

HalcosaRenderer::HalcosaRenderer(wxWindow* parent, int width_, int height_)
    : wxGLCanvas(parent, wxID_ANY, CanvasAttributes().data(), wxDefaultPosition, wxSize(width_, height_), 0,
                 "Volume Renderer", wxNullPalette),
      width(width_),
      height(height_)
{
    Show(true);
    context = new wxGLContext(this);
    SetCurrent(*context);
    InitGL();
    Resize(width, height);
}

HalcosaRenderer::~HalcosaRenderer()
{
    // The GL owners release their objects while the context is still current.
    if (context)
        SetCurrent(*context);
    delete context;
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

    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_3D);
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

void HalcosaRenderer::Draw()
{
    if (onlyOnChange)
    {
        if (!needsRedraw)
            return;
        if (leftButtonDown || settleTime > 0.0f)
        {
            settleTime = std::max(0.0f, settleTime - frameTime);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            SwapBuffers();
            ++swapCount;
            return;
        }
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapBuffers();
    ++swapCount;
    needsRedraw = false;
}

void HalcosaRenderer::SetFrameTime(float seconds)
{
    frameTime = seconds;
}

void HalcosaRenderer::SetBackgroundColor(const Color& color)
{
    glClearColor(color.r, color.g, color.b, 0.0f);
    needsRedraw = true;
}

void HalcosaRenderer::SetOnlyOnChange(bool value)
{
    onlyOnChange = value;
}
