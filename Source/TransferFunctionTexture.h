// The transfer-function control point and the 256-entry RGBA 1D texture sampled from four channels.
#pragma once

#include <cstdint>
#include <vector>

// One control point of a transfer-function channel.
struct PlotPoint
{
    float value;        // output of the channel at this point, nominally 0..1
    uint8_t dataValue;  // data value 0..255 at which the point sits
};

inline bool operator==(const PlotPoint& a, const PlotPoint& b)
{
    return a.value == b.value && a.dataValue == b.dataValue;
}

inline bool operator!=(const PlotPoint& a, const PlotPoint& b)
{
    return !(a == b);
}

// Owner of the GL 1D texture (256 RGBA texels, nearest filtering) through which the shader maps
// a data value to colour and opacity. Every GL operation needs the renderer's context current.
class TransferFunctionTexture
{
public:
    static constexpr int TABLE_SIZE = 256;

    TransferFunctionTexture();
    ~TransferFunctionTexture();
    TransferFunctionTexture(const TransferFunctionTexture&) = delete;
    TransferFunctionTexture& operator=(const TransferFunctionTexture&) = delete;

    // Samples the four channels into a 256 x RGBA table and replaces the texture with it.
    // Returns false, without any GL call and keeping the previous texture, when a channel is
    // unusable (see SampleChannel); channels after the failing one are not sampled.
    // The active texture unit's 1D binding is 0 afterwards; the bound unit is not changed.
    bool Build(const std::vector<PlotPoint>& red, const std::vector<PlotPoint>& green,
               const std::vector<PlotPoint>& blue, const std::vector<PlotPoint>& alpha);

    // Writes the channel's 256 samples (entry i = data value i) to destination[0],
    // destination[stride], ..., destination[255 * stride]. Needs no GL context.
    // Returns false and writes nothing unless the channel is non-empty, starts at data value 0,
    // ends at 255 and never decreases in data value; those conditions keep every write inside
    // the 256 entries.
    static bool SampleChannel(const std::vector<PlotPoint>& points, float* destination, int stride);

    // Binds the texture to the unit (GL_TEXTURE0 + unit becomes active). Ignored for a unit
    // outside 0..GL_MAX_TEXTURE_UNITS-1 and while already bound.
    void Bind(int unit);
    // Binds 0 on the recorded unit, which stays the active unit. Ignored while not bound.
    void Unbind();

    uint32_t GetTextureName() const { return textureName; }  // 0 before the first Build
    int32_t GetBoundUnit() const { return boundUnit; }       // -1 when not bound

private:
    uint32_t textureName;
    int32_t boundUnit;
};
