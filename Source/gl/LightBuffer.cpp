// The eye and light buffers of shadowed drawing: made, cleared, blurred and composited.
#include "LightBuffer.h"

#include <initializer_list>

#include "GLCheck.h"
#include "TextureUnits.h"

namespace
{

// A quad over the viewport in clip coordinates with texture coordinates over [0, 1]^2.
const char* const QUAD_SOURCE =
    "void main(){\tgl_TexCoord[0] = vec4(0.5 * gl_Vertex.xy + 0.5, 0.0, 1.0);\t"
    "gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);}";

// Four bilinear samples, each the mean of four texels about its point: a small Gaussian-like
// kernel of the given spread.
const char* const BLUR_SOURCE =
    "uniform sampler2D light;uniform float offset;void main(){\t"
    "vec2 p = gl_TexCoord[0].xy;\t"
    "gl_FragColor = 0.25 * (texture2D(light, p + vec2(offset, offset)) + "
    "texture2D(light, p + vec2(-offset, offset)) + texture2D(light, p + vec2(offset, -offset)) + "
    "texture2D(light, p - vec2(offset, offset)));}";

// A plain copy of the texel. The blending set in CompositeInto does the premultiplied over, so
// nothing is multiplied by alpha here.
const char* const COMPOSITE_SOURCE =
    "uniform sampler2D eye;void main(){\tgl_FragColor = texture2D(eye, gl_TexCoord[0].xy);}";

// In order around the square, as a triangle fan needs. QUAD_SOURCE turns corner (-1, -1) into
// texture coordinate (0, 0) and (1, 1) into (1, 1).
const GLfloat QUAD_CORNERS[8] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};

// The corners come from client memory, so no buffer may be bound to GL_ARRAY_BUFFER: the pointer
// would be taken as an offset into it. The caller sets the program, texture, framebuffer and
// viewport first.
void DrawQuad()
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, QUAD_CORNERS);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
}

bool HasFloatTextures()
{
    return GLEW_VERSION_3_0 || GLEW_ARB_texture_float;
}

}  // namespace

LightBuffer::~LightBuffer()
{
    Release();
}

bool LightBuffer::IsAvailable()
{
    return GLEW_VERSION_2_0 && (GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object);
}

// Names are zeroed as well as deleted, so a second call deletes nothing, and eyeFramebuffer at 0
// keeps Resize from taking its early return. The programs stay built.
void LightBuffer::Release()
{
    if (eyeFramebuffer != 0)
        glDeleteFramebuffers(1, &eyeFramebuffer);
    if (eyeTexture != 0)
        glDeleteTextures(1, &eyeTexture);
    for (int i = 0; i < 2; ++i)
    {
        if (lightFramebuffers[i] != 0)
            glDeleteFramebuffers(1, &lightFramebuffers[i]);
        if (lightTextures[i] != 0)
            glDeleteTextures(1, &lightTextures[i]);
        lightFramebuffers[i] = 0;
        lightTextures[i] = 0;
    }
    eyeFramebuffer = 0;
    eyeTexture = 0;
    eyeFormat = 0;
    lightFormat = 0;
    eyeWidth = 0;
    eyeHeight = 0;
    lightSide = 0;
    current = 0;
}

bool LightBuffer::BuildPrograms()
{
    if (!programsTried)
    {
        // Set before the build, so a failure is remembered and later calls return false at once
        // instead of compiling again.
        programsTried = true;
        programsStatus = blurProgram.BuildFromSources(QUAD_SOURCE, BLUR_SOURCE);
        if (programsStatus)
            programsStatus = compositeProgram.BuildFromSources(QUAD_SOURCE, COMPOSITE_SOURCE);
        programsReady = programsStatus.ok;
        if (programsReady)
        {
            // Sampler values stay with the linked program, so setting them once is enough. The
            // passes bind their texture on GL_TEXTURE0, so this index has to be 0.
            blurProgram.SetUniform1i(UnitIndex(TextureUnit::Quad), "light");
            compositeProgram.SetUniform1i(UnitIndex(TextureUnit::Quad), "eye");
        }
    }
    return programsReady;
}

bool LightBuffer::MakeTarget(GLenum format, int w, int h, GLuint* texture, GLuint* framebuffer)
{
    // Errors left over from elsewhere must not be taken for a refused format.
    ClearGLErrors();
    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    // The light buffer is read between its texels (and blurred); the eye buffer texel for pixel.
    const GLint filter = format == GL_RGBA32F ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Blur samples that fall outside the buffer take the edge texel instead of wrapping to the
    // opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, GL_RGBA,
                 format == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                          TakeGLError() == GL_NO_ERROR;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete)
    {
        glDeleteFramebuffers(1, framebuffer);
        glDeleteTextures(1, texture);
        *framebuffer = 0;
        *texture = 0;
    }
    return complete;
}

