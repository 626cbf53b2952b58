// Reading the first volume's samples directly, a slice at a time, halving them on the way:
// the same samples, range and spacing as reading the whole file and halving the whole volume,
// for raw, gzip and zlib data, both byte orders, odd sizes, NaN and infinities, and 4D files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "DirectRead.h"
#include "ImageFileCheck.h"
#include "VolumeImageFile.h"

namespace
{

// Writes small image files in several formats into a temporary folder and checks that
// ReadSamplesDirectly gives the same bytes as ReadVolumeImage followed by DownsampleVolume.
// Samples makes repeatable data, Pack compresses it and WriteBytes stores it behind a hand-written
// header. The fixture's Compare then takes both roads for one file and one number of halvings. Two
// further tests cover a file holding several volumes and one with too few bytes.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Compresses in one call, to gzip or zlib format; the result is binary and may hold zero bytes, so
// its length is what counts.
std::string Pack(const std::string& bytes, bool gzip)
{
    z_stream stream{};
    // Window bits of 15 give a zlib wrapper; adding 16 asks for a gzip one.
    deflateInit2(&stream, 6, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY);
    // Sized by deflateBound so that the single Z_FINISH call has room for the whole stream; the
    // unused end is cut off at total_out.
    std::string out(deflateBound(&stream, bytes.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The same seed gives the same bytes on each run. Integers lie in 0..199, or -50..149 when signed;
// floating-point values follow a sine of up to 1000 either way.
template <typename T>
std::string Samples(size_t count, unsigned seed, bool bigEndian, bool specials = false)
{
    std::mt19937 random(seed);
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
    {
        T value = T(random() % 200) - T(std::is_signed<T>::value ? 50 : 0);
        if (std::is_floating_point<T>::value)
            value = T(std::sin(double(i)) * 1000.0);
        // Among the 6 x 7 x 5 floats, NaN lands at (5, 0, 0) and infinity at index 105, which is
        // (3, 3, 2).
        if (specials && i == 5)
            value = std::numeric_limits<T>::quiet_NaN();
        if (specials && i == count / 2)
            value = std::numeric_limits<T>::infinity();
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        // memcpy gives the host's byte order, so reversing yields big-endian data on a
        // little-endian machine.
        if (bigEndian)
            std::reverse(raw, raw + sizeof(T));
        bytes.append(raw, sizeof(T));
    }
    return bytes;
}

class DirectRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/halcosa-direct-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed removal from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string Path(const std::string& name) const { return folder + "/" + name; }

    // Reads path whole through the reader and halves it, then directly: both must agree.
    void Compare(const std::string& path, uint32_t halvings)
    {
        // Failures are reported from the shared lines below, so the trace says which file and
        // halving they belong to. A failed ASSERT ends only this call, and the caller's loops go
        // on.
        SCOPED_TRACE(path + " halved " + std::to_string(halvings) + " times");
        ScalarVolume whole;
        std::string error;
        ASSERT_TRUE(ReadVolumeImage(path, &whole, &error)) << error;
        ImageHeader header;
        ASSERT_EQ(CheckImageFileBeforeReading(path, &header), "");
        ASSERT_TRUE(CanReadDirectly(header));
        // The direct reader is handed the full-size dimensions, type, scaling and spacing, so they
        // are copied before DownsampleVolume changes whole in place.
        ScalarVolume direct;
        direct.width = whole.width;
        direct.height = whole.height;
        direct.depth = whole.depth;
        direct.type = whole.type;
        direct.slope = whole.slope;
        direct.intercept = whole.intercept;
        std::copy(whole.spacing, whole.spacing + 3, direct.spacing);
        ASSERT_EQ(DownsampleVolume(&whole, halvings), DownsampleStatus::Ok);
        ASSERT_TRUE(ReadSamplesDirectly(path, header, halvings, &direct, &error)) << error;
        EXPECT_EQ(direct.width, whole.width);
        EXPECT_EQ(direct.height, whole.height);
        EXPECT_EQ(direct.depth, whole.depth);
        EXPECT_EQ(direct.type, whole.type);
        EXPECT_EQ(direct.minimum, whole.minimum);
        EXPECT_EQ(direct.maximum, whole.maximum);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(direct.spacing[i], whole.spacing[i]);
        ASSERT_EQ(direct.samples.Size(), whole.samples.Size());
        // Compared as bytes because NaN is unequal to itself, so comparing values would fail on
        // matching NaN samples.
        EXPECT_EQ(std::memcmp(direct.samples.Data(), whole.samples.Data(), whole.samples.Size()), 0);
    }

    std::string folder;
};

// 348 bytes of header and 4 more come before the samples, hence the offset of 352. Numbers are
// stored in host order.
std::string NiftiHeader(int16_t w, int16_t h, int16_t d, int16_t datatype, int16_t bitpix)
{
    std::string bytes(352, '\0');
    const auto put = [&](size_t at, const void* v, size_t n) { std::memcpy(&bytes[at], v, n); };
    const int32_t size = 348;
    const int16_t dims[8] = {3, w, h, d, 1, 1, 1, 1};
    // The spacing along x, y and z is 0.5, 0.75 and 2; the first entry is not a spacing.
    const float pixdim[4] = {1.0f, 0.5f, 0.75f, 2.0f};
    const float offset = 352.0f, slope = 1.0f;
    put(0, &size, 4);
    put(40, dims, sizeof dims);
    put(70, &datatype, 2);
    put(72, &bitpix, 2);
    put(76, pixdim, sizeof pixdim);
    put(108, &offset, 4);
    put(112, &slope, 4);
    std::memcpy(&bytes[344], "n+1\0", 4);
    return bytes;
}

TEST_F(DirectRead, HalvingOnTheWayEqualsHalvingTheWholeVolume)
{
    // Bytes shown as they are, in an attached raw NRRD of odd size.
    WriteBytes(Path("bytes.nrrd"), "NRRD0004\ntype: uchar\ndimension: 3\nsizes: 7 5 9\n"
                                   "spacings: 1 1 1.5\nencoding: raw\n\n" +
                                       Samples<uint8_t>(7 * 5 * 9, 1, false));
    // int16 in a gzip NIfTI.
    WriteBytes(Path("short.nii.gz"),
               Pack(NiftiHeader(9, 6, 11, 4, 16) + Samples<int16_t>(9 * 6 * 11, 2, false), true));
    // Big-endian floats with NaN and an infinity, zlib-compressed in a MetaImage.
    const std::string packed = Pack(Samples<float>(6 * 7 * 5, 3, true, true), false);
    // The header states the compressed size, so the data must be packed before the header is put
    // together.
    WriteBytes(Path("float.mha"), "ObjectType = Image\nNDims = 3\nDimSize = 6 7 5\n"
                                  "ElementSpacing = 0.5 1 1\nBinaryDataByteOrderMSB = True\n"
                                  "ElementType = MET_FLOAT\nCompressedData = True\n"
                                  "CompressedDataSize = " +
                                      std::to_string(packed.size()) +
                                      "\nElementDataFile = LOCAL\n" + packed);
    // uint16 in a separate gzip data file of a detached NRRD.
    WriteBytes(Path("wide.raw.gz"), Pack(Samples<uint16_t>(5 * 5 * 6, 4, false), true));
    WriteBytes(Path("wide.nhdr"), "NRRD0004\ntype: ushort\ndimension: 3\nsizes: 5 5 6\n"
                                  "encoding: gzip\nendian: little\ndata file: wide.raw.gz\n");
    // Twelve comparisons: four files, each unhalved, halved once and halved twice.
    for (const char* name : {"bytes.nrrd", "short.nii.gz", "float.mha", "wide.nhdr"})
        for (uint32_t halvings : {0u, 1u, 2u})
            Compare(Path(name), halvings);
}

TEST_F(DirectRead, FourDimensionalFileGivesItsFirstVolumeOnly)
{
    // 60 samples for the first volume and 120 for the other two; different seeds keep a read from
    // the wrong volume from matching.
    const std::string first = Samples<int16_t>(4 * 3 * 5, 5, false);
    const std::string rest = Samples<int16_t>(4 * 3 * 5 * 2, 6, false);
    WriteBytes(Path("series.nrrd"), "NRRD0004\ntype: short\ndimension: 4\nsizes: 4 3 5 3\n"
                                    "encoding: raw\nendian: little\n\n" + first + rest);
    WriteBytes(Path("first.nrrd"), "NRRD0004\ntype: short\ndimension: 3\nsizes: 4 3 5\n"
                                   "encoding: raw\nendian: little\n\n" + first);
    ImageHeader header;
    ASSERT_EQ(CheckImageFileBeforeReading(Path("series.nrrd"), &header), "");
    // Size and type of one volume are set by hand, without the fourth dimension.
    ScalarVolume volume;
    volume.width = 4;
    volume.height = 3;
    volume.depth = 5;
    volume.type = ComponentType::Int16;
    std::string error;
    ASSERT_TRUE(ReadSamplesDirectly(Path("series.nrrd"), header, 0, &volume, &error)) << error;
    ScalarVolume expected;
    ASSERT_TRUE(ReadVolumeImage(Path("first.nrrd"), &expected, &error)) << error;
    ASSERT_EQ(volume.samples.Size(), expected.samples.Size());
    EXPECT_EQ(std::memcmp(volume.samples.Data(), expected.samples.Data(), expected.samples.Size()), 0);
    EXPECT_EQ(volume.minimum, expected.minimum);
    EXPECT_EQ(volume.maximum, expected.maximum);
}

TEST_F(DirectRead, ShortDataAreRefused)
{
    // 4 x 4 x 4 samples need 64 bytes, but 40 follow the header.
    WriteBytes(Path("short.nrrd"), "NRRD0004\ntype: uchar\ndimension: 3\nsizes: 4 4 4\n"
                                   "encoding: raw\n\n" + std::string(40, '\1'));
    ImageHeader header;
    CheckImageFileBeforeReading(Path("short.nrrd"), &header);
    ScalarVolume volume;
    volume.width = volume.height = volume.depth = 4;
    std::string error;
    EXPECT_FALSE(ReadSamplesDirectly(Path("short.nrrd"), header, 1, &volume, &error));
    EXPECT_EQ(error, "is truncated: it holds 40 of the 64 bytes of image data that its header announces");
    // A refusal leaves no samples behind, and the width stays 4 although one halving was asked
    // for.
    EXPECT_EQ(volume.samples.Size(), 0u);
    EXPECT_EQ(volume.width, 4u);
}

}  // namespace
