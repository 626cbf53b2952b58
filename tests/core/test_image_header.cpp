// The header inspection before an image file is read: what it finds in each format's header
// and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ImageHeader.h"

namespace
{

// Passes the size explicitly, so zero bytes inside a binary header don't cut the input short. The
// name goes along because some refusals depend on how it ends.
ImageHeader Parse(const std::string& bytes, const std::string& name)
{
    return ParseImageHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name);
}

// A big-endian NIfTI-1 header of a 3 x 4 x 5 float volume at the given offset.
std::string BigEndianNifti(float offset)
{
    // 348 header bytes plus the four that follow them before the earliest sample; every field not
    // written below stays zero.
    std::string bytes(352, '\0');
    // Stores the high byte first by shifting, so the result is big-endian on any host.
    const auto put16 = [&](size_t at, int16_t v)
    {
        bytes[at] = char((v >> 8) & 0xff);
        bytes[at + 1] = char(v & 0xff);
    };
    // The header's length is a four-byte integer at offset 0: 00 00 01 5c is 256 + 92. A reader
    // can tell the byte order from it, since the swapped value would not be 348.
    bytes[2] = 0x01;
    bytes[3] = 0x5c;  // 348
    // The number of dimensions comes first, then one extent for each.
    put16(40, 3);
    put16(42, 3);
    put16(44, 4);
    put16(46, 5);
    // Type code 16 is a 32-bit float in NIfTI-1, and the next field repeats its width in bits.
    put16(70, 16);
    put16(72, 32);
    // The float's bits are copied into an integer so that shifts can order them: 400.0f is
    // 0x43c80000, stored as 43 c8 00 00.
    uint32_t raw;
    std::memcpy(&raw, &offset, 4);
    for (int i = 0; i < 4; ++i)
        bytes[108 + i] = char((raw >> (24 - 8 * i)) & 0xff);
    // This magic marks header and samples as sharing one file; the count of 4 includes the
    // terminating zero.
    std::memcpy(&bytes[344], "n+1\0", 4);
    return bytes;
}

TEST(ImageHeader, FindsSizesOffsetsAndDataFiles)
{
    const ImageHeader nifti = Parse(BigEndianNifti(400.0f), "head.nii");
    EXPECT_EQ(nifti.format, ImageFormat::Nifti1);
    EXPECT_EQ(nifti.sizes, (std::vector<int64_t>{3, 4, 5}));
    EXPECT_EQ(nifti.dataBytes, 3u * 4u * 5u * 4u);
    EXPECT_TRUE(nifti.offsetKnown);
    EXPECT_EQ(nifti.dataOffset, 400u);
    // A single file's samples never start inside its header.
    EXPECT_EQ(Parse(BigEndianNifti(0.0f), "head.nii").dataOffset, 352u);

    // The numbers after the pattern are first, last and step, with the last included: 8, 6, 4, one
    // file for each of the three slices.
    const ImageHeader pattern = Parse("NRRD0004\ntype: short\nsizes: 4 4 3\nencoding: gzip\n"
                                      "data file: s%03d.raw 8 4 -2\n",
                                      "series.nhdr");
    EXPECT_EQ(pattern.format, ImageFormat::Nrrd);
    EXPECT_EQ(pattern.packing, DataPacking::Gzip);
    EXPECT_EQ(pattern.dataFiles, (std::vector<std::string>{"s008.raw", "s006.raw", "s004.raw"}));
    // The size is that of the unpacked samples, 4 * 4 * 3 shorts of two bytes, although the data
    // is gzipped.
    EXPECT_EQ(pattern.dataBytes, 96u);

    // The blank line ends the header, so the first sample sits right at the string's length.
    const std::string attached = "NRRD0004\ntype: uint8\nsizes: 2 2 2\nencoding: raw\n\n";
    const ImageHeader inFile = Parse(attached + "12345678", "cube.nrrd");
    EXPECT_TRUE(inFile.offsetKnown);
    EXPECT_EQ(inFile.dataOffset, attached.size());

    // After LIST the file names follow one to a line, and the empty line between them yields no
    // entry.
    const ImageHeader list = Parse("ObjectType = Image\nNDims = 3\nDimSize = 2 2 2\n"
                                   "ElementType = MET_FLOAT\nElementDataFile = LIST 2D\n"
                                   "a.raw\n\nb.raw\n",
                                   "stack.mhd");
    EXPECT_EQ(list.format, ImageFormat::MetaImage);
    EXPECT_EQ(list.dataFiles, (std::vector<std::string>{"a.raw", "b.raw"}));
    EXPECT_EQ(list.dataBytes, 32u);
}

TEST(ImageHeader, RefusesWhatCannotBeTrue)
{
    // The last two rows hold bytes that match none of the text or NIfTI headers above, and they
    // must pass without a refusal.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* refusal;  // "" when the header is acceptable
    } rows[] = {
        {"a.mha", "NDims = 3\nDimSize = 4 -4 4\nElementType = MET_UCHAR\nElementDataFile = LOCAL\n",
         "could not be read: its header gives an impossible size (4 x -4 x 4)"},
        {"a.nrrd", "NRRD0004\ntype: uchar\nsizes: 4 4 -1\nencoding: raw\n\n",
         "could not be read: its header gives an impossible size (4 x 4 x -1)"},
        {"a.mhd", "NDims = 3\nElementSpacing = 1 inf 1\nElementDataFile = a.raw\n",
         "could not be read: its header gives a spacing that is not a finite number "
         "(ElementSpacing = 1 inf 1)"},
        {"a.nhdr", "NRRD0004\ntype: uchar\nsizes: 4 4 4\ndata file: s%s.raw 1 4 1\n",
         "could not be read: its header names its data files with a pattern that cannot be used"},
        {"a.nhdr", "NRRD0004\ntype: uchar\nsizes: 4 4 4\ndata file: s%d.raw 1 1000000 1\n",
         "could not be read: its header names its data files with a pattern that cannot be used"},
        {"a.nii", "NRRD0004\ntype: uchar\nsizes: 4 4 4\n\n",
         "is a NRRD file, but its name ends in .nii; rename it to end in .nrrd to open it"},
        {"a.NRRD", BigEndianNifti(352.0f),
         "is a NIfTI file, but its name ends in .NRRD; rename it to end in .nii to open it"},
        {"a.nii", BigEndianNifti(std::nanf("")), "could not be read: its header gives an impossible data offset"},
        {"notes.nii", "three slices of a head\n", ""},
        {"scan", std::string(128, '\0') + "DICM", ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.bytes.substr(0, 40));
        // The whole message is compared, so rewording a refusal means changing its row too.
        EXPECT_EQ(Parse(row.bytes, row.name).refusal, row.refusal);
    }
}

}  // namespace
