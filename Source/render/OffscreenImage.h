// The offscreen pictures' targets: an image's size checked against the driver, the buffer it is
// drawn into, and its pixels read back; the reference picture's float buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "FrameTarget.h"
#include "Status.h"

class OffscreenImage
{
public:
    // The largest side an image may have: the smaller of the driver's largest renderbuffer and
    // viewport; 0 without framebuffer objects. The renderer's context must be current.
    static int MaxSide();
    // Checks w x h and makes the target the image is drawn into, bound: the canvas's back
    // buffer (inWindow: the canvas is w x h), else a framebuffer object. Failed with the cause
    // as the message when the driver has no framebuffer objects, a side is outside
    // MIN_IMAGE_SIDE..MaxSide() or the target cannot be made.
    Status Begin(int w, int h, bool inWindow);
    // The framebuffer the picture is drawn into (0 for the canvas's).
    GLuint Framebuffer() const { return inWindow ? 0 : target.GetFramebuffer(); }
    // Waits for the drawing, reads the picture back into *rgb (3 bytes a pixel, top row first,
    // alpha dropped) and leaves the window's framebuffer bound and read from its back buffer.
    void ReadBack(std::vector<uint8_t>* rgb);

    // Makes *precise the reference picture's 32-bit float buffer of w x h. Failed with the
    // cause as the message when planes are outside 1..MAX_REFERENCE_PLANES or the driver has
    // no such buffer.
    static Status BeginReference(int planes, int w, int h, FrameTarget* precise);

private:
    FrameTarget target;
    bool inWindow = false;
    int width = 0;
    int height = 0;
};
