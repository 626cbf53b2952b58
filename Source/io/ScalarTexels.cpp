// A volume image's texel block: its bytes, normals and gradient magnitudes, filled a run of
// display slices at a time.
#include "VolumeImageFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "GradientMagnitude.h"
#include "SampleTypes.h"
#include "ShareWork.h"

// How display slices are walked through the samples and turned into texels; see
// ScalarTexelFill::Prepare.
struct FillPlan
{
    // Display axis a walks index axis map.source[a], backwards when flipped: sample (x, y, z)
    // of the display is at start + x step[0] + y step[1] + z step[2].
    uint64_t size[3] = {0, 0, 0};
    int64_t step[3] = {0, 0, 0};
    int64_t start = 0;
    // The gradient divides by 2 x spacing; scaled by the smallest spacing, which changes no
    // direction, equal spacings give factors of exactly 1 and the ".vt" block's arithmetic.
    double factor[3] = {1.0, 1.0, 1.0};
    bool direct = false;
    double minimum = 0.0, maximum = 0.0;
    double slope = 1.0, intercept = 0.0;
    // Grey levels per physical unit, for the gradient magnitudes.
    double greyScale = 1.0;
};

namespace
{

// ---------------------------------------------------------------------------
// Values and texels
// ---------------------------------------------------------------------------

// MapToByte for a volume that is range-mapped.
inline uint8_t RangeByte(double value, double minimum, double maximum)
{
    if (!(maximum > minimum) || !(value > minimum))
        return 0;  // also NaN
    if (value >= maximum)
        return 255;
    double scaled = (value - minimum) * 255.0 / (maximum - minimum);
    if (!std::isfinite(scaled))
        scaled = (value * 0.5 - minimum * 0.5) / (maximum * 0.5 - minimum * 0.5) * 255.0;
    const double rounded = std::floor(scaled + 0.5);
    return rounded >= 255.0 ? 255 : static_cast<uint8_t>(rounded);
}

// G, B, A of the normal of gradient g, with the single-precision arithmetic of the ".vt"
// texel block. A gradient too large or too small for float squares is first scaled by a
// power of two, which leaves the quotients exactly as they were.
inline void EncodeNormal(double gx, double gy, double gz, uint8_t* out)
{
    const double largest = std::max({std::fabs(gx), std::fabs(gy), std::fabs(gz)});
    if (largest != 0.0 && (largest > 0x1p30 || largest < 0x1p-30))
    {
        int exponent = 0;
        std::frexp(largest, &exponent);
        gx = std::ldexp(gx, -exponent);
        gy = std::ldexp(gy, -exponent);
        gz = std::ldexp(gz, -exponent);
    }
    const float fx = static_cast<float>(gx);
    const float fy = static_cast<float>(gy);
    const float fz = static_cast<float>(gz);
    const float lengthSquared = fx * fx + fy * fy + fz * fz;
    if (lengthSquared == 0.0f)
    {
        out[0] = out[1] = out[2] = 127;
        return;
    }
    const float length = std::sqrt(lengthSquared);
    const float n[3] = {-(fx / length), -(fy / length), -(fz / length)};
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<uint8_t>(static_cast<int>(127.0f * (n[i] + 1.0f)));
}

bool IsPermutation(const AxisMap& map)
{
    bool seen[3] = {false, false, false};
    for (uint32_t a = 0; a < 3; ++a)
    {
        if (map.source[a] > 2 || seen[map.source[a]])
            return false;
        seen[map.source[a]] = true;
    }
    return true;
}

// The physical values of display slices z - 1, z and z + 1 for the slices of one share of
// the work, as Value: slot z % 3 holds slice z.
template <typename Value>
class SliceRing
{
public:
    bool Allocate(size_t sliceValues)
    {
        slice = sliceValues;
        values.reset(new (std::nothrow) Value[3 * slice]);
        return values != nullptr;
    }
    Value* Slot(uint64_t z) const { return values.get() + (z % 3) * slice; }

private:
    size_t slice = 0;
    std::unique_ptr<Value[]> values;
};

// The rows of one sample row's neighbourhood: the row itself, the rows below and above it in
// its slice and the rows behind and in front of it, each clamped to the data set.
template <typename Value>
struct Neighbourhood
{
    const Value* row;
    const Value* below;
    const Value* above;
    const Value* back;
    const Value* front;
};

// Walks display slices [zBegin, zEnd): gather(z, Value* out) writes the width x height values
// of slice z, each slice gathered once (with the slices just outside the range that the
// gradient needs); visit(z, y, neighbourhood) then handles each row. Returns false when the
// memory for three slices cannot be had.
template <typename Value, typename Gather, typename Visit>
bool WalkSlices(const FillPlan& plan, uint64_t zBegin, uint64_t zEnd, Gather gather, Visit visit)
{
    const uint64_t width = plan.size[0], height = plan.size[1], depth = plan.size[2];
    SliceRing<Value> ring;
    if (!ring.Allocate(size_t(width * height)))
        return false;
    if (zBegin > 0)
        gather(zBegin - 1, ring.Slot(zBegin - 1));
    gather(zBegin, ring.Slot(zBegin));
    if (zBegin + 1 < depth)
        gather(zBegin + 1, ring.Slot(zBegin + 1));
    for (uint64_t z = zBegin; z < zEnd; ++z)
    {
        const Value* current = ring.Slot(z);
        const Value* previous = z > 0 ? ring.Slot(z - 1) : current;
        const Value* next = z + 1 < depth ? ring.Slot(z + 1) : current;
        for (uint64_t y = 0; y < height; ++y)
        {
            const Neighbourhood<Value> rows = {current + y * width,
                                               current + (y > 0 ? y - 1 : 0) * width,
                                               current + (y + 1 < height ? y + 1 : y) * width,
                                               previous + y * width, next + y * width};
            visit(z, y, rows);
        }
        // Slice z - 1 is no longer needed: its slot takes slice z + 2.
        if (z + 2 < depth && z + 1 < zEnd)
            gather(z + 2, ring.Slot(z + 2));
    }
    return true;
}

// Where byte i of a texel sits in the 32-bit word that holds the texel in memory.
constexpr unsigned ByteShift(unsigned i)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return 8 * (3 - i);
#else
    return 8 * i;
#endif
}

