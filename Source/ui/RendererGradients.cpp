// The canvas's gradient operator: the texture's normals recomputed in place from its values.
#include "HalcosaRenderer.h"

#include "ErrorMessage.h"
#include "GradientFilter.h"
#include "TexelBlock.h"

// Changes the flag only after the texture holds the matching normals, so a failed recompute leaves
// flag and texture in agreement. Asking for the current operator succeeds without touching the
// GPU.
bool HalcosaRenderer::SetSmoothGradients(bool value)
{
    if (value == smoothGradients)
        return true;
    if (!ApplyGradientOperator(value))
        return false;
    smoothGradients = value;
    framePolicy.NoteChange();
    return true;
}

bool HalcosaRenderer::ApplyGradientOperator(bool smooth)
{
    const GLuint texture = volumeTexture.TextureName();
    // With no texture there is nothing to recompute, and success lets the caller still store the
    // choice.
    if (texture == 0)
        return true;
    const uint32_t w = volumeTexture.TextureWidth();
    const uint32_t h = volumeTexture.TextureHeight();
    const uint32_t d = volumeTexture.TextureDepth();
    TexelBlock texels;
    // Four bytes per texel. The cast on the first factor keeps the product in 64 bits: 2048 x 2048
    // x 1024 texels need 17179869184 bytes, which 32 bits cannot hold.
    if (!texels.Allocate(uint64_t(w) * h * d * 4))
    {
        ShowError("Not enough memory to recompute the gradients.");
        return false;
    }
    SetCurrent(*context);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
    glBindTexture(GL_TEXTURE_3D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.Data());
    const bool done =
        RecomputeNormals(texels.Data(), w, h, d,
                         smooth ? GradientOperator::Sobel : GradientOperator::CentralDifferences);
    // On failure nothing is uploaded, so the texture keeps its old normals.
    if (done)
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, GLsizei(w), GLsizei(h), GLsizei(d), GL_RGBA,
                        GL_UNSIGNED_BYTE, texels.Data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_3D, GLuint(bound));
    if (!done)
        ShowError("Not enough memory to recompute the gradients.");
    return done;
}
