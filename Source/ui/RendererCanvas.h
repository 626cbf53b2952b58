// The 3D view's window: a GL canvas that the renderer draws into, with its paint and input
// events.
#pragma once

#include <memory>

// GLEW before the toolkit's GL headers.
#include "HalcosaRenderer.h"

#include <wx/glcanvas.h>

namespace detail
{
// The canvas's one GL context as the renderer uses it. As a base class made before the renderer
// and kept after it, it outlives the renderer's members, whose GL objects are deleted while the
// context is still current.
class CanvasContext : public RenderContext
{
public:
    // Shows the canvas and makes its context.
    explicit CanvasContext(wxGLCanvas* canvas);

    void MakeCurrent() override;
    void Present() override;
    // The size of the X window itself, which the driver's buffers follow (the toolkit's idea of
    // the size can differ for a window that was never shown).
    void GetBufferSize(int* width, int* height) const override;
    // Minimum = maximum: sizers can neither stretch nor shrink the canvas.
    void PinSize(int width, int height) override;

protected:
    ~CanvasContext() = default;

    wxGLCanvas* canvas;
    std::unique_ptr<wxGLContext> glContext;
};
}  // namespace detail

// The renderer of the main window and of the tests: everything HalcosaRenderer does, in a
// window that repaints and takes keys, the wheel and drags. RGBA, double buffered, with a depth
// buffer; ends the process (status 1) when the display has no OpenGL.
class RendererCanvas : public wxGLCanvas, private detail::CanvasContext, public HalcosaRenderer
{
public:
    RendererCanvas(wxWindow* parent, int width, int height);

    // The window's own calls, not the renderer's.
    using wxGLCanvas::SetCurrent;
    using wxGLCanvas::SwapBuffers;
    wxGLContext* GetContext() const { return glContext.get(); }

private:
    void OnPaint(wxPaintEvent& event);

    wxDECLARE_EVENT_TABLE();
};
