// The textured slices pass: the volume's shader sources, its programs' uniforms, the textures
// bound around the slices and the slices drawn in either order.
#include "SlicesPass.h"

#include <cmath>

#include "Lighting.h"
#include "SliceOrder.h"
#include "TextureUnits.h"

namespace
{

ProgramLookup LookupOf(PlanLookup lookup)
{
    switch (lookup)
    {
        case PlanLookup::PreIntegrated: return ProgramLookup::PreIntegrated;
        case PlanLookup::Classified: return ProgramLookup::Classified;
        case PlanLookup::Transfer: break;
    }
    return ProgramLookup::Transfer;
}

}  // namespace

// Each source is one line without line breaks: no // comments and no preprocessor lines.
const char* const VERTEX_SOURCE =
    "void main(){\tgl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;\tgl_Position = "
    "ftransform();}";

// The lighting both fragment shaders share (see LightSettings). A sample's shading weight is
// the length of its decoded normal, full from 0.9 on: an encoded unit normal decodes to a length
// of at least 0.98, and a zero gradient, which encodes as 127 in each component, to 0. So a
// surface is lit as it always was, a region of one value (no gradient) keeps the transfer
// function's colour as if it faced the light rather than turning dark behind a normal that
// means nothing, and between the two the texture's linear filtering fades one into the other:
// full shading is reached at a gradient of half a grey level per voxel, the smallest that 8-bit
// samples have. The highlight fades with the same weight.
#define HALCOSA_LIGHTING_GLSL                                                                      \
    "uniform vec3 Ambient;uniform vec3 LDir;uniform vec3 LDiffuse;uniform vec3 LSpecular;"         \
    "uniform vec3 HalfDir;uniform float Shininess;"                                                \
    "float ShadingWeight(vec3 e){"                                                                 \
    "return clamp(length(e * (255.0 / 127.0) - 1.0) / 0.9, 0.0, 1.0);}"                            \
    "vec3 Shade(vec3 rgb, vec3 n, float w){"                                                       \
    "return Ambient + LDiffuse * rgb * mix(1.0, dot(n, LDir), w) + "                               \
    "LSpecular * (pow(max(dot(n, HalfDir), 0.0), Shininess) * w);}"

// Jittered slicing (see SetJitter): every sample of a pixel moves along the slicing direction by
// the same offset, JitterStep (one plane spacing in the volume texture's coordinates, zero when
// off) times a value in -0.5..0.5 of interleaved gradient noise over the pixel's window
// position. The noise is fixed per pixel, so a still view does not flicker, and neighbouring
// pixels take well-spread offsets, so the planes' rings break up into fine noise.
#define HALCOSA_JITTER_GLSL                                                                        \
    "uniform vec3 JitterStep;"                                                                     \
    "vec3 Jitter(){"                                                                               \
    "float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));"     \
    "return JitterStep * (n - 0.5);}"

const char* const FRAGMENT_SOURCE =
    "uniform sampler1D transferFunc;uniform sampler3D volTex;" HALCOSA_LIGHTING_GLSL
        HALCOSA_JITTER_GLSL "void main(){\t"
    "vec4 tex = texture3D(volTex, gl_TexCoord[0].xyz + Jitter());\t"
    "/* Unbias the normal vector */\t"
    "vec3 n = normalize( vec3(tex.gba) - 0.5 );\t"
    "/* Samples the transfer function */\t"
    "vec4 trans = texture1D(transferFunc, tex.r);\t"
    "/* Lights the transfer function's colour */\t"
    "vec3 diffuse = Shade(vec3(trans.rgb), n, ShadingWeight(vec3(tex.gba)));\t"
    "gl_FragColor = vec4(diffuse, trans.a);}";

// Classification by value and gradient magnitude: FRAGMENT_SOURCE with the two-dimensional
// table looked up at (value, magnitude) in place of the one-dimensional one.
const char* const CLASSIFIED_FRAGMENT_SOURCE =
    "uniform sampler2D classTable;uniform sampler3D magTex;uniform sampler3D "
    "volTex;" HALCOSA_LIGHTING_GLSL HALCOSA_JITTER_GLSL "void main(){\t"
    "vec3 p = gl_TexCoord[0].xyz + Jitter();\t"
    "vec4 tex = texture3D(volTex, p);\t"
    "vec3 n = normalize( vec3(tex.gba) - 0.5 );\t"
    "float m = texture3D(magTex, p).r;\t"
    "vec4 trans = texture2D(classTable, vec2(tex.r, m));\t"
    "vec3 diffuse = Shade(vec3(trans.rgb), n, ShadingWeight(vec3(tex.gba)));\t"
    "gl_FragColor = vec4(diffuse, trans.a);}";

