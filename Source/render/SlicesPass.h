// The textured slices pass: the volume's planes, with their program and textures bound, blended
// back to front or composited front to back, and the light's uniforms of the volume's programs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "FrameContext.h"
#include "FrameTarget.h"
#include "FrontToBack.h"

// The light's uniforms of a volume program for the frame's camera: the light that follows the
// view turns with the camera, so they are worked out per frame.
void SetLightUniforms(const FrameContext& frame, ShaderProgram* program);

class SlicesPass
{
public:
    // The cube's slices of the frame, looked up as its plan says, blended back to front or
    // (underOperator, between BeginUnder and EndUnder) front to back; their fragments counted
    // while counting.
    void Draw(const FrameContext& frame, bool underOperator);
    // The given unclipped slices (the reference picture): looked up by the transfer function
    // or the classification alone, at the slice.
    void DrawGiven(const FrameContext& frame, const std::vector<SliceVertex>& slices,
                   const std::vector<uint16_t>& indices);
    // Binds the volume's textures and the program of `pass` for the frame's lookup, calls draw
    // with it and unbinds them; `step` is one spacing along the slicing direction in the cube's
    // texture space. The cube's own slices (cubeSlices) are looked up and moved as the plan
    // says; others only by the transfer function or the classification. The programs of both
    // orders get the light.
    void DrawBound(const FrameContext& frame, ProgramPass pass, const Vector3& step,
                   bool cubeSlices, const std::function<void(ShaderProgram& program)>& draw);

    // Front to back needs the destination's alpha and a stencil buffer: the frame target has
    // both, the window's visual need not. False when the bound framebuffer cannot take it.
    bool BeginUnder() { return FrontToBackCompositor::CanComposite() && compositor.Begin(); }
    void EndUnder(const Color& background) { compositor.End(background); }
    // How far the visible bricks are grown on each side for the slices of the plan's frame, in
    // cube units: as far as a slice's samples reach beyond it (0 for untextured slices).
    static float ClipMargin(const FramePlan& plan, bool preIntegration);
    // Makes the target of a frame blended offscreen: 32-bit floats for front-to-back
    // compositing where the driver has them, else FrameTarget::Resize's own choice.
    static bool ResizeBlending(FrameTarget* target, int w, int h, bool frontToBack);

    void SetCountingFragments(bool value) { countingFragments = value; }
    uint64_t Fragments() const { return fragmentCounter.Total(); }
    // Whether the last slices drawn were composited front to back.
    bool LastFrontToBack() const { return lastFrontToBack; }
    void SetLastFrontToBack(bool value) { lastFrontToBack = value; }
    Status TakeProgramsFailure() { return compositor.TakeProgramsFailure(); }

private:
    void DrawSliced(const FrameContext& frame, bool underOperator);

    FrontToBackCompositor compositor;
    SamplesCounter fragmentCounter;
    std::vector<uint16_t> frontToBackIndices;
    std::vector<int> frontToBackBatches;
    bool countingFragments = false;
    bool lastFrontToBack = false;
};
