// The classification texture: the GL 2D texture of the table over value and magnitude.
#include "ClassificationTexture.h"

// Assigning a new vector gives the memory back, which clear() need not do. The empty table also
// makes HighestOpacities return null, and the exponent is kept for the next Build.
void ClassificationTexture::Release()
{
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
    textureName = 0;
    table = std::vector<float>();
}

bool ClassificationTexture::Build(const float oneDimensional[TRANSFER_TABLE_SIZE * 4],
                                  const Classification& classification)
{
    // Built aside, so that a refused classification leaves the table, the highest opacities and
    // the texture as they were.
    std::vector<float> built(4 * size_t(CLASSIFICATION_TABLE_SIZE));
    if (!BuildClassificationTable(oneDimensional, classification, built.data()))
        return false;
    table = std::move(built);
    HighestOpacityByValue(table.data(), highest);
    Upload();
    return true;
}

void ClassificationTexture::SetOpacityExponent(float exponent)
{
    if (exponent == opacityExponent)
        return;
    opacityExponent = exponent;
    // Before the first Build the exponent is only remembered; Build's own upload applies it.
    if (!table.empty())
        Upload();
}

void ClassificationTexture::Upload()
{
    // Corrects a copy, one row of 256 RGBA entries at a time. Correcting the table itself would
    // compound the exponents of successive calls.
    std::vector<float> corrected(table);
    for (int row = 0; row < TRANSFER_TABLE_SIZE; ++row)
        CorrectOpacity(corrected.data() + 4 * row * TRANSFER_TABLE_SIZE, opacityExponent);
    const SavedTextureBinding saved(GL_TEXTURE_2D);
    if (textureName == 0)
    {
        glGenTextures(1, &textureName);
        glBindTexture(GL_TEXTURE_2D, textureName);
        // The default minifying filter expects mipmaps; without them the texture would be
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, TRANSFER_TABLE_SIZE, TRANSFER_TABLE_SIZE, 0,
                     GL_RGBA, GL_FLOAT, corrected.data());
    }
    else
    {
        glBindTexture(GL_TEXTURE_2D, textureName);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, TRANSFER_TABLE_SIZE, TRANSFER_TABLE_SIZE, GL_RGBA,
                        GL_FLOAT, corrected.data());
    }
}
