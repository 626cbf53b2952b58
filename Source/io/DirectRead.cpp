/*
 * Streams the samples of one volume from a file, slice by slice, into memory, halving them on the
 * way when asked. ReadSamplesDirectly finds the stream with OriginOf, unpacks it through a
 * PackedStream, brings each slice to the host's byte order, folds its value range and then either
 * copies it or pushes it into a Cascade, whose steps hand averaged slices on to one another. When
 * float averages met values that are not finite, a second pass repeats the work, clamped to the
 * range the first one found. The caller's volume is written only after the last pass has
 * succeeded.
 */
#include "DirectRead.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "Downsample.h"
#include "FileAccess.h"
#include "ImagePaths.h"
#include "PackedStream.h"
#include "SampleTypes.h"

namespace
{

bool EndsWithNoCase(const std::string& text, const char* end)
{
    // Only text is lowered, so end has to be given in lower case.
    return EndsWith(Lower(text), end);
}

bool HostIsBigEndian()
{
    // The byte at the lowest address of a 16-bit 1 is 0 on a big-endian host and 1 on a
    // little-endian one.
    const uint16_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 0;
}

// Where the samples of the header's first volume begin: the file, the offset of the stream in
// it, how it is packed and the bytes before the first sample within it.
struct Origin
{
    std::string file;
    // start counts bytes of the file as stored, skip counts bytes after unpacking; OriginOf sets
    // one of them and leaves the other 0.
    uint64_t start = 0;
    DataPacking packing = DataPacking::Raw;
    uint64_t skip = 0;
};

// Judges by content, not by name. A file that cannot be opened or has fewer than two bytes counts
// as not gzip.
bool IsGzipFile(const std::string& file)
{
    FileOpenStatus status = FileOpenStatus::Ok;
    const int fd = OpenRegularFileForReading(file, &status, nullptr);
    if (fd < 0)
        return false;
    uint8_t magic[2] = {0, 0};
    const bool gzip = pread(fd, magic, 2, 0) == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
    close(fd);
    return gzip;
}

Origin OriginOf(const std::string& path, const ImageHeader& header)
{
    Origin origin;
    if (header.format == ImageFormat::Nifti1 || header.format == ImageFormat::Nifti2)
    {
        origin.file = path;
        // A header of a pair holds no samples, so the stream is in the image file beside it. A
        // name ending in ".hdr.gz" does not end in ".hdr", so at most one round matches.
        for (const char* name : {".hdr", ".hdr.gz"})
            if (EndsWithNoCase(path, name))
            {
                const std::string stem = path.substr(0, path.size() - std::strlen(name));
                // Stays in force when none of the names below exists, so that the later open fails
                // on the plain ".img" name.
                origin.file = stem + ".img";
                struct stat status;
                // The first name that exists wins: with both "a.img" and "a.img.gz" present,
                // "a.hdr" reads "a.img".
                for (const char* data : {".img", ".img.gz", ".IMG", ".IMG.GZ"})
                    if (stat((stem + data).c_str(), &status) == 0)
                    {
                        origin.file = stem + data;
                        break;
                    }
            }
        // The file's first two bytes decide the packing here, not header.packing, so a gzip file
        // is unpacked even when its name ends in ".img".
        origin.packing = IsGzipFile(origin.file) ? DataPacking::Gzip : DataPacking::Raw;
        // In a gzip file this offset lies in the unpacked stream, so it goes into skip; as start
        // it would point into packed bytes.
        origin.skip = header.dataOffset;
        return origin;
    }
    origin.packing = header.packing;
    if (header.dataFiles.empty())
    {
        origin.file = path;
        // Attached data follow a header that is not packed itself, so the offset is a position in
        // the file and unpacking begins there.
        origin.start = header.dataOffset;
    }
    else
    {
        // Looks at the first data file alone, which is enough because CanReadDirectly turns down
        // headers with several. start and skip stay 0: the stream is the whole file.
        const std::string& name = header.dataFiles.front();
        origin.file = name[0] == '/' ? name : Folder(path) + "/" + name;
    }
    return origin;
}

// Reverses the bytes of each sample in place: 12 34 becomes 34 12 for size 2. Samples of one byte
// have no order to change.
void SwapSamples(uint8_t* bytes, size_t count, size_t size)
{
    if (size < 2)
        return;
    for (size_t i = 0; i < count; ++i)
        std::reverse(bytes + i * size, bytes + (i + 1) * size);
}

// One halving step of the cascade: holds the first slice of a pair until the second comes.
struct Level
{
    uint32_t width = 0;
    uint32_t height = 0;
    // Bytes per sample as this step receives them, which can differ from what it passes on.
    size_t sampleSize = 0;
    std::vector<uint8_t> pair;  // two slices, the first filled when pending
    bool pending = false;
};

// The halvings of a stream of slices, each step averaging the blocks of a pair of slices (or
// of the last, odd one) as HalveSlices does over a whole volume.
class Cascade
{
public:
    // Sets up one Level per halving, each with the slice size it receives: 8 x 4 with two halvings
    // gives levels of 8 x 4 and 4 x 2. out is not owned and must have room for every halved slice.
    Cascade(uint32_t width, uint32_t height, uint32_t halvings, ComponentType type, bool direct,
            double slope, double intercept, double low, double high, uint8_t* out)
        : direct(direct), type(type), slope(slope), intercept(intercept), low(low), high(high),
          out(out)
    {
        uint32_t w = width, h = height;
        for (uint32_t i = 0; i < halvings; ++i)
        {
            Level level;
            level.width = w;
            level.height = h;
            // The first step gets the file's own samples, later ones the floats of the step
            // before; bytes stored directly remain bytes throughout.
            level.sampleSize = direct ? 1 : i == 0 ? ComponentSize(type) : sizeof(float);
            // The cast comes before the products so that large slices do not overflow 32 bits.
            level.pair.resize(2 * size_t(w) * h * level.sampleSize);
            levels.push_back(std::move(level));
            w = HalvedSize(w);
            h = HalvedSize(h);
        }
        // By now w and h have been halved once per level, so this is the size of a finished slice.
        outSlice = size_t(w) * h * (direct ? 1 : sizeof(float));
    }