const char* const PRE_INTEGRATED_VERTEX_SOURCE =
    "uniform vec3 SlabStep;void main(){\t"
    "/* The slab around the slice: half a spacing in front of it to half a spacing behind */\t"
    "gl_TexCoord[0] = gl_TextureMatrix[0] * (gl_MultiTexCoord0 - vec4(0.5 * SlabStep, 0.0));\t"
    "gl_TexCoord[1] = gl_TextureMatrix[0] * (gl_MultiTexCoord0 + vec4(0.5 * SlabStep, 0.0));\t"
    "gl_TexCoord[2] = gl_TextureMatrix[0] * gl_MultiTexCoord0;\t"
    "gl_Position = ftransform();}";

const char* const PRE_INTEGRATED_FRAGMENT_SOURCE =
    "uniform sampler2D preIntegrated;uniform sampler3D volTex;" HALCOSA_LIGHTING_GLSL
        HALCOSA_JITTER_GLSL "void main(){\t"
    "vec3 j = Jitter();\t"
    "vec4 front = texture3D(volTex, gl_TexCoord[0].xyz + j);\t"
    "vec4 back = texture3D(volTex, gl_TexCoord[1].xyz + j);\t"
    "vec4 centre = texture3D(volTex, gl_TexCoord[2].xyz + j);\t"
    "/* The slab's two halves, each lit by the mean of the normals at its ends */\t"
    "vec3 g1 = vec3(front.gba) + vec3(centre.gba) - 1.0;\t"
    "vec3 g2 = vec3(centre.gba) + vec3(back.gba) - 1.0;\t"
    "vec4 t1 = texture2D(preIntegrated, vec2(front.r, centre.r));\t"
    "vec4 t2 = texture2D(preIntegrated, vec2(centre.r, back.r));\t"
    "vec3 c1 = Shade(vec3(t1.rgb), g1 / max(length(g1), 1e-6), "
    "ShadingWeight(0.5 * (vec3(front.gba) + vec3(centre.gba))));\t"
    "vec3 c2 = Shade(vec3(t2.rgb), g2 / max(length(g2), 1e-6), "
    "ShadingWeight(0.5 * (vec3(centre.gba) + vec3(back.gba))));\t"
    "c1 = clamp(c1, 0.0, 1.0);\t"
    "c2 = clamp(c2, 0.0, 1.0);\t"
    "/* The front half over the back half */\t"
    "float a = 1.0 - (1.0 - t1.a) * (1.0 - t2.a);\t"
    "vec3 c = (t1.a * c1 + (1.0 - t1.a) * t2.a * c2) / max(a, 1e-6);\t"
    "gl_FragColor = vec4(c, a);}";

void SetLightUniforms(const FrameContext& frame, ShaderProgram* program)
{
    const LightSettings& light = frame.settings.light;
    const Color& lightColor = frame.settings.lightColor;
    const Vector3 direction = LightInVolume(light, frame.camera);
    const Vector3 half = HalfVector(direction, frame.camera);
    program->SetUniform3f(direction.x, direction.y, direction.z, "LDir");
    program->SetUniform3f(lightColor.r * light.diffuse, lightColor.g * light.diffuse,
                          lightColor.b * light.diffuse, "LDiffuse");
    program->SetUniform3f(light.ambient, light.ambient, light.ambient, "Ambient");
    program->SetUniform3f(lightColor.r * light.specular, lightColor.g * light.specular,
                          lightColor.b * light.specular, "LSpecular");
    program->SetUniform3f(half.x, half.y, half.z, "HalfDir");
    program->SetUniform1f(light.shininess, "Shininess");
}

bool SlicesPass::ResizeBlending(FrameTarget* target, int w, int h, bool frontToBack)
{
    return (frontToBack && target->Resize(w, h, true)) || target->Resize(w, h);
}

float SlicesPass::ClipMargin(const FramePlan& plan, bool preIntegration)
{
    // A pre-integrated slice samples half a spacing in front of and behind it, and a spacing is
    // at most the cube's diagonal (2 sqrt 3) over planes + 1: the bricks are grown by half of that
    // for every direction, with a little to spare for rounding.
    // A jittered sample lies up to half a spacing further on either side.
    const int halfSpacings = (preIntegration ? 1 : 0) + (plan.offsetSamples ? 1 : 0);
    return plan.textured ? static_cast<float>(halfSpacings) * 1.05f * std::sqrt(3.0f) /
                               static_cast<float>(plan.planes + 1)
                         : 0.0f;
}

void SlicesPass::Draw(const FrameContext& frame, bool underOperator)
{
    // One spacing along the slicing direction, in the cube's texture space (half the cube's
    // coordinates).
    const Vector3 step = (0.5f * frame.cube.GetSliceSpacing()) * frame.cube.GetViewDirection();
    DrawBound(frame, underOperator ? ProgramPass::FrontToBack : ProgramPass::BackToFront, step,
              true, [&](ShaderProgram&) { DrawSliced(frame, underOperator); });
}

