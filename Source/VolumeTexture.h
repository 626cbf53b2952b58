// The 3D texture of a volume data set, its ".vt" description file and the texel block behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

// Dimensions of a loaded data set, in samples; size = width x height x depth x components bytes.
struct VolumeInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t components = 0;
    uint32_t size = 0;
};

// ---------------------------------------------------------------------------
// Description file (no GL)
// ---------------------------------------------------------------------------

// The fields of a ".vt" file: "#" comment lines (only before the version line), the version
// line, the size line (width height depth components) and the data line (type, file name).
struct VolumeDescription
{
    uint32_t version = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t components = 0;
    std::string type;
    std::string dataFile;
};

// Outcome of parsing a description, in the order the checks are made.
enum class VolumeDescriptionStatus
{
    Ok,
    VersionUnreadable,
    VersionUnsupported,  // description.version holds the number read
    UnexpectedEnd,       // no size line or no data line
    SizeUnreadable,
    BadComponents,  // components 0 or above 2
    TypeUnreadable,
    UnsupportedType,  // description.type holds the word read
};

// Parses a description from the stream. Fields of a line are white-space separated (so a
// carriage return before the line feed does no harm); fields after the listed ones and lines
// after the data line are ignored. Numbers are unsigned decimal and must fit 32 bits. Fills
// *description as far as it got.
VolumeDescriptionStatus ParseVolumeDescription(std::istream& in, VolumeDescription* description);

// The user-facing text of a failed parse; name is the description file's name as given.
std::string VolumeDescriptionMessage(VolumeDescriptionStatus status,
                                     const VolumeDescription& description, const std::string& name);

// ---------------------------------------------------------------------------
// Limits (no GL)
// ---------------------------------------------------------------------------

enum class VolumeLimitStatus
{
    Ok,
    ZeroDimension,
    TwoComponents,          // accepted by the description file, but not loadable
    UnsupportedComponents,  // 0 or above 2
    SizeTooLarge,           // width x height x depth x components does not fit 32 bits
    TextureTooLarge,        // N = max(width, height, depth) above the driver's 3D texture size
};

// Checks, in this order, that no dimension is 0, that there is one component, that the data
// size fits 32 bits and that the texture side N is at most maxTextureSize. All in 64 bits.
VolumeLimitStatus CheckVolumeLimits(uint32_t width, uint32_t height, uint32_t depth,
                                    uint32_t components, uint64_t maxTextureSize);

std::string VolumeLimitMessage(VolumeLimitStatus status, uint32_t width, uint32_t height,
                               uint32_t depth, uint32_t components, uint64_t maxTextureSize,
                               const std::string& name);

// ---------------------------------------------------------------------------
// Texel block (no GL)
// ---------------------------------------------------------------------------

// Where a width x height x depth data set lies in its N x N x N texture, N = the largest
// dimension: centred on every axis, sample (x, y, z) at texel (x + x0, y + y0, z + z0) with
// x0 = floor((N - width) / 2) and alike for y0 and z0. Texel (i, j, k) is at byte
// 4 x (i + N x j + N x N x k) of the block; bytes are R (sample), G, B, A (encoded normal).
struct TexelLayout
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t side = 0;
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t z0 = 0;

    uint64_t SampleCount() const { return uint64_t(width) * height * depth; }
    uint64_t BlockBytes() const { return uint64_t(side) * side * side * 4; }
    uint64_t TexelOffset(uint64_t x, uint64_t y, uint64_t z) const
    {
        return 4 * ((x + x0) + uint64_t(side) * ((y + y0) + uint64_t(side) * (z + z0)));
    }
};

// Dimensions must be at least 1 (see CheckVolumeLimits).
TexelLayout MakeTexelLayout(uint32_t width, uint32_t height, uint32_t depth);

// Zero-filled memory for a texel block, from the kernel (fresh pages are zero, so no memset;
// transparent huge pages where the system has them, which makes the first touch of a large
// block cheap). Movable, not copyable.
class TexelBlock
{
public:
    TexelBlock() = default;
    ~TexelBlock();
    TexelBlock(TexelBlock&& other) noexcept;
    TexelBlock& operator=(TexelBlock&& other) noexcept;
    TexelBlock(const TexelBlock&) = delete;
    TexelBlock& operator=(const TexelBlock&) = delete;

    // Replaces the block by a zero-filled one of the given size. Returns false (and holds
    // nothing) when the memory cannot be had or the size does not fit the address space.
    bool Allocate(uint64_t bytes);
    void Free();

    uint8_t* Data() const { return data; }
    size_t Size() const { return size; }

private:
    uint8_t* data = nullptr;
    size_t size = 0;
    void* mapping = nullptr;
    size_t mappingSize = 0;
};

