// The 3D view's window: the GL canvas, its context, its renderer and its events (paint, and
// the navigation input: keys, wheel and drags turn and zoom the camera).
#include "RendererCanvas.h"

#include <array>

#include <GL/glx.h>
#include <X11/Xlib.h>
// Xlib names its return codes Status, as a macro.
#undef Status

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "ControlIds.h"
#include "ErrorMessage.h"
#include "Interaction.h"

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

// The overlay's texts as the toolkit draws them: OVERLAY_FONT, white on black, the ink's
// brightness as its opacity, rows bottom first as glDrawPixels takes them.
bool DrawTextWithToolkit(const std::string& text, int* width, int* height,
                         std::vector<unsigned char>* rgba)
{
    const wxFont font(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    wxSize size;
    {
        wxBitmap probe(1, 1, 24);
        wxMemoryDC dc(probe);
        dc.SetFont(font);
        size = dc.GetTextExtent(wxString::FromUTF8(text.c_str()));
    }
    if (size.x <= 0 || size.y <= 0)
        return false;
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetFont(font);
        dc.SetTextForeground(*wxWHITE);
        dc.DrawText(wxString::FromUTF8(text.c_str()), 0, 0);
    }
    const wxImage rendered = bitmap.ConvertToImage();
    *width = size.x;
    *height = size.y;
    rgba->resize(4 * size_t(size.x) * size_t(size.y));
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            unsigned char* p = &(*rgba)[4 * (size_t(size.y - 1 - y) * size.x + x)];
            p[0] = p[1] = p[2] = 255;
            p[3] = rendered.GetRed(x, y);
        }
    return true;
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
    EVT_KEY_DOWN(RendererCanvas::OnKeyDown)
    EVT_MOUSEWHEEL(RendererCanvas::OnMouseWheel)
    EVT_LEFT_DOWN(RendererCanvas::OnLeftDown)
    EVT_LEFT_UP(RendererCanvas::OnLeftUp)
    EVT_MOTION(RendererCanvas::OnMouseMove)
wxEND_EVENT_TABLE()

RendererCanvas::RendererCanvas(wxWindow* parent, int width, int height)
    : wxGLCanvas(parent, wxID_ANY, CanvasAttributes().data(), wxDefaultPosition,
                 wxSize(width, height), 0, "Volume Renderer", wxNullPalette),
      detail::CanvasContext(this),
      renderer(*static_cast<detail::CanvasContext*>(this), width, height)
{
    const Status& started = renderer.StartStatus();
    if (!started)
        FatalError(ToWx(started.message), 1);
    ShowStatus(started);
    renderer.SetOverlayTextDrawer(DrawTextWithToolkit);
}

void RendererCanvas::Draw()
{
    ShowStatus(renderer.Draw());
}

bool RendererCanvas::LoadDataSet(const std::string& name, const std::string& folder,
                                 VolumeInfo* info, LoadProgress* progress,
                                 LoadedDataSet* dataSet)
{
    return ShowStatus(renderer.LoadDataSet(name, folder, info, progress, dataSet));
}

bool RendererCanvas::SetSmoothGradients(bool value)
{
    return ChangeSettings([value](RenderSettings& s) { s.smoothGradients = value; });
}

bool RendererCanvas::ChangeSettings(const std::function<void(RenderSettings&)>& change)
{
    RenderSettings settings = renderer.Settings();
    change(settings);
    return ShowStatus(renderer.SetSettings(settings));
}

bool RendererCanvas::SetClassification(const Classification& classification)
{
    return ShowStatus(renderer.SetClassification(classification));
}

bool RendererCanvas::DrawImage(int w, int h, float lineWidth, std::vector<uint8_t>* rgb,
                               wxString* error)
{
    const Status status = renderer.DrawImage(w, h, lineWidth, rgb);
    if (!status)
        *error = ToWx(status.message);
    else
        ShowStatus(status);
    return status.ok;
}

bool RendererCanvas::DrawReferenceImage(int planes, std::vector<float>* rgb, wxString* error)
{
    const Status status = renderer.DrawReferenceImage(planes, rgb);
    if (!status)
        *error = ToWx(status.message);
    return status.ok;
}

