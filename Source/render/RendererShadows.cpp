// The renderer's shadows: half-angle slicing with the eye and light buffers, its programs and
// settings.
#include "HalcosaRenderer.h"

#include <algorithm>
#include <string>

#include "SliceOrder.h"

namespace
{

// The texture unit of the light buffer; the volume's programs use units 0 to 2. Its texture
// matrix carries the light's projection (see LightProjection) to the vertex shaders.
// The sphere about the cube's centre that the light buffer covers: the whole cube.
const float LIGHT_RADIUS = 1.7321f;

// `source` (a shader of one line without a #version) with its main renamed and called from a
// new main that ends with `tail`.
std::string Wrapped(const char* source, const char* renamed, const char* tail)
{
    return std::string("#define main ") + renamed + "\n" + source + "\n#undef main\n" + tail;
}

// The eye's vertex shader: the volume's, passing on the vertex's place in the light buffer.
std::string EyeVertexSource(const char* source)
{
    return Wrapped(source, "VolumeVertex",
                   "void main(){\tVolumeVertex();\t"
                   "gl_TexCoord[3] = gl_TextureMatrix[3] * gl_Vertex;}");
}

// The light's: the volume's, placed as the light sees it.
std::string LightVertexSource(const char* source)
{
    return Wrapped(source, "VolumeVertex",
                   "void main(){\tVolumeVertex();\t"
                   "gl_Position = gl_TextureMatrix[3] * gl_Vertex;}");
}

// The eye's fragment shader: the volume's colour with its light beyond the ambient (the
// shader's Shade adds Ambient to the directional terms) attenuated by the opacity the light
// has passed through, clamped and premultiplied for either compositing order. A face turned
// away from the light, darker than the ambient, stays as dark.
std::string EyeFragmentSource(const char* source)
{
    return Wrapped(source, "ShadeSlice",
                   "uniform sampler2D lightBuffer;void main(){\tShadeSlice();\t"
                   "float lit = 1.0 - texture2D(lightBuffer, 0.5 * gl_TexCoord[3].xy + 0.5).a;\t"
                   "vec3 direct = gl_FragColor.rgb - Ambient;\t"
                   "vec3 rgb = clamp(Ambient + min(direct, direct * lit), 0.0, 1.0);\t"
                   "float a = clamp(gl_FragColor.a, 0.0, 1.0);\t"
                   "gl_FragColor = vec4(rgb * a, a);}");
}

// The light's: the opacity alone, blended under what the light passed before.
std::string LightFragmentSource(const char* source)
{
    return Wrapped(source, "ShadeSlice",
                   "void main(){\tShadeSlice();\t"
                   "gl_FragColor = vec4(clamp(gl_FragColor.a, 0.0, 1.0));}");
}

}  // namespace

