// What a pass of the renderer draws a frame with: the frame's plan, the camera, the settings and
// the GL owners it reads, lent by the renderer for the frame.
#pragma once

#include "Camera.h"
#include "ClassificationTexture.h"
#include "Cube.h"
#include "FramePlan.h"
#include "ProgramCache.h"
#include "RenderSettings.h"
#include "TransferFunctionTexture.h"
#include "VolumeTexture.h"

struct FrameContext
{
    const FramePlan& plan;
    // The settings in effect (HalcosaRenderer::Settings), the light's colour among them.
    const RenderSettings& settings;
    const Camera& camera;
    // The slicing: the planes and the box of the frame, already made for it.
    Cube& cube;
    VolumeTexture& volume;
    TransferFunctionTexture& transfer;
    // The two-dimensional table, bound when the plan's lookup is Classified.
    ClassificationTexture& classification;
    ProgramCache& programs;
};
