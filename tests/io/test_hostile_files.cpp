// Image files that lie about themselves: damaged compressed data, data files behind a header
// that are no regular files, offsets past the end, impossible values. Each is refused with a
// sentence about the user's own file, or loads with a note that says what was replaced. The
// fixtures are written byte by byte here, so each shows exactly one fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "VolumeImageFile.h"

namespace
{

// ---------------------------------------------------------------------------
// Writing fixtures
// ---------------------------------------------------------------------------

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps the bytes as they are, and the stream writes all size() bytes of the
    // string, so zero bytes inside a fixture survive. A file of the same name is replaced.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Overwrites sizeof(T) bytes at offset `at`, in the machine's own byte order. The string must
// already reach at + sizeof(T), since nothing grows here. Callers name T explicitly because it
// sets the width of the field: Put<int16_t>(bytes, 40, 3) writes two bytes although 3 is an int.
template <typename T>
void Put(std::string& bytes, size_t at, T value)
{
    std::memcpy(&bytes[at], &value, sizeof value);
}

// A NIfTI-1 single file (".nii"): the 348-byte header, 4 bytes of extension flags, then the
// samples. int16 samples unless the caller changes the datatype.
struct Nifti1
{
    // The defaults describe 64 samples of 2 bytes, so File() gives 352 + 128 = 480 bytes.
    int16_t dims[3] = {4, 4, 4};
    // Where the samples begin: 348 header bytes plus the 4 extension bytes. The format stores this
    // as a float, which is why a test can put a value like 2e12 here.
    float voxOffset = 352.0f;
    float slope = 1.0f;
    float intercept = 0.0f;
    // Changes what the header claims and nothing else: File() appends 2-byte samples whatever
    // stands here. Keep bitpix in step with it, or the header contradicts itself.
    int16_t datatype = 4;  // int16
    int16_t bitpix = 16;
    float pixdim[3] = {1.0f, 1.0f, 1.0f};