    // The next slice at full resolution; it is copied.
    void Push(const uint8_t* slice) { PushAt(0, slice); }

    // Halves what is pending (odd slices at the end), from the first step on.
    void Finish()
    {
        // The steps must be flushed in ascending order, since each leftover moves into the next
        // step. With five slices and two halvings, the fifth waits at step 0; it is halved alone,
        // becomes pending at step 1 and is halved alone there, giving the second output slice.
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i].pending)
            {
                levels[i].pending = false;
                Halve(i, 1);
            }
    }

private:
    void PushAt(size_t index, const uint8_t* slice)
    {
        // One past the last step is the output, where finished slices are laid one behind the
        // other.
        if (index == levels.size())
        {
            std::memcpy(out + written, slice, outSlice);
            written += outSlice;
            return;
        }
        Level& level = levels[index];
        const size_t bytes = size_t(level.width) * level.height * level.sampleSize;
        if (!level.pending)
        {
            // The copy is needed because both callers reuse or free their slice buffer once this
            // returns.
            std::memcpy(level.pair.data(), slice, bytes);
            level.pending = true;
            return;
        }
        std::memcpy(level.pair.data() + bytes, slice, bytes);
        level.pending = false;
        // The pair is complete. Halve calls PushAt for the next step in turn, so the recursion
        // goes no deeper than the number of levels.
        Halve(index, 2);
    }

    void Halve(size_t index, uint32_t depth)
    {
        Level& level = levels[index];
        const uint32_t w = level.width, h = level.height;
        std::vector<uint8_t> halved(size_t(HalvedSize(w)) * HalvedSize(h) *
                                    (direct ? 1 : sizeof(float)));
        // Bytes are averaged as stored; slope, intercept and the clamping bounds play no part.
        if (direct)
            HalveBytes(level.pair.data(), w, h, depth, halved.data());
        else
        {
            float* target = reinterpret_cast<float*>(halved.data());
            // Divides by the count that comes with the sum, not by a fixed 8, because a lone last
            // slice gives smaller blocks.
            auto put = [target](uint64_t o, double sum, uint32_t c) { target[o] = float(sum / c); };
            const double lo = low, hi = high;
            const auto halve = [&](const auto* samples, double s, double b)
            {
                auto get = [=](uint64_t i)
                {
                    const double value = double(samples[i]) * s + b;
                    // Keeps one bad sample from spoiling its block's average. With bounds 0 and
                    // 100, NaN counts as 0, +infinity as 100 and -infinity as 0.
                    return std::isnan(value) ? lo : std::min(hi, std::max(lo, value));
                };
                HalveSlices<double>(w, h, depth, 0, 1, get, put);
            };
            // Only the first step holds samples of the file's type. Its output is already
            // physical, so applying slope and intercept again later would rescale twice.
            if (index == 0)
                WithType(type,
                         [&](auto tag)
                         {
                             using T = typename decltype(tag)::Type;
                             halve(reinterpret_cast<const T*>(level.pair.data()), slope, intercept);
                         });
            else
                halve(reinterpret_cast<const float*>(level.pair.data()), 1.0, 0.0);
        }
        PushAt(index + 1, halved.data());
    }

    std::vector<Level> levels;
    bool direct;
    ComponentType type;
    double slope, intercept, low, high;
    uint8_t* out;
    size_t outSlice = 0;
    size_t written = 0;
};