void SlicesPass::DrawGiven(const FrameContext& frame, const std::vector<SliceVertex>& slices,
                           const std::vector<uint16_t>& indices)
{
    const Vector3 step = (0.5f * frame.cube.GetSliceSpacing()) * frame.cube.GetViewDirection();
    DrawBound(frame, ProgramPass::BackToFront, step, false, [&](ShaderProgram&)
              { Cube::DrawSlices(slices.data(), indices.data(), static_cast<int>(indices.size())); });
}

void SlicesPass::DrawBound(const FrameContext& frame, ProgramPass pass, const Vector3& step,
                           bool cubeSlices,
                           const std::function<void(ShaderProgram& program)>& draw)
{
    // The given slices (the reference picture) are neither jittered nor pre-integrated.
    const bool classified = frame.plan.lookup == PlanLookup::Classified;
    const bool preIntegrated = cubeSlices && frame.plan.lookup == PlanLookup::PreIntegrated;
    const bool jittered = cubeSlices && frame.plan.offsetSamples;
    // Of each pass's programs, the classified one, the pre-integrated one or the plain one.
    const ProgramLookup lookup = cubeSlices   ? LookupOf(frame.plan.lookup)
                                 : classified ? ProgramLookup::Classified
                                              : ProgramLookup::Transfer;
    ShaderProgram& plain = frame.programs.Get({ProgramPass::BackToFront, lookup});
    ShaderProgram& under = frame.programs.Get({ProgramPass::FrontToBack, lookup});
    ShaderProgram& program = frame.programs.Get({pass, lookup});
    // The uniform setters leave no program current, so they come before the program is bound.
    // Both orders' programs get the light, so either shows the current one.
    for (ShaderProgram* p : {&plain, &under})
        SetLightUniforms(frame, p);
    if (preIntegrated)
        program.SetUniform3f(step.x, step.y, step.z, "SlabStep");
    // The slices carry the cube's texture coordinates; the texture matrix of unit 0 maps them
    // onto the data set's box.
    float textureMatrix[16];
    BoxTextureMatrix(frame.volume.Box(), textureMatrix);
    // The jitter's spacing in the volume texture's coordinates (the matrix only scales the
    // axes).
    program.SetUniform3f(jittered ? textureMatrix[0] * step.x : 0.0f,
                         jittered ? textureMatrix[5] * step.y : 0.0f,
                         jittered ? textureMatrix[10] * step.z : 0.0f, "JitterStep");
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadMatrixf(textureMatrix);
    frame.volume.Bind(UnitIndex(TextureUnit::Volume));
    frame.transfer.Bind(UnitIndex(TextureUnit::Transfer));
    if (preIntegrated)
        frame.transfer.BindPreIntegrated(UnitIndex(TextureUnit::PreIntegrated));
    if (classified)
    {
        // The table's opacity exponent is that of the one-dimensional table.
        frame.classification.SetOpacityExponent(frame.transfer.GetOpacityExponent());
        frame.classification.Bind(UnitIndex(TextureUnit::Classification));
        frame.volume.BindMagnitudes(UnitIndex(TextureUnit::Magnitudes));
    }
    program.Bind();
    glEnable(GL_TEXTURE_3D);
    // A fragment of alpha 0 leaves the blended picture exactly as it was; discarding it early
    // spares the blending and writing of the empty parts of the volume.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    draw(program);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_3D);
    program.Unbind();
    if (preIntegrated)
        frame.transfer.UnbindPreIntegrated();
    if (classified)
    {
        frame.volume.UnbindMagnitudes();
        frame.classification.Unbind();
    }
    frame.transfer.Unbind();
    frame.volume.Unbind();
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void SlicesPass::DrawSliced(const FrameContext& frame, bool underOperator)
{
    SamplesCounter* counter = countingFragments ? &fragmentCounter : nullptr;
    fragmentCounter.Reset();
    lastFrontToBack = underOperator;
    Cube& cube = frame.cube;
    if (!underOperator)
    {
        if (counter)
            counter->Begin();
        cube.DrawPlanes();
        if (counter)
            counter->End();
        return;
    }
    const int planes = cube.GetSlicedPlanes();
    const float spacing = cube.GetSliceSpacing();
    const float backDepth = SliceHalfDepth(cube.GetFrame(), cube.GetViewDirection()) - spacing;
    FrontToBackSlices(cube.GetSliceVertices(), cube.GetSliceIndices(), cube.GetTriangleCount(),
                      cube.GetViewDirection(), backDepth, spacing, planes,
                      FRONT_TO_BACK_PLANES_PER_MARK, &frontToBackIndices, &frontToBackBatches);
    compositor.DrawSlices(cube.GetSliceVertices(), frontToBackIndices, frontToBackBatches,
                          frame.settings.earlyTermination, counter);
}
