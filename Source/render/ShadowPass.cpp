// The shadow pass: half-angle slicing with the eye and light buffers, and its programs.
#include "ShadowPass.h"

#include <algorithm>

#include "Lighting.h"
#include "SliceOrder.h"
#include "TextureUnits.h"

namespace
{

// The light buffer's unit (TextureUnit::Light) has a texture matrix too: it carries the light's
// projection (see LightProjection) to the vertex shaders.
// The sphere about the cube's centre that the light buffer covers: the whole cube.
const float LIGHT_RADIUS = 1.7321f;

}  // namespace

void ShadowPass::PlanFrame(bool shadowed, const Camera& camera, const LightSettings& light,
                           bool interactive)
{
    frameShadowed = shadowed;
    if (!shadowed)
        return;
    // Shadows slice halfway between the view and the light, which both may turn.
    slicing = HalfAngle(camera.GetViewDirection(), LightInVolume(light, camera));
    interactiveFrame = interactive;
}

Vector3 ShadowPass::SlabStep(const Cube& cube, const Vector3& way) const
{
    // Half the cube's coordinates, one step between slices along the way.
    return (0.5f * cube.GetSliceSpacing() * slicing.rayStretch) * way;
}

bool ShadowPass::BuildPrograms(ProgramCache& programs, Status* status)
{
    if (programsTried)
        return programsReady;
    programsTried = true;
    programsReady = true;
    for (ProgramLookup lookup :
         {ProgramLookup::Transfer, ProgramLookup::PreIntegrated, ProgramLookup::Classified})
        for (ProgramPass pass : {ProgramPass::ShadowEye, ProgramPass::ShadowLight})
        {
            const Status built = programs.Build({pass, lookup});
            if (!built)
            {
                programsReady = false;
                status->Add(built);
                return false;
            }
        }
    return programsReady;
}

bool ShadowPass::Draw(const FrameContext& frame, SlicesPass& slices, Status* status)
{
    lastFrameShadowed = false;
    if (!frameShadowed)
        return false;
    GLint target = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint maxTexture = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    const int side =
        LightBufferSide(frame.settings.shadowQuality, viewport[2], viewport[3], maxTexture);
    if (!BuildPrograms(frame.programs, status) ||
        !lightBuffer.Resize(viewport[2], viewport[3], frame.settings.highPrecision, side))
        return false;
    lightBuffer.Clear();

    const bool preIntegrated = frame.plan.lookup == PlanLookup::PreIntegrated;
    const ProgramLookup lookup = frame.plan.lookup == PlanLookup::Classified
                                     ? ProgramLookup::Classified
                                 : preIntegrated ? ProgramLookup::PreIntegrated
                                                 : ProgramLookup::Transfer;
    ShaderProgram* eye = &frame.programs.Get({ProgramPass::ShadowEye, lookup});
    ShaderProgram* lightProgram = &frame.programs.Get({ProgramPass::ShadowLight, lookup});
    SetLightUniforms(frame, eye);
    SetLightUniforms(frame, lightProgram);
    if (preIntegrated)
    {
        // The light's slab runs along the light; the eye's is set with the eye's drawing.
        const Vector3 step = SlabStep(frame.cube, slicing.lightTravel);
        lightProgram->SetUniform3f(step.x, step.y, step.z, "SlabStep");
    }
    float lightMatrix[16];
    LightProjection(slicing.lightTravel, LIGHT_RADIUS, lightMatrix);
    glActiveTexture(UnitEnum(TextureUnit::Light));
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadMatrixf(lightMatrix);
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);

    slices.DrawBound(frame, ProgramPass::ShadowEye,
                     SlabStep(frame.cube, frame.camera.GetViewDirection()), true,
                     [&](ShaderProgram& program) { DrawSlices(frame, &program, lightProgram); });

    glActiveTexture(UnitEnum(TextureUnit::Light));
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);
    lightBuffer.CompositeInto(static_cast<GLuint>(target), viewport);
    lastFrameShadowed = true;
    slices.SetLastFrontToBack(slicing.frontToBack);
    return true;
}

void ShadowPass::DrawSlices(const FrameContext& frame, ShaderProgram* eye, ShaderProgram* light)
{
    // The cube's slices run back to front along the slicing direction: turned around, one
    // batch a plane, they come in the order the light meets them.
    const Cube& cube = frame.cube;
    const int planes = cube.GetSlicedPlanes();
    const float spacing = cube.GetSliceSpacing();
    const float backDepth = SliceHalfDepth(cube.GetFrame(), cube.GetViewDirection()) - spacing;
    FrontToBackSlices(cube.GetSliceVertices(), cube.GetSliceIndices(), cube.GetTriangleCount(),
                      cube.GetViewDirection(), backDepth, spacing, planes, 1, &indices,
                      &planeStarts);
    const int lag = ShadowLagSlices(LIGHT_RADIUS, lightBuffer.GetLightSide(), spacing);
    const int count = static_cast<int>(planeStarts.size()) - 1;
    const int batch = ShadowBatchPlanes(
        count, lag, interactiveFrame ? MAX_INTERACTIVE_SHADOW_BATCHES : MAX_SHADOW_BATCHES);
    const float blur = SoftShadowOffset((count + batch - 1) / batch);
    auto start = [this](int plane) { return planeStarts[static_cast<size_t>(plane)]; };
    // The planes the light buffer has taken so far: [0, lit).
    int lit = 0;
    for (int p0 = 0; p0 < count; p0 += batch)
    {
        const int p1 = std::min(p0 + batch, count);
        if (start(p1) > start(p0))
        {
            lightBuffer.BindEye();
            glActiveTexture(UnitEnum(TextureUnit::Light));
            glBindTexture(GL_TEXTURE_2D, lightBuffer.GetLightTexture());
            glActiveTexture(GL_TEXTURE0);
            eye->Bind();
            if (slicing.frontToBack)
                glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_ONE);
            else
                glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            Cube::DrawSlices(cube.GetSliceVertices(), indices.data() + start(p0),
                             start(p1) - start(p0));
        }
        // The next batch's first plane is lit through the planes `lag` and more before it (see
        // ShadowLagSlices). Nothing lies behind the last batch to be shaded by it.
        const int upTo = p1 - lag + 1;
        if (p1 == count || upTo <= lit)
            continue;
        // The eye reads the light buffer it was bound to; the update goes into the other one.
        glActiveTexture(UnitEnum(TextureUnit::Light));
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        lightBuffer.BeginLightUpdate(frame.settings.softShadows ? blur : 0.0f);
        light->Bind();
        glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_ONE);
        if (start(upTo) > start(lit))
            Cube::DrawSlices(cube.GetSliceVertices(), indices.data() + start(lit),
                             start(upTo) - start(lit));
        lit = upTo;
    }
    glActiveTexture(UnitEnum(TextureUnit::Light));
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    eye->Bind();
}
