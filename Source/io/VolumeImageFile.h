// Volume image files (NIfTI, NRRD, MetaImage, DICOM) read through ITK, and their texel block.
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

#include "ScalarVolume.h"

// Reads the volume image file at `path`: NIfTI-1 (".nii", ".nii.gz", ".hdr"/".img"), NRRD
// (".nrrd", ".nhdr"), MetaImage (".mhd", ".mha") or DICOM. A DICOM file of one slice loads
// the whole series it belongs to from its folder, sorted by slice position; a multi-frame
// DICOM file loads on its own. On success fills every field of *out (range included) and
// returns true; otherwise sets *error to one sentence meant to follow the file's name ("has 3
// components per voxel; ...") and leaves *out as it was. Refuses images with more than one
// component per voxel, 2D images, 64-bit integer samples, more than 2^32 - 1 samples,
// missing, unreadable, non-regular, truncated and damaged files and files of other formats.
//
// The reading runs in the image reader program (HalcosaReader, beside the running executable;
// see ImageReaderClient.h), which writes the samples into shared memory that this process then
// maps, without a copy: the DICOM library of the Debian build stops its process with a failed
// assertion on some damaged files, which must not take the program down. Peak memory is about
// the samples' size (shared by both processes), plus in the reader what ITK itself holds while
// reading (one slice for a DICOM series; one more copy of the data for NIfTI and for 4D NRRD).
//
// While *cancel (if not null) is false the read goes on; once it is true the reader is killed
// at once and the read fails with a message saying it was cancelled (looked at every 50 ms).
//
// memoryBudget (0: none) bounds what the load holds at its peak (see LoadPeakBytes): a volume
// beyond it whose samples can be read directly (DirectRead.h) is halved while it is read, and
// readHalvings says how often. Only the first volume of a 4D file is read from disk.
bool ReadVolumeImage(const std::string& path, ScalarVolume* out, std::string* error,
                     const std::atomic<bool>* cancel = nullptr, uint64_t memoryBudget = 0);

// The note for the user on a volume whose physical values are not all finite numbers (NaN
// samples, infinities, a rescale that overflows): how many there are, and that they are shown
// at the ends of the value range (NaN as the lowest value, infinities at the end on their
// side). "" when every value is finite.
std::string NoteOnValues(const ScalarVolume& volume);

// Sets minimum and maximum from the samples (see ScalarVolume).
void UpdateValueRange(ScalarVolume* volume);

// The physical value of sample `index` (x fastest); index must be below the sample count.
double PhysicalValue(const ScalarVolume& volume, uint64_t index);

enum class DownsampleStatus
{
    Ok,
    Cancelled,
    OutOfMemory,
};

// Halves the volume `halvings` times (see Downsample.h), each time averaging the 2 x 2 x 2
// blocks of samples (fewer at odd ends) in their physical values, so that sizes become ceil(n
// / 2) and spacings double. A volume stored directly (StoresBytesDirectly) stays uint8, its
// means rounded with halves up, as a ".vt" data set is halved; any other becomes float32
// physical values (slope 1, intercept 0) with NaN samples averaged as the minimum and
// infinities as the end of the range on their side. The range (minimum, maximum) stays the
// full volume's, so that every value maps to the byte it had. On Cancelled (*cancel, if not
// null, became true) or OutOfMemory the volume is as it was. The halving runs on the
// machine's cores; one halved copy (at most an eighth of the samples, in float32 half their
// size for 16-bit data) is held beside the samples at a time.
DownsampleStatus DownsampleVolume(ScalarVolume* volume, uint32_t halvings,
                                  const std::atomic<bool>* cancel = nullptr);
// The same halving (at least once; 0 halvings give OutOfMemory) into *halved, the volume left
// as it is: *halved gets every field of the volume, with the halved samples, sizes, spacing
// and origin in place of its own. On Cancelled or OutOfMemory *halved is as it was.
DownsampleStatus DownsampleVolume(const ScalarVolume& volume, uint32_t halvings,
                                  ScalarVolume* halved, const std::atomic<bool>* cancel = nullptr);

// ---------------------------------------------------------------------------
// Display
// ---------------------------------------------------------------------------

// Whether the volume's samples go into the texture as they are: uint8 samples with slope 1
// and intercept 0, exactly as a ".vt" data set. All other volumes are range-mapped.
bool StoresBytesDirectly(const ScalarVolume& volume);

// The texture byte of a physical value. For a volume stored directly, the value rounded to
// the nearest integer and clamped to 0..255. Otherwise the range [minimum, maximum] mapped
// linearly onto 0..255 with halves rounded up,
//     byte = floor((value - minimum) x 255 / (maximum - minimum) + 0.5)
// evaluated in double as written, values outside the range clamped to its ends; NaN gives 0,
// and so does every value when maximum == minimum. (Where the product overflows, for ranges
// near the ends of double such as -1e308..1e308, (value/2 - minimum/2) / (maximum/2 -
// minimum/2) x 255 takes its place.)
uint8_t MapToByte(const ScalarVolume& volume, double value);

