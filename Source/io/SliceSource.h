// The samples behind the slice views: a data set's values in its own units, reached in display
// order, with the file's own index of every sample.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "SliceViews.h"
#include "TexelBlock.h"
#include "VolumeImageFile.h"

class SliceSource
{
public:
    SliceSource() = default;
    SliceSource(SliceSource&&) = default;
    SliceSource& operator=(SliceSource&&) = default;

    // Holds a volume read from an image file, placed by its direction matrix (DisplayAxes).
    void Adopt(ScalarVolume&& volume);
    // Holds the 8-bit samples of a ".vt" data set, already in display order (dims[0] x dims[1]
    // x dims[2] bytes, x fastest; other sizes hold nothing). Its file index is its display
    // index.
    void AdoptBytes(TexelBlock&& bytes, const std::array<uint32_t, 3>& dims);

    // Whether the samples are a ".vt" data set's bytes, which have no physical frame.
    bool FromBytes() const { return fromBytes; }
    bool Empty() const { return dims[0] == 0 || dims[1] == 0 || dims[2] == 0; }
    // Samples along display x, y, z, and the millimetres between them.
    const std::array<uint32_t, 3>& Dims() const { return dims; }
    const std::array<double, 3>& Spacing() const { return spacing; }

    // The value of a sample (display coordinates inside Dims) in the data's own units: the
    // file's rescale applied, a NaN sample as the lowest value.
    double Value(const std::array<uint32_t, 3>& sample) const;
    // The same sample's index along the file's own first, second and third axis.
    std::array<uint32_t, 3> FileIndex(const std::array<uint32_t, 3>& sample) const;
    // The centre of the same sample in the file's physical frame, in millimetres: right to left,
    // front to back, feet to head (LPS, as DICOM, NRRD and MetaImage give positions), or for a
    // NIfTI file its own frame, left to right, back to front, feet to head (RAS). A ".vt" data
    // set's is its index.
    std::array<double, 3> Position(const std::array<uint32_t, 3>& sample) const;
    // "RAS" or "LPS": the frame Position gives.
    const char* PositionFrame() const;
    // Slice `slice` of a view as SliceView shows it: columns x rows values, row 0 at the top.
    void FillSlice(const SliceFrame& frame, uint32_t slice, std::vector<float>& values) const;
    // Whether every value is a whole number (integer samples without a fractional rescale).
    bool IntegerValues() const;
    // The window from the 1st to the 99th percentile of all values.
    GreyWindow DefaultWindow() const;
    // The byte the 3D view's texture holds for a value (see MapToByte; a ".vt" value is its
    // own byte).
    uint8_t ByteOf(double value) const;
    // Every sample's byte in display order, x fastest (the texture's samples before any
    // halving for the driver), made at the first call; null when empty.
    const uint8_t* DisplayBytes() const;
    // The unit of the values: "HU" for values that read as a CT's Hounsfield units (an image
    // file whose lowest value lies from -1100 to -900, air), else empty (a ".vt" data set's
    // bytes, and values whose unit the file does not tell).
    const char* ValueUnit() const;

private:
    ScalarVolume volume;
    AxisMap map;
    TexelBlock bytes;
    mutable std::vector<uint8_t> displayBytes;
    bool fromBytes = false;
    std::array<uint32_t, 3> dims = {0, 0, 0};
    std::array<double, 3> spacing = {1.0, 1.0, 1.0};
};