// The G, B, A bytes of the normals of gradients held as floats, in the texel words of `count`
// texels: the arithmetic of EncodeNormal for gradients that need no scaling, in a form the
// compiler vectorises. The length squared of a gradient that is not zero is at least 2^-60
// (each non-zero component is at least 2^-30), so taking at least 2^-126 changes only the
// zero gradient, which then gives -(0 / 2^-63) = -0 and so 127, as EncodeNormal does.
void EncodeNormals(const float* gx, const float* gy, const float* gz, size_t count, uint32_t* words)
{
    for (size_t x = 0; x < count; ++x)
    {
        const float fx = gx[x], fy = gy[x], fz = gz[x];
        const float lengthSquared = fx * fx + fy * fy + fz * fz;
        const float length = std::sqrt(std::max(lengthSquared, 0x1p-126f));
        const uint32_t g = uint32_t(static_cast<int>(127.0f * (-(fx / length) + 1.0f)));
        const uint32_t b = uint32_t(static_cast<int>(127.0f * (-(fy / length) + 1.0f)));
        const uint32_t a = uint32_t(static_cast<int>(127.0f * (-(fz / length) + 1.0f)));
        words[x] = (g << ByteShift(1)) | (b << ByteShift(2)) | (a << ByteShift(3));
    }
}

// The fixed-point magnitudes of `count` gradients held as floats, times `scale` (grey levels per
// unit), in a form the compiler vectorises.
void MagnitudesOf(const float* gx, const float* gy, const float* gz, size_t count, float scale,
                  uint16_t* out)
{
    for (size_t x = 0; x < count; ++x)
        out[x] = FixedMagnitude(std::sqrt(gx[x] * gx[x] + gy[x] * gy[x] + gz[x] * gz[x]) * scale);
}

