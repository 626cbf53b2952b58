// The volume texture's normals recomputed in place.
#include "TextureNormals.h"

#include "GradientFilter.h"
#include "TexelBlock.h"

// Takes the round trip through main memory: glGetTexImage fetches the RGBA texels,
// RecomputeNormals rewrites them in that buffer, and glTexSubImage3D sends them back only when it
// succeeded.
Status RecomputeTextureNormals(const VolumeTexture& volume, bool smooth)
{
    const char* const NO_MEMORY = "Not enough memory to recompute the gradients.";
    const GLuint texture = volume.TextureName();
    if (texture == 0)
        return Status::Ok();
    const uint32_t w = volume.TextureWidth();
    const uint32_t h = volume.TextureHeight();
    const uint32_t d = volume.TextureDepth();
    TexelBlock texels;
    // Four bytes a texel. The first factor is widened so that the product is formed in 64 bits:
    // 2048 x 2048 x 1024 x 4 is 2^34, too large for 32.
    if (!texels.Allocate(uint64_t(w) * h * d * 4))
        return Status::Failed(NO_MEMORY);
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
        // Rows are read and written without padding; 4 is OpenGL's default alignment, put back for
        // later transfers.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, GLsizei(w), GLsizei(h), GLsizei(d), GL_RGBA,
                        GL_UNSIGNED_BYTE, texels.Data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_3D, GLuint(bound));
    return done ? Status::Ok() : Status::Failed(NO_MEMORY);
}
