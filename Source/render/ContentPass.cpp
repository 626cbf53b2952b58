// The frame's own content: clearing, and the cube's planes, faces and outline around the passes.
#include "ContentPass.h"

#include <GL/glew.h>

void ContentPass::Begin(const Color& background)
{
    glClearColor(background.r, background.g, background.b, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ContentPass::DrawQuick(Cube& cube, const ContentShown& shown)
{
    if (shown.faces)
        cube.DrawFaces();
    cube.DrawOutline();
}

void ContentPass::DrawFull(const FrameContext& frame, const ContentShown& shown, SlicesPass& slices,
                           ShadowPass& shadows, const Color& background, Status* status)
{
    if (shown.planes)
    {
        if (shown.textured && !shadows.Draw(frame, slices, status))
        {
            const bool under = frame.plan.frontToBack && slices.BeginUnder();
            slices.Draw(frame, under);
            if (under)
                slices.EndUnder(background);
        }
        else if (!shown.textured)
            frame.cube.DrawPlanes();
    }
    // Translucent faces, then edges, blended over the planes; there is no depth test.
    if (shown.faces)
        frame.cube.DrawFaces();
    if (shown.outline)
        frame.cube.DrawOutline();
}
