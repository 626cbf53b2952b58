// The transfer-function texture: the GL 1D texture that holds the sampled channels.
#include "TransferFunctionTexture.h"

#include <algorithm>

TransferFunctionTexture::~TransferFunctionTexture()
{
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
    if (preIntegratedName != 0)
        glDeleteTextures(1, &preIntegratedName);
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
    // The table's size and format never change: the texture is made once and then written in
    // place, as a drag of a point asks for a new table at every step.
    if (textureName == 0)
    {
        glGenTextures(1, &textureName);
        glBindTexture(GL_TEXTURE_1D, textureName);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    }
    else
        glBindTexture(GL_TEXTURE_1D, textureName);
    Upload();
    UploadPreIntegrated();
    return true;
}

void TransferFunctionTexture::SetPreIntegration(bool value)
{
    if (value == preIntegration)
        return;
    preIntegration = value;
    if (!preIntegration)
    {
        if (preIntegratedName != 0)
            glDeleteTextures(1, &preIntegratedName);
        preIntegratedName = 0;
        preIntegrated = std::vector<float>();
        return;
    }
    UploadPreIntegrated();
}

void TransferFunctionTexture::UploadPreIntegrated()
{
    if (!preIntegration || !hasTable)
        return;
    const SavedTextureBinding saved(GL_TEXTURE_2D);
    const bool allocate = preIntegratedName == 0;
    if (allocate)
    {
        glGenTextures(1, &preIntegratedName);
        glBindTexture(GL_TEXTURE_2D, preIntegratedName);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    else
        glBindTexture(GL_TEXTURE_2D, preIntegratedName);
    preIntegrated.resize(4 * PRE_INTEGRATED_TABLE_SIZE);
    // For half a slab: the shader looks up the two halves of each slice's slab.
    BuildPreIntegratedTable(table, 0.5f * opacityExponent, preIntegrated.data());
    if (allocate)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, TABLE_SIZE, TABLE_SIZE, 0, GL_RGBA, GL_FLOAT,
                     preIntegrated.data());
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, TABLE_SIZE, TABLE_SIZE, GL_RGBA, GL_FLOAT,
                        preIntegrated.data());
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
    UploadPreIntegrated();
}

void TransferFunctionTexture::Upload()
{
    // Interleaved R, G, B, A per entry; a fixed temporary, no heap allocation.
    float corrected[TABLE_SIZE * 4];
    std::copy(table, table + TABLE_SIZE * 4, corrected);
    CorrectOpacity(corrected, opacityExponent);
    if (textureAllocated)
        glTexSubImage1D(GL_TEXTURE_1D, 0, 0, TABLE_SIZE, GL_RGBA, GL_FLOAT, corrected);
    else
        glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA16, TABLE_SIZE, 0, GL_RGBA, GL_FLOAT, corrected);
    textureAllocated = true;
}
