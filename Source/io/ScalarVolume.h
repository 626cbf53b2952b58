// A volume image's samples as read, before any texture: their component type, their memory and
// what the file tells of them (ScalarVolume).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PosixHandles.h"
#include "TexelBlock.h"

// ---------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------

// How one sample is stored.
enum class ComponentType
{
    UInt8,
    Int8,
    UInt16,
    Int16,
    UInt32,
    Int32,
    Float32,
    Float64,
};

// Bytes of one sample (1, 2, 4 or 8).
size_t ComponentSize(ComponentType type);
// "uint8", "int16", "float32", ...: for the user and for messages.
const char* ComponentTypeName(ComponentType type);

// Memory for the samples of a volume, always a private or shared mapping of its own (the one
// type that holds samples, in this process and in the image reader). Movable, not copyable.
class SampleBuffer
{
public:
    SampleBuffer() = default;
    ~SampleBuffer();
    SampleBuffer(SampleBuffer&& other) noexcept;
    SampleBuffer& operator=(SampleBuffer&& other) noexcept;
    SampleBuffer(const SampleBuffer&) = delete;
    SampleBuffer& operator=(const SampleBuffer&) = delete;

    // Replaces the buffer by a zero-filled one of the given size. Returns false (and holds
    // nothing) when the memory cannot be had.
    bool Allocate(uint64_t bytes);
    // Takes over `bytes` bytes at `address`, which must come from one mmap of exactly that
    // many bytes; Free unmaps them.
    void Adopt(void* address, size_t bytes);
    void Free();

    uint8_t* Data() const { return mapping.Data(); }
    size_t Size() const { return mapping.Size(); }

private:
    MemoryMapping mapping;
};

// A volume as read from an image file, in the file's own index order and sample type.
struct ScalarVolume
{
    // Samples per index axis: index (i, j, k) is sample i + width x (j + height x k).
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    ComponentType type = ComponentType::UInt8;
    // width x height x depth samples of `type`, x fastest, native byte order.
    SampleBuffer samples;

    // Millimetres between neighbouring samples along each index axis; always finite and
    // positive (a file's zero, negative or non-finite spacing is read as 1).
    double spacing[3] = {1.0, 1.0, 1.0};
    // Column c is the unit direction of index axis c in ITK's physical frame LPS (x = patient
    // Left, y = Posterior, z = Superior): direction[row][column], as ITK's matrices.
    double direction[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    // Where the centre of sample (0, 0, 0) lies in the same frame, in millimetres (0 where the
    // file tells nothing or something that is not a finite number).
    double origin[3] = {0.0, 0.0, 0.0};

    // The rescale written in the file: physical value = stored value x slope + intercept
    // (DICOM Rescale Slope and Intercept, NIfTI scl_slope and scl_inter; 1 and 0 for formats
    // without one, and for a NIfTI scl_slope of 0, which means "none"). For a DICOM series
    // whose slices differ, the first slice's.
    double fileSlope = 1.0;
    double fileIntercept = 0.0;
    // What turns the samples held here into physical values: physical = sample x slope +
    // intercept. ITK 5.2 applies the file's rescale itself while reading NIfTI (into float32)
    // and DICOM (into the smallest type that holds the result). A NIfTI volume therefore
    // comes with 1 and 0. A DICOM series with integer slope and intercept common to all its
    // slices keeps its stored values in their stored type instead (half the memory of ITK's
    // int32 for the usual 16-bit CT) and carries the file's rescale here; other DICOM data
    // keep ITK's values with 1 and 0.
    double slope = 1.0;
    double intercept = 0.0;

    // Lowest and highest finite physical value of all samples; both 0 when there is none.
    // NaN samples are left out here and count as `minimum` everywhere else; infinite ones
    // count as the end of the range on their side.
    double minimum = 0.0;
    double maximum = 0.0;

    // How many 3D volumes the file holds: 1, or for a 4D (or higher) file the product of
    // its further dimensions. Only the first volume is loaded.
    uint64_t volumeCount = 1;
    // For a DICOM series, the number of slice files read (0 for any other file).
    uint32_t sliceFiles = 0;
    // How often the samples were halved while they were read (DownsampleVolume's halving),
    // to keep the load within its memory budget, and the file's own width, height and depth
    // before that (all 0 when readHalvings is 0).
    uint32_t readHalvings = 0;
    uint32_t fullSize[3] = {0, 0, 0};
    // "NIfTI", "NRRD", "MetaImage" or "DICOM".
    std::string format;
    // What the reading had to change for the volume to be shown, in one sentence for the
    // user (values that were clamped or replaced, a spacing that was unusable); empty when
    // the file was read as it is.
    std::string note;
};
