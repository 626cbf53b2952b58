// Binding of a texture owner's texture to a texture unit, and saving a binding around uploads.
#pragma once

#include <cstdint>

#include <GL/glew.h>

// Which unit an owner's texture is bound to (-1 for none). A second bind is ignored until
// Unbind; a unit outside 0..GL_MAX_TEXTURE_UNITS-1 is ignored too. The number of units is asked
// of the driver once, at the first bind. Needs the GL context current.
class TextureUnitBinding
{
public:
    // Makes GL_TEXTURE0 + unit active and binds the texture to target there.
    void Bind(GLenum target, GLuint texture, int unit);
    // Binds 0 to target on the recorded unit, which stays the active unit.
    void Unbind(GLenum target);

    int32_t Unit() const { return boundUnit; }

private:
    int32_t boundUnit = -1;
    GLint unitCount = -1;
};

// Remembers the texture bound to target on the active unit and binds it again when it goes, so
// an upload leaves the binding that drawing code set up as it was.
class SavedTextureBinding
{
public:
    // target: GL_TEXTURE_1D, GL_TEXTURE_2D or GL_TEXTURE_3D.
    explicit SavedTextureBinding(GLenum target);
    ~SavedTextureBinding();
    SavedTextureBinding(const SavedTextureBinding&) = delete;
    SavedTextureBinding& operator=(const SavedTextureBinding&) = delete;

private:
    GLenum target;
    GLint previous = 0;
};
