// The transfer-function texture: sampling of the channels and the GL 1D texture that holds them.
#include "TransferFunctionTexture.h"

#include <GL/glew.h>

namespace
{

// Non-empty, from data value 0 to 255 and never decreasing: then the spans of the segments
// add up to exactly 255 and the sampling fills entries 0..255, no more.
bool IsSampleable(const std::vector<PlotPoint>& points)
{
    if (points.empty())
        return false;
    if (points.front().dataValue != 0 || points.back().dataValue != 255)
        return false;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].dataValue < points[i - 1].dataValue)
            return false;
    return true;
}

}  // namespace

TransferFunctionTexture::TransferFunctionTexture()
    : textureName(0),
      boundUnit(-1)
{
}

TransferFunctionTexture::~TransferFunctionTexture()
{
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
}

bool TransferFunctionTexture::SampleChannel(const std::vector<PlotPoint>& points,
                                            float* destination, int stride)
{
    if (!IsSampleable(points))
        return false;

    int k = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const PlotPoint& p0 = points[i];
        const PlotPoint& p1 = points[i + 1];
        // Each segment covers its start data value up to, not including, its end data value;
        // a zero span (two points at one data value) is a step and writes nothing.
        const int span = p1.dataValue - p0.dataValue;
        for (int j = 0; j < span; ++j)
        {
            const float t = static_cast<float>(j) / static_cast<float>(span);
            destination[k] = (p1.value - p0.value) * t + p0.value;
            k += stride;
        }
    }
    destination[k] = points.back().value;
    return true;
}

bool TransferFunctionTexture::Build(const std::vector<PlotPoint>& red,
                                    const std::vector<PlotPoint>& green,
                                    const std::vector<PlotPoint>& blue,
                                    const std::vector<PlotPoint>& alpha)
{
    // Interleaved R, G, B, A per entry; a fixed temporary, no heap allocation.
    float table[TABLE_SIZE * 4];
    if (!SampleChannel(red, table + 0, 4) || !SampleChannel(green, table + 1, 4) ||
        !SampleChannel(blue, table + 2, 4) || !SampleChannel(alpha, table + 3, 4))
        return false;

    if (textureName != 0)
        glDeleteTextures(1, &textureName);
    glGenTextures(1, &textureName);
    glBindTexture(GL_TEXTURE_1D, textureName);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, TABLE_SIZE, 0, GL_RGBA, GL_FLOAT, table);
    glBindTexture(GL_TEXTURE_1D, 0);
    return true;
}

void TransferFunctionTexture::Bind(int unit)
{
    if (unit < 0 || boundUnit != -1)
        return;
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    if (unit >= units)
        return;
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_1D, textureName);
    boundUnit = unit;
}

void TransferFunctionTexture::Unbind()
{
    if (boundUnit == -1)
        return;
    glActiveTexture(GL_TEXTURE0 + boundUnit);
    glBindTexture(GL_TEXTURE_1D, 0);
    boundUnit = -1;
}
