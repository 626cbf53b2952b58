// The NIfTI-1 and NIfTI-2 headers of ParseImageHeader.
#include "NiftiHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "HeaderFields.h"

using namespace header_fields;

namespace
{

// Copies the lowest-addressed byte of a 16-bit 1: it holds 1 on a little-endian machine and 0 on a
// big-endian one.
bool HostIsLittleEndian()
{
    const uint16_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// A code outside the list gives Unknown and parsing goes on, so the sizes and offset are still
// filled in for such a file.
SampleKind NiftiKind(int16_t datatype)
{
    switch (datatype)
    {
        case 2: return SampleKind::UInt8;
        case 4: return SampleKind::Int16;
        case 8: return SampleKind::Int32;
        case 16: return SampleKind::Float32;
        case 64: return SampleKind::Float64;
        case 256: return SampleKind::Int8;
        case 512: return SampleKind::UInt16;
        case 768: return SampleKind::UInt32;
        default: return SampleKind::Unknown;
    }
}

}  // namespace

void ParseNifti1(const uint8_t* bytes, bool swap, const std::string& lowerName, ImageHeader* header)
{
    // Four bytes are compared, so the terminating zero is part of the magic.
    const bool single = std::memcmp(bytes + 344, "n+1\0", 4) == 0;
    const bool pair = std::memcmp(bytes + 344, "ni1\0", 4) == 0;
    // Without a magic, only a file named as an Analyze pair counts: 348 at the start of any
    // other file can be chance.
    if (!single && !pair &&
        !(EndsWith(lowerName, ".hdr") || EndsWith(lowerName, ".hdr.gz") ||
          EndsWith(lowerName, ".img") || EndsWith(lowerName, ".img.gz")))
        return;
    header->format = ImageFormat::Nifti1;
    header->analyze = !single && !pair;
    // The rank sits at byte 40 and the sizes follow as 16-bit values: rank 3 reads bytes 42, 44
    // and 46. A rank outside 1..7 adds no sizes, which also keeps the loop within the header's
    // seven size fields.
    const int16_t rank = Read<int16_t>(bytes, 40, swap);
    if (rank >= 1 && rank <= 7)
        for (int i = 1; i <= rank; ++i)
            header->sizes.push_back(Read<int16_t>(bytes, 40 + 2 * i, swap));
    RefuseNegativeSizes(header);
    // Bits per sample: 16 gives 2 bytes. A count that is not a positive multiple of 8 leaves
    // dataBytes as it was.
    const int16_t bitpix = Read<int16_t>(bytes, 72, swap);
    if (bitpix > 0 && bitpix % 8 == 0)
        header->dataBytes = ProductBytes(header->sizes, uint64_t(bitpix / 8));
    header->sampleKind = NiftiKind(Read<int16_t>(bytes, 70, swap));
    // Swapped on a little-endian machine, or unswapped on a big-endian one, means the file is
    // big-endian.
    header->bigEndian = swap == HostIsLittleEndian();
    const float slope = Read<float>(bytes, 112, swap);
    const float intercept = Read<float>(bytes, 116, swap);
    // A slope of 0 means no scaling in NIfTI. Slope and intercept are taken together or not at
    // all.
    if (std::isfinite(slope) && slope != 0.0f && std::isfinite(intercept))
    {
        header->slope = slope;
        header->intercept = intercept;
    }
    // NIfTI-1 stores the offset as a float, so it can be NaN, infinite or negative. An earlier
    // refusal keeps its message.
    const float offset = Read<float>(bytes, 108, swap);
    if (!std::isfinite(offset) || offset < 0.0f)
    {
        if (header->refusal.empty())
            header->refusal = "could not be read: its header gives an impossible data offset";
        return;
    }
    // A single file's samples never start inside its 352 bytes of header and extension flags.
    const double start = single ? std::max(double(offset), 352.0) : double(offset);
    // The bound lies just under 2^63, so the conversion to an integer is defined; a float can
    // reach about 3.4e38. A larger offset stays unknown, without a refusal. Fractions are cut off.
    if (start < 9.2e18)
    {
        header->dataOffset = uint64_t(start);
        header->offsetKnown = true;
    }
}

// Checks neither magic nor length, so the caller must have recognised the format and supplied the
// whole header. Unlike ParseNifti1 it also fills in spacing, direction and origin.
void ParseNifti2(const uint8_t* bytes, bool swap, ImageHeader* header)
{
    header->format = ImageFormat::Nifti2;
    header->sampleKind = NiftiKind(Read<int16_t>(bytes, 12, swap));
    header->bigEndian = swap == HostIsLittleEndian();
    const int64_t rank = Read<int64_t>(bytes, 16, swap);
    if (rank >= 1 && rank <= 7)
        for (int i = 1; i <= rank; ++i)
            header->sizes.push_back(Read<int64_t>(bytes, 16 + 8 * i, swap));
    RefuseNegativeSizes(header);
    const int16_t bitpix = Read<int16_t>(bytes, 14, swap);
    if (bitpix > 0 && bitpix % 8 == 0)
        header->dataBytes = ProductBytes(header->sizes, uint64_t(bitpix / 8));
    const int64_t offset = Read<int64_t>(bytes, 168, swap);
    // A negative offset is not refused here; offsetKnown is just left unset.
    if (offset >= 0)
    {
        header->dataOffset = uint64_t(offset);
        header->offsetKnown = true;
    }
    const double slope = Read<double>(bytes, 176, swap);
    const double intercept = Read<double>(bytes, 184, swap);
    if (std::isfinite(slope) && slope != 0.0 && std::isfinite(intercept))
    {
        header->slope = slope;
        header->intercept = intercept;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        const double spacing = std::fabs(Read<double>(bytes, 112 + 8 * axis, swap));
        header->spacing[axis] = std::isfinite(spacing) && spacing > 0.0 ? spacing : 1.0;
    }
    // Columns of the index axes in RAS, then turned into LPS as the image library does.
    double ras[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    double rasOrigin[3] = {0.0, 0.0, 0.0};
    const int32_t qformCode = Read<int32_t>(bytes, 344, swap);
    const int32_t sformCode = Read<int32_t>(bytes, 348, swap);
    // The quaternion form wins when both codes are positive. With neither, the identity and a zero
    // origin remain.
    if (qformCode > 0)
    {
        const double b = Read<double>(bytes, 352, swap), c = Read<double>(bytes, 360, swap),
                     d = Read<double>(bytes, 368, swap);
        const double squares = 1.0 - (b * b + c * c + d * d);
        // Only b, c and d are stored; a follows from unit length. Rounding can push the sum past
        // 1, hence the 0 instead of a root of a negative number. With b = 1, a is 0 and the matrix
        // is diag(1, -1, -1).
        const double a = squares > 1e-7 ? std::sqrt(squares) : 0.0;
        // Only a negative value flips the third axis; 0 counts as +1.
        const double qfac = Read<double>(bytes, 104, swap) < 0.0 ? -1.0 : 1.0;
        const double rotation[3][3] = {
            {a * a + b * b - c * c - d * d, 2 * (b * c - a * d), 2 * (b * d + a * c)},
            {2 * (b * c + a * d), a * a + c * c - b * b - d * d, 2 * (c * d - a * b)},
            {2 * (b * d - a * c), 2 * (c * d + a * b), a * a + d * d - c * c - b * b}};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                ras[row][column] = rotation[row][column] * (column == 2 ? qfac : 1.0);
        for (int row = 0; row < 3; ++row)
            rasOrigin[row] = Read<double>(bytes, 376 + 8 * row, swap);
    }
    else if (sformCode > 0)
        for (int column = 0; column < 3; ++column)
        {
            // Here column serves as the row number: the origin is the fourth value of each 32-byte
            // row, at bytes 424, 456 and 488.
            rasOrigin[column] = Read<double>(bytes, 400 + 32 * column + 24, swap);
            double length = 0.0;
            double axis[3];
            for (int row = 0; row < 3; ++row)
            {
                axis[row] = Read<double>(bytes, 400 + 32 * row + 8 * column, swap);
                length += axis[row] * axis[row];
            }
            length = std::sqrt(length);
            // Dividing by the length takes the scale out of the column: (0, 0, 2) becomes (0, 0,
            // 1). A zero or non-finite column keeps its identity axis.
            if (std::isfinite(length) && length > 0.0)
                for (int row = 0; row < 3; ++row)
                    ras[row][column] = axis[row] / length;
        }
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const double value = ras[row][column] * (row < 2 ? -1.0 : 1.0);
            // Adding 0.0 turns the -0.0 that negating a zero gives into plain 0.0.
            header->direction[row][column] = std::isfinite(value) ? value + 0.0 : 0.0;
        }
    for (int row = 0; row < 3; ++row)
    {
        const double value = rasOrigin[row] * (row < 2 ? -1.0 : 1.0);
        header->origin[row] = std::isfinite(value) ? value + 0.0 : 0.0;
    }
}
