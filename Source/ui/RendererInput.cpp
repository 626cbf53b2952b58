// The canvas's navigation input: keys, wheel and drags turn and zoom the camera.
#include "HalcosaRenderer.h"

#include <wx/window.h>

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
    NoteInput(FramePolicy::SETTLE_SECONDS);
    viewChanged = true;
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
    NoteInput(FramePolicy::SETTLE_SECONDS);
}

void HalcosaRenderer::OnLeftDown(wxMouseEvent& event)
{
    lastX = event.GetX();
    lastY = event.GetY();
    if (event.ControlDown() && pickListener)
    {
        // A pick, not a turn: the button counts as up for the frames and the drag.
        if (auto* canvas = dynamic_cast<wxWindow*>(event.GetEventObject()))
            canvas->SetFocus();
        pickListener(lastX, lastY);
        return;
    }
    framePolicy.SetButtonDown(true);
    // Default handling gives the canvas the keyboard focus.
    event.Skip();
}

void HalcosaRenderer::OnLeftUp(wxMouseEvent&)
{
    framePolicy.SetButtonDown(false);
}

void HalcosaRenderer::OnMouseMove(wxMouseEvent& event)
{
    if (!event.LeftIsDown() || !framePolicy.State().buttonDown)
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
}