// The finite range of a slice's physical values, folded into *low and *high; true when a
// value is not finite.
template <typename T>
bool FoldRange(const T* samples, size_t count, double slope, double intercept, double* low,
               double* high)
{
    // The caller starts *low at +infinity and *high at -infinity, so *low > *high afterwards means
    // that no finite value was seen.
    bool special = false;
    for (size_t i = 0; i < count; ++i)
    {
        const double value = double(samples[i]) * slope + intercept;
        if (!std::isfinite(value))
        {
            special = true;
            continue;
        }
        *low = std::min(*low, value);
        *high = std::max(*high, value);
    }
    return special;
}

}  // namespace

// Unknown shares the UInt8 result with real bytes, so callers have to rule it out first, as
// CanReadDirectly does.
ComponentType ComponentOf(SampleKind kind)
{
    switch (kind)
    {
    case SampleKind::Int8: return ComponentType::Int8;
    case SampleKind::UInt16: return ComponentType::UInt16;
    case SampleKind::Int16: return ComponentType::Int16;
    case SampleKind::UInt32: return ComponentType::UInt32;
    case SampleKind::Int32: return ComponentType::Int32;
    case SampleKind::Float32: return ComponentType::Float32;
    case SampleKind::Float64: return ComponentType::Float64;
    case SampleKind::UInt8:
    case SampleKind::Unknown: break;
    }
    return ComponentType::UInt8;
}

bool CanReadDirectly(const ImageHeader& header)
{
    if (header.sampleKind == SampleKind::Unknown || !header.refusal.empty() || header.skips ||
        header.sizes.size() < 3)
        return false;
    switch (header.format)
    {
    case ImageFormat::Nifti1:
    case ImageFormat::Nifti2:
        return header.offsetKnown;
    case ImageFormat::Nrrd:
        // A separate data file is read from its start and needs no offset; attached data cannot be
        // found without one.
        return header.dataFiles.size() == 1 || (header.dataFiles.empty() && header.offsetKnown);
    case ImageFormat::MetaImage:
        return header.dataFiles.size() == 1 || (header.dataFiles.empty() && header.offsetKnown);
    default:
        return false;
    }
}