// Which index axis of the file runs along each display axis. The display's frame: x = the
// viewer's right, y = up, z = toward the viewer. A patient is shown upright and facing the
// viewer: display x = patient Left, y = Superior, z = Anterior.
struct AxisMap
{
    // source[a]: the index axis (0, 1 or 2) along display axis a (x, y, z). A permutation.
    uint32_t source[3] = {0, 1, 2};
    // flipped[a]: display coordinate 0 is the last sample of that index axis.
    bool flipped[3] = {false, false, false};
};

// The display axes of a direction matrix (ScalarVolume::direction). Each index axis is
// rounded to the physical axis nearest to it (for an oblique matrix, the assignment of index
// axes to distinct physical axes whose direction cosines have the largest sum of magnitudes;
// ties keep the index order), with the sign of that cosine:
//
//     index axis runs toward    physical axis (LPS)    display axis    flipped
//     Left  / Right             x  (+ / -)             x               no / yes
//     Superior / Inferior       z  (+ / -)             y               no / yes
//     Anterior / Posterior      y  (- / +)             z               no / yes
//
// So the identity direction (index axes along L, P, S) is not the identity map: it gives
// source = {0, 2, 1} with display z flipped, which shows a head stored as x = L, y = P, z = S
// upright and facing the viewer.
AxisMap DisplayAxes(const double (&direction)[3][3]);

// The display-order dimensions (samples along display x, y, z) of the volume under the map,
// which are the width, height and depth of the texel layout to fill.
std::array<uint32_t, 3> DisplayDimensions(const ScalarVolume& volume, const AxisMap& map);

// Fills the sample texels of a block laid out by layout (whose width, height and depth are
// DisplayDimensions(volume, map)) and recounts the 256-bin histogram of the R bytes. Texel
// (x, y, z) in display order, at layout.TexelOffset(x, y, z), holds R = MapToByte of the
// sample's physical value (the sample itself for a volume stored directly) and G, B, A = 127
// x (c + 1) truncated, for the components c of n = -g/|g| (n = 0 when g = 0), exactly as the
// ".vt" texel block encodes them. g is taken from the physical values (NaN as minimum,
// infinities clamped to the range), not from the bytes, so finely graded data get smooth
// normals: central differences with neighbours clamped to the data set, each divided by 2 x
// the spacing of its axis, in display order. For uint8 data stored directly with equal
// spacing on all axes and the identity map, the block is byte for byte the one that
// FillTexelBlock gives. The other texels are not written: the caller hands in a zeroed block.
// The range is volume.minimum and maximum as they stand (ReadVolumeImage sets them; call
// UpdateValueRange after changing samples). If the layout does not fit the volume, or
// map.source is no permutation, nothing is written and the histogram is all zero.
void FillTexelsFromScalars(const ScalarVolume& volume, const AxisMap& map,
                           const TexelLayout& layout, uint8_t* texels, uint32_t histogram[256]);

struct FillPlan;

// The texels of a volume's display slices, filled a run of slices at a time (so that a texture
// can be uploaded in slabs without the whole texel block in memory), on the machine's cores.
// Each texel is the one FillTexelsFromScalars describes.
class ScalarTexelFill
{
public:
    ScalarTexelFill();
    ~ScalarTexelFill();
    ScalarTexelFill(const ScalarTexelFill&) = delete;
    ScalarTexelFill& operator=(const ScalarTexelFill&) = delete;

    // Prepares to fill `volume`, which must stay as it is while this is used, shown under
    // `map`, with the range volume.minimum and maximum as they stand. Returns false, and fills
    // nothing later, when map.source is no permutation, a dimension is 0 or the samples are
    // fewer than the dimensions need.
    bool Prepare(const ScalarVolume& volume, const AxisMap& map);

    // The display-order dimensions: DisplayDimensions(volume, map).
    std::array<uint32_t, 3> Dimensions() const { return display; }

    // Fills display slices [zBegin, zEnd), zEnd at most Dimensions()[2]: texel (x, y, z) at
    // first + 4 x + y rowPitch + (z - zBegin) slicePitch. Adds their R bytes to `histogram`.
    // Returns false when the range is not within the volume, or the memory for the work could
    // not be had (then the texels are incomplete). With `magnitudes`, also writes the gradient
    // magnitudes of the slices' samples there, packed (slice zBegin first), in the fixed point
    // of FixedMagnitude: from the physical values before the mapping to bytes, in grey levels
    // (the mapped range's 255th part) per voxel of the smallest spacing.
    bool FillSlices(uint32_t zBegin, uint32_t zEnd, uint8_t* first, size_t rowPitch,
                    size_t slicePitch, uint32_t histogram[256],
                    uint16_t* magnitudes = nullptr) const;

private:
    bool PrepareIntegerPath();

    std::unique_ptr<FillPlan> plan;
    std::array<uint32_t, 3> display = {0, 0, 0};
    ComponentType type = ComponentType::UInt8;
    const uint8_t* source = nullptr;
    // Samples of at most 16 bits with integer physical values: bytes[s - low] is the byte of
    // stored value s, and stored values are clamped to [low, high].
    bool integer = false;
    bool inFloat = false;
    int32_t low = 0;
    int32_t high = 0;
    std::vector<uint8_t> bytes;
};
