// Halving an image file's volume in its physical values, for volumes beyond the texture's size.
#include <algorithm>
#include <cmath>
#include <utility>

#include "Downsample.h"
#include "SampleTypes.h"
#include "VolumeImageFile.h"

namespace
{

// One halving of `in` into *out (dimensions, samples, type, spacing, origin; *out comes with
// the direction and the rest copied).
DownsampleStatus HalveOnce(const ScalarVolume& in, ScalarVolume* out,
                           const std::atomic<bool>* cancel)
{
    const uint32_t w = in.width;
    const uint32_t h = in.height;
    const uint32_t d = in.depth;
    const std::array<uint32_t, 3> n = HalvedDimensions(w, h, d, 1);
    const uint64_t count = uint64_t(n[0]) * n[1] * n[2];
    const bool direct = StoresBytesDirectly(in);
    SampleBuffer halved;
    if (!halved.Allocate(count * (direct ? 1 : sizeof(float))))
        return DownsampleStatus::OutOfMemory;
    bool finished = false;
    if (direct)
        finished = HalveBytes(in.samples.Data(), w, h, d, halved.Data(), cancel);
    else
    {
        float* target = reinterpret_cast<float*>(halved.Data());
        const double low = in.minimum;
        const double high = in.maximum;
        WithType(in.type,
                 [&](auto tag)
                 {
                     using T = typename decltype(tag)::Type;
                     const T* samples = reinterpret_cast<const T*>(in.samples.Data());
                     const double slope = in.slope;
                     const double intercept = in.intercept;
                     // NaN counts as the minimum, infinities as the ends of the range.
                     auto get = [=](uint64_t i)
                     {
                         const double value = double(samples[i]) * slope + intercept;
                         return std::isnan(value) ? low : std::min(high, std::max(low, value));
                     };
                     auto put = [target](uint64_t o, double sum, uint32_t c)
                     { target[o] = float(sum / c); };
                     finished =
                         InSliceShares(n[2], cancel,
                                       [&](uint32_t zBegin, uint32_t zEnd)
                                       { HalveSlices<double>(w, h, d, zBegin, zEnd, get, put); });
                 });
    }
    if (!finished)
        return DownsampleStatus::Cancelled;
    out->width = n[0];
    out->height = n[1];
    out->depth = n[2];
    out->samples = std::move(halved);
    if (!direct)
    {
        out->type = ComponentType::Float32;
        out->slope = 1.0;
        out->intercept = 0.0;
    }
    // The first sample now stands for the first block of two along each axis that had two.
    const uint32_t before[3] = {w, h, d};
    for (int axis = 0; axis < 3; ++axis)
        if (before[axis] > 1)
            for (int row = 0; row < 3; ++row)
                out->origin[row] += out->direction[row][axis] * 0.5 * Spacing(out->spacing[axis]);
    for (double& spacing : out->spacing)
        spacing = Spacing(spacing) * 2.0;
    return DownsampleStatus::Ok;
}

// Every field of `from` but its samples into *to.
void CopyAllButSamples(const ScalarVolume& from, ScalarVolume* to)
{
    to->width = from.width;
    to->height = from.height;
    to->depth = from.depth;
    to->type = from.type;
    std::copy(from.spacing, from.spacing + 3, to->spacing);
    std::copy(&from.direction[0][0], &from.direction[0][0] + 9, &to->direction[0][0]);
    std::copy(from.origin, from.origin + 3, to->origin);
    to->fileSlope = from.fileSlope;
    to->fileIntercept = from.fileIntercept;
    to->slope = from.slope;
    to->intercept = from.intercept;
    to->minimum = from.minimum;
    to->maximum = from.maximum;
    to->volumeCount = from.volumeCount;
    to->sliceFiles = from.sliceFiles;
    to->readHalvings = from.readHalvings;
    std::copy(from.fullSize, from.fullSize + 3, to->fullSize);
    to->format = from.format;
    to->note = from.note;
}

}  // namespace

DownsampleStatus DownsampleVolume(const ScalarVolume& volume, uint32_t halvings,
                                  ScalarVolume* halved, const std::atomic<bool>* cancel)
{
    if (halvings == 0)
        return DownsampleStatus::OutOfMemory;
    // The first halving reads the volume itself and writes a copy; the later ones work on the
    // copies, so *halved is replaced only when all went through.
    ScalarVolume current;
    for (uint32_t i = 0; i < halvings; ++i)
    {
        const ScalarVolume& source = i == 0 ? volume : current;
        ScalarVolume next;
        CopyAllButSamples(source, &next);
        const DownsampleStatus status = HalveOnce(source, &next, cancel);
        if (status != DownsampleStatus::Ok)
            return status;
        current = std::move(next);
    }
    *halved = std::move(current);
    return DownsampleStatus::Ok;
}

DownsampleStatus DownsampleVolume(ScalarVolume* volume, uint32_t halvings,
                                  const std::atomic<bool>* cancel)
{
    if (halvings == 0)
        return DownsampleStatus::Ok;
    ScalarVolume halved;
    const DownsampleStatus status = DownsampleVolume(*volume, halvings, &halved, cancel);
    if (status == DownsampleStatus::Ok)
        *volume = std::move(halved);
    return status;
}
