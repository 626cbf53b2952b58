// The slice views' samples: display order over the file's own layout.
#include "SliceSource.h"

#include <cmath>

namespace
{

// Bins of the histogram the default window is taken from.
constexpr size_t WINDOW_BINS = 4096;

}  // namespace

// The map comes from the volume just moved in, and the dimensions from that map, so the order of
// these steps matters.
void SliceSource::Adopt(ScalarVolume&& volume_)
{
    volume = std::move(volume_);
    // Drops what an earlier data set left behind; a kept displayBytes would make DisplayBytes
    // return the old samples, since it rebuilds only when that vector is empty.
    bytes.Free();
    displayBytes.clear();
    fromBytes = false;
    map = DisplayAxes(volume.direction);
    dims = DisplayDimensions(volume, map);
    // Reorders the file's spacing to display order: with source = {0, 2, 1}, a file spacing of
    // 0.5, 0.5, 3 becomes 0.5, 3, 0.5.
    for (int axis = 0; axis < 3; ++axis)
        spacing[axis] = volume.spacing[map.source[axis]];
}

void SliceSource::AdoptBytes(TexelBlock&& bytes_, const std::array<uint32_t, 3>& dims_)
{
    volume = ScalarVolume();
    map = AxisMap();
    bytes = std::move(bytes_);
    displayBytes.clear();
    fromBytes = true;
    dims = dims_;
    spacing = {1.0, 1.0, 1.0};
    // A block whose size does not match the dimensions is dropped and the dimensions zeroed, so
    // Empty() turns true. The cast makes the product run in size_t rather than in 32 bits.
    if (bytes.Size() != static_cast<size_t>(dims[0]) * dims[1] * dims[2])
    {
        bytes.Free();
        dims = {0, 0, 0};
    }
}

std::array<uint32_t, 3> SliceSource::FileIndex(const std::array<uint32_t, 3>& sample) const
{
    if (fromBytes)
        return sample;
    const uint32_t fileDims[3] = {volume.width, volume.height, volume.depth};
    std::array<uint32_t, 3> index{};
    for (int axis = 0; axis < 3; ++axis)
    {
        const uint32_t source = map.source[axis];
        // Written at the file axis, read at the display axis; as map.source is a permutation, each
        // slot is set once. On a flipped axis of 100 samples, display 0 gives index 99 and display
        // 99 gives 0.
        index[source] = map.flipped[axis] ? fileDims[source] - 1 - sample[axis] : sample[axis];
    }
    return index;
}

std::array<double, 3> SliceSource::Position(const std::array<uint32_t, 3>& sample) const
{
    const std::array<uint32_t, 3> index = FileIndex(sample);
    if (fromBytes)
        return {double(index[0]), double(index[1]), double(index[2])};
    std::array<double, 3> position = {volume.origin[0], volume.origin[1], volume.origin[2]};
    // Origin plus, for each index axis, its direction column times spacing times index. This uses
    // the file's own axes and spacing, not the display-order member.
    for (int axis = 0; axis < 3; ++axis)
        for (int row = 0; row < 3; ++row)
            position[row] += volume.direction[row][axis] * volume.spacing[axis] * index[axis];
    if (volume.format == "NIfTI")
    {
        // LPS and RAS differ in the sign of x and y only. Adding 0.0 turns a negative zero into
        // plain 0.
        position[0] = -position[0] + 0.0;
        position[1] = -position[1] + 0.0;
    }
    return position;
}

const char* SliceSource::PositionFrame() const
{
    return !fromBytes && volume.format == "NIfTI" ? "RAS" : "LPS";
}

double SliceSource::Value(const std::array<uint32_t, 3>& sample) const
{
    if (fromBytes)
        return bytes.Data()[sample[0] + static_cast<size_t>(dims[0]) *
                                     (sample[1] + static_cast<size_t>(dims[1]) * sample[2])];
    const std::array<uint32_t, 3> i = FileIndex(sample);
    const uint64_t index = i[0] + uint64_t(volume.width) * (i[1] + uint64_t(volume.height) * i[2]);
    const double value = PhysicalValue(volume, index);
    // NaN has to be caught before the clamp, because fmax and fmin would pass over it and return
    // the other operand. The clamp then brings infinities to the ends of the range.
    if (std::isnan(value))
        return volume.minimum;
    return std::fmin(std::fmax(value, volume.minimum), volume.maximum);
}