// Fills display slices [zBegin, zEnd) from physical values in double: any sample type, any
// rescale, any range.
template <typename T>
bool FillGeneric(const T* samples, const FillPlan& plan, uint64_t zBegin, uint64_t zEnd,
                 uint8_t* first, size_t rowPitch, size_t slicePitch, uint32_t histogram[256],
                 uint16_t* magnitudes)
{
    const uint64_t width = plan.size[0], height = plan.size[1];
    const auto gather = [&](uint64_t z, double* out)
    {
        for (uint64_t y = 0; y < height; ++y)
        {
            int64_t offset = plan.start + int64_t(z) * plan.step[2] + int64_t(y) * plan.step[1];
            double* row = out + y * width;
            for (uint64_t x = 0; x < width; ++x, offset += plan.step[0])
            {
                double value = double(samples[offset]) * plan.slope + plan.intercept;
                if (!plan.direct)
                {
                    if (std::isnan(value) || value < plan.minimum)
                        value = plan.minimum;
                    else if (value > plan.maximum)
                        value = plan.maximum;
                }
                row[x] = value;
            }
        }
    };
    const auto visit = [&](uint64_t z, uint64_t y, const Neighbourhood<double>& n)
    {
        uint8_t* out = first + (z - zBegin) * slicePitch + y * rowPitch;
        for (uint64_t x = 0; x < width; ++x, out += 4)
        {
            const uint64_t xm = x > 0 ? x - 1 : 0;
            const uint64_t xp = x + 1 < width ? x + 1 : x;
            const double value = n.row[x];
            const uint8_t byte = plan.direct ? static_cast<uint8_t>(value)
                                             : RangeByte(value, plan.minimum, plan.maximum);
            out[0] = byte;
            // Halves first: exact for integers, and no overflow for any finite values.
            const double gx = (n.row[xp] * 0.5 - n.row[xm] * 0.5) * plan.factor[0];
            const double gy = (n.above[x] * 0.5 - n.below[x] * 0.5) * plan.factor[1];
            const double gz = (n.front[x] * 0.5 - n.back[x] * 0.5) * plan.factor[2];
            EncodeNormal(gx, gy, gz, out + 1);
            ++histogram[byte];
            if (magnitudes != nullptr)
                magnitudes[((z - zBegin) * height + y) * width + x] = FixedMagnitude(
                    float(std::hypot(std::hypot(gx, gy), gz) * plan.greyScale));
        }
    };
    return WalkSlices<double>(plan, zBegin, zEnd, gather, visit);
}

// Fills display slices [zBegin, zEnd) of samples of at most 16 bits whose physical values are
// integers held exactly in double (see ScalarTexelFill::PrepareIntegerPath): the stored values are clamped to the
// stored ends of the range, the bytes come from a table over the stored values, and the
// gradient's halves (a - b) x slope / 2 are the exact double values that FillGeneric
// computes, so the texels are the same byte for byte.
template <typename T>
bool FillInteger(const T* samples, const FillPlan& plan, const uint8_t* bytes, int32_t low,
                 int32_t high, bool inFloat, uint64_t zBegin, uint64_t zEnd, uint8_t* first,
                 size_t rowPitch, size_t slicePitch, uint32_t histogram[256],
                 uint16_t* magnitudes)
{
    const uint64_t width = plan.size[0], height = plan.size[1];
    std::unique_ptr<float[]> gradient(new (std::nothrow) float[3 * width]);
    std::unique_ptr<uint32_t[]> words(new (std::nothrow) uint32_t[width]);
    if (!gradient || !words)
        return false;
    float* gx = gradient.get();
    float* gy = gx + width;
    float* gz = gy + width;
    // Clamped with selects, so that the loops vectorise.
    const auto clamp = [low, high](int32_t value)
    {
        value = value < low ? low : value;
        return value > high ? high : value;
    };
    const auto gather = [&](uint64_t z, int32_t* out)
    {
        for (uint64_t y = 0; y < height; ++y)
        {
            const T* in =
                samples + plan.start + int64_t(z) * plan.step[2] + int64_t(y) * plan.step[1];
            int32_t* row = out + y * width;
            if (plan.step[0] == 1)
                for (uint64_t x = 0; x < width; ++x)
                    row[x] = clamp(int32_t(in[x]));
            else
                for (uint64_t x = 0; x < width; ++x)
                    row[x] = clamp(int32_t(in[int64_t(x) * plan.step[0]]));
        }
    };
    const double half = plan.slope * 0.5;
    const float halfFloat = static_cast<float>(half);
    const auto visit = [&](uint64_t z, uint64_t y, const Neighbourhood<int32_t>& n)
    {
        const int32_t* row = n.row;
        // Differences of neighbours, the ends clamped to the data set.
        const auto along = [&](uint64_t x)
        { return row[x + 1 < width ? x + 1 : x] - row[x > 0 ? x - 1 : 0]; };
        if (inFloat)
        {
            gx[0] = float(along(0)) * halfFloat;
            for (uint64_t x = 1; x + 1 < width; ++x)
                gx[x] = float(row[x + 1] - row[x - 1]) * halfFloat;
            gx[width - 1] = float(along(width - 1)) * halfFloat;
            for (uint64_t x = 0; x < width; ++x)
            {
                gy[x] = float(n.above[x] - n.below[x]) * halfFloat;
                gz[x] = float(n.front[x] - n.back[x]) * halfFloat;
            }
        }
        else
        {
            for (uint64_t x = 0; x < width; ++x)
            {
                gx[x] = static_cast<float>(double(along(x)) * half * plan.factor[0]);
                gy[x] = static_cast<float>(double(n.above[x] - n.below[x]) * half * plan.factor[1]);
                gz[x] = static_cast<float>(double(n.front[x] - n.back[x]) * half * plan.factor[2]);
            }
        }
        EncodeNormals(gx, gy, gz, size_t(width), words.get());
        if (magnitudes != nullptr)
            MagnitudesOf(gx, gy, gz, size_t(width), float(plan.greyScale),
                         magnitudes + ((z - zBegin) * height + y) * width);
        uint8_t* out = first + (z - zBegin) * slicePitch + y * rowPitch;
        for (uint64_t x = 0; x < width; ++x)
        {
            const uint8_t byte = bytes[row[x] - low];
            const uint32_t word = words[x] | (uint32_t(byte) << ByteShift(0));
            std::memcpy(out + 4 * x, &word, 4);
            ++histogram[byte];
        }
    };
    return WalkSlices<int32_t>(plan, zBegin, zEnd, gather, visit);
}

}  // namespace

