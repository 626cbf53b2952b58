// The slice views' layout, grey window, distances and the first visible point along a ray.
#include "SliceViews.h"

#include <algorithm>
#include <cmath>

namespace
{

// Maps slices of a 3D sample array to pixels and back, and answers the questions a slice viewer
// asks of them. MakeSliceFrame settles which data axis runs along columns, rows and slices and
// which are flipped; the pixel, extraction and fit functions read that frame instead of looking at
// the view again. FitSlice places the slice in a window, PixelAtPoint turns a point there into a
// pixel, and SampleAtPixel turns the pixel into a sample. The grey window, distance, line and ray
// functions need no frame. Spacings that are zero, negative or not finite count as 1, so nothing
// divides by them.
double UsableSpacing(double spacing)
{
    return std::isfinite(spacing) && spacing > 0.0 ? spacing : 1.0;
}

// The coordinate must be below count: with count 5 a flipped 0 gives 4, but a flipped 5 would wrap
// round to a huge unsigned number.
uint32_t Along(uint32_t coordinate, uint32_t count, bool flipped)
{
    return flipped ? count - 1 - coordinate : coordinate;
}

}  // namespace

// The flips follow from the data's directions: axis 0 grows towards the patient's left, axis 1
// upwards and axis 2 to the front. With dims {100, 200, 50} an axial frame has 100 columns, 50
// rows and 200 slices.
SliceFrame MakeSliceFrame(SliceAxis view, const std::array<uint32_t, 3>& dims,
                          const std::array<double, 3>& spacing)
{
    SliceFrame frame;
    frame.view = view;
    switch (view)
    {
        case SliceAxis::Axial:
            // From above with the front up, the patient's left lies on the viewer's left.
            frame.sliceAxis = 1;
            frame.columnAxis = 0;
            frame.rowAxis = 2;
            frame.columnsFlipped = true;
            frame.rowsFlipped = true;
            // The letters go left, right, top, bottom and must agree with the two flips above;
            // changing one without the other mislabels the picture.
            frame.sideLetters = {"L", "R", "A", "P"};
            break;
        case SliceAxis::Coronal:
            // Facing the patient: their left on the viewer's right.
            frame.sliceAxis = 2;
            frame.columnAxis = 0;
            frame.rowAxis = 1;
            frame.columnsFlipped = false;
            frame.rowsFlipped = true;
            frame.sideLetters = {"R", "L", "S", "I"};
            break;
        case SliceAxis::Sagittal:
            // From the patient's left side: their front on the viewer's left.
            frame.sliceAxis = 0;
            frame.columnAxis = 2;
            frame.rowAxis = 1;
            frame.columnsFlipped = true;
            frame.rowsFlipped = true;
            frame.sideLetters = {"A", "P", "S", "I"};
            break;
    }
    frame.columns = dims[frame.columnAxis];
    frame.rows = dims[frame.rowAxis];
    frame.slices = dims[frame.sliceAxis];
    frame.columnSpacing = UsableSpacing(spacing[frame.columnAxis]);
    frame.rowSpacing = UsableSpacing(spacing[frame.rowAxis]);
    return frame;
}

// Only columns and rows are flipped; the slice number is the plain index along its axis. Column
// and row must lie inside the frame, as Along does not check them.
std::array<uint32_t, 3> SampleAtPixel(const SliceFrame& frame, uint32_t slice, uint32_t column,
                                      uint32_t row)
{
    std::array<uint32_t, 3> sample{};
    sample[frame.sliceAxis] = slice;
    sample[frame.columnAxis] = Along(column, frame.columns, frame.columnsFlipped);
    sample[frame.rowAxis] = Along(row, frame.rows, frame.rowsFlipped);
    return sample;
}

// The result is ordered slice, column, row, not by data axis. With dims {4, 3, 2} the axial view
// takes sample (3, 1, 1) to slice 1, column 0, row 0.
std::array<uint32_t, 3> PixelOfSample(const SliceFrame& frame,
                                      const std::array<uint32_t, 3>& sample)
{
    // Flipping is its own inverse.
    return {sample[frame.sliceAxis],
            Along(sample[frame.columnAxis], frame.columns, frame.columnsFlipped),
            Along(sample[frame.rowAxis], frame.rows, frame.rowsFlipped)};
}