void RendererCanvas::OnTransferPlotChanged(const TransferChannels& channels)
{
    ShowStatus(renderer.SetTransferFunction(channels));
}

void RendererCanvas::OnClassificationChanged(const Classification& changed)
{
    ShowStatus(renderer.StageClassification(changed));
}

void RendererCanvas::OnPaint(wxPaintEvent&)
{
    // The toolkit wants a paint DC in every paint handler, whether it draws or not.
    wxPaintDC dc(this);
    if (!IsBeingDeleted())
        ShowStatus(renderer.DrawExposed());
}

void RendererCanvas::OnKeyDown(wxKeyEvent& event)
{
    // Keys with Ctrl or Alt are the menus' shortcuts (Ctrl+Z is not a zoom, Ctrl+S is not a
    // turn): they go on to the frame's accelerators.
    if (event.HasAnyModifiers() && event.GetModifiers() != wxMOD_SHIFT)
    {
        event.Skip();
        return;
    }
    Camera camera = renderer.Parts().camera;
    if (NavigateByKey(event.GetKeyCode(), &camera))
        renderer.MoveCamera(camera, FramePolicy::SETTLE_SECONDS, true);
}

void RendererCanvas::OnMouseWheel(wxMouseEvent& event)
{
    Camera camera = renderer.Parts().camera;
    if (ZoomByWheel(event.GetWheelRotation(), event.GetWheelDelta(), &camera))
        renderer.MoveCamera(camera, FramePolicy::SETTLE_SECONDS, false);
}

void RendererCanvas::OnLeftDown(wxMouseEvent& event)
{
    lastX = event.GetX();
    lastY = event.GetY();
    if (event.ControlDown() && pickListener)
    {
        // A pick, not a turn: the button counts as up for the frames and the drag.
        SetFocus();
        pickListener(lastX, lastY);
        return;
    }
    renderer.SetButtonDown(true);
    // Default handling gives the canvas the keyboard focus.
    event.Skip();
}

void RendererCanvas::OnLeftUp(wxMouseEvent&)
{
    renderer.SetButtonDown(false);
}

void RendererCanvas::OnMouseMove(wxMouseEvent& event)
{
    if (!event.LeftIsDown() || !renderer.Parts().framePolicy.State().buttonDown)
        return;
    const int x = event.GetX();
    const int y = event.GetY();
    Camera camera = renderer.Parts().camera;
    TurnByDrag(lastX, lastY, x, y, &camera);
    lastX = x;
    lastY = y;
    renderer.MoveCamera(camera, 0.0f, true);
}

// ---------------------------------------------------------------------------
// View menu
// ---------------------------------------------------------------------------

void AppendOverlayItems(wxMenu* menu, wxWindow* frame,
                        const std::function<RendererCanvas*()>& renderer)
{
    menu->AppendSeparator();
    menu->AppendCheckItem(ID_SHOW_ORIENTATION, "Orientation Marker\tCtrl+7",
                          "Shows the patient's directions (R/L, A/P, S/I) in the lower left "
                          "corner for image files.");
    menu->AppendCheckItem(ID_SHOW_SCALE_BAR, "Scale Bar\tCtrl+8",
                          "Shows a bar of a round length in millimetres in the lower right "
                          "corner, measured at the volume's centre.");
    menu->Check(ID_SHOW_ORIENTATION, true);
    frame->Bind(
        wxEVT_MENU,
        [renderer](wxCommandEvent& event)
        {
            if (RendererCanvas* view = renderer())
            {
                if (event.GetId() == ID_SHOW_ORIENTATION)
                    view->ChangeSettings([&](RenderSettings& s)
                                         { s.showOrientation = event.IsChecked(); });
                else
                    view->ChangeSettings([&](RenderSettings& s)
                                         { s.showScaleBar = event.IsChecked(); });
                view->Refresh(false);
            }
        },
        ID_SHOW_ORIENTATION, ID_SHOW_SCALE_BAR);
}
