// The transfer-function texture: the GL 1D texture that holds the sampled channels.
#include "TransferFunctionTexture.h"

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
    // Interleaved R, G, B, A per entry; a fixed temporary, no heap allocation.
    float table[TABLE_SIZE * 4];
    if (!BuildTransferTable(red, green, blue, alpha, table))
        return false;

    const SavedTextureBinding saved(GL_TEXTURE_1D);
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
    glGenTextures(1, &textureName);
    glBindTexture(GL_TEXTURE_1D, textureName);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, TABLE_SIZE, 0, GL_RGBA, GL_FLOAT, table);
    return true;
}