// Works out the first sample of each row through SampleAtPixel, then walks the row with a fixed
// stride. The frame must have been made from the same dims, or the strides do not fit. A slice out
// of range or an empty frame leaves out empty.
template <typename T>
void ExtractSlice(const SliceFrame& frame, uint32_t slice, const T* samples,
                  const std::array<uint32_t, 3>& dims, std::vector<T>& out)
{
    out.clear();
    if (slice >= frame.slices || frame.columns == 0 || frame.rows == 0)
        return;
    // Samples lie with axis 0 fastest. The cast comes before the product, so a large plane does
    // not overflow 32 bits.
    const size_t stride[3] = {1, dims[0], static_cast<size_t>(dims[0]) * dims[1]};
    const size_t columnStride = stride[frame.columnAxis];
    out.resize(static_cast<size_t>(frame.columns) * frame.rows);
    T* pixel = out.data();
    for (uint32_t row = 0; row < frame.rows; ++row)
    {
        const std::array<uint32_t, 3> first = SampleAtPixel(frame, slice, 0, row);
        const T* source = samples + first[0] + stride[1] * first[1] + stride[2] * first[2];
        // In a flipped row, source is the sample with the highest index, so the walk goes down.
        // With dims {4, 3, 2}, axial slice 1, row 0 starts at 3 + 4 + 12 = 19 and reads 19, 18,
        // 17, 16.
        if (frame.columnsFlipped)
            for (uint32_t column = 0; column < frame.columns; ++column)
                *pixel++ = *(source - columnStride * column);
        else
            for (uint32_t column = 0; column < frame.columns; ++column)
                *pixel++ = *(source + columnStride * column);
    }
}

// The template's body is in this source file, so another sample type needs its own line here to
// link.
template void ExtractSlice<uint8_t>(const SliceFrame&, uint32_t, const uint8_t*,
                                    const std::array<uint32_t, 3>&, std::vector<uint8_t>&);
template void ExtractSlice<int16_t>(const SliceFrame&, uint32_t, const int16_t*,
                                    const std::array<uint32_t, 3>&, std::vector<int16_t>&);
template void ExtractSlice<float>(const SliceFrame&, uint32_t, const float*,
                                  const std::array<uint32_t, 3>&, std::vector<float>&);

// Linear from black at level - width/2 to white at level + width/2. With level 100 and width 50,
// 75 gives 0, 125 gives 255, and 100 gives a share of 0.5, rounded from 127.5 to 128.
uint8_t GreyOf(const GreyWindow& window, double value)
{
    const double width = window.width > 0.0 ? window.width : 1.0;
    const double share = (value - (window.level - 0.5 * width)) / width;
    // NaN compares false both ways and ends up black.
    if (!(share > 0.0))
        return 0;
    if (share >= 1.0)
        return 255;
    return static_cast<uint8_t>(std::lround(share * 255.0));
}

// Sums the histogram from below to find the bins where the two shares are reached, and spans the
// window from the low bin's lower edge to the high bin's upper edge. Ten bins over 0..100 holding
// 1, 0, 0, 0, 50, 48, 0, 0, 0, 1 with shares 0.02 and 0.98 give bins 4 and 5, so 40..60: level 50,
// width 20.
GreyWindow RobustWindow(const uint32_t* counts, size_t bins, double minimum, double maximum,
                        double lowShare, double highShare)
{
    GreyWindow whole;
    whole.level = 0.5 * (minimum + maximum);
    whole.width = maximum > minimum ? maximum - minimum : 1.0;
    uint64_t total = 0;
    for (size_t i = 0; i < bins; ++i)
        total += counts[i];
    // A total of 0 also covers bins == 0, for which bins - 1 below would wrap.
    if (total == 0 || !(maximum > minimum))
        return whole;

    const double binWidth = (maximum - minimum) / static_cast<double>(bins);
    const double lowCount = lowShare * static_cast<double>(total);
    const double highCount = highShare * static_cast<double>(total);
    size_t lowBin = 0;
    size_t highBin = bins - 1;
    uint64_t below = 0;
    bool lowFound = false;
    for (size_t i = 0; i < bins; ++i)
    {
        below += counts[i];
        // Strictly greater, so that a low share of 0 skips the empty bins at the bottom. The high
        // test uses >=, so that a share of 1 stops at the last bin with samples.
        if (!lowFound && static_cast<double>(below) > lowCount)
        {
            lowBin = i;
            lowFound = true;
        }
        if (static_cast<double>(below) >= highCount)
        {
            highBin = i;
            break;
        }
    }
    const double low = minimum + binWidth * static_cast<double>(lowBin);
    const double high = minimum + binWidth * static_cast<double>(highBin + 1);
    if (!(high > low))
        return whole;
    return {0.5 * (low + high), high - low};
}