    std::string Header() const
    {
        // Starting from zeros leaves the fields not set below at 0, and gives Put its full length
        // to write into.
        std::string bytes(352, '\0');
        Put<int32_t>(bytes, 0, 348);
        // The number of dimensions comes first, then seven sizes of 2 bytes each. The three real
        // ones go to offsets 42, 44 and 46.
        Put<int16_t>(bytes, 40, 3);
        for (int i = 0; i < 3; ++i)
            Put<int16_t>(bytes, 42 + 2 * i, dims[i]);
        // The four unused dimensions have size 1, so that a product over all seven still gives the
        // sample count.
        for (int i = 3; i < 7; ++i)
            Put<int16_t>(bytes, 42 + 2 * i, 1);
        Put<int16_t>(bytes, 70, datatype);
        Put<int16_t>(bytes, 72, bitpix);
        // pixdim[0] is no spacing but the handedness factor of the qform. The three spacings
        // follow it from offset 80.
        Put<float>(bytes, 76, 1.0f);
        for (int i = 0; i < 3; ++i)
            Put<float>(bytes, 80 + 4 * i, pixdim[i]);
        Put<float>(bytes, 108, voxOffset);
        Put<float>(bytes, 112, slope);
        Put<float>(bytes, 116, intercept);
        Put<int16_t>(bytes, 252, 1);  // qform_code: scanner
        // The magic says that header and samples share one file. The copy includes the closing
        // zero byte. The header and image pair further down overwrites it with "ni1".
        std::memcpy(&bytes[344], "n+1\0", 4);
        return bytes;
    }
    // The header and count int16 samples of a smooth ramp.
    std::string File() const
    {
        std::string bytes = Header();
        // Each size is widened before the product, so the multiplication is not done in int.
        const size_t count = size_t(dims[0]) * size_t(dims[1]) * size_t(dims[2]);
        for (size_t i = 0; i < count; ++i)
        {
            // The ramp restarts after 999 to stay well inside int16. A 4 x 4 x 4 volume holds 0 to
            // 63, which the overflow case relies on.
            const int16_t value = int16_t(i % 1000);
            bytes.append(reinterpret_cast<const char*>(&value), 2);
        }
        return bytes;
    }
};

// gzip of bytes (a whole member with header and trailer).
std::string Gzip(const std::string& bytes)
{
    // Value initialisation leaves the allocator fields null, which makes zlib use its own
    // allocation functions.
    z_stream stream{};
    // 15 is the largest window, and adding 16 asks for a gzip header and trailer instead of the
    // zlib ones.
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound lets one deflate call with Z_FINISH take the whole input. With too little room it
    // would return something other than Z_STREAM_END.
    std::string out(deflateBound(&stream, bytes.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer from its upper bound to the bytes really written; total_out is read before
    // deflateEnd releases the stream.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Deflate (zlib format, as MetaImage writes it) of bytes.
std::string Deflate(const std::string& bytes)
{
    // Goes in as the room available and comes back as the packed length, so the resize below
    // depends on compress having run.
    uLongf size = compressBound(bytes.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(&out[0]), &size,
                       reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()),
              Z_OK);
    out.resize(size);
    return out;
}

std::string Noise(size_t count, unsigned seed)
{
    // A fixed seed gives the same bytes on every run, so a failing fixture can be reproduced. The
    // cast keeps the low 8 bits of each random number.
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = char(random());
    return bytes;
}

// A head-like NIfTI of noisy int16 samples: compresses badly, so damage in the middle of its
// gzip stream lands in the samples and not in the header.
std::string NoisyNifti(int16_t side)
{
    // A side of 24 gives 24 * 24 * 24 * 2 = 27648 sample bytes behind 352 header bytes, 28000 in
    // all. Since noise hardly shrinks, the gzip stream stays about that long.
    Nifti1 nifti;
    nifti.dims[0] = nifti.dims[1] = nifti.dims[2] = side;
    return nifti.Header() + Noise(size_t(side) * side * side * 2, 7);
}

class HostileFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so this has to be a writable array and not a
        // pointer to a literal. Each test gets a folder of its own.
        char pattern[] = "/tmp/halcosa-hostile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // With an error code the removal reports failure without throwing, so cleaning up cannot
        // end the test run.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

public:
    // Public because the lambdas in the case table call it through a plain HostileFiles reference,
    // and a derived test class may not reach protected members that way.
    std::string Path(const std::string& name) const { return folder + "/" + name; }

protected:
    std::string folder;
};

// What reading a fixture must give: a refusal whose sentence starts with `refusal`, or (with
// refusal null) a volume whose note contains `note` (no note when it is empty).
struct Case
{
    const char* name;
    // Called inside the loop, just before the read, so a fixture is written when its row is
    // reached and not when the table is built.
    std::function<std::string(const HostileFiles&)> make;  // returns the path to read
    const char* refusal;
    const char* note;
};

TEST_F(HostileFiles, EachIsRefusedOrNotedAndNothingChanges)
{
    // All rows write into the same folder, so every row needs file names of its own. A second
    // mkfifo on a taken name would fail.
    const Case cases[] = {
        {"gzip stream with its middle overwritten",
         [](const HostileFiles& t)
         {
             std::string gz = Gzip(NoisyNifti(24));
             const std::string noise = Noise(4096, 3);
             // Replaces 4096 bytes by as many others, so the length stays the same and both gzip
             // header and trailer remain intact. With about 28000 packed bytes the damage covers
             // roughly 14000 to 18100.
             gz.replace(gz.size() / 2, noise.size(), noise);
             WriteBytes(t.Path("damaged.nii.gz"), gz);
             return t.Path("damaged.nii.gz");
         },
         "is damaged: its compressed data ", nullptr},
        {"gzip stream cut in half behind a trailer that claims the whole length",
         [](const HostileFiles& t)
         {
             const std::string whole = NoisyNifti(24);
             const std::string gz = Gzip(whole);
             // The last 8 bytes of a gzip member are its checksum and its unpacked length. Here
             // they still promise 28000 bytes, so a reader that trusts the trailer for the size
             // must notice that the stream breaks off.
             std::string cut = gz.substr(0, gz.size() / 2) + gz.substr(gz.size() - 8);
             WriteBytes(t.Path("half.nii.gz"), cut);
             return t.Path("half.nii.gz");
         },
         "is ", nullptr},
        {"MetaImage whose compressed data are random bytes",
         [](const HostileFiles& t)
         {
             // The declared 600 compressed bytes are really there, so the lengths agree and the
             // fault lies in the contents alone.
             WriteBytes(t.Path("random.mha"),
                        "ObjectType = Image\nNDims = 3\nDimSize = 8 8 8\n"
                        "ElementType = MET_SHORT\nCompressedData = True\n"
                        "CompressedDataSize = 600\nElementDataFile = LOCAL\n" +
                            Noise(600, 11));
             return t.Path("random.mha");
         },
         "is damaged: its compressed data ", nullptr},
        {"MetaImage whose compressed data unpack to too few bytes",
         [](const HostileFiles& t)
         {
             // A valid stream with the right CompressedDataSize, but it unpacks to 100 bytes where
             // 8 * 8 * 8 samples of 2 bytes need 1024.
             const std::string packed = Deflate(std::string(100, '\1'));
             WriteBytes(t.Path("short.mha"),
                        "ObjectType = Image\nNDims = 3\nDimSize = 8 8 8\n"
                        "ElementType = MET_SHORT\nCompressedData = True\n"
                        "CompressedDataSize = " +
                            std::to_string(packed.size()) + "\nElementDataFile = LOCAL\n" +
                            packed);
             return t.Path("short.mha");
         },
         "is ", nullptr},
        {"NIfTI whose data offset lies far past its end",
         [](const HostileFiles& t)
         {
             Nifti1 nifti;
             // About two terabytes into a file of 480 bytes.
             nifti.voxOffset = 2e12f;
             WriteBytes(t.Path("far.nii"), nifti.File());
             return t.Path("far.nii");
         },
         "is truncated: ", nullptr},
        {"MetaImage with spacing nan 0 -inf",
         [](const HostileFiles& t)
         {
             // The 8 data bytes match 2 * 2 * 2 samples of one byte, so the spacing is the one
             // fault. The sentence must quote the values as the header spells them.
             WriteBytes(t.Path("spacing.mha"),
                        "ObjectType = Image\nNDims = 3\nDimSize = 2 2 2\n"
                        "ElementSpacing = nan 0 -inf\nElementType = MET_UCHAR\n"
                        "ElementDataFile = LOCAL\n" +
                            std::string(8, '\7'));
             return t.Path("spacing.mha");
         },
         "could not be read: its header gives a spacing that is not a finite number "
         "(ElementSpacing = nan 0 -inf)",
         nullptr},
        {"MetaImage with a negative dimension",
         [](const HostileFiles& t)
         {
             // 64 bytes follow, what 4 x 4 x 4 would need, so the refusal has to come from the
             // sign and not from missing data.
             WriteBytes(t.Path("negative.mha"),
                        "ObjectType = Image\nNDims = 3\nDimSize = 4 -4 4\n"
                        "ElementType = MET_UCHAR\nElementDataFile = LOCAL\n" +
                            std::string(64, '\7'));
             return t.Path("negative.mha");
         },
         "could not be read: its header gives an impossible size", nullptr},
        {"NIfTI file named as a MetaImage",
         [](const HostileFiles& t)
         {
             WriteBytes(t.Path("nifti.mha"), Nifti1().File());
             return t.Path("nifti.mha");
         },
         "is a NIfTI file, but its name ends in .mha", nullptr},
        {"rescale that overflows to infinity",
         [](const HostileFiles& t)
         {
             Nifti1 nifti;
             // Float ends near 3.4e38. The ramp's sample 3 becomes 3e38 and still fits; sample 4
             // would be 4e38 and turns infinite. The file loads all the same, with a note.
             nifti.slope = 1e38f;
             WriteBytes(t.Path("overflow.nii"), nifti.File());
             return t.Path("overflow.nii");
         },
         nullptr, "infinite"},
        {"MetaImage whose data file is a named pipe",
         [](const HostileFiles& t)
         {
             WriteBytes(t.Path("fifo.mhd"), "ObjectType = Image\nNDims = 3\nDimSize = 4 4 4\n"
                                            "ElementType = MET_SHORT\n"
                                            "ElementDataFile = fifo.raw\n");
             // Opening a pipe for reading normally waits for a writer, and none ever comes here.
             // The file type must therefore be found out before a blocking open, or the test
             // hangs.
             mkfifo(t.Path("fifo.raw").c_str(), 0600);
             return t.Path("fifo.mhd");
         },
         "could not be read: its data file fifo.raw is not a regular file", nullptr},
        {"NRRD whose data file is a named pipe",
         [](const HostileFiles& t)
         {
             WriteBytes(t.Path("fifo.nhdr"), "NRRD0004\ntype: int16\ndimension: 3\n"
                                             "sizes: 4 4 4\nencoding: raw\nendian: little\n"
                                             "data file: fifo.data\n");
             mkfifo(t.Path("fifo.data").c_str(), 0600);
             return t.Path("fifo.nhdr");
         },
         "could not be read: its data file fifo.data is not a regular file", nullptr},
        {"Analyze header whose .img is a named pipe",
         [](const HostileFiles& t)
         {
             Nifti1 nifti;
             // Drops the 4 extension bytes to leave the bare header. The magic then says that the
             // samples are in a separate file, and the offset becomes 0 because they start at the
             // beginning of the .img.
             std::string header = nifti.Header().substr(0, 348);
             std::memcpy(&header[344], "ni1\0", 4);
             Put<float>(header, 108, 0.0f);
             WriteBytes(t.Path("pair.hdr"), header);
             mkfifo(t.Path("pair.img").c_str(), 0600);
             return t.Path("pair.hdr");
         },
         "could not be read: its data file pair.img is not a regular file", nullptr},
        {"NRRD whose data file is a device",
         [](const HostileFiles& t)
         {
             // The device would deliver zeros without end, so a plain read would succeed and show
             // an empty volume. The absolute name may appear in the message because the header
             // itself gives it.
             WriteBytes(t.Path("zero.nhdr"), "NRRD0004\ntype: uint8\ndimension: 3\n"
                                             "sizes: 4 4 4\nencoding: raw\n"
                                             "data file: /dev/zero\n");
             return t.Path("zero.nhdr");
         },
         "could not be read: its data file /dev/zero is not a regular file", nullptr},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string path = row.make(*this);
        ScalarVolume volume;
        // A marker value: after a refusal it must still be there, which shows that the caller's
        // volume was left alone.
        volume.width = 77;
        std::string error;
        const bool read = ReadVolumeImage(path, &volume, &error);
        if (row.refusal != nullptr)
        {
            EXPECT_FALSE(read);
            // Compares just the start of the sentence, so a row can leave open how it goes on. An
            // error shorter than the expected start fails as well.
            EXPECT_EQ(error.compare(0, std::strlen(row.refusal), row.refusal), 0) << error;
            EXPECT_EQ(error.find(folder), std::string::npos) << "names a path: " << error;
            EXPECT_EQ(error.find("/tmp/"), std::string::npos) << error;
            // Traces of system error texts and of the image library's own exceptions, which tell a
            // user nothing about the file.
            for (const char* noise : {"Success", "temporarily unavailable", "itk::", ".cxx"})
                EXPECT_EQ(error.find(noise), std::string::npos) << error;
            EXPECT_EQ(volume.width, 77u);
        }
        else
        {
            EXPECT_TRUE(read) << error;
            // Needs its own branch, because find("") succeeds in any string and would accept an
            // unexpected note.
            if (std::strlen(row.note) == 0)
                EXPECT_EQ(volume.note, "") << volume.note;
            else
                EXPECT_NE(volume.note.find(row.note), std::string::npos) << volume.note;
        }
    }
}

}  // namespace