bool ReadSamplesDirectly(const std::string& path, const ImageHeader& header, uint32_t halvings,
                         ScalarVolume* volume, std::string* error, const std::atomic<bool>* cancel,
                         const std::function<uint8_t*(uint64_t bytes)>& destination)
{
    const uint32_t w = volume->width, h = volume->height, d = volume->depth;
    const ComponentType type = volume->type;
    const size_t size = ComponentSize(type);
    const size_t sliceSamples = size_t(w) * h;
    const bool direct = StoresBytesDirectly(*volume);
    const bool swap = header.bigEndian != HostIsBigEndian();
    const std::array<uint32_t, 3> n = HalvedDimensions(w, h, d, halvings);
    // The size of the result: without halvings the file's own samples, otherwise bytes or floats.
    // For 512 x 512 x 100 int16 samples averaged as floats, one halving needs 256 x 256 x 50 x 4 =
    // 13,107,200 bytes instead of 52,428,800.
    const uint64_t outBytes =
        uint64_t(n[0]) * n[1] * n[2] * (halvings == 0 ? size : direct ? 1 : sizeof(float));
    if (w == 0 || h == 0 || d == 0)
    {
        *error = "could not be read: its header gives an impossible size";
        return false;
    }
    // A pass over the stream; `low` and `high` bound the values (the range, once known).
    // Returns 1 done, 0 failed (error set), -1 done but a value was not finite (a second pass
    // with the range then gives what halving the whole volume gives).
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    SampleBuffer samples;
    const auto pass = [&](double clampLow, double clampHigh) -> int
    {
        // Each pass opens the stream anew, since it has to begin at the first sample again.
        const Origin origin = OriginOf(path, header);
        PackedStream stream;
        if (!stream.Open(origin.file, origin.start, origin.packing, origin.skip))
        {
            *error = stream.Damage().empty()
                         ? "is truncated: its image data end before its first sample"
                         : stream.Damage();
            return 0;
        }
        uint8_t* target = nullptr;
        if (destination)
            target = destination(outBytes);
        else if (samples.Allocate(outBytes))
            target = samples.Data();
        if (target == nullptr)
        {
            *error = "could not be read: there is not enough memory for its samples";
            return 0;
        }
        std::vector<uint8_t> slice(sliceSamples * size);
        Cascade cascade(w, h, halvings, type, direct, volume->slope, volume->intercept, clampLow,
                        clampHigh, target);
        bool special = false;
        // The pass gathers its range in locals and hands it to low and high only once all slices
        // have been read.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (uint32_t z = 0; z < d; ++z)
        {
            // Polled once per slice, so a cancel takes effect after at most one more slice.
            if (cancel != nullptr && cancel->load())
            {
                *error = "was not read: the reading was cancelled";
                return 0;
            }
            const size_t got = stream.Read(slice.data(), slice.size());
            if (got != slice.size())
            {
                // Counts the full slices before this one plus the part just read: with slices of
                // 1000 bytes, z = 3 and got = 200, the message says 3200.
                const uint64_t total = uint64_t(w) * h * d * size;
                *error = !stream.Damage().empty()
                             ? stream.Damage()
                             : "is truncated: it holds " +
                                   std::to_string(uint64_t(z) * slice.size() + got) + " of the " +
                                   std::to_string(total) +
                                   " bytes of image data that its header announces";
                return 0;
            }
            // Must come before the range and the halving, which both read the samples as host
            // numbers.
            if (swap)
                SwapSamples(slice.data(), sliceSamples, size);
            WithType(type,
                     [&](auto tag)
                     {
                         using T = typename decltype(tag)::Type;
                         // The |= remembers a special value from an earlier slice while still
                         // folding the range of this one; a short-circuiting || would skip the
                         // call.
                         special |= FoldRange(reinterpret_cast<const T*>(slice.data()), sliceSamples,
                                              volume->slope, volume->intercept, &lo, &hi);
                     });
            if (halvings == 0)
                std::memcpy(target + uint64_t(z) * slice.size(), slice.data(), slice.size());
            else
                cascade.Push(slice.data());
        }
        cascade.Finish();
        low = lo;
        high = hi;
        // Only float averages depend on the clamping bounds. Copied samples and averaged bytes are
        // final after one pass, whatever values they stand for.
        return special && halvings > 0 && !direct ? -1 : 1;
    };
    // With the widest finite bounds, clamping leaves every finite value as it is.
    int result = pass(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    if (result == -1)
    {
        // When no value was finite, low is still above high, and 0 stands in for both bounds.
        const double lo = low <= high ? low : 0.0, hi = low <= high ? high : 0.0;
        // The second pass meets the same special values and returns -1 again, so anything but 0
        // counts as success here.
        result = pass(lo, hi) == 0 ? 0 : 1;
    }
    if (result != 1)
        return false;
    // First write to *volume: every failure has returned by now, which leaves it unchanged in
    // those cases. When destination supplied the memory, samples was never allocated and is empty.
    volume->samples = std::move(samples);
    volume->minimum = low <= high ? low : 0.0;
    volume->maximum = low <= high ? high : 0.0;
    volume->width = n[0];
    volume->height = n[1];
    volume->depth = n[2];
    // The averages already are physical values, so the rescale must become the identity or it
    // would be applied a second time.
    if (halvings > 0 && !direct)
    {
        volume->type = ComponentType::Float32;
        volume->slope = 1.0;
        volume->intercept = 0.0;
    }
    for (uint32_t i = 0; i < halvings; ++i)
        for (double& spacing : volume->spacing)
            spacing = Spacing(spacing) * 2.0;
    return true;
}