void SliceSource::FillSlice(const SliceFrame& frame, uint32_t slice,
                            std::vector<float>& values) const
{
    values.clear();
    // A frame made for other dimensions, or a slice past the end, leaves `values` empty.
    if (Empty() || slice >= frame.slices || frame.columns != dims[frame.columnAxis] ||
        frame.rows != dims[frame.rowAxis])
        return;
    values.resize(static_cast<size_t>(frame.columns) * frame.rows);
    float* out = values.data();
    for (uint32_t row = 0; row < frame.rows; ++row)
        for (uint32_t column = 0; column < frame.columns; ++column)
            *out++ = static_cast<float>(Value(SampleAtPixel(frame, slice, column, row)));
}

bool SliceSource::IntegerValues() const
{
    // Whole samples times a whole slope plus a whole intercept stay whole; float samples are never
    // taken as whole, whatever they hold.
    return fromBytes ||
           (volume.type != ComponentType::Float32 && volume.type != ComponentType::Float64 &&
            volume.slope == std::floor(volume.slope) &&
            volume.intercept == std::floor(volume.intercept));
}

GreyWindow SliceSource::DefaultWindow() const
{
    if (Empty())
        return GreyWindow();
    const double minimum = fromBytes ? 0.0 : volume.minimum;
    const double maximum = fromBytes ? 255.0 : volume.maximum;
    std::vector<uint32_t> counts(WINDOW_BINS, 0);
    // A flat range gets scale 0, which puts every value in bin 0 and avoids dividing by zero.
    const double scale = maximum > minimum ? WINDOW_BINS / (maximum - minimum) : 0.0;
    const auto count = [&](double value)
    {
        const double bin = std::floor((value - minimum) * scale);
        // The maximum itself computes to bin 4096, one past the end, so it joins bin 4095.
        // Comparing as double before the cast keeps negative and infinite values from being
        // converted to size_t.
        ++counts[bin >= WINDOW_BINS - 1 ? WINDOW_BINS - 1 : (bin > 0.0 ? size_t(bin) : 0)];
    };
    if (fromBytes)
        for (size_t i = 0; i < bytes.Size(); ++i)
            count(bytes.Data()[i]);
    else
    {
        const uint64_t n = uint64_t(volume.width) * volume.height * volume.depth;
        for (uint64_t i = 0; i < n; ++i)
        {
            const double value = PhysicalValue(volume, i);
            count(std::isnan(value) ? minimum : value);
        }
    }
    return RobustWindow(counts.data(), counts.size(), minimum, maximum);
}

uint8_t SliceSource::ByteOf(double value) const
{
    // Fractions are cut off, not rounded: 12.7 gives 12.
    if (fromBytes)
        return value <= 0.0 ? 0 : (value >= 255.0 ? 255 : static_cast<uint8_t>(value));
    return MapToByte(volume, value);
}

const uint8_t* SliceSource::DisplayBytes() const
{
    if (fromBytes)
        return bytes.Data();
    // Built once and kept until the next Adopt or AdoptBytes, which clears it and so ends the life
    // of the returned pointer.
    if (displayBytes.empty() && !Empty())
    {
        displayBytes.resize(static_cast<size_t>(dims[0]) * dims[1] * dims[2]);
        size_t i = 0;
        for (uint32_t z = 0; z < dims[2]; ++z)
            for (uint32_t y = 0; y < dims[1]; ++y)
                for (uint32_t x = 0; x < dims[0]; ++x)
                    displayBytes[i++] = MapToByte(volume, Value({x, y, z}));
    }
    return displayBytes.empty() ? nullptr : displayBytes.data();
}

const char* SliceSource::ValueUnit() const
{
    return !fromBytes && !Empty() && volume.minimum >= -1100.0 && volume.minimum <= -900.0 ? "HU"
                                                                                           : "";
}
