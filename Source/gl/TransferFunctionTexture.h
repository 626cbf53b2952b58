// The GL owner of the 256-entry RGBA 1D texture sampled from the four transfer-function channels.
#pragma once

#include <cstdint>
#include <vector>

#include "GLTextureUnit.h"
#include "TransferFunction.h"

// Owner of the GL 1D texture (256 RGBA texels of 16 bits per channel, nearest filtering) through
// which the shader maps a data value to colour and opacity. Sixteen bits keep the small
// opacities of many corrected planes (8 bits would hold 0.01 as 0.0118). Every GL operation needs
// the renderer's context current.
class TransferFunctionTexture
{
public:
    static constexpr int TABLE_SIZE = TRANSFER_TABLE_SIZE;

    TransferFunctionTexture() = default;
    ~TransferFunctionTexture();
    TransferFunctionTexture(const TransferFunctionTexture&) = delete;
    TransferFunctionTexture& operator=(const TransferFunctionTexture&) = delete;

    // Samples the four channels into a 256 x RGBA table and writes it into the texture (made
    // by the first Build, then updated in place under the same name), its opacities corrected
    // by the current opacity exponent. Returns false, without any GL call
    // and keeping the previous table and texture, when a channel is unusable (see
    // IsUsableChannel); channels after the failing one are not sampled.
    // The 1D binding of the active texture unit is the same afterwards as before.
    bool Build(const std::vector<PlotPoint>& red, const std::vector<PlotPoint>& green,
               const std::vector<PlotPoint>& blue, const std::vector<PlotPoint>& alpha);
    bool Build(const TransferChannels& channels)
    {
        return Build(channels.red, channels.green, channels.blue, channels.alpha);
    }

    // The texture's opacities become 1 - (1 - alpha)^exponent of the sampled table's (see
    // CorrectOpacity); 1 shows the table as sampled, the default. Uploads the texture again
    // when the exponent changes and a table exists; the 1D binding of the active unit stays.
    void SetOpacityExponent(float exponent);
    float GetOpacityExponent() const { return opacityExponent; }

    // Pre-integration: a second texture, 256 x 256 RGBA texels of 16 bits per channel (nearest
    // filtering), holds the pre-integrated table of the sampled table for half the current
    // opacity exponent (see BuildPreIntegratedTable), that is for half a slice's slab, which the
    // shader draws in two halves: s is the data value at a half's front, t the one at its back.
    // Made while on and kept up to date in place by Build and SetOpacityExponent; deleted when
    // turned off.
    // Off by default. The 2D binding of the active unit stays.
    void SetPreIntegration(bool value);
    bool IsPreIntegration() const { return preIntegration; }
    // Binds the pre-integrated texture like Bind; ignored while there is none.
    void BindPreIntegrated(int unit)
    {
        if (preIntegratedName != 0)
            preIntegratedBinding.Bind(GL_TEXTURE_2D, preIntegratedName, unit);
    }
    void UnbindPreIntegrated() { preIntegratedBinding.Unbind(GL_TEXTURE_2D); }
    uint32_t GetPreIntegratedName() const { return preIntegratedName; }  // 0 while off

    // The table as sampled by the last successful Build, before opacity correction: 256
    // entries of R, G, B, A. Null before the first Build.
    const float* GetTable() const { return hasTable ? table : nullptr; }

    // The sampling of one channel, needing no GL context (see ::SampleChannel).
    static bool SampleChannel(const std::vector<PlotPoint>& points, float* destination, int stride)
    {
        return ::SampleChannel(points, destination, stride);
    }

    // Binds the texture to the unit (GL_TEXTURE0 + unit becomes active). Ignored for a unit
    // outside 0..GL_MAX_TEXTURE_UNITS-1 and while already bound.
    void Bind(int unit) { binding.Bind(GL_TEXTURE_1D, textureName, unit); }
    // Binds 0 on the recorded unit, which stays the active unit. Ignored while not bound.
    void Unbind() { binding.Unbind(GL_TEXTURE_1D); }

    uint32_t GetTextureName() const { return textureName; }  // 0 before the first Build
    int32_t GetBoundUnit() const { return binding.Unit(); }  // -1 when not bound

private:
    void Upload();
    void UploadPreIntegrated();

    float table[TABLE_SIZE * 4] = {};
    bool hasTable = false;
    float opacityExponent = 1.0f;
    GLuint textureName = 0;
    // The texture has its storage: later uploads write into it.
    bool textureAllocated = false;
    TextureUnitBinding binding;
    bool preIntegration = false;
    GLuint preIntegratedName = 0;
    TextureUnitBinding preIntegratedBinding;
    // The pre-integrated table before upload: 256 x 256 entries of R, G, B, A.
    std::vector<float> preIntegrated;
};
