// The facts a volume image file's header gives (format, data files, offset, sizes, sample
// type, placement) as ParseImageHeader fills them in, and the limits of that parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ImageFormat
{
    Unknown,
    Nifti1,    // single file (magic "n+1") or header of a pair ("ni1", or plain Analyze 7.5)
    Nifti2,    // 540-byte header, magic "n+2" or "ni2"
    Nrrd,      // "NRRD000n" magic
    MetaImage, // "Key = Value" lines
    Dicom,     // "DICM" at byte 128
};

// How the data that follow a header, or lie in the files it names, are packed.
enum class DataPacking
{
    Raw,
    Gzip,  // a gzip stream (NRRD "encoding: gzip")
    Zlib,  // a zlib or gzip stream, as MetaImage's "CompressedData = True" writes it
};

// How one sample is stored, as the header says.
enum class SampleKind
{
    Unknown,
    UInt8,
    Int8,
    UInt16,
    Int16,
    UInt32,
    Int32,
    Float32,
    Float64,
};

struct ImageHeader
{
    ImageFormat format = ImageFormat::Unknown;
    // Files the header names for its samples, as written in it (relative to the header's
    // folder unless absolute). Empty when the samples follow the header in the same file (or,
    // for a NIfTI pair, in the ".img" found beside it). At most MAX_DATA_FILES are listed.
    std::vector<std::string> dataFiles;
    // Byte offset of the first sample in the (uncompressed) file that holds the samples; for
    // MetaImage LOCAL and attached NRRD data, the end of the header in these bytes. Only
    // meaningful when offsetKnown.
    uint64_t dataOffset = 0;
    bool offsetKnown = false;
    DataPacking packing = DataPacking::Raw;
    // The data start after bytes or lines the header says to skip (NRRD "byte skip" and "line
    // skip", MetaImage "HeaderSize"), which is not followed here.
    bool skips = false;
    // MetaImage "CompressedDataSize" (0 when not given).
    uint64_t compressedSize = 0;
    // Bytes of all samples the header announces (every volume of a 4D file), 0 when the
    // header does not tell or the product does not fit in 63 bits.
    uint64_t dataBytes = 0;
    // Samples per axis as the header gives them (up to 7 axes).
    std::vector<int64_t> sizes;
    // The samples' type and byte order (Unknown for types the program does not show).
    SampleKind sampleKind = SampleKind::Unknown;
    bool bigEndian = false;
    // NIfTI's rescale (physical = stored x slope + intercept; 1 and 0 for "none" and for other
    // formats).
    double slope = 1.0;
    double intercept = 0.0;
    // An Analyze 7.5 header: a ".hdr" of 348 bytes without NIfTI's magic.
    bool analyze = false;
    // NIfTI-2 only, which the image library cannot read: millimetres between samples along
    // each index axis (|pixdim|, 1 where unusable) and the direction of each index axis in the
    // LPS frame (direction[row][column], as ScalarVolume's), from the qform when its code is
    // set, else from the sform, else the identity in RAS.
    double spacing[3] = {1.0, 1.0, 1.0};
    double direction[3][3] = {{-1.0, 0.0, 0.0}, {0.0, -1.0, 0.0}, {0.0, 0.0, 1.0}};
    // Where the centre of sample (0, 0, 0) lies in LPS, in millimetres (qoffset for the qform,
    // the sform's last column, else 0).
    double origin[3] = {0.0, 0.0, 0.0};
    // Non-empty when the header contradicts itself or reality beyond doubt: one sentence meant
    // to follow the file's name, as every refusal of the reader.
    std::string refusal;
};

// At most this many data files are listed (a LIST or pattern naming more is refused).
constexpr size_t MAX_DATA_FILES = 100000;
// The bytes of a file that ParseImageHeader looks at, at most.
constexpr size_t IMAGE_HEADER_PREFIX = 256 * 1024;
