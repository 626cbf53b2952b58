// The 3D view's window: the GL canvas, its context and its events.
#include "RendererCanvas.h"

#include <array>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <wx/dcclient.h>

#include "ErrorMessage.h"

namespace
{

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
// CanvasContext
// ---------------------------------------------------------------------------

detail::CanvasContext::CanvasContext(wxGLCanvas* canvas_)
    : canvas(canvas_)
{
    canvas->Show(true);
    glContext.reset(new wxGLContext(canvas));
}

void detail::CanvasContext::MakeCurrent()
{
    canvas->SetCurrent(*glContext);
}

void detail::CanvasContext::Present()
{
    canvas->SwapBuffers();
}

void detail::CanvasContext::GetBufferSize(int* width, int* height) const
{
    *width = 0;
    *height = 0;
    Display* display = glXGetCurrentDisplay();
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!display || !canvas->GetXWindow() ||
        !XGetGeometry(display, canvas->GetXWindow(), &root, &x, &y, &w, &h, &border, &depth))
        return;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
}

void detail::CanvasContext::PinSize(int width, int height)
{
    canvas->SetMinSize(wxSize(width, height));
    canvas->SetMaxSize(wxSize(width, height));
    canvas->SetSize(wxSize(width, height));
}

// ---------------------------------------------------------------------------
// RendererCanvas
// ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(RendererCanvas, wxGLCanvas)
    EVT_PAINT(RendererCanvas::OnPaint)
wxEND_EVENT_TABLE()

RendererCanvas::RendererCanvas(wxWindow* parent, int width, int height)
    : wxGLCanvas(parent, wxID_ANY, CanvasAttributes().data(), wxDefaultPosition,
                 wxSize(width, height), 0, "Volume Renderer", wxNullPalette),
      detail::CanvasContext(this),
      HalcosaRenderer(*static_cast<detail::CanvasContext*>(this), width, height)
{
    HalcosaRenderer* renderer = this;
    Bind(wxEVT_KEY_DOWN, &HalcosaRenderer::OnKeyDown, renderer);
    Bind(wxEVT_MOUSEWHEEL, &HalcosaRenderer::OnMouseWheel, renderer);
    Bind(wxEVT_LEFT_DOWN, &HalcosaRenderer::OnLeftDown, renderer);
    Bind(wxEVT_LEFT_UP, &HalcosaRenderer::OnLeftUp, renderer);
    Bind(wxEVT_MOTION, &HalcosaRenderer::OnMouseMove, renderer);
}

void RendererCanvas::OnPaint(wxPaintEvent& event)
{
    // The toolkit wants a paint DC in every paint handler, whether it draws or not.
    wxPaintDC dc(this);
    if (!IsBeingDeleted())
        HalcosaRenderer::OnPaint(event);
}
