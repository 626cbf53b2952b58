// What the renderer draws with: a GL context and the default framebuffer it presents, a window's
// or none.
#pragma once

// A window's GL canvas implements it, and so does the offscreen context of batch work (see
// EglContext). The renderer keeps a pointer to it and never owns it: it must outlive the
// renderer, whose GL objects are deleted while its context is current.
class RenderContext
{
public:
    // Makes the context current on this thread.
    virtual void MakeCurrent() = 0;
    // Shows what was drawn into the default framebuffer's back buffer (a swap); nothing where
    // there is no window.
    virtual void Present() = 0;
    // The size of the default framebuffer as the driver has it, in pixels: 0 x 0 where there is
    // none (every frame then goes into framebuffer objects).
    virtual void GetBufferSize(int* width, int* height) const = 0;
    // The renderer's size became width x height: a window pins itself to it.
    virtual void PinSize(int width, int height) = 0;

protected:
    ~RenderContext() = default;
};
