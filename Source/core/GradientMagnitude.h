// Gradient magnitudes of a data set for classification: the fixed-point magnitudes that the
// load computes beside the normals, their robust scaling to 8 bits and their histograms.
#pragma once

#include <cstdint>
#include <vector>

// Magnitudes are first held as uint16_t in grey levels per voxel (the data value scale 0..255
// of the texture, the gradient as central differences / 2) times this factor. The largest
// magnitude of 8-bit values is 127.5 x sqrt 3 = 220.8 grey levels, 28263 in fixed point, so
// nothing overflows; larger values (rounding) are held to 65535.
constexpr float MAGNITUDE_FIXED_SCALE = 128.0f;

// The fixed-point magnitude of a gradient of `greyLevels` grey levels per voxel; NaN gives 0.
inline uint16_t FixedMagnitude(float greyLevels)
{
    const float scaled = greyLevels * MAGNITUDE_FIXED_SCALE + 0.5f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 65535.0f ? uint16_t(65535) : static_cast<uint16_t>(scaled);
}

// The share of magnitudes at or below the robust maximum that maps to 255: one outlier does
// not flatten the rest.
constexpr double MAGNITUDE_ROBUST_SHARE = 0.995;

// Writes the fixed-point magnitudes of the slices [zBegin, zEnd) of a tight block of 8-bit
// samples (width x height x depth, x fastest), central differences / 2 with the neighbours
// clamped to the block, as the texels' normals are made; `out` receives the slices packed,
// slice zBegin first.
void ByteSampleMagnitudes(const uint8_t* samples, uint32_t width, uint32_t height,
                          uint32_t depth, uint32_t zBegin, uint32_t zEnd, uint16_t* out);

// The 8-bit magnitudes of a data set and what the editor shows of them.
struct GradientMagnitudes
{
    // One byte per sample in the texture's tight layout: 255 is robustMaximum or more.
    std::vector<uint8_t> bytes;
    // Grey levels per voxel that 255 stands for (the MAGNITUDE_ROBUST_SHARE quantile, to an
    // eighth of a grey level below; at least one fixed-point step so that a constant data set
    // does not divide by 0).
    float robustMaximum = 0.0f;
    // Counts of the 256 magnitudes.
    uint32_t histogram[256] = {};
    // Counts of (data value x, magnitude y) at joint[y * 256 + x].
    std::vector<uint32_t> joint;

    bool Empty() const { return bytes.empty(); }
    void Clear();
};

// Scales `count` fixed-point magnitudes to bytes by their robust maximum and counts them, and
// jointly with the data values (`values`, one byte per sample in the same order). False, with
// *out cleared, when the memory for it cannot be had.
bool FinishMagnitudes(const uint16_t* fixed, const uint8_t* values, uint64_t count,
                      GradientMagnitudes* out);
