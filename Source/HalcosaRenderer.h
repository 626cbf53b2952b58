// The OpenGL canvas of the main window: context, GL state, frame drawing and navigation input.
#pragma once

#include <GL/glew.h>
#include <wx/glcanvas.h>

#include "MathCommon.h"

class HalcosaRenderer : public wxGLCanvas
{
public:
    // Shows itself, makes its context current, initialises OpenGL (ending the process with
    // status 1 when OpenGL 2.0 is missing), sets viewport and projection.
    HalcosaRenderer(wxWindow* parent, int width, int height);
    ~HalcosaRenderer() override;

    // One frame, or nothing in on-demand mode when nothing changed.
    void Draw();
    // Pins the canvas to w x h and rebuilds viewport and projection.
    void Resize(int w, int h);
    // Seconds; the time step of camera input.
    void SetFrameTime(float seconds);
    // The clear colour's alpha is always 0.
    void SetBackgroundColor(const Color& color);
    void SetOnlyOnChange(bool value);

    // Read-only state, for the main window and tests.
    bool NeedsRedraw() const { return needsRedraw; }
    bool IsOnlyOnChange() const { return onlyOnChange; }
    float GetSettleTime() const { return settleTime; }
    bool IsLeftButtonDown() const { return leftButtonDown; }
    float GetFrameTime() const { return frameTime; }
    int GetCanvasWidth() const { return width; }
    int GetCanvasHeight() const { return height; }
    // Number of frames actually cleared and swapped (quick or full) since construction.
    unsigned GetSwapCount() const { return swapCount; }
    wxGLContext* GetContext() const { return context; }

private:
    void InitGL();

    bool needsRedraw = true;
    bool onlyOnChange = false;
    float settleTime = 0.0f;
    bool leftButtonDown = false;
    float frameTime = 0.0f;
    int width;
    int height;

    wxGLContext* context = nullptr;
    unsigned swapCount = 0;
};
