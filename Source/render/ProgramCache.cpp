// The volume's programs: each pass's sources made from the lookup's, and their samplers.
#include "ProgramCache.h"

#include <string>

#include "FrontToBack.h"
#include "TextureUnits.h"

namespace
{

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

Status ProgramCache::Build(ProgramKey key)
{
    ShaderProgram& program = Get(key);
    if (program.ProgramName() != 0)
        return Status::Ok();
    const char* vertex =
        key.lookup == ProgramLookup::PreIntegrated ? PRE_INTEGRATED_VERTEX_SOURCE : VERTEX_SOURCE;
    const char* fragment = key.lookup == ProgramLookup::PreIntegrated
                               ? PRE_INTEGRATED_FRAGMENT_SOURCE
                           : key.lookup == ProgramLookup::Classified ? CLASSIFIED_FRAGMENT_SOURCE
                                                                     : FRAGMENT_SOURCE;
    std::string vertexText = vertex;
    std::string fragmentText = fragment;
    switch (key.pass)
    {
        case ProgramPass::BackToFront: break;
        case ProgramPass::FrontToBack: fragmentText = FrontToBackFragmentSource(fragment); break;
        case ProgramPass::ShadowEye:
            vertexText = EyeVertexSource(vertex);
            fragmentText = EyeFragmentSource(fragment);
            break;
        case ProgramPass::ShadowLight:
            vertexText = LightVertexSource(vertex);
            fragmentText = LightFragmentSource(fragment);
            break;
    }
    const Status built = program.BuildFromSources(vertexText.c_str(), fragmentText.c_str());
    if (!built)
        return built;
    // A sampler the program does not have is skipped.
    program.SetUniform1i(UnitIndex(TextureUnit::Volume), "volTex");
    program.SetUniform1i(UnitIndex(TextureUnit::Transfer), "transferFunc");
    program.SetUniform1i(UnitIndex(TextureUnit::PreIntegrated), "preIntegrated");
    program.SetUniform1i(UnitIndex(TextureUnit::Classification), "classTable");
    program.SetUniform1i(UnitIndex(TextureUnit::Magnitudes), "magTex");
    if (key.pass == ProgramPass::ShadowEye || key.pass == ProgramPass::ShadowLight)
        program.SetUniform1i(UnitIndex(TextureUnit::Light), "lightBuffer");
    else
        program.SetUniform3f(0.1f, 0.1f, 0.1f, "Ambient");
    return built;
}
