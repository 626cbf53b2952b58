// The 3D view's window: a GL canvas that the renderer draws into, with its paint and input
// events.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// GLEW before the toolkit's GL headers.
#include "HalcosaRenderer.h"

#include <wx/glcanvas.h>

#include "TransferPlotChangeListner.h"

class wxMenu;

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

// The renderer of the main window and of the tests: a window that holds a HalcosaRenderer,
// repaints and takes keys, the wheel and drags. RGBA, double buffered, with a depth buffer; ends
// the process (status 1) when the display has no OpenGL. What the renderer reports is shown
// here, each message in one "ERROR" box: the calls below that can fail are the renderer's own,
// with their statuses shown and their success returned.
class RendererCanvas : public wxGLCanvas,
                       private detail::CanvasContext,
                       public TransferPlotChangeListner
{
public:
    RendererCanvas(wxWindow* parent, int width, int height);

    HalcosaRenderer& Renderer() { return renderer; }
    const HalcosaRenderer& Renderer() const { return renderer; }

    // The window's own calls, not the renderer's.
    using wxGLCanvas::SetCurrent;
    using wxGLCanvas::SwapBuffers;
    wxGLContext* GetContext() const { return glContext.get(); }

    // HalcosaRenderer's, each failure's or note's message shown.
    void Draw();
    bool LoadDataSet(const std::string& name, const std::string& folder, VolumeInfo* info,
                     LoadProgress* progress = nullptr, LoadedDataSet* dataSet = nullptr);
    bool SetSmoothGradients(bool value);
    // The renderer's settings with `change` made to them, in one HalcosaRenderer::SetSettings.
    bool ChangeSettings(const std::function<void(RenderSettings&)>& change);
    bool SetClassification(const Classification& classification);
    // HalcosaRenderer's, the cause in *error (nothing shown).
    bool DrawImage(int w, int h, float lineWidth, std::vector<uint8_t>* rgb, wxString* error);
    bool DrawReferenceImage(int planes, std::vector<float>* rgb, wxString* error);

    // The plot's changes go to the renderer (SetTransferFunction, StageClassification).
    void OnTransferPlotChanged(const TransferChannels& channels) override;
    void OnClassificationChanged(const Classification& changed) override;

    // Told the window pixel of each Ctrl+click in the view, which then neither turns nor
    // zooms the camera (empty: a Ctrl+click turns as any click).
    void SetPickListener(std::function<void(int x, int y)> listener)
    {
        pickListener = std::move(listener);
    }

private:
    void OnPaint(wxPaintEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);

    // Made after the context and deleted before it.
    HalcosaRenderer renderer;
    // Where the last press or drag step was, window pixels.
    int lastX = 0;
    int lastY = 0;
    std::function<void(int x, int y)> pickListener;

    wxDECLARE_EVENT_TABLE();
};

// Appends the View menu's check items "Orientation Marker" (checked, as the window starts) and
// "Scale Bar"; their commands, handled on `frame`, switch the overlay of the renderer that
// `renderer` gives.
void AppendOverlayItems(wxMenu* menu, wxWindow* frame,
                        const std::function<RendererCanvas*()>& renderer);
