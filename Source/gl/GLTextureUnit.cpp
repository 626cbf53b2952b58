// Texture unit binding shared by the texture owners.
#include "GLTextureUnit.h"

// Bookkeeping around OpenGL's binding state: one class records the unit a texture was bound to, so
// that Unbind clears that same unit, and the other puts a target's earlier texture back on
// destruction.
void TextureUnitBinding::Bind(GLenum target, GLuint texture, int unit)
{
    if (unit < 0 || boundUnit != -1)
        return;
    if (unitCount < 0)
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &unitCount);
    if (unit >= unitCount)
        return;
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(target, texture);
    boundUnit = unit;
}

void TextureUnitBinding::Unbind(GLenum target)
{
    if (boundUnit == -1)
        return;
    glActiveTexture(GL_TEXTURE0 + boundUnit);
    glBindTexture(target, 0);
    boundUnit = -1;
}

SavedTextureBinding::SavedTextureBinding(GLenum target_)
    : target(target_)
{
    glGetIntegerv(target == GL_TEXTURE_1D   ? GL_TEXTURE_BINDING_1D
                  : target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D
                                            : GL_TEXTURE_BINDING_3D,
                  &previous);
}

SavedTextureBinding::~SavedTextureBinding()
{
    // This acts on whichever unit is active now, so the active unit must not change during the
    // object's lifetime.
    glBindTexture(target, static_cast<GLuint>(previous));
}
