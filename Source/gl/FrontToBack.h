// Front-to-back compositing of the textured slices (the under operator), with the pixels that
// are already opaque marked in the stencil buffer so that the slices behind them are not shaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <GL/glew.h>

#include "MathCommon.h"
#include "ShaderProgram.h"
#include "SliceGeometry.h"
#include "Status.h"

// A pixel whose accumulated opacity is above this hides what lies behind it: that can add at
// most 1 - OPAQUE_ALPHA of a full channel (less than half an 8-bit level) to it, so the picture
// rounded to 8 bits stays within one level of the one blended back to front through everything.
// Opacities are compared as copied to 8 bits: only a pixel that rounds to 255 (at least
// 254.5 / 255) counts as opaque, never one below the constant.
constexpr float FRONT_TO_BACK_OPAQUE_ALPHA = 1.0f - 0.5f / 255.0f;
// Planes blended between two markings of the opaque pixels. Each marking copies the opacities
// and draws one quad over the slices' window rectangle; both wait for the drawing before them,
// and a software driver (llvmpipe) then stops all its threads twice: measured at 640 x 480 on
// 15 threads, a marking costs 0.6 to 1.4 ms, as much as shading 7 to 9 of the planes through
// the volume, and on the sample heads and the CT few pixels turn opaque between two markings.
// 128 (one marking at 256 planes, three at 512) was faster there than 32 and 64, and as fast
// on the MRI-like volume, whose view turns opaque early. On a GPU a marking costs about one plane.
constexpr int FRONT_TO_BACK_PLANES_PER_MARK = 128;

// The fragment shader that blends front to back: `source` (a fragment shader of one line
// without a #version, writing gl_FragColor in main) with its main renamed, and a main that calls
// it and writes the colour clamped to [0, 1] (as the buffers clamp fragment colours) and
// premultiplied by its alpha, which the under operator needs.
std::string FrontToBackFragmentSource(const char* source);

// Counts the samples that pass the per-fragment tests (alpha, stencil) between Begin and End,
// summed over every Begin/End pair since the last Reset, with an occlusion query. For tests and
// measuring only: End waits for the drawing to finish. Not copyable: it owns a GL query name.
class SamplesCounter
{
public:
    SamplesCounter() = default;
    ~SamplesCounter();
    SamplesCounter(const SamplesCounter&) = delete;
    SamplesCounter& operator=(const SamplesCounter&) = delete;

    void Reset() { total = 0; }
    void Begin();
    void End();
    uint64_t Total() const { return total; }

private:
    GLuint query = 0;
    uint64_t total = 0;
};

// The GL owner of what front-to-back compositing needs besides the frame target: the copy of
// the accumulated opacities and the two small programs that mark the opaque pixels and add the
// background. Not copyable. Every call needs the renderer's context current.
class FrontToBackCompositor
{
public:
    FrontToBackCompositor() = default;
    ~FrontToBackCompositor();
    FrontToBackCompositor(const FrontToBackCompositor&) = delete;
    FrontToBackCompositor& operator=(const FrontToBackCompositor&) = delete;

    // Whether the framebuffer being drawn to can be composited into front to back: an offscreen
    // one (the window's colour is left to back-to-front blending, as the 8-bit window rounds
    // differently) with 32-bit float destination alpha and a stencil buffer.
    static bool CanComposite();

    // Starts the planes: clears the colour to transparent black and the stencil to 0, blends
    // with the under operator and lets only unmarked pixels through the stencil test (which
    // writes nothing, so the driver can test before shading). Builds the programs the first
    // time; false, changing nothing, where they cannot be built.
    bool Begin();
    // Draws the slices (vertices from client memory, indices as FrontToBackSlices orders them)
    // batch by batch with the caller's program and textures; with `terminate`, marks the
    // opaque pixels after each batch but the last, within the window rectangle of the slices
    // still to be drawn. `counter`, when not null, counts the
    // fragments the slices let through.
    void DrawSlices(const SliceVertex* vertices, const std::vector<uint16_t>& indices,
                    const std::vector<int>& batchStarts, bool terminate, SamplesCounter* counter);
    // Adds the background under the planes, turns the stencil test off and puts back the
    // back-to-front blending (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) that the faces and outline
    // are drawn with. No program may be bound and no texture enabled.
    void End(const Color& background);
    // Why the programs could not be built, once: the failure of the first build, then ok.
    Status TakeProgramsFailure()
    {
        Status failure = programsStatus;
        programsStatus = Status::Ok();
        return failure;
    }
    // Opacity markings made since construction.
    unsigned GetMarkCount() const { return markCount; }

    // A rectangle of window pixels: x0 <= x < x1, y0 <= y < y1.
    struct WindowRect
    {
        int x0, y0, x1, y1;
    };

private:
    bool BuildPrograms();
    // Marks the opaque pixels inside the rectangle (the slices still to be drawn lie in it).
    void MarkOpaque(const WindowRect& rect);
    void Release();

    ShaderProgram markProgram;
    ShaderProgram fillProgram;
    bool programsTried = false;
    bool programsReady = false;
    Status programsStatus;
    GLuint opacityTexture = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    unsigned markCount = 0;
    // By batch: the rectangle of the slices drawn after it.
    std::vector<WindowRect> remainingRects;
};
