// The transfer-function texture: the GL 1D texture that holds the sampled channels.
#include "TransferFunctionTexture.h"

#include <algorithm>

TransferFunctionTexture::~TransferFunctionTexture()
{
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
}

bool TransferFunctionTexture::Build(const std::vector<PlotPoint>& red,
                                    const std::vector<PlotPoint>& green,
                                    const std::vector<PlotPoint>& blue,
                                    const std::vector<PlotPoint>& alpha)
{
    // Sampled into a temporary first, so that a failure keeps the previous table.
    float sampled[TABLE_SIZE * 4];
    if (!BuildTransferTable(red, green, blue, alpha, sampled))
        return false;
    std::copy(sampled, sampled + TABLE_SIZE * 4, table);
    hasTable = true;

    const SavedTextureBinding saved(GL_TEXTURE_1D);
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
    glGenTextures(1, &textureName);
    glBindTexture(GL_TEXTURE_1D, textureName);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    Upload();
    return true;
}

void TransferFunctionTexture::SetOpacityExponent(float exponent)
{
    if (exponent == opacityExponent)
        return;
    opacityExponent = exponent;
    if (!hasTable || textureName == 0)
        return;
    const SavedTextureBinding saved(GL_TEXTURE_1D);
    glBindTexture(GL_TEXTURE_1D, textureName);
    Upload();
}

void TransferFunctionTexture::Upload()
{
    // Interleaved R, G, B, A per entry; a fixed temporary, no heap allocation.
    float corrected[TABLE_SIZE * 4];
    std::copy(table, table + TABLE_SIZE * 4, corrected);
    CorrectOpacity(corrected, opacityExponent);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA16, TABLE_SIZE, 0, GL_RGBA, GL_FLOAT, corrected);
}
