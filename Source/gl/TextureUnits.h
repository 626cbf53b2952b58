// The texture units of the volume's passes, numbered in one place.
#pragma once

#include <GL/glew.h>

// Where each texture of a pass is bound, and the unit its program's sampler reads. The
// shadows' light buffer and front to back's opacity never meet in one pass and share a unit;
// the light buffer's own quad programs read their one texture on Quad.
enum class TextureUnit : int
{
    Volume = 0,
    Quad = 0,
    Transfer = 1,
    PreIntegrated = 2,
    Light = 3,
    Opacity = 3,
    Classification = 4,
    Magnitudes = 5,
};

// The unit's number, as Bind and a sampler uniform take it.
constexpr int UnitIndex(TextureUnit unit)
{
    return static_cast<int>(unit);
}

// The unit as glActiveTexture takes it.
constexpr GLenum UnitEnum(TextureUnit unit)
{
    return GL_TEXTURE0 + static_cast<GLenum>(unit);
}
