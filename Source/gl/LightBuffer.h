// The GL owner of the buffers of shadowed drawing: the eye buffer the slices are composited in,
// and the light buffer that carries how much light reaches each slice.
#pragma once

#include <GL/glew.h>

#include "ShaderProgram.h"
#include "Status.h"

// Half-angle slicing draws each slice twice: into the eye buffer, attenuated by the light
// buffer, then into the light buffer, to attenuate what lies behind it from the light. Both are
// textures in framebuffer objects of their own. The eye buffer holds premultiplied colour and
// opacity (32-bit floats where asked for and the driver has them, else 8 bits a channel) and is
// composited over the frame at the end; the light buffer holds in its alpha the opacity the
// light has passed through so far (16-bit floats where the driver has them, else 8 bits), seen
// along the light (see LightProjection). There are two light buffers, taken in turn: each
// update copies (or, for soft shadows, blurs) the one the eye reads into the other and adds the
// new slices there, so that a software driver never waits for the eye's drawing to finish before
// it draws into the buffer that drawing reads, only for the light's before the eye reads it.
// Not copyable: it owns GL names. Every call needs the
// renderer's context current.
class LightBuffer
{
public:
    LightBuffer() = default;
    ~LightBuffer();
    LightBuffer(const LightBuffer&) = delete;
    LightBuffer& operator=(const LightBuffer&) = delete;

    // Whether the driver has what shadows need: framebuffer objects and GLSL (OpenGL 2.0).
    static bool IsAvailable();

    // Makes the eye buffer eyeWidth x eyeHeight (precise: 32-bit floats where the driver has
    // them) and the two light buffers lightSide x lightSide; kept when they already are. Builds
    // the programs the first time. False, holding nothing, where the driver refuses them;
    // shadows are then not drawn.
    bool Resize(int eyeWidth, int eyeHeight, bool precise, int lightSide);
    void Release();

    // Clears the eye buffer and the light buffer to transparent black: no light stopped yet.
    void Clear();
    // Directs drawing to the eye buffer, with the viewport on all of it.
    void BindEye();
    // The texture of the light buffer to read, for the eye's slices.
    GLuint GetLightTexture() const { return lightTextures[current]; }
    // Starts an update of the light: the light buffer read so far goes into the other one,
    // copied (blur 0) or blurred by four bilinear samples `blur` (texture coordinates) away
    // diagonally, and drawing is directed there, with the viewport on all of it; from now on the
    // eye reads that one. Leaves blending on and no program current; the light's slices follow.
    void BeginLightUpdate(float blur);
    // Composites the eye buffer over the framebuffer `framebuffer` (0: the window) in the
    // viewport, premultiplied (colour + (1 - alpha) x what is there), and leaves drawing
    // directed there with back-to-front blending (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) and no
    // program current.
    void CompositeInto(GLuint framebuffer, const GLint viewport[4]);

    // Why the programs could not be built, once: the failure of the first build, then ok.
    Status TakeProgramsFailure()
    {
        Status failure = programsStatus;
        programsStatus = Status::Ok();
        return failure;
    }
    // GL_RGBA32F or GL_RGBA8 while ready, else 0.
    GLenum GetEyeFormat() const { return eyeFormat; }
    // GL_RGBA16F or GL_RGBA8 while ready, else 0.
    GLenum GetLightFormat() const { return lightFormat; }
    int GetLightSide() const { return lightSide; }

private:
    bool BuildPrograms();
    // A texture of the format in a new framebuffer; false (deleting both) where refused.
    bool MakeTarget(GLenum format, int w, int h, GLuint* texture, GLuint* framebuffer);

    ShaderProgram blurProgram;
    ShaderProgram compositeProgram;
    bool programsTried = false;
    bool programsReady = false;
    Status programsStatus;
    GLuint eyeTexture = 0;
    GLuint eyeFramebuffer = 0;
    GLuint lightTextures[2] = {0, 0};
    GLuint lightFramebuffers[2] = {0, 0};
    int current = 0;
    GLenum eyeFormat = 0;
    GLenum lightFormat = 0;
    int eyeWidth = 0;
    int eyeHeight = 0;
    int lightSide = 0;
    bool eyePrecise = false;
};