double SampleDistance(const std::array<uint32_t, 3>& a, const std::array<uint32_t, 3>& b,
                      const std::array<double, 3>& spacing)
{
    double sum = 0.0;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Converted before subtracting, because the unsigned difference would wrap when b is below
        // a.
        const double d = (static_cast<double>(b[axis]) - static_cast<double>(a[axis])) *
                         UsableSpacing(spacing[axis]);
        sum += d * d;
    }
    return std::sqrt(sum);
}

// Takes as many steps as the largest difference along an axis, so that axis moves by exactly one a
// step and no sample repeats. Both ends are included: (0,0,0) to (4,2,0) gives y = 0, 1, 1, 2, 2
// for x = 0 to 4.
std::vector<std::array<uint32_t, 3>> SamplesAlongLine(const std::array<uint32_t, 3>& a,
                                                      const std::array<uint32_t, 3>& b)
{
    int64_t steps = 0;
    for (int axis = 0; axis < 3; ++axis)
        steps = std::max<int64_t>(steps, std::llabs(static_cast<int64_t>(b[axis]) - a[axis]));
    std::vector<std::array<uint32_t, 3>> line;
    line.reserve(static_cast<size_t>(steps) + 1);
    for (int64_t s = 0; s <= steps; ++s)
    {
        std::array<uint32_t, 3> point{};
        for (int axis = 0; axis < 3; ++axis)
        {
            // When both ends are the same sample there are no steps; the test avoids 0/0 and the
            // line is that one sample.
            const double share = steps == 0 ? 0.0 : static_cast<double>(s) / steps;
            const double value = a[axis] + share * (static_cast<double>(b[axis]) - a[axis]);
            point[axis] = static_cast<uint32_t>(std::lround(value));
        }
        line.push_back(point);
    }
    return line;
}

std::optional<std::array<uint32_t, 3>>
FirstVisibleSample(const uint8_t* samples, const std::array<uint32_t, 3>& dims,
                   const std::array<double, 3>& origin, const std::array<double, 3>& direction,
                   double step, const float opacity[256], double threshold)
{
    return FirstVisibleSampleWithin(samples, dims, {0.0, 0.0, 0.0},
                                    {double(dims[0]), double(dims[1]), double(dims[2])}, origin,
                                    direction, step, opacity, threshold);
}

