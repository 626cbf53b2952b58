// The GL owner of the two-dimensional classification table: 256 x 256 RGBA over (data value,
// gradient magnitude).
#pragma once

#include <cstdint>
#include <vector>

#include "Classification.h"
#include "GLTextureUnit.h"

// Owner of the GL 2D texture (256 x 256 RGBA texels of 16 bits per channel, nearest filtering)
// through which the classified shaders map (data value, gradient magnitude) to colour and
// opacity: s is the data value, t the magnitude. Every GL operation needs the renderer's
// context current; each leaves the 2D binding of the active unit as it was.
class ClassificationTexture
{
public:
    ClassificationTexture() = default;
    ~ClassificationTexture() { Release(); }
    ClassificationTexture(const ClassificationTexture&) = delete;
    ClassificationTexture& operator=(const ClassificationTexture&) = delete;

    // Builds the table from the one-dimensional table (256 entries of R, G, B, A, before
    // opacity correction) and the classification (see BuildClassificationTable) and uploads it
    // with the current opacity exponent; the texture is made by the first Build and written in
    // place later. False, changing nothing, when the gradient curve is unusable.
    bool Build(const float table[TRANSFER_TABLE_SIZE * 4], const Classification& classification);
    // As TransferFunctionTexture::SetOpacityExponent, for every row of the table.
    void SetOpacityExponent(float exponent);
    // Deletes the texture and the table (while the classification is neutral).
    void Release();

    // For each data value the highest opacity over all magnitudes, before correction: what
    // shows of a brick (see HighestOpacityByValue). Null before a Build.
    const float* HighestOpacities() const { return table.empty() ? nullptr : highest; }
    const std::vector<float>& Table() const { return table; }

    void Bind(int unit)
    {
        if (textureName != 0)
            binding.Bind(GL_TEXTURE_2D, textureName, unit);
    }
    void Unbind() { binding.Unbind(GL_TEXTURE_2D); }
    uint32_t GetTextureName() const { return textureName; }

private:
    void Upload();

    std::vector<float> table;
    float highest[TRANSFER_TABLE_SIZE] = {};
    float opacityExponent = 1.0f;
    GLuint textureName = 0;
    TextureUnitBinding binding;
};