bool LightBuffer::Resize(int newEyeWidth, int newEyeHeight, bool precise, int newLightSide)
{
    // The precision asked for is compared, not the format obtained: a precise request that fell
    // back to GL_RGBA8 is not tried again on every call.
    if (eyeFramebuffer != 0 && newEyeWidth == eyeWidth && newEyeHeight == eyeHeight &&
        precise == eyePrecise && newLightSide == lightSide)
        return true;
    Release();
    if (!IsAvailable() || newEyeWidth <= 0 || newEyeHeight <= 0 || newLightSide <= 0 ||
        !BuildPrograms())
        return false;
    // MakeTarget leaves framebuffer 0 bound, so the caller's binding is put back after the last
    // one.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    const bool floats = HasFloatTextures();
    bool made = false;
    // Best format first: GL_RGBA32F is tried only for a precise request with float textures, and
    // GL_RGBA8 follows if it was skipped or refused.
    for (const GLenum format : {GLenum(GL_RGBA32F), GLenum(GL_RGBA8)})
        if (!made && (format == GL_RGBA8 || (precise && floats)) &&
            MakeTarget(format, newEyeWidth, newEyeHeight, &eyeTexture, &eyeFramebuffer))
        {
            made = true;
            eyeFormat = format;
        }
    // Release left lightFormat at 0, so it also tells that no light buffer is made yet and stops
    // the second turn after a success.
    for (const GLenum format : {GLenum(GL_RGBA16F), GLenum(GL_RGBA8)})
        if (made && lightFormat == 0 && (format == GL_RGBA8 || floats) &&
            MakeTarget(format, newLightSide, newLightSide, &lightTextures[0],
                       &lightFramebuffers[0]))
            lightFormat = format;
    // The second buffer takes the format of the first, since the two swap roles at each update; a
    // refusal here fails the whole resize.
    made = made && lightFormat != 0 &&
           MakeTarget(lightFormat, newLightSide, newLightSide, &lightTextures[1],
                      &lightFramebuffers[1]);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!made)
    {
        Release();
        return false;
    }
    eyeWidth = newEyeWidth;
    eyeHeight = newEyeHeight;
    eyePrecise = precise;
    lightSide = newLightSide;
    return true;
}

void LightBuffer::Clear()
{
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Only the light buffer read first needs clearing: BeginLightUpdate overwrites every texel of
    // the other before it is read.
    current = 0;
    for (const GLuint framebuffer : {eyeFramebuffer, lightFramebuffers[0]})
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
}

void LightBuffer::BindEye()
{
    glBindFramebuffer(GL_FRAMEBUFFER, eyeFramebuffer);
    glViewport(0, 0, eyeWidth, eyeHeight);
}

void LightBuffer::BeginLightUpdate(float offset)
{
    // With current at 0, texture 0 is sampled while framebuffer 1 is drawn to, then current
    // becomes 1. Sampling a texture that is being drawn to gives undefined results, hence the
    // pair.
    const int next = 1 - current;
    glBindFramebuffer(GL_FRAMEBUFFER, lightFramebuffers[next]);
    glViewport(0, 0, lightSide, lightSide);
    // Every texel is written, the empty ones too: the slices' alpha test and blending are off.
    const GLboolean alphaTest = glIsEnabled(GL_ALPHA_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, lightTextures[current]);
    // Four samples at one point are that point's value: a copy.
    blurProgram.SetUniform1f(offset, "offset");
    blurProgram.Bind();
    DrawQuad();
    ShaderProgram::Unbind();
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_BLEND);
    if (alphaTest)
        glEnable(GL_ALPHA_TEST);
    // Moved only after the copy, which samples lightTextures[current]. From here GetLightTexture
    // returns the buffer still bound for drawing, so the light's slices go in before the eye reads
    // it.
    current = next;
}

void LightBuffer::CompositeInto(GLuint framebuffer, const GLint viewport[4])
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glEnable(GL_BLEND);
    // The eye colour already carries its alpha, so it is added unscaled: 0.2 at alpha 0.25 over
    // 0.8 gives 0.2 + 0.75 x 0.8 = 0.8.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, eyeTexture);
    compositeProgram.Bind();
    DrawQuad();
    ShaderProgram::Unbind();
    glBindTexture(GL_TEXTURE_2D, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
