// The shadow pass: the textured planes sliced halfway between the view and the light and drawn
// in the order the light passes through them, into the eye buffer lit by the light buffer and
// then into the light buffer (see HalfAngle and LightBuffer).
#pragma once

#include <cstdint>
#include <vector>

#include "FrameContext.h"
#include "HalfAngle.h"
#include "LightBuffer.h"
#include "SlicesPass.h"
#include "Status.h"

class ShadowPass
{
public:
    // Takes the frame being sliced: shadowed or not (the plan's), and the half-angle slicing of
    // the view and the light when it is.
    void PlanFrame(bool shadowed, const Camera& camera, const LightSettings& light,
                   bool interactive);
    bool IsFrameShadowed() const { return frameShadowed; }
    // The direction the shadowed frame's planes are sliced along.
    const Vector3& SliceDirection() const { return slicing.sliceDirection; }
    // The opacity exponent of a frame, stretched for the longer steps along the lines of sight
    // between half-angle slices.
    float FrameOpacityExponent(float exponent) const
    {
        return frameShadowed ? exponent * slicing.rayStretch : exponent;
    }
    // The shadowed textured planes of the frame (PlanFrame made its slicing for them),
    // composited over the framebuffer being drawn to through `slices`. False, drawing nothing,
    // where the frame is not shadowed or the buffers or programs cannot be had (a program's
    // failure is added to *status).
    bool Draw(const FrameContext& frame, SlicesPass& slices, Status* status);
    // Whether the last frame's planes were shadowed.
    bool LastFrameShadowed() const { return lastFrameShadowed; }
    const LightBuffer& Buffer() const { return lightBuffer; }
    Status TakeProgramsFailure() { return lightBuffer.TakeProgramsFailure(); }

private:
    bool BuildPrograms(ProgramCache& programs, Status* status);
    // The pre-integrated slab's step of a slice along `way` (the line of sight, or the light's),
    // in the cube's texture space.
    Vector3 SlabStep(const Cube& cube, const Vector3& way) const;
    // Each slice into the eye buffer with `eye`, then into the light buffer with `light`, with
    // the volume's textures bound.
    void DrawSlices(const FrameContext& frame, ShaderProgram* eye, ShaderProgram* light);

    bool frameShadowed = false;
    bool interactiveFrame = false;
    bool lastFrameShadowed = false;
    HalfAngleSlicing slicing;
    LightBuffer lightBuffer;
    bool programsTried = false;
    bool programsReady = false;
    std::vector<uint16_t> indices;
    std::vector<int> planeStarts;
};