// Marches in sample coordinates, where sample i fills [i, i + 1), adding up opacity from front to
// back until it reaches the threshold. Opacity is taken per step and not scaled by the step's
// length, so a smaller step reaches the threshold sooner.
std::optional<std::array<uint32_t, 3>>
FirstVisibleSampleWithin(const uint8_t* samples, const std::array<uint32_t, 3>& dims,
                         const std::array<double, 3>& lower, const std::array<double, 3>& upper,
                         const std::array<double, 3>& origin,
                         const std::array<double, 3>& direction, double step,
                         const float opacity[256], double threshold)
{
    const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                    direction[2] * direction[2]);
    if (!(length > 0.0) || !std::isfinite(length) || !(step > 0.0) || !std::isfinite(step) ||
        dims[0] == 0 || dims[1] == 0 || dims[2] == 0)
        return std::nullopt;
    double unit[3];
    for (int axis = 0; axis < 3; ++axis)
        unit[axis] = direction[axis] / length;

    // Where the ray is inside the box [lower, upper] within [0, dims]: the slabs of the three
    // axes intersected.
    double enter = 0.0;
    double leave = INFINITY;
    // The first and last sample inside the part along each axis.
    double first[3], last[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const double low = std::clamp(lower[axis], 0.0, static_cast<double>(dims[axis]));
        // Clamping to low first turns a reversed box into one of no thickness and keeps the
        // clamp's own limits in order.
        const double high = std::clamp(upper[axis], low, static_cast<double>(dims[axis]));
        // A box from 2.5 to 4.2 touches samples 2 to 4: floor(2.5) = 2 and ceil(4.2) - 1 = 4. An
        // upper bound of exactly 5 also ends at 4.
        first[axis] = std::min(std::floor(low), dims[axis] - 1.0);
        last[axis] = std::max(std::ceil(high) - 1.0, first[axis]);
        // A ray parallel to the slab never crosses its faces, and dividing by 0 would give
        // infinities or NaN, so only the origin's place decides.
        if (unit[axis] == 0.0)
        {
            if (!(origin[axis] >= low && origin[axis] <= high))
                return std::nullopt;
            continue;
        }
        double t0 = (low - origin[axis]) / unit[axis];
        double t1 = (high - origin[axis]) / unit[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    if (!(enter <= leave))
        return std::nullopt;

    const size_t plane = static_cast<size_t>(dims[0]) * dims[1];
    double accumulated = 0.0;
    // Bounded by the box's diagonal over the step, so a tiny step cannot run for ever.
    for (double t = enter; t <= leave; t += step)
    {
        std::array<uint32_t, 3> sample{};
        for (int axis = 0; axis < 3; ++axis)
        {
            const double p = std::floor(origin[axis] + t * unit[axis]);
            // On the upper face the floor is one past the last sample, and rounding may fall just
            // outside the box; the clamp brings both back before the array is read.
            sample[axis] =
                static_cast<uint32_t>(std::clamp(p, first[axis], last[axis]));
        }
        const uint8_t value =
            samples[sample[0] + static_cast<size_t>(dims[0]) * sample[1] + plane * sample[2]];
        const double alpha = std::clamp(static_cast<double>(opacity[value]), 0.0, 1.0);
        // Each step covers a share of what is still uncovered: with alpha 0.5 the sum runs 0.5,
        // 0.75, 0.875, so a threshold of 0.8 is met at the third step.
        accumulated += (1.0 - accumulated) * alpha;
        if (accumulated >= threshold)
            return sample;
        // Far from the origin a small step can be lost in t's rounding; t would then never reach
        // leave.
        if (t + step == t)
            break;
    }
    return std::nullopt;
}

// Uses the smaller of the two scales so the whole slice shows with its true proportions, centred.
// 100 x 50 pixels with spacings 1 and 2 in a 400 x 200 window get scale 2: pixels 2 wide and 4
// high, left 100, top 0.
SliceFit FitSlice(const SliceFrame& frame, int width, int height)
{
    SliceFit fit;
    if (frame.columns == 0 || frame.rows == 0 || width <= 0 || height <= 0)
        return fit;
    const double physicalWidth = frame.columns * frame.columnSpacing;
    const double physicalHeight = frame.rows * frame.rowSpacing;
    const double scale = std::min(width / physicalWidth, height / physicalHeight);
    fit.pixelWidth = scale * frame.columnSpacing;
    fit.pixelHeight = scale * frame.rowSpacing;
    fit.left = 0.5 * (width - scale * physicalWidth);
    fit.top = 0.5 * (height - scale * physicalHeight);
    return fit;
}

// Undoes FitSlice's placement; column and row are written only when the result is true.
bool PixelAtPoint(const SliceFrame& frame, const SliceFit& fit, double x, double y,
                  uint32_t& column, uint32_t& row)
{
    if (!(fit.pixelWidth > 0.0 && fit.pixelHeight > 0.0))
        return false;
    // Floor rather than a plain cast, which would round -0.5 up to 0 and count a point just left
    // of the slice as its first column.
    const double c = std::floor((x - fit.left) / fit.pixelWidth);
    const double r = std::floor((y - fit.top) / fit.pixelHeight);
    // Compared as doubles before the casts, since converting a negative or too large value to
    // unsigned is undefined; NaN fails here as well.
    if (!(c >= 0.0 && c < frame.columns && r >= 0.0 && r < frame.rows))
        return false;
    column = static_cast<uint32_t>(c);
    row = static_cast<uint32_t>(r);
    return true;
}