// ---------------------------------------------------------------------------
// Display
// ---------------------------------------------------------------------------

uint8_t MapToByte(const ScalarVolume& volume, double value)
{
    if (!StoresBytesDirectly(volume))
        return RangeByte(value, volume.minimum, volume.maximum);
    if (!(value > 0.0))
        return 0;
    return value >= 254.5 ? 255 : static_cast<uint8_t>(std::floor(value + 0.5));
}

bool ScalarTexelFill::Prepare(const ScalarVolume& volume, const AxisMap& map)
{
    source = nullptr;
    const uint64_t bytes =
        uint64_t(volume.width) * volume.height * volume.depth * ComponentSize(volume.type);
    if (!IsPermutation(map) || volume.width == 0 || volume.height == 0 || volume.depth == 0 ||
        volume.samples.Size() < bytes)
        return false;
    FillPlan& p = *plan;
    const uint64_t dimensions[3] = {volume.width, volume.height, volume.depth};
    const int64_t strides[3] = {1, int64_t(volume.width), int64_t(volume.width) * volume.height};
    double spacing[3];
    p.start = 0;
    for (int a = 0; a < 3; ++a)
    {
        const uint32_t axis = map.source[a];
        p.size[a] = dimensions[axis];
        p.step[a] = map.flipped[a] ? -strides[axis] : strides[axis];
        if (map.flipped[a])
            p.start += int64_t(p.size[a] - 1) * strides[axis];
        spacing[a] = Spacing(volume.spacing[axis]);
        display[a] = uint32_t(p.size[a]);
    }
    const double smallest = std::min({spacing[0], spacing[1], spacing[2]});
    for (int a = 0; a < 3; ++a)
        p.factor[a] = smallest / spacing[a];
    p.direct = StoresBytesDirectly(volume);
    p.minimum = volume.minimum;
    p.maximum = volume.maximum;
    p.slope = volume.slope;
    p.intercept = volume.intercept;
    p.greyScale = p.direct || !(p.maximum > p.minimum) ? 1.0 : 255.0 / (p.maximum - p.minimum);
    if (!std::isfinite(p.greyScale))
        p.greyScale = 0.0;
    type = volume.type;
    source = volume.samples.Data();
    integer = PrepareIntegerPath();
    return true;
}

bool ScalarTexelFill::PrepareIntegerPath()
{
    // Samples of at most 16 bits whose physical values s x slope + intercept are integers
    // held exactly in double, and gradients that EncodeNormal takes as they are (between
    // 2^-30 and 2^30: |slope| / 2 x the smallest factor at least 2^-30, 65535 x |slope| / 2 at
    // most 2^30).
    int32_t lowest = 0, highest = 0;
    switch (type)
    {
        case ComponentType::UInt8: lowest = 0, highest = 255; break;
        case ComponentType::Int8: lowest = -128, highest = 127; break;
        case ComponentType::UInt16: lowest = 0, highest = 65535; break;
        case ComponentType::Int16: lowest = -32768, highest = 32767; break;
        default: return false;
    }
    const FillPlan& p = *plan;
    const double magnitude = std::fabs(p.slope);
    const double smallestFactor = std::min({p.factor[0], p.factor[1], p.factor[2]});
    if (!(std::floor(p.slope) == p.slope && std::floor(p.intercept) == p.intercept &&
          magnitude >= 1.0 && magnitude <= 0x1p14 && smallestFactor >= 0x1p-29 &&
          std::fabs(p.intercept) + 65536.0 * magnitude < 0x1p52))
        return false;
    if (p.direct)
    {
        low = lowest;
        high = highest;
    }
    else
    {
        // Clamping the stored values to the stored ends of the range is clamping the physical
        // values to the range only where those ends are stored values themselves.
        const double atMinimum = (p.minimum - p.intercept) / p.slope;
        const double atMaximum = (p.maximum - p.intercept) / p.slope;
        if (!(std::floor(atMinimum) == atMinimum && std::floor(atMaximum) == atMaximum &&
              atMinimum >= lowest && atMinimum <= highest && atMaximum >= lowest &&
              atMaximum <= highest && atMinimum * p.slope + p.intercept == p.minimum &&
              atMaximum * p.slope + p.intercept == p.maximum))
            return false;
        low = int32_t(std::min(atMinimum, atMaximum));
        high = int32_t(std::max(atMinimum, atMaximum));
    }
    bytes.resize(size_t(high - low) + 1);
    for (int32_t s = low; s <= high; ++s)
        bytes[size_t(s - low)] =
            p.direct ? uint8_t(s)
                     : RangeByte(double(s) * p.slope + p.intercept, p.minimum, p.maximum);
    // All factors 1 and products below 2^24: the halves are exact in float as well.
    inFloat = p.factor[0] == 1.0 && p.factor[1] == 1.0 && p.factor[2] == 1.0 && magnitude <= 256.0;
    return true;
}

