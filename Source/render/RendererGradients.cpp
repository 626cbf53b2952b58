// The canvas's gradient operator: the texture's normals recomputed in place from its values.
#include "HalcosaRenderer.h"

#include "GradientFilter.h"
#include "TexelBlock.h"

// Reads the volume texture back, recomputes its normals in memory and uploads the result into the
// same texture. The setter stores the flag and notes the change only once that has succeeded, so
// after a failure the old setting stands and the same request can be made again. With no texture
// there is nothing to recompute, and the flag is simply stored.
Status HalcosaRenderer::SetSmoothGradients(bool value)
{
    if (value == smoothGradients)
        return Status::Ok();
    Status status = ApplyGradientOperator(value);
    if (!status)
        return status;
    smoothGradients = value;
    framePolicy.NoteChange();
    return status;
}

Status HalcosaRenderer::ApplyGradientOperator(bool smooth)
{
    const char* const NO_MEMORY = "Not enough memory to recompute the gradients.";
    const GLuint texture = volumeTexture.TextureName();
    if (texture == 0)
        return Status::Ok();
    const uint32_t w = volumeTexture.TextureWidth();
    const uint32_t h = volumeTexture.TextureHeight();
    const uint32_t d = volumeTexture.TextureDepth();
    TexelBlock texels;
    // Widening w first keeps the product in 64 bits: 2048 x 2048 x 1024 texels need 2^34 bytes,
    // which 32 bits would wrap to 0.
    if (!texels.Allocate(uint64_t(w) * h * d * 4))
        return Status::Failed(NO_MEMORY);
    SetCurrent(*context);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
    glBindTexture(GL_TEXTURE_3D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.Data());
    const bool done =
        RecomputeNormals(texels.Data(), w, h, d,
                         smooth ? GradientOperator::Sobel : GradientOperator::CentralDifferences);
    if (done)
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, GLsizei(w), GLsizei(h), GLsizei(d), GL_RGBA,
                        GL_UNSIGNED_BYTE, texels.Data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_3D, GLuint(bound));
    return done ? Status::Ok() : Status::Failed(NO_MEMORY);
}
