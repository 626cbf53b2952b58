// Volume image files: real NIfTI, NRRD, MetaImage and DICOM files written by ITK's writers and
// read back, the display axes of direction matrices, the texels against the ".vt" block, the
// range mapping and every refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gdcmAnonymizer.h"
#include "gdcmReader.h"
#include "gdcmWriter.h"
#include "itkGDCMImageIO.h"
#include "itkImage.h"
#include "itkImageFileWriter.h"
#include "itkMetaDataObject.h"
#include "itkNiftiImageIO.h"
#include "itkRGBPixel.h"

#include "Downsample.h"
#include "TexelBlock.h"
#include "VolumeDescription.h"
#include "ImagePaths.h"
#include "ImageReaderClient.h"
#include "VolumeImageFile.h"

namespace
{

// ---------------------------------------------------------------------------
// Writing test files
// ---------------------------------------------------------------------------

struct Geometry
{
    // Spacing in millimetres for index axes 0, 1 and 2, whereas the origin below is a point in L,
    // P, S. MakeImage reads entries up to its own dimension only, so a 2D image takes the first
    // two.
    std::array<double, 3> spacing{{1.0, 1.0, 1.0}};
    // Rows are the physical axes L, P, S and columns the index axes, so direction[r][c] is the
    // part of index axis c along physical axis r. Storing R, A, S therefore means -1 at [0][0] and
    // [1][1].
    double direction[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    std::array<double, 3> origin{{0.0, 0.0, 0.0}};
};

// Builds an ITK image whose first index runs fastest in `values`. The geometry covers three axes;
// a fourth one gets spacing 1, origin 0 and its own unit direction. `values` must hold exactly the
// product of `size`, since the copy at the end checks neither side.
template <typename Pixel, unsigned D>
typename itk::Image<Pixel, D>::Pointer MakeImage(const std::array<size_t, D>& size,
                                                 const std::vector<Pixel>& values,
                                                 const Geometry& geometry = Geometry())
{
    using Image = itk::Image<Pixel, D>;
    typename Image::Pointer image = Image::New();
    typename Image::SizeType extent;
    typename Image::SpacingType spacing;
    typename Image::PointType origin;
    typename Image::DirectionType direction;
    // The loop below writes only rows and columns under 3. For a 4D image the last row and column
    // must already be those of the identity, or the matrix would be singular and ITK would refuse
    // it.
    direction.SetIdentity();
    for (unsigned i = 0; i < D; ++i)
    {
        extent[i] = size[i];
        spacing[i] = i < 3 ? geometry.spacing[i] : 1.0;
        origin[i] = i < 3 ? geometry.origin[i] : 0.0;
        for (unsigned j = 0; j < D && i < 3; ++j)
            if (j < 3)
                direction[i][j] = geometry.direction[i][j];
    }
    image->SetRegions(extent);
    image->SetSpacing(spacing);
    image->SetOrigin(origin);
    image->SetDirection(direction);
    image->Allocate();
    // Allocate sizes the buffer from the regions set above, so the order of these calls matters. A
    // longer `values` would write past the buffer, and a shorter one would leave samples unset.
    std::copy(values.begin(), values.end(), image->GetBufferPointer());
    return image;
}

// Writes with the writer that the file name selects, or with `io`.
template <typename Image>
bool Write(const typename Image::Pointer& image, const std::string& path,
           itk::ImageIOBase* io = nullptr)
{
    // ITK reports failures by exception. Here one becomes a recorded test failure plus false, so
    // callers that ignore the result, as several rows of the refusal table do, still fail the
    // test.
    try
    {
        auto writer = itk::ImageFileWriter<Image>::New();
        writer->SetInput(image);
        writer->SetFileName(path);
        // Passing an object is needed where the settings live on the ImageIO itself, such as the
        // NIfTI rescale or the kept DICOM UIDs. A writer left to choose its own object would not
        // have them.
        if (io != nullptr)
            writer->SetImageIO(io);
        writer->Update();
        return true;
    }
    catch (const itk::ExceptionObject& e)
    {
        ADD_FAILURE() << "writing " << path << ": " << e.GetDescription();
        return false;
    }
}

// The extension in `path` picks the format. ".hdr" also makes an ".img", and ".mhd" and ".nhdr"
// put the samples into a data file of their own, which the refusal tests then cut or remove.
template <typename T>
bool WriteVolume(const std::string& path, const std::array<size_t, 3>& size,
                 const std::vector<T>& values, const Geometry& geometry = Geometry())
{
    return Write<itk::Image<T, 3>>(MakeImage<T, 3>(size, values, geometry), path);
}

// Binary mode and the string's own length keep zero bytes and line ends as given, which the
// hand-made headers need. A failed write is not reported here.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// One slice of a DICOM series: `values` are physical values, which the writer stores
// through the inverse of the rescale.
struct DicomSlice
{
    uint32_t width = 6;
    uint32_t height = 4;
    // Becomes the third coordinate of the image origin, and so the slice position by which a
    // series is sorted and its slice distance found.
    double z = 0.0;
    // The Series Instance UID: slices that share it belong together, whatever their files are
    // called. The study UID is the same for all slices that WriteDicomSlice makes.
    std::string series = "1.2.826.0.1.3680043.9.7.1";
    int instance = 1;
    // Slope and intercept are text because DICOM holds decimal numbers as strings; they go into
    // the tags exactly as written here.
    std::string slope = "1";
    std::string intercept = "0";
    std::string thickness;  // Slice Thickness, when not empty
    std::string description;  // Series Description, when not empty
};

// `values` needs width x height entries, and each has to give a whole number that fits the stored
// type once the rescale is undone. With slope 2 and intercept -1024, the physical value -900 is
// stored as (-900 + 1024) / 2 = 62.
bool WriteDicomSlice(const std::string& path, const DicomSlice& slice,
                     const std::vector<int16_t>& values)
{
    Geometry geometry;
    // The two in-plane spacings differ, so a reader that swapped rows and columns would fail the
    // spacing checks. The third value belongs to a single slice; the series tests expect the
    // distance between positions instead, for example 2.5.
    geometry.spacing = {0.7, 0.8, 1.0};
    geometry.origin = {-10.0, 20.0, slice.z};
    auto image = MakeImage<int16_t, 3>({slice.width, slice.height, 1}, values, geometry);
    // The GDCM writer takes its tags from this dictionary, under keys of the form "group|element"
    // in hexadecimal. They must be in place before Write runs.
    itk::MetaDataDictionary& tags = image->GetMetaDataDictionary();
    itk::EncapsulateMetaData<std::string>(tags, "0008|0060", "CT");
    itk::EncapsulateMetaData<std::string>(tags, "0028|0004", "MONOCHROME2");
    itk::EncapsulateMetaData<std::string>(tags, "0020|000d", "1.2.826.0.1.3680043.9.7");
    itk::EncapsulateMetaData<std::string>(tags, "0020|000e", slice.series);
    itk::EncapsulateMetaData<std::string>(tags, "0020|0013", std::to_string(slice.instance));
    itk::EncapsulateMetaData<std::string>(tags, "0028|1053", slice.slope);
    itk::EncapsulateMetaData<std::string>(tags, "0028|1052", slice.intercept);
    // An empty thickness leaves the tag out of the dictionary rather than adding an empty value.
    // The case of a series with neither positions nor thickness builds on that.
    if (!slice.thickness.empty())
        itk::EncapsulateMetaData<std::string>(tags, "0018|0050", slice.thickness);
    if (!slice.description.empty())
        itk::EncapsulateMetaData<std::string>(tags, "0008|103e", slice.description);
    auto io = itk::GDCMImageIO::New();
    // Without this the writer makes new UIDs of its own. Each slice gets a new ImageIO here, so
    // the slices would then no longer share one series.
    io->KeepOriginalUIDOn();
    return Write<itk::Image<int16_t, 3>>(image, path, io);
}

// A second series of 7 x 5 x 3 slices at z = 40, 41, 42, in files prefix0 to prefix2.
void WriteOtherSeries(const std::string& prefix)
{
    // ASSERT_TRUE leaves only this helper, not the test that called it; the failure is recorded,
    // but the caller goes on.
    for (int z = 0; z < 3; ++z)
    {
        // The instance number keeps its default of 1 in all three files, so the position alone can
        // order them. Each slice is filled with its own number, which makes 2 the largest value of
        // the series.
        DicomSlice other;
        other.width = 7;
        other.height = 5;
        other.z = 40.0 + z;
        other.series = "1.2.826.0.1.3680043.9.7.2";
        ASSERT_TRUE(WriteDicomSlice(prefix + std::to_string(z), other,
                                    std::vector<int16_t>(35, int16_t(z))));
    }
}

// A negative `keep` counts from the end of the file and a positive one from its start: -40 drops
// the last 40 bytes, 100 leaves the first 100. The function returns nothing because ASSERT_EQ
// needs that.
void Truncate(const std::string& path, long keep)
{
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    ASSERT_EQ(truncate(path.c_str(), keep < 0 ? status.st_size + keep : keep), 0);
}

// A NIfTI-2 header (540 bytes, then 4 bytes of extension flags) and 2 x 2 x 2 int16 samples.
std::string Nifti2File()
{
    // Zero bytes serve for the fields not set below, among them the qform and sform codes, and for
    // the 16 bytes of samples: 8 samples of 2 bytes each.
    std::string bytes(544 + 16, '\0');
    const auto put = [&](size_t at, const void* value, size_t size)
    { std::memcpy(&bytes[at], value, size); };
    const int32_t header = 540;
    const int16_t datatype = 4, bitpix = 16;
    // The first entry is the number of dimensions and the sizes follow. The depth thus lies at
    // byte 16 + 3 * 8 = 40, which the refusal test overwrites with 1 to get a flat image.
    const int64_t dims[8] = {3, 2, 2, 2, 1, 1, 1, 1};
    const double pixdim[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    const int64_t offset = 544;
    const double scale[2] = {1.0, 0.0};
    // A reader tells the two NIfTI versions apart by this size, 540 against 348, and by the magic
    // text right after it.
    put(0, &header, 4);
    put(4, "n+2\0\r\n\032\n", 8);
    put(12, &datatype, 2);
    put(14, &bitpix, 2);
    put(16, dims, sizeof dims);
    put(104, pixdim, sizeof pixdim);
    // The offset of the samples, 544, is the header plus its 4 extension bytes. The two doubles
    // after it are slope 1 and intercept 0, so the samples count as stored.
    put(168, &offset, 8);
    put(176, scale, sizeof scale);
    return bytes;
}

// ---------------------------------------------------------------------------
// Volumes built here
// ---------------------------------------------------------------------------

template <typename T>
ScalarVolume MakeVolume(uint32_t w, uint32_t h, uint32_t d, ComponentType type,
                        const std::vector<T>& values, std::array<double, 3> spacing = {1, 1, 1})
{
    // Nothing checks that `type` names the C++ type T or that w x h x d equals the number of
    // values; the caller must see to both. Slope and intercept keep their defaults, which leave
    // the values as stored.
    ScalarVolume v;
    v.width = w;
    v.height = h;
    v.depth = d;
    v.type = type;
    // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
    // form.
    EXPECT_TRUE(v.samples.Allocate(values.size() * sizeof(T)));
    std::memcpy(v.samples.Data(), values.data(), values.size() * sizeof(T));
    for (int i = 0; i < 3; ++i)
        v.spacing[i] = spacing[i];
    // The range is that of the values as they stand now. A caller that changes slope or intercept
    // afterwards must call this again, or the mapping to bytes would use the old range.
    UpdateValueRange(&v);
    return v;
}

// One filled block with what is needed to check it: the layout that places a texel in memory, the
// bytes themselves and the count of samples per byte value.
struct Block
{
    TexelLayout layout;
    // Four bytes per texel: the value byte first, then the encoded normal in G, B and A.
    std::vector<uint8_t> texels;
    uint32_t histogram[256];
};

// The layout takes the dimensions in display order, not the file's, since the map may exchange
// axes. The histogram is handed over unset, so FillTexelsFromScalars itself has to clear it.
Block Fill(const ScalarVolume& volume, const AxisMap& map)
{
    const std::array<uint32_t, 3> size = DisplayDimensions(volume, map);
    Block block;
    block.layout = MakeTexelLayout(size[0], size[1], size[2]);
    // Zeroed so that bytes which a fill leaves alone are equal in two blocks; the tests compare
    // whole blocks, not just their texels.
    block.texels.assign(block.layout.BlockBytes(), 0);
    FillTexelsFromScalars(volume, map, block.layout, block.texels.data(), block.histogram);
    return block;
}

// The pointer reaches into the block's own vector and lasts only as long as that. At x = 0 it also
// starts a whole row of 4 x width bytes, which the slab test copies in one go.
const uint8_t* TexelAt(const Block& block, uint32_t x, uint32_t y, uint32_t z)
{
    return &block.texels[block.layout.TexelOffset(x, y, z)];
}

// G, B, A of a gradient, written out with the ".vt" block's float arithmetic.
std::array<uint8_t, 3> ReferenceNormal(float gx, float gy, float gz)
{
    // The code points against the gradient and cuts off fractions. A gradient of (3, 1.5, 0) has
    // length 3.354, giving 127 x (1 - 0.894) = 13.4, so 13, then 70 for 127 x (1 - 0.447), and 127
    // for the zero part.
    const float length = std::sqrt(gx * gx + gy * gy + gz * gz);
    // A flat neighbourhood has no direction, and dividing by its zero length would give NaN. 127
    // is also what a single zero component encodes to.
    if (length == 0.0f)
        return {127, 127, 127};
    const auto encode = [&](float g)
    { return static_cast<uint8_t>(static_cast<int>(127.0f * (-(g / length) + 1.0f))); };
    return {encode(gx), encode(gy), encode(gz)};
}

// An empty string means equal. Both sides must hold at least `size` bytes. The texel number counts
// groups of four from the start of memory, so byte 9 reads as texel 2 byte 1; it is no coordinate.
std::string FirstDifference(const std::vector<uint8_t>& a, const uint8_t* b, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (a[i] != b[i])
            return "texel " + std::to_string(i / 4) + " byte " + std::to_string(i % 4) + ": " +
                   std::to_string(a[i]) + " != " + std::to_string(b[i]);
    return "";
}

// Relies on a default AxisMap keeping the order of the axes and flipping none. Volumes built in
// display order need exactly that.
AxisMap IdentityMap()
{
    return AxisMap();
}

// ---------------------------------------------------------------------------
// Fixture: a fresh folder per test
// ---------------------------------------------------------------------------

class ImageFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's real name over the six X's, so this must be an array that
        // can be changed and not a pointer to a literal.
        char pattern[] = "/tmp/halcosa-image-files-XXXXXX";
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty folder name.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // The overload with an error code reports a problem instead of throwing, so cleaning up
        // cannot turn into a failure of the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    // Makes missing parents as well and accepts a folder that is already there, so a nested name
    // such as "two series/sub" works in one call.
    std::string MakeFolder(const std::string& name) const
    {
        std::filesystem::create_directories(Path(name));
        return Path(name);
    }

    // Without a separator at its end, which Path adds.
    std::string folder;
};

// Reads a file that must load; the message of a refusal goes into the failure.
ScalarVolume MustRead(const std::string& path)
{
    // A refusal is a non-fatal failure, so the caller goes on with the volume it gets back. Checks
    // that index into the samples should therefore test the dimensions first, as the tests do with
    // ASSERT_EQ on the depth.
    ScalarVolume volume;
    std::string error;
    EXPECT_TRUE(ReadVolumeImage(path, &volume, &error)) << path << ": " << error;
    return volume;
}

// Copies the samples as stored, with no rescale, and trusts the caller on the type. If the buffer
// is too small for T, after a failed read for example, the result stays zero instead of reading
// past the end, and the comparison then shows the difference.
template <typename T>
std::vector<T> SamplesOf(const ScalarVolume& v)
{
    std::vector<T> values(size_t(v.width) * v.height * v.depth);
    if (v.samples.Size() >= values.size() * sizeof(T))
        std::memcpy(values.data(), v.samples.Data(), values.size() * sizeof(T));
    return values;
}

// Values of every kind for a type, on a 5 x 4 x 3 volume: both extremes, zero, and a pattern.
template <typename T>
std::vector<T> TypeValues()
{
    // 60 is 5 x 4 x 3. The integer pattern stays within 0 .. 49, which fits even int8. The
    // floating one runs from -25 to 48.75 in steps of 1.25, which float holds exactly, so an exact
    // comparison is fair.
    std::vector<T> values(60);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<T>(std::is_floating_point<T>::value ? (double(i) - 20.0) * 1.25
                                                                    : double(i % 50));
    // lowest() and not min(), because min() of a floating type is its smallest positive number.
    // With this and the maximum below, the expected value range is the whole range of the type.
    values[7] = std::numeric_limits<T>::lowest();
    values[33] = std::numeric_limits<T>::max();
    values[41] = T(0);
    return values;
}

// Writes the pattern through ITK, reads it back through the program's reader and demands the exact
// samples, type and range. The template argument and `type` must name the same sample type.
template <typename T>
void CheckTypeReadBack(const std::string& path, ComponentType type, const char* format)
{
    const std::vector<T> values = TypeValues<T>();
    Geometry geometry;
    // Three different spacings, each exact in single precision, so a header that stores floats
    // loses nothing and exchanged axes would be noticed.
    geometry.spacing = {0.5, 1.25, 3.0};
    ASSERT_TRUE(WriteVolume<T>(path, {5, 4, 3}, values, geometry));
    const ScalarVolume v = MustRead(path);
    EXPECT_EQ(v.width, 5u);
    EXPECT_EQ(v.height, 4u);
    EXPECT_EQ(v.depth, 3u);
    EXPECT_EQ(v.type, type) << ComponentTypeName(v.type);
    EXPECT_EQ(v.format, format);
    EXPECT_EQ(v.volumeCount, 1u);
    // A file without a rescale must come back with the neutral one; otherwise the exact sample
    // comparison below would pass while the physical values were off.
    EXPECT_EQ(v.slope, 1.0);
    EXPECT_EQ(v.intercept, 0.0);
    EXPECT_TRUE(SamplesOf<T>(v) == values);
    // Each extreme, up to 4294967295 for uint32, is exact in a double, so equality is the right
    // test here.
    EXPECT_EQ(v.minimum, double(std::numeric_limits<T>::lowest()));
    EXPECT_EQ(v.maximum, double(std::numeric_limits<T>::max()));
    EXPECT_DOUBLE_EQ(v.spacing[0], 0.5);
    EXPECT_DOUBLE_EQ(v.spacing[1], 1.25);
    EXPECT_DOUBLE_EQ(v.spacing[2], 3.0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

TEST_F(ImageFiles, EveryTypeInEveryFormatReadsBackExactly)
{
    // ".hdr" and ".mhd" stand for headers whose samples lie in a second file; the other four keep
    // everything in one.
    const struct
    {
        const char* extension;
        const char* format;
    } formats[] = {{".nii", "NIfTI"}, {".nii.gz", "NIfTI"},  {".hdr", "NIfTI"},
                   {".nrrd", "NRRD"}, {".mha", "MetaImage"}, {".mhd", "MetaImage"}};
    for (const auto& f : formats)
    {
        SCOPED_TRACE(f.extension);
        // Names differ between formats by extension only, so u8.nii, u8.nii.gz and u8.hdr end up
        // side by side in one folder. Each must still give its own samples.
        const auto path = [&](const char* type) { return Path(std::string(type) + f.extension); };
        CheckTypeReadBack<uint8_t>(path("u8"), ComponentType::UInt8, f.format);
        CheckTypeReadBack<int8_t>(path("i8"), ComponentType::Int8, f.format);
        CheckTypeReadBack<uint16_t>(path("u16"), ComponentType::UInt16, f.format);
        CheckTypeReadBack<int16_t>(path("i16"), ComponentType::Int16, f.format);
        CheckTypeReadBack<uint32_t>(path("u32"), ComponentType::UInt32, f.format);
        CheckTypeReadBack<int32_t>(path("i32"), ComponentType::Int32, f.format);
        CheckTypeReadBack<float>(path("f32"), ComponentType::Float32, f.format);
        CheckTypeReadBack<double>(path("f64"), ComponentType::Float64, f.format);
    }
}

TEST_F(ImageFiles, OriginIsReadAndFollowsHalving)
{
    // 8 x 6 x 4 samples stored R, A, S (as many NIfTI files are), 0.5 x 1 x 2 mm, the first
    // sample's centre at (10, -20, 30) mm in LPS.
    Geometry geometry;
    // Three different spacings and an origin with different coordinates make a mixed-up axis or
    // sign visible in the numbers below.
    geometry.spacing = {0.5, 1.0, 2.0};
    geometry.direction[0][0] = -1.0;
    geometry.direction[1][1] = -1.0;
    geometry.origin = {10.0, -20.0, 30.0};
    const std::vector<int16_t> values(8 * 6 * 4, 7);
    for (const char* name : {"origin.nii", "origin.nrrd", "origin.mha"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WriteVolume<int16_t>(Path(name), {8, 6, 4}, values, geometry));
        ScalarVolume volume;
        std::string error;
        ASSERT_TRUE(ReadVolumeImage(Path(name), &volume, &error)) << error;
        // The origin has to come back in LPS from all three formats, although NIfTI itself counts
        // towards R, A, S. The tolerance leaves room for headers that hold single precision.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(volume.origin[i], geometry.origin[i], 1e-4);

        // Halved once while read (a budget below the whole), and once more afterwards: the
        // first sample then stands for blocks of 2, then of 4, whose centres lie 1.5 spacings
        // further along each index axis.
        const uint64_t budget = LoadPeakBytes(8, 6, 4, 2, false, 1);
        ScalarVolume halved;
        ASSERT_TRUE(ReadVolumeImage(Path(name), &halved, &error, nullptr, budget)) << error;
        // The expected origin counts two halvings in all. Had the budget led to none or to two
        // while reading, the one below would give blocks of another size.
        ASSERT_EQ(halved.readHalvings, 1u);
        ASSERT_EQ(DownsampleVolume(&halved, 1, nullptr), DownsampleStatus::Ok);
        // A block of 4 samples has its centre at (0 + 1 + 2 + 3) / 4 = 1.5 spacings. The first two
        // axes run towards R and A, against L and P, hence the minus signs: (9.25, -21.5, 33).
        const double expected[3] = {10.0 - 1.5 * 0.5, -20.0 - 1.5 * 1.0, 30.0 + 1.5 * 2.0};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(halved.origin[i], expected[i], 1e-4);
    }
}

TEST_F(ImageFiles, EachNiftiFileReadsItselfBesideItsNamesakes)
{
    // The toolkit's NIfTI library, asked for "x.nii.gz", reads an "x.nii" beside it when there
    // is one; each file must give its own samples.
    const struct
    {
        const char* name;
        int16_t value;
    } files[] = {{"x.nii", 100}, {"x.nii.gz", 200}, {"x.hdr", 300}};
    // All three files must exist before the first is read, since the mix-up can only happen while
    // a namesake lies beside the file asked for.
    for (const auto& f : files)
        ASSERT_TRUE(WriteVolume<int16_t>(Path(f.name), {3, 2, 2}, std::vector<int16_t>(12, f.value),
                                         Geometry()));
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(SamplesOf<int16_t>(MustRead(Path(f.name))) ==
                    std::vector<int16_t>(12, f.value));
    }
}

TEST_F(ImageFiles, NiftiRescaleIsAppliedOnce)
{
    // Holds both ends of int16, so the rescaled values, -65546 to 65524, no longer fit the stored
    // type. A reader that wrote them back into int16 would be caught.
    const std::vector<int16_t> stored = {-3, 0, 1, 7, 100, -200, 32767, -32768};
    auto image = MakeImage<int16_t, 3>({2, 2, 2}, stored);
    auto io = itk::NiftiImageIO::New();
    io->SetRescaleSlope(2.0);
    io->SetRescaleIntercept(-10.0);
    ASSERT_TRUE((Write<itk::Image<int16_t, 3>>(image, Path("scaled.nii"), io)));

    const ScalarVolume v = MustRead(Path("scaled.nii"));
    // These two tell what the file says. The check on PhysicalValue is the one that catches a
    // double rescale: stored 7 must give 2 x 7 - 10 = 4, and a second pass would make it -2.
    EXPECT_EQ(v.fileSlope, 2.0);
    EXPECT_EQ(v.fileIntercept, -10.0);
    for (size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(PhysicalValue(v, i), 2.0 * stored[i] - 10.0) << "sample " << i;
    EXPECT_EQ(v.minimum, 2.0 * -32768 - 10.0);
    EXPECT_EQ(v.maximum, 2.0 * 32767 - 10.0);
}

// Spacing that a file gives as zero, negative or not a number is read as 1.
TEST_F(ImageFiles, UnusableSpacingReadsAsOne)
{
    // Eight uint8 samples, exactly what 2 x 2 x 2 needs, so that only the spacing is unusual about
    // these files.
    const std::string samples(8, '\1');
    // The blank line ends an NRRD header and the raw samples start right behind it, so the two
    // line ends after the encoding must stay.
    WriteBytes(Path("spacing.nrrd"), "NRRD0004\ntype: uint8\ndimension: 3\nsizes: 2 2 2\n"
                                     "spacings: 1.5 -2 nan\nencoding: raw\n\n" +
                                         samples);
    // ElementDataFile has to be the last line of a MetaImage header: LOCAL says that the samples
    // follow directly after it.
    WriteBytes(Path("spacing.mha"), "ObjectType = Image\nNDims = 3\nDimSize = 2 2 2\n"
                                    "ElementSpacing = 0 -2 2.5\nElementType = MET_UCHAR\n"
                                    "ElementDataFile = LOCAL\n" +
                                        samples);
    // Each axis is judged by itself: 1.5 and 2.5 are kept although their neighbours in the same
    // line are replaced.
    const struct
    {
        const char* name;
        double spacing[3];
    } rows[] = {{"spacing.nrrd", {1.5, 1.0, 1.0}}, {"spacing.mha", {1.0, 1.0, 2.5}}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const ScalarVolume v = MustRead(Path(row.name));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(v.spacing[i], row.spacing[i]) << "axis " << i;
    }
}

TEST_F(ImageFiles, FourDimensionalFileLoadsItsFirstVolume)
{
    // Three volumes of 4 x 5 x 6 = 120 samples. The value is 1000 x volume + index, so the volumes
    // hold 0 .. 119, 1000 .. 1119 and 2000 .. 2119, and a sample tells where it came from.
    std::vector<int16_t> values(4 * 5 * 6 * 3);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = int16_t(1000 * (i / 120) + i % 120);
    for (const char* name : {"four.nii", "four.nii.gz", "four.nrrd", "four.mha"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE((Write<itk::Image<int16_t, 4>>(MakeImage<int16_t, 4>({4, 5, 6, 3}, values),
                                                   Path(name))));
        const ScalarVolume v = MustRead(Path(name));
        // volumeCount tells how many volumes the file has, not how many were loaded; the samples
        // and the dimensions cover the first alone.
        EXPECT_EQ(v.volumeCount, 3u);
        EXPECT_EQ(v.width * v.height * v.depth, 120u);
        EXPECT_TRUE(SamplesOf<int16_t>(v) ==
                    std::vector<int16_t>(values.begin(), values.begin() + 120));
        // The range must come from the loaded volume too. Taken over the whole file, the maximum
        // would be 2119.
        EXPECT_EQ(v.maximum, 119.0);
    }
}

// ---------------------------------------------------------------------------
// DICOM series
// ---------------------------------------------------------------------------

// Two series in one folder, file names in an order unlike the slice positions: any file of a
// series loads that series alone, sorted by position, with its rescale kept or applied.
TEST_F(ImageFiles, DicomSeriesLoadsSortedByPosition)
{
    // Each row is a rescale as written and the form expected in memory. One integer rescale shared
    // by the slices is kept beside the int16 samples. With an intercept per slice no single pair
    // fits, so the samples are held as physical values in Float64 with slope 1 and intercept 0.
    const struct
    {
        const char* name;
        std::string slope, intercept;
        ComponentType type;  // as held: the stored type for integer rescale
        double heldSlope, heldIntercept;
        bool perSlice;  // the second slice has its own intercept
    } rows[] = {
        {"no rescale", "1", "0", ComponentType::Int16, 1, 0, false},
        {"CT intercept", "1", "-1024", ComponentType::Int16, 1, -1024, false},
        {"integer slope", "2", "-1024", ComponentType::Int16, 2, -1024, false},
        {"intercept per slice", "1", "-1024", ComponentType::Float64, 1, 0, true},
    };
    // The files sorted by name would give the slices in the order 3, 0, 4, 1, 2, so a reader that
    // went by names would fail.
    const int order[5] = {3, 0, 4, 1, 2};  // slice index of file IM0, IM1, ...
    int row = 0;
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        const std::string dir = MakeFolder("series" + std::to_string(row++));
        std::vector<std::vector<int16_t>> physical(5);
        for (int k = 0; k < 5; ++k)
        {
            const int z = order[k];
            DicomSlice slice;
            slice.z = 5.0 + 2.5 * z;
            // Follows the position and not the file name, so both orders that a reader may find in
            // the tags agree with each other.
            slice.instance = z + 1;
            slice.slope = r.slope;
            slice.intercept = r.perSlice && z == 1 ? "-1000" : r.intercept;
            physical[z].resize(24);
            // Writing n for 100 x z + i, the value 2n - 900 is even, so slope 2 with intercept
            // -1024 gives the whole number n + 62. The step of 100 per slice leaves no value in
            // two slices, so a wrong order cannot go unnoticed.
            for (size_t i = 0; i < 24; ++i)
                physical[z][i] = int16_t(2 * (100 * z + int(i)) - 900);
            ASSERT_TRUE(WriteDicomSlice(dir + "/IM" + std::to_string(k), slice, physical[z]));
        }
        // Another series in the same folder, of another size.
        WriteOtherSeries(dir + "/other");

        // IM2 holds slice 4, the last by position. The series must load whole and from its lowest
        // slice even when another of its files is named.
        const ScalarVolume v = MustRead(dir + "/IM2");
        EXPECT_EQ(v.format, "DICOM");
        EXPECT_EQ(v.width, 6u);
        EXPECT_EQ(v.height, 4u);
        ASSERT_EQ(v.depth, 5u);
        EXPECT_EQ(v.sliceFiles, 5u);
        EXPECT_EQ(v.type, r.type) << ComponentTypeName(v.type);
        EXPECT_EQ(v.slope, r.heldSlope);
        EXPECT_EQ(v.intercept, r.heldIntercept);
        EXPECT_NEAR(v.spacing[0], 0.7, 1e-9);
        EXPECT_NEAR(v.spacing[1], 0.8, 1e-9);
        // 2.5 is the distance between the slice positions; the spacing of 1 that WriteDicomSlice
        // gives the single image must not win.
        EXPECT_NEAR(v.spacing[2], 2.5, 1e-9);
        EXPECT_NEAR(v.direction[2][2], 1.0, 1e-9);
        // Compared as physical values, so the same check serves the rows that keep the rescale and
        // the row that has it applied.
        for (uint32_t z = 0; z < 5; ++z)
            for (uint32_t i = 0; i < 24; ++i)
                ASSERT_EQ(PhysicalValue(v, 24 * z + i), physical[z][i])
                    << "slice " << z << " sample " << i;
        EXPECT_EQ(v.minimum, -900.0);
        // The largest n is 100 x 4 + 23 = 423, giving -54. The other series, with values 0 to 2,
        // would raise this maximum if its slices got in.
        EXPECT_EQ(v.maximum, 2.0 * 423 - 900);

        // The same folder asked through a file of the other series gives that series, with its own
        // size and its own three slices.
        const ScalarVolume other = MustRead(dir + "/other1");
        EXPECT_EQ(other.width, 7u);
        EXPECT_EQ(other.depth, 3u);
        EXPECT_EQ(other.maximum, 2.0);
    }
}

// A multi-frame DICOM file is a volume of its own; ITK applies its rescale.
TEST_F(ImageFiles, DicomSeriesWithoutPositionsTakesItsSliceThickness)
{
    // Slices whose Image Position (Patient) was taken out: their distance is the thickness,
    // and the note says where it came from.
    for (const char* thickness : {"2.5", ""})
    {
        SCOPED_TRACE(std::string("thickness ") + thickness);
        // The thickness is part of the folder name, so the two runs do not find each other's
        // slices.
        const std::string dir = MakeFolder(std::string("unplaced") + thickness);
        for (int z = 0; z < 4; ++z)
        {
            DicomSlice slice;
            // The positions are first written 3 mm apart and then removed. If one were still
            // found, the spacing would be 3 and match neither expected value.
            slice.z = 3.0 * z;
            slice.instance = z + 1;
            slice.thickness = thickness;
            const std::string file = dir + "/IM" + std::to_string(z);
            ASSERT_TRUE(WriteDicomSlice(file, slice, std::vector<int16_t>(24, int16_t(z))));
            // GDCM reads the file into memory, the anonymizer takes the tag out of that copy, and
            // the writer puts the result back under the same name. The position has to be removed
            // this way because the ITK writer derives it from the image origin.
            gdcm::Reader reader;
            reader.SetFileName(file.c_str());
            ASSERT_TRUE(reader.Read());
            gdcm::Anonymizer anonymizer;
            anonymizer.SetFile(reader.GetFile());
            anonymizer.Remove(gdcm::Tag(0x0020, 0x0032));
            gdcm::Writer writer;
            writer.SetFile(reader.GetFile());
            writer.SetFileName(file.c_str());
            ASSERT_TRUE(writer.Write());
        }
        // The order of the slices is not checked here, only their number, their distance and the
        // note on where the distance came from.
        const ScalarVolume volume = MustRead(dir + "/IM0");
        EXPECT_EQ(volume.depth, 4u);
        if (*thickness != '\0')
        {
            EXPECT_DOUBLE_EQ(volume.spacing[2], 2.5);
            EXPECT_EQ(volume.note, "no slice positions; slice spacing 2.5 mm from Slice Thickness");
        }
        else
        {
            EXPECT_DOUBLE_EQ(volume.spacing[2], 1.0);
            EXPECT_EQ(volume.note, "no slice positions or thickness; 1 mm between slices assumed");
        }
    }
}

// The same 3 x 4 x 5 int16 volume as NIfTI-1, read by the image library, and as NIfTI-2, read
// by the program itself: the same samples, spacing, rescale and direction, for a qform and for
// an sform that turns and flips the axes.
TEST_F(ImageFiles, NiftiTwoReadsAsTheSameNiftiOne)
{
    // The first entry is a sign for the qform's third axis, not a size; the three spacings follow
    // it.
    const float pixdim[4] = {-1.0f, 0.5f, 0.75f, 2.0f};  // qfac -1: the third axis flipped
    // Each row gives one coordinate in R, A, S from the indices i, j, k and an offset: x = 2k +
    // 10, y = -0.5i + 20, z = 0.75j + 30. The column lengths 0.5, 0.75 and 2 match the spacings
    // above, so both ways of placing the volume agree on them.
    const float srow[3][4] = {{0, 0, 2, 10}, {-0.5f, 0, 0, 20}, {0, 0.75f, 0, 30}};
    const float quaternion[3] = {0.0f, 0.0f, 0.70710678f};  // 90 degrees about z
    const float qoffset[3] = {-7.0f, 8.5f, 12.0f};
    std::vector<int16_t> samples(60);
    // Gives values from -100 to 399 that do not simply grow with the index, so exchanged axes show
    // as wrong samples.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(int(i) * 37 % 500 - 100);
    for (const bool useQform : {true, false})
    {
        SCOPED_TRACE(useQform ? "qform" : "sform");
        // Header and 4 extension bytes each: 348 + 4 for NIfTI-1 and 540 + 4 for NIfTI-2. Fields
        // not set below stay zero.
        std::string one(352, '\0'), two(544, '\0');
        const auto put = [](std::string& b, size_t at, const void* v, size_t n)
        { std::memcpy(&b[at], v, n); };
        const int32_t size1 = 348, size2 = 540;
        // The same facts in the types of each version: sizes as 16-bit or 64-bit integers, the
        // sample offset as a float or a 64-bit integer, the rescale as floats or doubles.
        const int16_t dims1[8] = {3, 3, 4, 5, 1, 1, 1, 1}, type = 4, bits = 16;
        const int64_t dims2[8] = {3, 3, 4, 5, 1, 1, 1, 1}, offset2 = 544;
        const float offset1 = 352.0f, slope1[2] = {2.0f, -5.0f};
        const double slope2[2] = {2.0, -5.0};
        // A code of 0 means that the transform is not given. Exactly one of the two is set per
        // pass, so each is tested without the other to fall back on.
        const int16_t q1 = useQform ? 1 : 0, s1 = useQform ? 0 : 1;
        const int32_t q2 = q1, s2 = s1;
        put(one, 0, &size1, 4);
        put(one, 40, dims1, sizeof dims1);
        put(one, 70, &type, 2);
        put(one, 72, &bits, 2);
        put(one, 76, pixdim, sizeof pixdim);
        put(one, 108, &offset1, 4);
        put(one, 112, slope1, sizeof slope1);
        put(one, 252, &q1, 2);
        put(one, 254, &s1, 2);
        put(one, 256, quaternion, sizeof quaternion);
        put(one, 268, qoffset, sizeof qoffset);
        put(one, 280, srow, sizeof srow);
        std::memcpy(&one[344], "n+1\0", 4);
        put(two, 0, &size2, 4);
        std::memcpy(&two[4], "n+2\0\r\n\032\n", 8);
        put(two, 12, &type, 2);
        put(two, 14, &bits, 2);
        put(two, 16, dims2, sizeof dims2);
        for (int i = 0; i < 4; ++i)
        {
            // The float is widened rather than written anew as a double, so both headers carry the
            // very same number and differences can only come from the reading.
            const double d = pixdim[i];
            put(two, 104 + 8 * i, &d, 8);
        }
        put(two, 168, &offset2, 8);
        put(two, 176, slope2, sizeof slope2);
        put(two, 344, &q2, 4);
        put(two, 348, &s2, 4);
        // Quaternion parts start at byte 352, offsets at 376 and the matrix rows at 400. A row is
        // four doubles, or 32 bytes, so the entry in row 1, column 3 lies at 400 + 32 + 24 = 456.
        for (int i = 0; i < 3; ++i)
        {
            const double q = quaternion[i];
            put(two, 352 + 8 * i, &q, 8);
            const double o = qoffset[i];
            put(two, 376 + 8 * i, &o, 8);
            for (int j = 0; j < 4; ++j)
            {
                const double r = srow[i][j];
                put(two, 400 + 32 * i + 8 * j, &r, 8);
            }
        }
        const std::string data(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
        WriteBytes(Path("one.nii"), one + data);
        WriteBytes(Path("two.nii"), two + data);
        // The NIfTI-1 reading is the measure for the other one. What both got wrong in the same
        // way would not show here.
        const ScalarVolume library = MustRead(Path("one.nii"));
        const ScalarVolume own = MustRead(Path("two.nii"));
        EXPECT_EQ(own.format, "NIfTI");
        ASSERT_EQ(own.width, library.width);
        ASSERT_EQ(own.height, library.height);
        ASSERT_EQ(own.depth, library.depth);
        for (uint64_t i = 0; i < samples.size(); ++i)
            EXPECT_EQ(PhysicalValue(own, i), PhysicalValue(library, i)) << i;
        EXPECT_EQ(own.minimum, library.minimum);
        EXPECT_EQ(own.maximum, library.maximum);
        for (int c = 0; c < 3; ++c)
        {
            // Geometry is compared with a tolerance because the two readers may compute it in
            // different precision; the samples above must agree exactly.
            EXPECT_NEAR(own.spacing[c], library.spacing[c], 1e-6) << c;
            EXPECT_NEAR(own.origin[c], library.origin[c], 1e-4) << c;
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(own.direction[r][c], library.direction[r][c], 1e-6) << r << ", " << c;
        }
    }
}

TEST_F(ImageFiles, MultiFrameDicomLoadsOnItsOwn)
{
    // Six frames of 4 x 5 samples with values from -300 to 533, each different, so a frame out of
    // order would be noticed.
    std::vector<int16_t> values(4 * 5 * 6);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = int16_t(7 * int(i) - 300);
    auto image = MakeImage<int16_t, 3>({4, 5, 6}, values);
    itk::MetaDataDictionary& tags = image->GetMetaDataDictionary();
    itk::EncapsulateMetaData<std::string>(tags, "0008|0060", "CT");
    itk::EncapsulateMetaData<std::string>(tags, "0028|0004", "MONOCHROME2");
    itk::EncapsulateMetaData<std::string>(tags, "0028|1053", "1");
    itk::EncapsulateMetaData<std::string>(tags, "0028|1052", "-1024");
    auto io = itk::GDCMImageIO::New();
    ASSERT_TRUE((Write<itk::Image<int16_t, 3>>(image, Path("frames.dcm"), io)));
    // A slice file in the same folder, which must not join the volume: the depth has to stay 6.
    WriteDicomSlice(Path("stray.dcm"), DicomSlice(), std::vector<int16_t>(24, 0));

    const ScalarVolume v = MustRead(Path("frames.dcm"));
    EXPECT_EQ(v.format, "DICOM");
    EXPECT_EQ(v.depth, 6u);
    // Zero tells a volume that came from one multi-frame file from a series put together out of
    // slice files.
    EXPECT_EQ(v.sliceFiles, 0u);
    EXPECT_EQ(v.fileIntercept, -1024.0);
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(PhysicalValue(v, i), values[i]) << "sample " << i;
}

// The series of a folder as "Open DICOM Folder" lists them: description, modality, size and
// file count each, the first file by position loading that series alone; other files (text,
// a damaged slice, a subfolder) are passed over.
TEST_F(ImageFiles, DicomFolderListsItsSeriesAndEachLoadsByItsFirstFile)
{
    const std::string dir = MakeFolder("two series");
    for (int z = 0; z < 5; ++z)
    {
        DicomSlice slice;
        // The positions run 20, 18, 16, 14, 12, so the last name, IM4, is the first slice.
        slice.z = 20.0 - 2.0 * z;  // the names' order is not the positions'
        slice.instance = z + 1;
        slice.description = "Head\t1.0";
        ASSERT_TRUE(WriteDicomSlice(dir + "/IM" + std::to_string(z), slice,
                                    std::vector<int16_t>(24, int16_t(z))));
    }
    WriteOtherSeries(dir + "/1.2.3.");
    WriteBytes(dir + "/notes.txt", "not an image\n");
    // Carries the DICOM mark at byte 128 and damaged data after it. It passes a check for the mark
    // alone and must then be left out without spoiling the listing.
    WriteBytes(dir + "/broken", std::string(128, '\0') + "DICM" + std::string(10, '\x7f'));
    MakeFolder("two series/sub");

    std::vector<DicomSeriesEntry> series;
    std::string error;
    ASSERT_TRUE(ListDicomSeries(dir, &series, &error)) << error;
    ASSERT_EQ(series.size(), 2u);
    // The order of the list is not prescribed, so the two series are told apart by their
    // description.
    const bool headFirst = series[0].description == "Head 1.0";
    const DicomSeriesEntry& head = series[headFirst ? 0 : 1];
    const DicomSeriesEntry& other = series[headFirst ? 1 : 0];
    EXPECT_EQ(head.description, "Head 1.0") << "a tab within a field becomes a space";
    EXPECT_EQ(head.modality, "CT");
    EXPECT_EQ(head.width, 6u);
    EXPECT_EQ(head.height, 4u);
    EXPECT_EQ(head.depth, 5u);
    EXPECT_EQ(head.files, 5u);
    // Looks for the UID within the text instead of demanding equality, so `uid` may carry more
    // than the tag's value.
    EXPECT_NE(head.uid.find("1.2.826.0.1.3680043.9.7.1"), std::string::npos) << head.uid;
    EXPECT_EQ(other.description, "");
    EXPECT_EQ(other.width, 7u);
    EXPECT_EQ(other.height, 5u);
    EXPECT_EQ(other.depth, 3u);
    EXPECT_EQ(other.files, 3u);
    for (const DicomSeriesEntry& entry : {head, other})
    {
        const ScalarVolume v = MustRead(entry.file);
        EXPECT_EQ(v.width, entry.width);
        EXPECT_EQ(v.depth, entry.depth);
    }
    // The first file is the first slice: the head's IM4 (z = 12) or the slice at z = 40.
    EXPECT_EQ(BaseName(head.file), "IM4");
    EXPECT_EQ(BaseName(other.file), "1.2.3.0");
    // With a separator at the end, the same.
    std::vector<DicomSeriesEntry> again;
    // Exactly two entries again: the added separator must neither hide files nor make them count
    // twice.
    ASSERT_TRUE(ListDicomSeries(dir + "/", &again, &error)) << error;
    EXPECT_EQ(again.size(), 2u);
}

// Folders without DICOM series give an empty list; what is no folder, or cannot be read, is
// refused with a sentence for after its name.
TEST_F(ImageFiles, DicomFolderWithoutSeriesOrUnreadableIsSaidPlainly)
{
    const std::string empty = MakeFolder("empty");
    const std::string others = MakeFolder("others");
    // Many small files that are no DICOM, and a NIfTI file.
    for (int i = 0; i < 3000; ++i)
        WriteBytes(others + "/f" + std::to_string(i), "line " + std::to_string(i) + "\n");
    WriteBytes(others + "/n.nii", Nifti2File());
    // Starts with one entry, so an empty list afterwards proves that the call cleared it and did
    // not merely add nothing.
    std::vector<DicomSeriesEntry> series(1);
    std::string error;
    for (const std::string& dir : {empty, others})
    {
        SCOPED_TRACE(dir);
        ASSERT_TRUE(ListDicomSeries(dir, &series, &error)) << error;
        EXPECT_TRUE(series.empty());
    }
    WriteBytes(Path("file.dcm"), "x");
    // The messages are compared whole. They hold no path, since the caller puts the folder's name
    // in front of them.
    const struct
    {
        std::string path;
        const char* message;
    } refusals[] = {{Path("missing"), "does not exist"},
                    {Path("file.dcm"), "is not a folder"},
                    {"", "does not exist"}};
    for (const auto& r : refusals)
    {
        EXPECT_FALSE(ListDicomSeries(r.path, &series, &error)) << r.path;
        EXPECT_EQ(error, r.message);
    }
    // Permission bits do not stop the superuser, so the case is left out when the tests run as
    // root.
    if (geteuid() != 0)
    {
        const std::string closed = MakeFolder("closed");
        chmod(closed.c_str(), 0);
        EXPECT_FALSE(ListDicomSeries(closed, &series, &error));
        // rfind with position 0 tests for a beginning. The system's own reason follows and is not
        // pinned down.
        EXPECT_EQ(error.rfind("could not be opened: ", 0), 0u) << error;
        // Gives the rights back so that TearDown can open and remove the folder. The checks above
        // are non-fatal, so this line is reached even when they fail.
        chmod(closed.c_str(), 0700);
    }
}

// ---------------------------------------------------------------------------
// Refusals
// ---------------------------------------------------------------------------

TEST_F(ImageFiles, RefusalsSayWhyAndChangeNothing)
{
    // 64 samples of 2 bytes: the 128 bytes of image data that the messages about truncated files
    // name.
    const std::vector<int16_t> cube(4 * 4 * 4, 5);
    const struct
    {
        const char* name;
        // Runs only when its row is reached. It captures the test's variables by reference, which
        // holds because the loop lies within the same function.
        std::function<std::string()> make;  // returns the path to read
        const char* expected;               // the message begins with this
    } rows[] = {
        {"RGB image",
         [&]
         {
             using Rgb = itk::RGBPixel<uint8_t>;
             Write<itk::Image<Rgb, 3>>(MakeImage<Rgb, 3>({3, 3, 3}, std::vector<Rgb>(27)),
                                       Path("rgb.mha"));
             return Path("rgb.mha");
         },
         "has 3 components per voxel; only single-value (scalar) volumes can be shown"},
        {"2D image",
         [&]
         {
             Write<itk::Image<int16_t, 2>>(
                 MakeImage<int16_t, 2>({8, 6}, std::vector<int16_t>(48, 1)), Path("flat.nii"));
             return Path("flat.nii");
         },
         "is a 2D image (8 x 6 samples); only 3D volumes can be shown"},
        {"one slice thick",
         [&]
         {
             // The header says three dimensions here, unlike the row above, so the refusal has to
             // go by the depth of 1 and not by the number of dimensions.
             WriteVolume<int16_t>(Path("thin.nrrd"), {8, 6, 1}, std::vector<int16_t>(48, 1));
             return Path("thin.nrrd");
         },
         "is a 2D image (8 x 6 x 1 samples)"},
        {"lone DICOM slice",
         [&]
         {
             const std::string dir = MakeFolder("lone");
             WriteDicomSlice(dir + "/only", DicomSlice(), std::vector<int16_t>(24, 3));
             return dir + "/only";
         },
         "is a single 2D DICOM slice (6 x 4 samples)"},
        {"truncated .nii",
         [&]
         {
             WriteVolume<int16_t>(Path("cut.nii"), {4, 4, 4}, cube);
             // The samples come last in the file, so 128 - 40 = 88 bytes of them are left.
             Truncate(Path("cut.nii"), -40);
             return Path("cut.nii");
         },
         "is truncated: it holds 88 of the 128 bytes of image data that its header announces"},
        {"truncated .nii.gz",
         [&]
         {
             std::vector<int16_t> noise(cube.size());
             std::mt19937 random(5);
             // Random samples hardly compress, so the 30 bytes cut off reach beyond the gzip
             // trailer into the samples. How many can still be unpacked depends on the compressor,
             // so the expected text stops before the number.
             for (int16_t& value : noise)
                 value = int16_t(random());
             WriteVolume<int16_t>(Path("cut.nii.gz"), {4, 4, 4}, noise);
             Truncate(Path("cut.nii.gz"), -30);
             return Path("cut.nii.gz");
         },
         "is truncated: it holds "},
        {"truncated .img of a .hdr",
         [&]
         {
             WriteVolume<int16_t>(Path("pair.hdr"), {4, 4, 4}, cube);
             // The .img holds samples and no header, so keeping 100 bytes leaves 100 of the 128.
             Truncate(Path("pair.img"), 100);
             return Path("pair.hdr");
         },
         "is truncated: it holds 100 of the 128 bytes"},
        {"truncated .mha",
         [&]
         {
             WriteVolume<int16_t>(Path("cut.mha"), {4, 4, 4}, cube);
             Truncate(Path("cut.mha"), -50);
             return Path("cut.mha");
         },
         "is truncated: it holds 78 of the 128 bytes of image data that its header announces"},
        {".hdr without its .img",
         [&]
         {
             WriteVolume<int16_t>(Path("alone.hdr"), {4, 4, 4}, cube);
             std::remove(Path("alone.img").c_str());
             return Path("alone.hdr");
         },
         "could not be read: its data file alone.img is missing"},
        {".mhd without its data file",
         [&]
         {
             WriteVolume<int16_t>(Path("alone.mhd"), {4, 4, 4}, cube);
             std::remove(Path("alone.raw").c_str());
             return Path("alone.mhd");
         },
         "could not be read: its data file alone.raw is missing"},
        {".nhdr without its data file",
         [&]
         {
             WriteVolume<int16_t>(Path("alone.nhdr"), {4, 4, 4}, cube);
             // Either name may be the data file, depending on whether the writer compressed it, so
             // both are removed; a missing one is no matter.
             std::remove(Path("alone.raw").c_str());
             std::remove(Path("alone.raw.gz").c_str());
             return Path("alone.nhdr");
         },
         "could not be read: couldn't open"},
        {"truncated .nrrd",
         [&]
         {
             WriteVolume<int16_t>(Path("cut.nrrd"), {4, 4, 4}, cube);
             Truncate(Path("cut.nrrd"), -50);
             return Path("cut.nrrd");
         },
         "is truncated: it holds 78 of the 128 bytes of image data that its header announces"},
        {"DICOM slice cut in its header",
         [&]
         {
             const std::string dir = MakeFolder("cut-header");
             for (int z = 0; z < 3; ++z)
             {
                 DicomSlice slice;
                 slice.z = z;
                 WriteDicomSlice(dir + "/s" + std::to_string(z), slice,
                                 std::vector<int16_t>(24, 1));
             }
             // 300 bytes are past the preamble and the mark, 132 bytes together, so the file still
             // looks like DICOM but ends among its first tags.
             Truncate(dir + "/s1", 300);
             return dir + "/s1";
         },
         "could not be read: the image reader stopped on damaged data while "},
        {"DICOM series with a slice cut in its pixel data",
         [&]
         {
             const std::string dir = MakeFolder("cut-pixels");
             for (int z = 0; z < 3; ++z)
             {
                 DicomSlice slice;
                 slice.z = z;
                 WriteDicomSlice(dir + "/s" + std::to_string(z), slice,
                                 std::vector<int16_t>(24, 1));
             }
             // The file asked for is s0, which is whole. The message must name s2 as the one that
             // is cut, or the user would look in the wrong place.
             Truncate(dir + "/s2", -10);
             return dir + "/s0";
         },
         "belongs to a DICOM series whose slice file s2 is truncated: its pixel data are "
         "incomplete"},
        {"64-bit integers",
         [&]
         {
             // 64 bytes are all that 2 x 2 x 2 samples of 8 bytes need. The file is complete, so
             // its sample type is the only reason to refuse it.
             WriteBytes(Path("wide.nrrd"), "NRRD0004\ntype: int64\ndimension: 3\nsizes: 2 2 2\n"
                                           "encoding: raw\nendian: little\n\n" +
                                               std::string(64, '\0'));
             return Path("wide.nrrd");
         },
         "has 64-bit integer samples, which cannot be shown"},
        {"NIfTI-2 of 2 x 2 x 1 samples",
         [&]
         {
             // Takes the valid file and turns the depth into 1, leaving everything else as it was.
             std::string bytes = Nifti2File();
             const int64_t flat = 1;
             std::memcpy(&bytes[16 + 3 * 8], &flat, 8);
             WriteBytes(Path("two.nii"), bytes);
             return Path("two.nii");
         },
         "is a 2D image (2 x 2 x 1 samples)"},
        {"not an image",
         [&]
         {
             WriteBytes(Path("notes.txt"), "three slices of a head\n");
             return Path("notes.txt");
         },
         "is not a volume image that can be read (NIfTI-1, NRRD, MetaImage or DICOM)"},
        {"not an image, named like one",
         [&]
         {
             // The same text as in the row above under a NIfTI name, which leads to another
             // message: the name makes it a damaged volume, not a foreign file.
             WriteBytes(Path("notes.nii"), "three slices of a head\n");
             return Path("notes.nii");
         },
         "could not be read: its header is incomplete or damaged"},
        {"more than 2^32 - 1 samples",
         [&]
         {
             // 2048 x 2048 x 1025 is 4299161600, more than 32 bits can count. The data file has
             // only 16 bytes, so the limit must be checked before the amount of data, or the
             // message would speak of truncation.
             WriteBytes(Path("huge.nhdr"), "NRRD0004\ntype: uint8\ndimension: 3\n"
                                           "sizes: 2048 2048 1025\nencoding: raw\n"
                                           "data file: huge.raw\n");
             WriteBytes(Path("huge.raw"), std::string(16, '\0'));
             return Path("huge.nhdr");
         },
         "holds 2048 x 2048 x 1025 samples, more than the 4294967295 that a volume can have"},
        {"missing file", [&] { return Path("absent.nii"); }, "does not exist"},
        {"folder", [&] { return MakeFolder("a-folder"); }, "is a folder"},
        {"named pipe",
         [&]
         {
             // Opening a pipe that nobody writes to would wait without end, so the kind of file
             // has to be found out before it is opened.
             mkfifo(Path("pipe.nii").c_str(), 0600);
             return Path("pipe.nii");
         },
         "is not a regular file"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string path = row.make();
        // A small volume with known contents goes in as the output, so the checks at the end can
        // tell whether a refused read touched it.
        ScalarVolume kept = MakeVolume<uint8_t>(3, 1, 1, ComponentType::UInt8, {1, 2, 3});
        const uint8_t* keptSamples = kept.samples.Data();
        std::string error;
        EXPECT_FALSE(ReadVolumeImage(path, &kept, &error));
        // Compares the beginning only, as the table asks. compare copes with a shorter message,
        // which then simply differs.
        EXPECT_EQ(error.compare(0, std::strlen(row.expected), row.expected), 0) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // Traces of the libraries' own messages: class names, source files, addresses and
        // prefixes. They must be stripped before a message reaches the user.
        for (const char* noise : {"itk::", "ITK ERROR", ".cxx", "(0x", "[nrrd]"})
            EXPECT_EQ(error.find(noise), std::string::npos) << error;
        EXPECT_EQ(kept.width, 3u);
        // The same address means that the buffer was not even replaced by an equal one.
        EXPECT_EQ(kept.samples.Data(), keptSamples);
        EXPECT_EQ(kept.maximum, 3.0);
    }
}

// ---------------------------------------------------------------------------
// Display axes
// ---------------------------------------------------------------------------

TEST(DisplayAxes, DirectionMatricesGiveTheirAxisMaps)
{
    const double c20 = std::cos(20.0 * M_PI / 180.0), s20 = std::sin(20.0 * M_PI / 180.0);
    const double h = std::sqrt(0.5);
    const struct
    {
        const char* name;
        double direction[3][3];
        // source[a] is the index axis that feeds display axis a, where display x, y, z run to L, S
        // and A. flipped[a] is set when that index axis runs the other way: in the identity case
        // axis 1 runs to P, so display z is flipped.
        uint32_t source[3];
        bool flipped[3];
    } rows[] = {
        {"identity: L, P, S", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 2, 1}, {false, false, true}},
        {"RAS storage: R, A, S",
         {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
         {0, 2, 1},
         {true, false, false}},
        {"coronal: L, I, A", {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {0, 1, 2}, {false, true, false}},
        {"sagittal: P, I, L", {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}, {2, 1, 0}, {false, true, true}},
        {"axial turned 20 degrees about S",
         {{c20, -s20, 0}, {s20, c20, 0}, {0, 0, 1}},
         {0, 2, 1},
         {false, false, true}},
        {"sagittal tilted 20 degrees",
         {{0, 0, 1}, {c20, s20, 0}, {-s20, c20, 0}},
         {2, 1, 0},
         {false, false, true}},
        {"45 degrees: the index order wins",
         {{h, -h, 0}, {h, h, 0}, {0, 0, 1}},
         {0, 2, 1},
         {false, false, true}},
        {"all zero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 2, 1}, {false, false, true}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // In the 45 degree row two index axes lie equally near L and P, and the lower index gets
        // L. The zero matrix has no direction at all and gives the same map as the identity, so
        // even then the result is a valid permutation.
        const AxisMap map = DisplayAxes(row.direction);
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_EQ(map.source[a], row.source[a]) << "display axis " << a;
            EXPECT_EQ(map.flipped[a], row.flipped[a]) << "display axis " << a;
        }
    }
}

// One head-like volume stored under several direction matrices: every file must give the
// same display-order texels, with the face toward the viewer, the crown up and the patient's
// left on the viewer's right.
TEST_F(ImageFiles, HeadComesOutUprightAndFacingTheViewerInEveryOrientation)
{
    // The head in display order: x = Left, y = Superior, z = Anterior.
    const uint32_t display[3] = {9, 11, 7};
    const double displaySpacing[3] = {0.8, 1.0, 1.5};
    const auto head = [&](uint32_t x, uint32_t y, uint32_t z) -> uint8_t
    {
        const bool middleX = x >= 3 && x <= 5, middleY = y >= 4 && y <= 6;
        if (z == display[2] - 1 && middleX && middleY)
            return 250;  // nose
        if (y == display[1] - 1 && middleX && z >= 2 && z <= 4)
            return 200;  // crown
        if (x == display[0] - 1 && middleY && z >= 2 && z <= 4)
            return 150;  // left ear
        // Rises by 2, 3 and 5 along the three axes and reaches 96 at most, well below the markers
        // at 150, 200 and 250. A flip or an exchange therefore shows in the plain samples as well.
        return uint8_t(20 + 2 * x + 3 * y + 5 * z);
    };
    std::vector<uint8_t> canonical;
    for (uint32_t z = 0; z < display[2]; ++z)
        for (uint32_t y = 0; y < display[1]; ++y)
            for (uint32_t x = 0; x < display[0]; ++x)
                canonical.push_back(head(x, y, z));
    // The yardstick never passes through a file: the head is already in display order and needs no
    // map.
    const Block expected = Fill(
        MakeVolume<uint8_t>(display[0], display[1], display[2], ComponentType::UInt8, canonical,
                            {displaySpacing[0], displaySpacing[1], displaySpacing[2]}),
        IdentityMap());
    // The markers where a viewer looks for them.
    EXPECT_EQ(TexelAt(expected, 4, 5, 6)[0], 250);
    EXPECT_EQ(TexelAt(expected, 4, 10, 3)[0], 200);
    EXPECT_EQ(TexelAt(expected, 8, 5, 3)[0], 150);

    const struct
    {
        const char* name;
        const char* file;
        // Read together with `sign`: index axis c runs along physical axis physical[c], towards L,
        // P or S for 1 and the opposite way for -1.
        uint32_t physical[3];  // physical axis (0 L, 1 P, 2 S) of each index axis
        int sign[3];
        double tiltDegrees;  // about L
    } rows[] = {
        {"L, P, S (identity)", "identity.nii", {0, 1, 2}, {1, 1, 1}, 0},
        {"R, A, S (RAS storage)", "ras.nii.gz", {0, 1, 2}, {-1, -1, 1}, 0},
        {"coronal L, I, A", "coronal.nrrd", {0, 2, 1}, {1, -1, -1}, 0},
        {"sagittal P, I, L", "sagittal.mha", {1, 2, 0}, {1, -1, 1}, 0},
        {"permuted, all reversed", "permuted.mhd", {2, 0, 1}, {-1, -1, -1}, 0},
        {"axial with a 15 degree tilt", "tilted.nrrd", {0, 1, 2}, {-1, 1, 1}, 15},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Where each display axis comes from: physical axis k of display axis a.
        const uint32_t displayOfPhysical[3] = {0, 2, 1};  // L -> x, P -> z, S -> y
        uint32_t size[3];
        Geometry geometry;
        for (int c = 0; c < 3; ++c)
        {
            // Finds the display axis on which index axis c ends up, and takes size and spacing
            // from it. For the sagittal row P, I, L that is z, y, x, so the file has 7 x 11 x 9
            // samples with spacings 1.5, 1.0 and 0.8.
            const uint32_t a = displayOfPhysical[row.physical[c]];
            size[c] = display[a];
            geometry.spacing[c] = displaySpacing[a];
            for (int r = 0; r < 3; ++r)
                geometry.direction[r][c] = r == int(row.physical[c]) ? row.sign[c] : 0.0;
        }
        if (row.tiltDegrees != 0)
        {
            // The turn is applied from the left, in physical space. At 15 degrees each index axis
            // stays nearest to the physical axis it had before, so the axis map and the expected
            // texels do not change.
            const double t = row.tiltDegrees * M_PI / 180.0;
            const double turn[3][3] = {
                {1, 0, 0}, {0, std::cos(t), -std::sin(t)}, {0, std::sin(t), std::cos(t)}};
            // A separate matrix, since the product still needs the old entries while the new ones
            // are being summed.
            double turned[3][3] = {};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    for (int k = 0; k < 3; ++k)
                        turned[r][c] += turn[r][k] * geometry.direction[k][c];
            std::memcpy(geometry.direction, turned, sizeof turned);
        }
        // The sample at index i sits at physical position sum of sign x i along each axis;
        // display x = L, y = S and z = -P, each counted from its smallest value.
        std::vector<uint8_t> values;
        for (uint32_t k = 0; k < size[2]; ++k)
            for (uint32_t j = 0; j < size[1]; ++j)
                for (uint32_t i = 0; i < size[0]; ++i)
                {
                    const uint32_t index[3] = {i, j, k};
                    uint32_t at[3] = {0, 0, 0};
                    for (int c = 0; c < 3; ++c)
                    {
                        const uint32_t n = size[c];
                        // Display z runs to the front while P runs to the back, so the sense is
                        // reversed for P alone. With R, A, S storage, axis 1 has sign -1 and
                        // counts forward; with sign 1, index j becomes 7 - 1 - j.
                        const bool forward =
                            row.physical[c] == 1 ? row.sign[c] < 0 : row.sign[c] > 0;
                        at[displayOfPhysical[row.physical[c]]] =
                            forward ? index[c] : n - 1 - index[c];
                    }
                    values.push_back(head(at[0], at[1], at[2]));
                }
        ASSERT_TRUE(
            WriteVolume<uint8_t>(Path(row.file), {size[0], size[1], size[2]}, values, geometry));
        const ScalarVolume v = MustRead(Path(row.file));
        const Block block = Fill(v, DisplayAxes(v.direction));
        // Must be fatal: FirstDifference reads this many bytes from both blocks.
        ASSERT_EQ(block.texels.size(), expected.texels.size());
        // Compares the normals together with the value bytes, so the spacing read from each file
        // counts as well as the order of its samples.
        EXPECT_EQ(FirstDifference(expected.texels, block.texels.data(), block.texels.size()), "");
        EXPECT_TRUE(std::equal(block.histogram, block.histogram + 256, expected.histogram));
    }
}

// ---------------------------------------------------------------------------
// Texels
// ---------------------------------------------------------------------------

// uint8 samples stored directly with equal spacing give the ".vt" block byte for byte.
TEST(ScalarTexels, BytesMatchTheVtTexelBlock)
{
    // Mostly odd sizes, with axes of 1 and 2 samples among them, where samples lack a neighbour on
    // one side or on both.
    const uint32_t sizes[][3] = {{1, 1, 1},  {3, 5, 7},    {17, 9, 3}, {33, 2, 19},
                                 {9, 31, 5}, {41, 13, 11}, {2, 65, 3}, {63, 37, 9}};
    std::mt19937 random(11);
    for (const auto& size : sizes)
        for (int kind = 0; kind < 3; ++kind)
            for (double spacing : {1.0, 0.6})
            {
                SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) + "x" +
                             std::to_string(size[2]) + " kind " + std::to_string(kind) +
                             " spacing " + std::to_string(spacing));
                std::vector<uint8_t> samples(size_t(size[0]) * size[1] * size[2]);
                const uint8_t few[] = {0, 1, 2, 128, 254, 255};
                // Three kinds of data: plain noise, a few values at both ends and the middle, and
                // a wrapping ramp with noise of 0 to 2. The ramp gives small gradients, the few
                // values the steepest ones.
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = kind == 0   ? uint8_t(random())
                                 : kind == 1 ? few[random() % 6]
                                             : uint8_t(i * 7 % 256 + random() % 3);
                // Spacing 0.6 on all axes scales the gradient but not its direction, so the
                // normals must equal those of the reference, which is given no spacing.
                const ScalarVolume v =
                    MakeVolume<uint8_t>(size[0], size[1], size[2], ComponentType::UInt8, samples,
                                        {spacing, spacing, spacing});
                const Block block = Fill(v, IdentityMap());
                // The fast and the plain kernel are each held against the same block, so they must
                // also agree with one another.
                for (TexelKernel kernel : {TexelKernel::Fastest, TexelKernel::Scalar})
                {
                    std::vector<uint8_t> reference(block.layout.BlockBytes(), 0);
                    uint32_t histogram[256];
                    FillTexelBlock(samples.data(), block.layout, reference.data(), histogram,
                                   kernel);
                    EXPECT_EQ(FirstDifference(reference, block.texels.data(), reference.size()),
                              "");
                    EXPECT_TRUE(std::equal(histogram, histogram + 256, block.histogram));
                }
            }
}

// Range mapping: nearest byte, halves up, NaN and a flat range to 0.
TEST(ScalarTexels, RangeMapsToBytesRoundingHalvesUp)
{
    // The range is 0 to 510, so the byte is half the value, rounded: 0.99 gives 0.495 and 0, 1
    // gives 0.5 and 1, 508.9 gives 254.45 and 254, and 509 gives 254.5 and 255.
    const struct
    {
        float value;
        uint8_t byte;
    } rows[] = {{0.0f, 0},     {0.99f, 0},    {1.0f, 1},     {2.0f, 1},
                {3.0f, 2},     {255.0f, 128}, {254.0f, 127}, {508.9f, 254},
                {509.0f, 255}, {510.0f, 255}, {NAN, 0}};
    std::vector<float> values;
    for (const auto& row : rows)
        values.push_back(row.value);
    const ScalarVolume v =
        MakeVolume<float>(uint32_t(values.size()), 1, 1, ComponentType::Float32, values);
    // The NaN in the list must not enter the range; otherwise the table above would not hold.
    EXPECT_EQ(v.minimum, 0.0);
    EXPECT_EQ(v.maximum, 510.0);
    const Block block = Fill(v, IdentityMap());
    for (size_t i = 0; i < values.size(); ++i)
    {
        SCOPED_TRACE("value " + std::to_string(rows[i].value));
        EXPECT_EQ(TexelAt(block, uint32_t(i), 0, 0)[0], rows[i].byte);
        // The conversion of a single value must agree with the fill, sample by sample.
        EXPECT_EQ(MapToByte(v, rows[i].value), rows[i].byte);
    }
    // Three samples fall to 0, namely 0, 0.99 and the NaN, and two reach 255, namely 509 and 510.
    EXPECT_EQ(block.histogram[0], 3u);
    EXPECT_EQ(block.histogram[255], 2u);

    // Minimum and maximum are equal here, so scaling by the range would divide by zero.
    const ScalarVolume flat = MakeVolume<int16_t>(2, 2, 1, ComponentType::Int16, {-7, -7, -7, -7});
    const Block flatBlock = Fill(flat, IdentityMap());
    EXPECT_EQ(flatBlock.histogram[0], 4u);

    // uint8 samples with a rescale are range-mapped like any other type.
    ScalarVolume rescaled = MakeVolume<uint8_t>(3, 1, 1, ComponentType::UInt8, {10, 20, 30});
    // The physical values become 20, 40 and 60. The middle one lies at 127.5 and rounds up to 128;
    // taken directly, the stored bytes would have been 10, 20 and 30.
    rescaled.slope = 2.0;
    UpdateValueRange(&rescaled);
    EXPECT_FALSE(StoresBytesDirectly(rescaled));
    const Block rescaledBlock = Fill(rescaled, IdentityMap());
    EXPECT_EQ(TexelAt(rescaledBlock, 0, 0, 0)[0], 0);
    EXPECT_EQ(TexelAt(rescaledBlock, 1, 0, 0)[0], 128);
    EXPECT_EQ(TexelAt(rescaledBlock, 2, 0, 0)[0], 255);
}

// Normals come from the physical values and the spacing, not from the mapped bytes: a gentle
// int16 ramp next to one bright sample maps to nearly flat bytes, yet has one normal.
TEST(ScalarTexels, NormalsFollowPhysicalValuesAndSpacing)
{
    const uint32_t n = 12;
    std::vector<int16_t> values;
    for (uint32_t z = 0; z < n; ++z)
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x)
                values.push_back(int16_t(3 * x + 3 * y));
    // Stretches the range to 0 .. 30000. One step of 3 is then 3 x 255 / 30000, or about 0.026 of
    // a byte, and the whole ramp, up to 66, stays within bytes 0 and 1.
    values[0] = 30000;
    const ScalarVolume v =
        MakeVolume<int16_t>(n, n, n, ComponentType::Int16, values, {1.0, 2.0, 1.0});
    const Block block = Fill(v, IdentityMap());
    // Per millimetre: 3 along x, 3 / 2 along y.
    const std::array<uint8_t, 3> normal = ReferenceNormal(3.0f, 1.5f, 0.0f);
    // Starting at 2 keeps clear of the bright sample at the origin and of the first row and
    // column, and the upper bound skips the last ones. All z are checked, because there is no
    // gradient along z that an edge could change.
    for (uint32_t z = 0; z < n; ++z)
        for (uint32_t y = 2; y + 1 < n; ++y)
            for (uint32_t x = 2; x + 1 < n; ++x)
            {
                const uint8_t* texel = TexelAt(block, x, y, z);
                const std::array<uint8_t, 3> encoded = {texel[1], texel[2], texel[3]};
                ASSERT_EQ(encoded, normal) << x << ", " << y << ", " << z;
            }
}

// A NaN sample counts as the lowest value and an infinite one as the end of the range, in
// the bytes and in the neighbours' normals.
TEST(ScalarTexels, NanAndInfinityActAsTheRangeEnds)
{
    std::vector<float> values(5 * 5 * 5);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i % 7) - 2.0f;  // -2 .. 4
    const struct
    {
        const char* name;
        float special;
        float standIn;
    } rows[] = {{"NaN", NAN, -2.0f}, {"+inf", INFINITY, 4.0f}, {"-inf", -INFINITY, -2.0f}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<float> special = values, standIn = values;
        // Index 62 is 2 + 5 x (2 + 5 x 2), the centre of the 5 x 5 x 5 volume, so its neighbours
        // on all sides use it for their normals.
        special[62] = row.special;
        standIn[62] = row.standIn;
        const ScalarVolume a = MakeVolume<float>(5, 5, 5, ComponentType::Float32, special);
        const ScalarVolume b = MakeVolume<float>(5, 5, 5, ComponentType::Float32, standIn);
        // The special value must stay out of the range. Other samples still hold -2 and 4, so both
        // volumes have the same range and their blocks can be compared.
        EXPECT_EQ(a.minimum, -2.0);
        EXPECT_EQ(a.maximum, 4.0);
        const Block blockA = Fill(a, IdentityMap());
        const Block blockB = Fill(b, IdentityMap());
        EXPECT_EQ(FirstDifference(blockB.texels, blockA.texels.data(), blockA.texels.size()), "");
    }
}

// A map that is no permutation or a layout of other dimensions writes nothing.
TEST(ScalarTexels, MismatchedLayoutWritesNothing)
{
    const ScalarVolume v =
        MakeVolume<uint8_t>(2, 3, 4, ComponentType::UInt8, std::vector<uint8_t>(24, 9));
    AxisMap broken;
    // Index axis 0 now appears twice and axis 1 not at all.
    broken.source[1] = 0;
    // The same 24 samples in another shape, so a check of the total alone would let this layout
    // pass.
    const TexelLayout wrong = MakeTexelLayout(3, 2, 4);
    for (const auto& [map, layout] :
         {std::make_pair(broken, MakeTexelLayout(2, 3, 4)), std::make_pair(IdentityMap(), wrong)})
    {
        std::vector<uint8_t> texels(layout.BlockBytes(), 0);
        // Left unset on purpose of the check below: even when nothing is written to the texels,
        // the histogram has to come back cleared.
        uint32_t histogram[256];
        FillTexelsFromScalars(v, map, layout, texels.data(), histogram);
        EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::all_of(histogram, histogram + 256, [](uint32_t c) { return c == 0; }));
    }
}

// Integer samples of at most 16 bits take a path of their own; the same physical values held
// as float64 take the general one. Both must give the same texels, byte for byte, for every
// map, spacing and rescale, and for a range narrower than the data (values clamped).
TEST(ScalarTexels, IntegerSamplesMatchTheGeneralPath)
{
    const uint32_t w = 19, h = 14, d = 11;
    std::vector<int32_t> stored(size_t(w) * h * d);
    // A small generator with a fixed start, so the data are the same in each run. Its top four
    // bits add 0 to 15 to the ramp of 0 to 108.
    uint32_t noise = 7;
    for (size_t i = 0; i < stored.size(); ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        stored[i] = int32_t(i % 37) * 3 + int32_t(noise >> 28) - 20;  // -20 .. 103
    }
    // Copies the samples into the type named by the tag, which carries a type without needing a
    // value. The shift of 20 lifts the lowest sample, -20, to 0 for the unsigned types.
    const auto as = [&](auto tag, int32_t shift)
    {
        using T = typename decltype(tag)::type;
        std::vector<T> out(stored.size());
        for (size_t i = 0; i < stored.size(); ++i)
            out[i] = T(stored[i] + shift);
        return out;
    };
    // A map that moves each axis to another place and flips two of them, so mistakes in the
    // strides or their signs cannot cancel out.
    AxisMap turned;
    turned.source[0] = 2, turned.source[1] = 0, turned.source[2] = 1;
    turned.flipped[0] = true, turned.flipped[2] = true;
    const struct
    {
        const char* name;
        ComponentType type;
        double slope, intercept;
        std::array<double, 3> spacing;
        AxisMap map;
        bool narrow;
    } rows[] = {
        {"int16", ComponentType::Int16, 1, 0, {1, 1, 1}, IdentityMap(), false},
        {"int16 rescaled", ComponentType::Int16, 2, -1024, {1, 1, 1}, turned, false},
        {"int16 spacing", ComponentType::Int16, 1, 0, {0.5, 0.7, 2.5}, turned, false},
        {"uint16 negative slope", ComponentType::UInt16, -3, 5, {1, 1, 1}, IdentityMap(), false},
        {"int8 narrow range", ComponentType::Int8, 1, 0, {1, 1, 1}, turned, true},
        {"uint8 rescaled", ComponentType::UInt8, 1, 100, {1, 2, 1}, IdentityMap(), false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ScalarVolume integer;
        switch (row.type)
        {
            case ComponentType::Int16:
                integer =
                    MakeVolume(w, h, d, row.type, as(std::common_type<int16_t>(), 0), row.spacing);
                break;
            case ComponentType::UInt16:
                integer = MakeVolume(w, h, d, row.type, as(std::common_type<uint16_t>(), 20),
                                     row.spacing);
                break;
            case ComponentType::Int8:
                integer =
                    MakeVolume(w, h, d, row.type, as(std::common_type<int8_t>(), 0), row.spacing);
                break;
            default:
                integer =
                    MakeVolume(w, h, d, row.type, as(std::common_type<uint8_t>(), 20), row.spacing);
                break;
        }
        integer.slope = row.slope;
        integer.intercept = row.intercept;
        // MakeVolume took the range before slope and intercept were set. With a negative slope the
        // ends even change places: stored 0 .. 123 under -3 and 5 becomes -364 .. 5.
        UpdateValueRange(&integer);
        if (row.narrow)
        {
            // The data reach from -20 to 103, so samples lie beyond both ends and have to be
            // clamped alike on both paths.
            integer.minimum = 0.0;
            integer.maximum = 60.0;
        }
        std::vector<double> physical(stored.size());
        for (size_t i = 0; i < physical.size(); ++i)
            physical[i] = PhysicalValue(integer, i);
        ScalarVolume general = MakeVolume(w, h, d, ComponentType::Float64, physical, row.spacing);
        // Takes over the range instead of keeping its own, which for the narrowed row would be
        // that of the data and give other bytes.
        general.minimum = integer.minimum;
        general.maximum = integer.maximum;
        const Block a = Fill(integer, row.map);
        const Block b = Fill(general, row.map);
        EXPECT_EQ(FirstDifference(b.texels, a.texels.data(), a.texels.size()), "");
        EXPECT_TRUE(std::equal(a.histogram, a.histogram + 256, b.histogram));
    }
}

// Filling a run of slices at a time, as an upload in slabs does, gives the whole block's
// texels and histogram.
TEST(ScalarTexels, SlabsMatchTheWholeBlock)
{
    const uint32_t w = 23, h = 17, d = 29;
    std::vector<float> values(size_t(w) * h * d);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(float(i) * 0.37f) * 100.0f;
    // The conversion cuts off the fractions, so the second volume holds whole numbers between -100
    // and 100 and uses the path for small integers.
    std::vector<int16_t> integers(values.begin(), values.end());
    const ScalarVolume volumes[] = {MakeVolume(w, h, d, ComponentType::Float32, values),
                                    MakeVolume(w, h, d, ComponentType::Int16, integers)};
    for (const ScalarVolume& volume : volumes)
    {
        SCOPED_TRACE(ComponentTypeName(volume.type));
        const Block whole = Fill(volume, IdentityMap());
        // Prepare runs once for the volume and map; after that, runs of slices can be filled in
        // turn.
        ScalarTexelFill fill;
        ASSERT_TRUE(fill.Prepare(volume, IdentityMap()));
        // Rows and slices follow each other without gaps here, which may differ from the pitches
        // of the block's own layout.
        const size_t slicePitch = size_t(4) * w * h;
        std::vector<uint8_t> slabs(slicePitch * d);
        // Must start at zero, because each call adds its slices to the counts; only the sum over
        // the slabs equals the histogram of the whole.
        uint32_t histogram[256] = {};
        // 29 slices make seven slabs of four and a last one of a single slice, which the minimum
        // cuts to size.
        for (uint32_t z = 0; z < d; z += 4)
            ASSERT_TRUE(fill.FillSlices(z, std::min(z + 4, d), slabs.data() + z * slicePitch,
                                        size_t(4) * w, slicePitch, histogram));
        // A run that ends past the last slice is refused as a whole. Had slice 28 been filled
        // before the refusal, it would have overwritten slice 0 in the buffer and raised the
        // counts, and the comparisons below would fail.
        EXPECT_FALSE(
            fill.FillSlices(d - 1, d + 1, slabs.data(), size_t(4) * w, slicePitch, histogram));
        std::vector<uint8_t> tight(slabs.size());
        // Brings the whole block into the slabs' form row by row, leaving out gaps that its layout
        // may have between rows and slices.
        for (uint32_t z = 0; z < d; ++z)
            for (uint32_t y = 0; y < h; ++y)
                std::memcpy(&tight[(size_t(z) * h + y) * 4 * w], TexelAt(whole, 0, y, z), 4 * w);
        EXPECT_EQ(FirstDifference(tight, slabs.data(), slabs.size()), "");
        EXPECT_TRUE(std::equal(histogram, histogram + 256, whole.histogram));
    }
}

// ---------------------------------------------------------------------------
// Downsampling
// ---------------------------------------------------------------------------

TEST(Downsampling, AveragesPhysicalValuesKeepingTheRange)
{
    // Stored int16 with a rescale: the means are of the physical values, in float32.
    struct Case
    {
        // The sizes include odd ones, axes of one sample and a single sample that cannot shrink
        // further. Halves are rounded up: 9 x 1 x 6 becomes 5 x 1 x 3 and then 3 x 1 x 2.
        uint32_t w, h, d;
        uint32_t halvings;
    } cases[] = {{5, 4, 3, 1}, {1, 1, 1, 1}, {9, 1, 6, 2}, {8, 8, 8, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(DimensionsText(c.w, c.h, c.d) + " halved " + std::to_string(c.halvings));
        std::vector<int16_t> stored(size_t(c.w) * c.h * c.d);
        // Scatters the stored values over -1000 .. 1000, so the physical ones lie within -2024 ..
        // 1976 and neighbours differ strongly.
        for (size_t i = 0; i < stored.size(); ++i)
            stored[i] = int16_t((i * 7919) % 2001 - 1000);
        ScalarVolume volume = MakeVolume(c.w, c.h, c.d, ComponentType::Int16, stored, {0.5, 1, 2});
        volume.slope = 2.0;
        volume.intercept = -24.0;
        UpdateValueRange(&volume);
        // Kept from before the halving. Averages lie closer together, and a range taken anew from
        // them would change the grey values of the picture.
        const double low = volume.minimum, high = volume.maximum;

        // The reference: physical values in double, halved plainly as often as asked.
        std::vector<double> values(stored.begin(), stored.end());
        for (double& v : values)
            v = v * 2.0 - 24.0;
        uint32_t w = c.w, h = c.h, d = c.d;
        for (uint32_t n = 0; n < c.halvings; ++n)
        {
            const uint32_t w2 = HalvedSize(w), h2 = HalvedSize(h), d2 = HalvedSize(d);
            std::vector<double> next(size_t(w2) * h2 * d2);
            // The callback gets the sum and the number of samples in a block, which is below eight
            // at the end of an odd axis. Rounding the mean to float at each step follows the
            // volume, which holds float32 between two halvings.
            HalveSlices<double>(
                w, h, d, 0, d2, [&](uint64_t i) { return values[i]; },
                [&](uint64_t o, double sum, uint32_t count)
                { next[o] = double(float(sum / count)); });
            values = next;
            w = w2, h = h2, d = d2;
        }

        ASSERT_EQ(DownsampleVolume(&volume, c.halvings), DownsampleStatus::Ok);
        EXPECT_EQ(volume.width, w);
        EXPECT_EQ(volume.height, h);
        EXPECT_EQ(volume.depth, d);
        EXPECT_EQ(volume.type, ComponentType::Float32);
        // The rescale is already in the averages, so it has to become neutral, or it would be
        // applied a second time.
        EXPECT_EQ(volume.slope, 1.0);
        EXPECT_EQ(volume.intercept, 0.0);
        EXPECT_EQ(volume.minimum, low);
        EXPECT_EQ(volume.maximum, high);
        // The spacing doubles with each halving, also along an axis that has only one sample or an
        // odd number of them.
        EXPECT_DOUBLE_EQ(volume.spacing[0], 0.5 * (1 << c.halvings));
        EXPECT_DOUBLE_EQ(volume.spacing[2], 2.0 * (1 << c.halvings));
        const std::vector<float> got = SamplesOf<float>(volume);
        ASSERT_EQ(got.size(), values.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], values[i], 1e-3) << i;
    }
}

TEST(Downsampling, BytesStayBytesAndSpecialValuesAverageAsTheRangeEnds)
{
    // uint8 stored directly is halved as a ".vt" data set is.
    std::vector<uint8_t> bytes(7 * 6 * 5);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 37);
    ScalarVolume direct = MakeVolume(7, 6, 5, ComponentType::UInt8, bytes);
    // 7 x 6 x 5 halves to 4 x 3 x 3, with the odd axes rounded up.
    std::vector<uint8_t> expected(4 * 3 * 3);
    ASSERT_TRUE(HalveBytes(bytes.data(), 7, 6, 5, expected.data()));
    ASSERT_EQ(DownsampleVolume(&direct, 1), DownsampleStatus::Ok);
    EXPECT_EQ(direct.type, ComponentType::UInt8);
    EXPECT_TRUE(StoresBytesDirectly(direct));
    EXPECT_EQ(SamplesOf<uint8_t>(direct), expected);

    // NaN counts as the minimum, infinities as the range's ends.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ScalarVolume special =
        MakeVolume(2, 2, 2, ComponentType::Float32,
                   std::vector<float>{nan, -inf, inf, 10.0f, 20.0f, 30.0f, 40.0f, 50.0f});
    ASSERT_EQ(special.minimum, 10.0);
    ASSERT_EQ(special.maximum, 50.0);
    ASSERT_EQ(DownsampleVolume(&special, 1), DownsampleStatus::Ok);
    // The sum is 220, so the mean is 27.5. The NaN and the negative infinity count as 10 each and
    // the positive infinity as 50.
    EXPECT_FLOAT_EQ(SamplesOf<float>(special)[0], (10 + 10 + 50 + 10 + 20 + 30 + 40 + 50) / 8.0f);

    // A cancelled halving leaves the volume as it was.
    ScalarVolume kept =
        MakeVolume(64, 64, 64, ComponentType::Int16, std::vector<int16_t>(64 * 64 * 64, 5));
    // Set before the call, so the halving has to stop at its first look at the flag, before it
    // changes the volume.
    const std::atomic<bool> cancel{true};
    EXPECT_EQ(DownsampleVolume(&kept, 2, &cancel), DownsampleStatus::Cancelled);
    EXPECT_EQ(kept.width, 64u);
    EXPECT_EQ(kept.type, ComponentType::Int16);
    EXPECT_EQ(SamplesOf<int16_t>(kept), std::vector<int16_t>(64 * 64 * 64, 5));
}

TEST_F(ImageFiles, CancelledReadEndsTheReaderAndFails)
{
    ASSERT_TRUE(WriteVolume<int16_t>(Path("read.nrrd"), {8, 8, 8}, std::vector<int16_t>(512, 3)));
    ScalarVolume volume;
    // A mark that a failed read must leave alone; the file itself is 8 wide.
    volume.width = 77;
    std::string error;
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(ReadVolumeImage(Path("read.nrrd"), &volume, &error, &cancel));
    EXPECT_EQ(error, "was not read: the reading was cancelled");
    // Checked after the error text, so neither the report nor the cleaning up may touch the
    // caller's volume.
    EXPECT_EQ(volume.width, 77u);
    // The reader process is gone: nothing is left to wait for.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    // The same file with the flag down reads normally, so a cancelled read leaves nothing behind
    // that hinders the next one.
    const std::atomic<bool> goOn{false};
    EXPECT_TRUE(ReadVolumeImage(Path("read.nrrd"), &volume, &error, &goOn)) << error;
    EXPECT_EQ(volume.width, 8u);
}

namespace
{

// The state letter of process `pid` from /proc ('R' running, 'S' waiting, 'Z' zombie...);
// 0 when there is no such process.
char ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return 0;
    // The line reads "pid (name) state ...", and the name may itself hold blanks and brackets.
    // Searching for the last closing bracket finds its true end; the state stands two characters
    // further on.
    const size_t name = text.rfind(')');
    return name != std::string::npos && name + 2 < text.size() ? text[name + 2] : 0;
}

// A zombie has ended and merely waits to be collected, so it does not count as running. Otherwise
// a reader that nobody has collected yet would look alive.
bool Running(pid_t pid)
{
    const char state = ProcessState(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    {
        const std::string name = entry.path().filename().string();
        // /proc also has entries that are no processes; those with digits alone are.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        // A process may end between the listing and this read, which is no error here.
        if (!std::getline(stat, text))
            continue;
        // Parses from behind the name for the same reason as ProcessState: the state comes first,
        // then the parent's number.
        const size_t end = text.rfind(')');
        char state = 0;
        int ppid = 0;
        if (end != std::string::npos &&
            std::sscanf(text.c_str() + end + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            children.push_back(pid_t(std::stoi(name)));
    }
    return children;
}

}  // namespace

TEST_F(ImageFiles, ReaderEndsWithTheProgramThatStartedIt)
{
    // A NIfTI header whose data file is a named pipe that nobody writes: the reader waits on
    // it for ever, so only the end of its program can end it. (ReadVolumeImage refuses such a
    // file before it starts a reader: the reader is started here directly.)
    ASSERT_TRUE(WriteVolume<int16_t>(Path("stuck.hdr"), {8, 8, 8}, std::vector<int16_t>(512, 7)));
    ASSERT_EQ(std::remove(Path("stuck.img").c_str()), 0);
    ASSERT_EQ(mkfifo(Path("stuck.img").c_str(), 0600), 0);
    // The copy plays the program that starts a reader, so it can be killed without ending the test
    // itself.
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0)
    {
        ScalarVolume volume;
        std::string error;
        ReadThroughReader(Path("stuck.hdr"), &volume, &error, nullptr);
        // _exit leaves at once, without the exit handlers and buffered output that the copy
        // inherited from the test program.
        _exit(0);
    }
    // The reader, once it waits on the pipe (a reader that finds its program gone while it
    // starts ends by itself).
    pid_t reader = 0;
    // Looks about once a millisecond, for a minute or somewhat more at most. State 'S' alone is
    // taken as waiting; a reader still busy with starting keeps the loop going.
    for (int wait = 0; wait < 60000; ++wait)
    {
        const std::vector<pid_t> children = ChildrenOf(program);
        reader = children.empty() ? 0 : children.front();
        if (reader != 0 && ProcessState(reader) == 'S')
            break;
        usleep(1000);
    }
    // SIGKILL cannot be caught, so the program has no chance to end its reader. Killing and
    // collecting it before the assertion below also keeps it from being left over when that fails.
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    ASSERT_NE(reader, 0) << "the program started no reader";
    // The end of the reader may come a little after its program's, so it gets at least 30 seconds
    // before the test calls it a failure.
    for (int wait = 0; wait < 30000 && Running(reader); ++wait)
        usleep(1000);
    EXPECT_FALSE(Running(reader)) << "the reader " << reader << " outlived its program";
    // Keeps a reader that did outlive its program from waiting on the pipe after the test.
    kill(reader, SIGKILL);
}

TEST_F(ImageFiles, ReaderThatCannotStartOrDiesGivesOneSentence)
{
    ASSERT_TRUE(WriteVolume<int16_t>(Path("read.nrrd"), {8, 8, 8}, std::vector<int16_t>(512, 3)));
    // A stand-in reader that dies of a signal before it reports anything.
    WriteBytes(Path("dies"), "#!/bin/sh\nkill -SEGV $$\n");
    // The script needs the right to execute; without it the case would test a reader that cannot
    // be started, as the other row does.
    ASSERT_EQ(chmod(Path("dies").c_str(), 0700), 0);
    // The messages are compared whole. One reader cannot be started at all, the other starts and
    // dies, and the text must tell the two apart and name the missing program.
    const struct
    {
        std::string program;
        std::string error;
    } cases[] = {
        {Path("missing"), "could not be read: the image reader " + Path("missing") +
                              " could not be started (No such file or directory)"},
        {Path("dies"),
         "could not be read: the image reader stopped on damaged data while starting"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.program);
        // The reader program is taken from this variable at the time of the call, so it can be
        // changed between two reads.
        setenv("HALCOSA_READER", row.program.c_str(), 1);
        ScalarVolume volume;
        volume.width = 77;
        std::string error;
        EXPECT_FALSE(ReadVolumeImage(Path("read.nrrd"), &volume, &error));
        // Removed before the checks, since the environment belongs to the whole process and later
        // tests need the real reader.
        unsetenv("HALCOSA_READER");
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(volume.width, 77u);
    }
}