// Which arithmetic fills the texel block; all give the same bytes.
enum class TexelKernel
{
    Fastest,  // the widest vector code that the processor has
    Scalar,
    Avx2,    // 8 lanes, AVX2 and FMA
    Avx512,  // 16 lanes, AVX-512 F, BW, DQ, VL and VBMI
};

// Whether this build and processor can run the kernel. A kernel that cannot run is replaced
// by the next narrower one that can (Avx512 by Avx2, Avx2 by Scalar).
bool TexelKernelAvailable(TexelKernel kernel);

// Fills the sample texels of a block laid out by layout from width x height x depth samples
// (x fastest, then y, then z) and recounts the 256-bin histogram. Per sample: R = the sample,
// G, B, A = 127 x (c + 1) truncated, for the components c of n = -g/|g| (n = 0 when g = 0),
// g = central differences / 2 with neighbours clamped to the data set, all in single
// precision. The other texels are not written: the caller hands in a zeroed block.
void FillTexelBlock(const uint8_t* samples, const TexelLayout& layout, uint8_t* texels,
                    uint32_t histogram[256], TexelKernel kernel = TexelKernel::Fastest);

// G, B, A of the normals of `count` gradients given as central differences dx, dy, dz (three
// per gradient, each in -255..255), three bytes per gradient: the arithmetic of FillTexelBlock
// on its own, so that it can be checked on every difference that samples can give.
void EncodeNormals(const int16_t* differences, size_t count, uint8_t* encoded,
                   TexelKernel kernel = TexelKernel::Fastest);

// As FillTexelBlock, reading the samples from the stream one slice at a time (only three
// slices are held). Samples missing at the end of the stream are 0 and are counted as such.
// Returns false only when the slice buffer cannot be allocated.
bool FillTexelBlockFromStream(std::istream& in, const TexelLayout& layout, uint8_t* texels,
                              uint32_t histogram[256], TexelKernel kernel = TexelKernel::Fastest);

enum class RawVolumeStatus
{
    Ok,
    CannotOpen,
    OutOfMemory,
};

// The work of loading a raw sample file short of the upload: opens the file (binary),
// allocates a zeroed block for the layout, reads and fills it and the histogram. On failure
// block and histogram are left as they were.
RawVolumeStatus ReadRawVolume(const std::string& path, const TexelLayout& layout, TexelBlock* block,
                              uint32_t histogram[256], TexelKernel kernel = TexelKernel::Fastest);

// ---------------------------------------------------------------------------
// VolumeTexture
// ---------------------------------------------------------------------------

// Owner of the data set's GL_TEXTURE_3D texture, its histogram and dimensions. Every
// operation but construction and the getters needs the GL context current.
class VolumeTexture
{
public:
    VolumeTexture() = default;
    ~VolumeTexture();
    VolumeTexture(const VolumeTexture&) = delete;
    VolumeTexture& operator=(const VolumeTexture&) = delete;

    // Loads the data set described by folder + name (folder ends in a separator; the data
    // file named inside is relative to it) and, on success, replaces texture, histogram and
    // dimensions together and copies the dimensions into *info if info is not null. On any
    // failure one "ERROR" box names the cause and the description file, and nothing changes.
    bool Load(const std::string& name, const std::string& folder, VolumeInfo* info);
    // Reads a raw file of width x height x depth one-byte samples and replaces texture and
    // histogram (not the dimensions). Failures are reported naming the path.
    bool LoadRaw(const std::string& path, uint32_t width, uint32_t height, uint32_t depth,
                 uint32_t components);

    // Binds the texture to the unit unless the unit is out of the driver's range or the
    // texture is already bound (a second bind is ignored until Unbind).
    void Bind(int unit);
    // Binds 0 on the recorded unit, which stays the active unit.
    void Unbind();

    // Copies min(count, 256) bins into destination; returns 256 minus the number copied.
    int GetHistogram(unsigned int* destination, int count) const;

    uint32_t TextureName() const { return textureName; }
    int BoundUnit() const { return boundUnit; }
    uint32_t Width() const { return width; }
    uint32_t Height() const { return height; }
    uint32_t Depth() const { return depth; }
    uint32_t Components() const { return components; }
    uint32_t Size() const { return size; }

private:
    // LoadRaw naming `reportName` (the description file, or the path) in limit messages.
    bool LoadRawNamed(const std::string& path, uint32_t width, uint32_t height, uint32_t depth,
                      uint32_t components, const std::string& reportName);

    uint32_t textureName = 0;
    int32_t boundUnit = -1;
    uint32_t histogram[256] = {};
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t components = 0;
    uint32_t size = 0;
};