void HalcosaRenderer::SetShadows(bool value)
{
    shadows = value;
    // The slices go back to the view's direction when the shadows go.
    viewChanged = true;
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetSoftShadows(bool value)
{
    softShadows = value;
    framePolicy.NoteChange();
}

void HalcosaRenderer::SetShadowQuality(ShadowQuality quality)
{
    shadowQuality = quality;
    framePolicy.NoteChange();
}

float HalcosaRenderer::FrameOpacityExponent(float exponent) const
{
    return shadowFrame ? exponent * shadowSlicing.rayStretch : exponent;
}

Vector3 HalcosaRenderer::ShadowSlabStep(const Vector3& way) const
{
    // Half the cube's coordinates, one step between slices along the way.
    return (0.5f * cube.GetSliceSpacing() * shadowSlicing.rayStretch) * way;
}

bool HalcosaRenderer::BuildShadowPrograms()
{
    if (shadowProgramsTried)
        return shadowProgramsReady;
    shadowProgramsTried = true;
    const struct
    {
        ShaderProgram* program;
        std::string vertex;
        std::string fragment;
    } programs[] = {
        {&shadowEyeProgram, EyeVertexSource(VERTEX_SOURCE), EyeFragmentSource(FRAGMENT_SOURCE)},
        {&shadowLightProgram, LightVertexSource(VERTEX_SOURCE),
         LightFragmentSource(FRAGMENT_SOURCE)},
        {&preIntegratedShadowEyeProgram, EyeVertexSource(PRE_INTEGRATED_VERTEX_SOURCE),
         EyeFragmentSource(PRE_INTEGRATED_FRAGMENT_SOURCE)},
        {&preIntegratedShadowLightProgram, LightVertexSource(PRE_INTEGRATED_VERTEX_SOURCE),
         LightFragmentSource(PRE_INTEGRATED_FRAGMENT_SOURCE)},
        {&classifiedShadowEyeProgram, EyeVertexSource(VERTEX_SOURCE),
         EyeFragmentSource(CLASSIFIED_FRAGMENT_SOURCE)},
        {&classifiedShadowLightProgram, LightVertexSource(VERTEX_SOURCE),
         LightFragmentSource(CLASSIFIED_FRAGMENT_SOURCE)},
    };
    shadowProgramsReady = true;
    for (const auto& p : programs)
    {
        const Status built = p.program->BuildFromSources(p.vertex.c_str(), p.fragment.c_str());
        if (!built)
        {
            shadowProgramsReady = false;
            frameStatus.Add(built);
            break;
        }
        p.program->SetUniform1i(UnitIndex(TextureUnit::Volume), "volTex");
        p.program->SetUniform1i(UnitIndex(TextureUnit::Transfer), "transferFunc");
        p.program->SetUniform1i(UnitIndex(TextureUnit::PreIntegrated), "preIntegrated");
        p.program->SetUniform1i(UnitIndex(TextureUnit::Light), "lightBuffer");
        // The classified programs' table and magnitudes (see RendererClassification.cpp).
        p.program->SetUniform1i(UnitIndex(TextureUnit::Classification), "classTable");
        p.program->SetUniform1i(UnitIndex(TextureUnit::Magnitudes), "magTex");
    }
    return shadowProgramsReady;
}

bool HalcosaRenderer::DrawShadowedPlanes()
{
    lastFrameShadowed = false;
    if (!shadowFrame)
        return false;
    GLint target = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint maxTexture = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    const int side = LightBufferSide(shadowQuality, viewport[2], viewport[3], maxTexture);
    if (!BuildShadowPrograms() ||
        !lightBuffer.Resize(viewport[2], viewport[3], highPrecision, side))
        return false;
    lightBuffer.Clear();

    const bool preIntegrated = IsPreIntegration() && !classified;
    ShaderProgram* eye = classified      ? &classifiedShadowEyeProgram
                         : preIntegrated ? &preIntegratedShadowEyeProgram
                                         : &shadowEyeProgram;
    ShaderProgram* lightProgram = classified      ? &classifiedShadowLightProgram
                                  : preIntegrated ? &preIntegratedShadowLightProgram
                                                  : &shadowLightProgram;
    SetLightUniforms(eye);
    SetLightUniforms(lightProgram);
    if (preIntegrated)
    {
        // The light's slab runs along the light; the eye's is set with the eye's drawing.
        const Vector3 step = ShadowSlabStep(shadowSlicing.lightTravel);
        lightProgram->SetUniform3f(step.x, step.y, step.z, "SlabStep");
    }
    float lightMatrix[16];
    LightProjection(shadowSlicing.lightTravel, LIGHT_RADIUS, lightMatrix);
    glActiveTexture(UnitEnum(TextureUnit::Light));
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadMatrixf(lightMatrix);
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);

    shadowPass = true;
    DrawTexturedPlanes(nullptr, nullptr, shadowSlicing.frontToBack);
    shadowPass = false;

    glActiveTexture(UnitEnum(TextureUnit::Light));
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);
    lightBuffer.CompositeInto(static_cast<GLuint>(target), viewport);
    lastFrameShadowed = true;
    lastFrameFrontToBack = shadowSlicing.frontToBack;
    return true;
}

void HalcosaRenderer::DrawShadowSlices(ShaderProgram* eye, ShaderProgram* light)
{
    // The cube's slices run back to front along the slicing direction: turned around, one
    // batch a plane, they come in the order the light meets them.
    const int planes = cube.GetSlicedPlanes();
    const float spacing = cube.GetSliceSpacing();
    const float backDepth = SliceHalfDepth(cube.GetFrame(), cube.GetViewDirection()) - spacing;
    FrontToBackSlices(cube.GetSliceVertices(), cube.GetSliceIndices(), cube.GetTriangleCount(),
                      cube.GetViewDirection(), backDepth, spacing, planes, 1, &shadowIndices,
                      &shadowPlaneStarts);
    const int lag = ShadowLagSlices(LIGHT_RADIUS, lightBuffer.GetLightSide(), spacing);
    const int count = static_cast<int>(shadowPlaneStarts.size()) - 1;
    const int batch = ShadowBatchPlanes(
        count, lag, shadowInteractive ? MAX_INTERACTIVE_SHADOW_BATCHES : MAX_SHADOW_BATCHES);
    const float blur = SoftShadowOffset((count + batch - 1) / batch);
    auto start = [this](int plane) { return shadowPlaneStarts[static_cast<size_t>(plane)]; };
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
            if (shadowSlicing.frontToBack)
                glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_ONE);
            else
                glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            Cube::DrawSlices(cube.GetSliceVertices(), shadowIndices.data() + start(p0),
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
        lightBuffer.BeginLightUpdate(softShadows ? blur : 0.0f);
        light->Bind();
        glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_ONE);
        if (start(upTo) > start(lit))
            Cube::DrawSlices(cube.GetSliceVertices(), shadowIndices.data() + start(lit),
                             start(upTo) - start(lit));
        lit = upTo;
    }
    glActiveTexture(UnitEnum(TextureUnit::Light));
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    eye->Bind();
}