ScalarTexelFill::ScalarTexelFill()
    : plan(new FillPlan)
{
}

ScalarTexelFill::~ScalarTexelFill() = default;

bool ScalarTexelFill::FillSlices(uint32_t zBegin, uint32_t zEnd, uint8_t* first, size_t rowPitch,
                                 size_t slicePitch, uint32_t histogram[256],
                                 uint16_t* magnitudes) const
{
    if (source == nullptr || zBegin >= zEnd || zEnd > display[2])
        return source != nullptr && zBegin == zEnd;
    const FillPlan& p = *plan;
    const unsigned threads = WorkThreads(uint64_t(zEnd - zBegin) * display[0] * display[1]);
    std::vector<std::array<uint32_t, 256>> counts(threads);
    std::atomic<unsigned> next{0};
    std::atomic<bool> ok{true};
    InShares(zBegin, zEnd, threads,
             [&](uint64_t begin, uint64_t end)
             {
                 uint32_t* share = counts[next++].data();
                 std::fill(share, share + 256, 0u);
                 uint8_t* out = first + (begin - zBegin) * slicePitch;
                 uint16_t* shareMagnitudes =
                     magnitudes != nullptr
                         ? magnitudes + (begin - zBegin) * uint64_t(display[0]) * display[1]
                         : nullptr;
                 bool done = false;
                 WithType(type,
                          [&](auto tag)
                          {
                              using T = typename decltype(tag)::Type;
                              const T* samples = reinterpret_cast<const T*>(source);
                              if constexpr (sizeof(T) <= 2 && std::is_integral<T>::value)
                                  if (integer)
                                  {
                                      done =
                                          FillInteger(samples, p, bytes.data(), low, high, inFloat,
                                                      begin, end, out, rowPitch, slicePitch, share,
                                                      shareMagnitudes);
                                      return;
                                  }
                              done = FillGeneric(samples, p, begin, end, out, rowPitch, slicePitch,
                                                 share, shareMagnitudes);
                          });
                 if (!done)
                     ok = false;
             });
    for (unsigned t = 0; t < next; ++t)
        for (int i = 0; i < 256; ++i)
            histogram[i] += counts[t][i];
    return ok;
}

void FillTexelsFromScalars(const ScalarVolume& volume, const AxisMap& map,
                           const TexelLayout& layout, uint8_t* texels, uint32_t histogram[256])
{
    std::fill(histogram, histogram + 256, 0u);
    ScalarTexelFill fill;
    if (!fill.Prepare(volume, map))
        return;
    const std::array<uint32_t, 3> display = fill.Dimensions();
    const bool fits = display[0] == layout.width && display[1] == layout.height &&
                      display[2] == layout.depth &&
                      uint64_t(layout.x0) + layout.width <= layout.sizeX &&
                      uint64_t(layout.y0) + layout.height <= layout.sizeY &&
                      uint64_t(layout.z0) + layout.depth <= layout.sizeZ;
    if (!fits)
        return;
    const size_t rowPitch = size_t(4) * layout.sizeX;
    const size_t slicePitch = rowPitch * layout.sizeY;
    if (!fill.FillSlices(0, layout.depth, texels + layout.TexelOffset(0, 0, 0), rowPitch,
                         slicePitch, histogram))
        std::fill(histogram, histogram + 256, 0u);
}
