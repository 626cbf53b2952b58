#include "ImageHeader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        const size_t begin = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i > begin)
            words.push_back(text.substr(begin, i - begin));
    }
    return words;
}

// A whole decimal integer (optional sign), nothing else.
bool ParseInteger(const std::string& word, int64_t* value)
{
    if (word.empty() || word.size() > 19)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(word.c_str(), &end, 10);
    if (errno != 0 || end != word.c_str() + word.size())
        return false;
    *value = parsed;
    return true;
}

// Multiplies the positive sizes and the bytes of a sample; 0 when any is not positive or the
// product passes 2^62.
uint64_t ProductBytes(const std::vector<int64_t>& sizes, uint64_t sampleBytes)
{
    if (sizes.empty() || sampleBytes == 0)
        return 0;
    const uint64_t limit = uint64_t(1) << 62;
    uint64_t product = sampleBytes;
    for (int64_t n : sizes)
    {
        if (n <= 0 || uint64_t(n) > limit / product)
            return 0;
        product *= uint64_t(n);
    }
    return product;
}

std::string SizeText(const std::vector<int64_t>& sizes)
{
    std::string text;
    for (size_t i = 0; i < sizes.size(); ++i)
        text += (i == 0 ? "" : " x ") + std::to_string(sizes[i]);
    return text;
}

void RefuseNegativeSizes(ImageHeader* header)
{
    for (int64_t n : header->sizes)
        if (n < 0)
        {
            header->refusal =
                "could not be read: its header gives an impossible size (" + SizeText(header->sizes) + ")";
            return;
        }
}

// The lines of the text, without their line ends; *ends gets the offset just past each line's
// end ('\n'), or the text's size for a last line without one.
std::vector<std::string> Lines(const std::string& text, std::vector<size_t>* ends)
{
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size())
    {
        size_t end = text.find('\n', begin);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        ends->push_back(next);
        begin = next;
    }
    return lines;
}

// The names of a "fmt min max step" pattern: fmt holds exactly one %d (or %i, %u), with an
// optional 0 flag and width; anything else in it is not expanded. False when the pattern is
// not one of these or names more than MAX_DATA_FILES files.
bool ExpandPattern(const std::vector<std::string>& words, std::vector<std::string>* names)
{
    if (words.size() < 4)
        return false;
    const std::string& format = words[0];
    int64_t first = 0, last = 0, step = 0;
    if (!ParseInteger(words[1], &first) || !ParseInteger(words[2], &last) ||
        !ParseInteger(words[3], &step) || step == 0)
        return false;
    const size_t percent = format.find('%');
    if (percent == std::string::npos || format.find('%', percent + 1) != std::string::npos)
        return false;
    size_t at = percent + 1;
    const bool zeros = at < format.size() && format[at] == '0';
    if (zeros)
        ++at;
    int width = 0;
    while (at < format.size() && std::isdigit(static_cast<unsigned char>(format[at])) && width < 100)
        width = width * 10 + (format[at++] - '0');
    if (at >= format.size() || (format[at] != 'd' && format[at] != 'i' && format[at] != 'u'))
        return false;
    const std::string before = format.substr(0, percent), after = format.substr(at + 1);
    if ((last - first) / step < 0 || uint64_t((last - first) / step) >= MAX_DATA_FILES)
        return false;
    for (int64_t i = first; step > 0 ? i <= last : i >= last; i += step)
    {
        std::string number = std::to_string(i < 0 ? -i : i);
        while (int(number.size()) < width - (i < 0 ? 1 : 0))
            number.insert(0, 1, zeros ? '0' : ' ');
        if (i < 0)
            number.insert(0, 1, '-');
        names->push_back(before + number + after);
    }
    return true;
}

// ---------------------------------------------------------------------------
// NIfTI
// ---------------------------------------------------------------------------

template <typename T>
T Read(const uint8_t* bytes, size_t at, bool swap)
{
    T value;
    std::memcpy(&value, bytes + at, sizeof value);
    if (swap)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof value);
        std::reverse(raw, raw + sizeof(T));
        std::memcpy(&value, raw, sizeof value);
    }
    return value;
}

bool HostIsLittleEndian()
{
    const uint16_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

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

void ParseNifti1(const uint8_t* bytes, bool swap, const std::string& lowerName,
                 ImageHeader* header)
{
    const bool single = std::memcmp(bytes + 344, "n+1\0", 4) == 0;
    const bool pair = std::memcmp(bytes + 344, "ni1\0", 4) == 0;
    // Without a magic, only a file named as an Analyze pair counts: 348 at the start of any
    // other file can be chance.
    if (!single && !pair && !(EndsWith(lowerName, ".hdr") || EndsWith(lowerName, ".hdr.gz") ||
                              EndsWith(lowerName, ".img") || EndsWith(lowerName, ".img.gz")))
        return;
    header->format = ImageFormat::Nifti1;
    const int16_t rank = Read<int16_t>(bytes, 40, swap);
    if (rank >= 1 && rank <= 7)
        for (int i = 1; i <= rank; ++i)
            header->sizes.push_back(Read<int16_t>(bytes, 40 + 2 * i, swap));
    RefuseNegativeSizes(header);
    const int16_t bitpix = Read<int16_t>(bytes, 72, swap);
    if (bitpix > 0 && bitpix % 8 == 0)
        header->dataBytes = ProductBytes(header->sizes, uint64_t(bitpix / 8));
    header->sampleKind = NiftiKind(Read<int16_t>(bytes, 70, swap));
    header->bigEndian = swap == HostIsLittleEndian();
    const float slope = Read<float>(bytes, 112, swap);
    const float intercept = Read<float>(bytes, 116, swap);
    if (std::isfinite(slope) && slope != 0.0f && std::isfinite(intercept))
    {
        header->slope = slope;
        header->intercept = intercept;
    }
    const float offset = Read<float>(bytes, 108, swap);
    if (!std::isfinite(offset) || offset < 0.0f)
    {
        if (header->refusal.empty())
            header->refusal = "could not be read: its header gives an impossible data offset";
        return;
    }
    // A single file's samples never start inside its 352 bytes of header and extension flags.
    const double start = single ? std::max(double(offset), 352.0) : double(offset);
    if (start < 9.2e18)
    {
        header->dataOffset = uint64_t(start);
        header->offsetKnown = true;
    }
}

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
    const int32_t qformCode = Read<int32_t>(bytes, 344, swap);
    const int32_t sformCode = Read<int32_t>(bytes, 348, swap);
    if (qformCode > 0)
    {
        const double b = Read<double>(bytes, 352, swap), c = Read<double>(bytes, 360, swap),
                     d = Read<double>(bytes, 368, swap);
        const double squares = 1.0 - (b * b + c * c + d * d);
        const double a = squares > 1e-7 ? std::sqrt(squares) : 0.0;
        const double qfac = Read<double>(bytes, 104, swap) < 0.0 ? -1.0 : 1.0;
        const double rotation[3][3] = {
            {a * a + b * b - c * c - d * d, 2 * (b * c - a * d), 2 * (b * d + a * c)},
            {2 * (b * c + a * d), a * a + c * c - b * b - d * d, 2 * (c * d - a * b)},
            {2 * (b * d - a * c), 2 * (c * d + a * b), a * a + d * d - c * c - b * b}};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                ras[row][column] = rotation[row][column] * (column == 2 ? qfac : 1.0);
    }
    else if (sformCode > 0)
        for (int column = 0; column < 3; ++column)
        {
            double length = 0.0;
            double axis[3];
            for (int row = 0; row < 3; ++row)
            {
                axis[row] = Read<double>(bytes, 400 + 32 * row + 8 * column, swap);
                length += axis[row] * axis[row];
            }
            length = std::sqrt(length);
            if (std::isfinite(length) && length > 0.0)
                for (int row = 0; row < 3; ++row)
                    ras[row][column] = axis[row] / length;
        }
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const double value = ras[row][column] * (row < 2 ? -1.0 : 1.0);
            header->direction[row][column] = std::isfinite(value) ? value + 0.0 : 0.0;
        }
}

// ---------------------------------------------------------------------------
// NRRD
// ---------------------------------------------------------------------------

uint64_t NrrdTypeBytes(const std::string& type, SampleKind* kind)
{
    using K = SampleKind;
    static const struct
    {
        const char* name;
        uint64_t bytes;
        SampleKind kind;
    } types[] = {
        {"signed char", 1, K::Int8}, {"int8", 1, K::Int8}, {"int8_t", 1, K::Int8},
        {"uchar", 1, K::UInt8}, {"unsigned char", 1, K::UInt8}, {"uint8", 1, K::UInt8},
        {"uint8_t", 1, K::UInt8}, {"short", 2, K::Int16}, {"short int", 2, K::Int16},
        {"signed short", 2, K::Int16}, {"signed short int", 2, K::Int16}, {"int16", 2, K::Int16},
        {"int16_t", 2, K::Int16}, {"ushort", 2, K::UInt16}, {"unsigned short", 2, K::UInt16},
        {"unsigned short int", 2, K::UInt16}, {"uint16", 2, K::UInt16},
        {"uint16_t", 2, K::UInt16}, {"int", 4, K::Int32}, {"signed int", 4, K::Int32},
        {"int32", 4, K::Int32}, {"int32_t", 4, K::Int32}, {"uint", 4, K::UInt32},
        {"unsigned int", 4, K::UInt32}, {"uint32", 4, K::UInt32}, {"uint32_t", 4, K::UInt32},
        {"longlong", 8, K::Unknown}, {"long long", 8, K::Unknown},
        {"long long int", 8, K::Unknown}, {"signed long long", 8, K::Unknown},
        {"signed long long int", 8, K::Unknown}, {"int64", 8, K::Unknown},
        {"int64_t", 8, K::Unknown}, {"ulonglong", 8, K::Unknown},
        {"unsigned long long", 8, K::Unknown}, {"unsigned long long int", 8, K::Unknown},
        {"uint64", 8, K::Unknown}, {"uint64_t", 8, K::Unknown}, {"float", 4, K::Float32},
        {"double", 8, K::Float64},
    };
    for (const auto& known : types)
        if (type == known.name)
        {
            *kind = known.kind;
            return known.bytes;
        }
    *kind = K::Unknown;
    return 0;
}

void ParseNrrd(const std::string& text, ImageHeader* header)
{
    header->format = ImageFormat::Nrrd;
    std::vector<size_t> ends;
    const std::vector<std::string> lines = Lines(text, &ends);
    uint64_t typeBytes = 0;
    bool attached = true, skips = false, complete = false;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        if (line.empty())
        {
            if (ends[i] <= text.size() && i + 1 <= lines.size())
                header->dataOffset = ends[i];
            complete = true;
            break;
        }
        if (line[0] == '#')
            continue;
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;  // key/value pairs (":=") and anything else
        const std::string key = Lower(Trim(line.substr(0, colon)));
        const std::string value = Trim(line.substr(colon + 2));
        if (key == "sizes")
        {
            header->sizes.clear();
            for (const std::string& word : Words(value))
            {
                int64_t n = 0;
                if (!ParseInteger(word, &n))
                    break;
                header->sizes.push_back(n);
            }
        }
        else if (key == "type")
            typeBytes = NrrdTypeBytes(Lower(value), &header->sampleKind);
        else if (key == "encoding")
        {
            const std::string encoding = Lower(value);
            if (encoding == "gzip" || encoding == "gz")
                header->packing = DataPacking::Gzip;
        }
        else if (key == "endian")
            header->bigEndian = Lower(value) == "big";
        else if (key == "byte skip" || key == "byteskip" || key == "line skip" || key == "lineskip")
        {
            skips = skips || value != "0";
            header->skips = skips;
        }
        else if (key == "data file" || key == "datafile")
        {
            attached = false;
            const std::vector<std::string> words = Words(value);
            if (!words.empty() && words[0] == "LIST")
            {
                // The file names are the lines after this one, to the end of the header.
                for (size_t j = i + 1; j < lines.size() && header->dataFiles.size() < MAX_DATA_FILES; ++j)
                    if (!Trim(lines[j]).empty())
                        header->dataFiles.push_back(Trim(lines[j]));
                complete = true;
                break;
            }
            std::vector<std::string> names;
            if (words.size() >= 4 && words[0].find('%') != std::string::npos)
            {
                if (!ExpandPattern(words, &names))
                {
                    header->refusal = "could not be read: its header names its data files with a "
                                      "pattern that cannot be used";
                    return;
                }
                header->dataFiles = names;
            }
            else if (!value.empty())
                header->dataFiles.push_back(value);
        }
    }
    RefuseNegativeSizes(header);
    header->dataBytes = ProductBytes(header->sizes, typeBytes);
    header->offsetKnown = attached && complete && !skips && header->dataOffset > 0;
}

// ---------------------------------------------------------------------------
// MetaImage
// ---------------------------------------------------------------------------

uint64_t MetaTypeBytes(const std::string& type, SampleKind* kind)
{
    using K = SampleKind;
    static const struct
    {
        const char* name;
        uint64_t bytes;
        SampleKind kind;
    } types[] = {
        {"MET_CHAR", 1, K::Int8}, {"MET_UCHAR", 1, K::UInt8}, {"MET_SHORT", 2, K::Int16},
        {"MET_USHORT", 2, K::UInt16}, {"MET_INT", 4, K::Int32}, {"MET_UINT", 4, K::UInt32},
        {"MET_LONG_LONG", 8, K::Unknown}, {"MET_ULONG_LONG", 8, K::Unknown},
        {"MET_FLOAT", 4, K::Float32}, {"MET_DOUBLE", 8, K::Float64},
    };
    for (const auto& known : types)
        if (type == known.name)
        {
            *kind = known.kind;
            return known.bytes;
        }
    *kind = K::Unknown;
    return 0;
}

bool LooksLikeMetaImage(const std::string& text, const std::string& lowerName)
{
    // The first line that is not blank is "Key = Value"; the keys that start MetaImage headers,
    // or any key for a file named like one.
    std::vector<size_t> ends;
    for (const std::string& line : Lines(text.substr(0, 4096), &ends))
    {
        if (Trim(line).empty())
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string key = Trim(line.substr(0, equals));
        if (key.empty() || key.size() > 64)
            return false;
        for (char c : key)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                return false;
        return key == "ObjectType" || key == "NDims" || key == "ObjectSubType" ||
               EndsWith(lowerName, ".mha") || EndsWith(lowerName, ".mhd");
    }
    return false;
}

void ParseMetaImage(const std::string& text, ImageHeader* header)
{
    header->format = ImageFormat::MetaImage;
    std::vector<size_t> ends;
    const std::vector<std::string> lines = Lines(text, &ends);
    uint64_t typeBytes = 0, channels = 1;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const size_t equals = lines[i].find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = Trim(lines[i].substr(0, equals));
        const std::string value = Trim(lines[i].substr(equals + 1));
        if (key == "DimSize")
        {
            header->sizes.clear();
            for (const std::string& word : Words(value))
            {
                int64_t n = 0;
                if (!ParseInteger(word, &n))
                    break;
                header->sizes.push_back(n);
            }
        }
        else if (key == "ElementType")
            typeBytes = MetaTypeBytes(value, &header->sampleKind);
        else if (key == "ElementNumberOfChannels")
        {
            int64_t n = 0;
            channels = ParseInteger(value, &n) && n > 0 && n < 1024 ? uint64_t(n) : 0;
        }
        else if (key == "CompressedData")
        {
            const std::string flag = Lower(value);
            if (flag == "true" || flag == "1")
                header->packing = DataPacking::Zlib;
        }
        else if (key == "HeaderSize")
            header->skips = value != "0";
        else if (key == "BinaryDataByteOrderMSB" || key == "ElementByteOrderMSB")
        {
            const std::string flag = Lower(value);
            header->bigEndian = flag == "true" || flag == "1";
        }
        else if (key == "CompressedDataSize")
        {
            int64_t n = 0;
            if (ParseInteger(value, &n) && n > 0)
                header->compressedSize = uint64_t(n);
        }
        else if (key == "ElementSpacing" || key == "ElementSize")
        {
            for (const std::string& word : Words(value))
            {
                char* end = nullptr;
                const double number = std::strtod(word.c_str(), &end);
                if (end != word.c_str() + word.size() || !std::isfinite(number))
                {
                    header->refusal = "could not be read: its header gives a spacing that is not a "
                                      "finite number (" + key + " = " + value + ")";
                    return;
                }
            }
        }
        else if (key == "ElementDataFile")
        {
            // The last line of the header: what follows is the data, or a list of files.
            const std::vector<std::string> words = Words(value);
            if (Lower(value) == "local")
            {
                header->dataOffset = ends[i];
                header->offsetKnown = true;
            }
            else if (!words.empty() && Lower(words[0]) == "list")
            {
                for (size_t j = i + 1; j < lines.size() && header->dataFiles.size() < MAX_DATA_FILES; ++j)
                    if (!Trim(lines[j]).empty())
                        header->dataFiles.push_back(Trim(lines[j]));
            }
            else if (words.size() >= 4 && words[0].find('%') != std::string::npos)
            {
                std::vector<std::string> names;
                if (!ExpandPattern(words, &names))
                {
                    header->refusal = "could not be read: its header names its data files with a "
                                      "pattern that cannot be used";
                    return;
                }
                header->dataFiles = names;
            }
            else if (!value.empty())
                header->dataFiles.push_back(value);
            break;
        }
    }
    RefuseNegativeSizes(header);
    header->dataBytes = ProductBytes(header->sizes, typeBytes * channels);
}

// The extension of a name as its user wrote it (".nii.gz" for double ones).
std::string Extension(const std::string& name)
{
    const std::string lower = Lower(name);
    for (const char* doubled : {".nii.gz", ".hdr.gz", ".img.gz"})
        if (EndsWith(lower, doubled))
            return name.substr(name.size() - std::strlen(doubled));
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return name.substr(dot);
}

const char* UsualExtension(ImageFormat format)
{
    switch (format)
    {
    case ImageFormat::Nifti1:
    case ImageFormat::Nifti2:
        return ".nii";
    case ImageFormat::Nrrd:
        return ".nrrd";
    case ImageFormat::MetaImage:
        return ".mha";
    case ImageFormat::Dicom:
        return ".dcm";
    case ImageFormat::Unknown:
        break;
    }
    return "";
}

bool SameFamily(ImageFormat a, ImageFormat b)
{
    const auto family = [](ImageFormat f)
    { return f == ImageFormat::Nifti2 ? ImageFormat::Nifti1 : f; };
    return family(a) == family(b);
}

}  // namespace

const char* ImageFormatName(ImageFormat format)
{
    switch (format)
    {
    case ImageFormat::Nifti1:
    case ImageFormat::Nifti2:
        return "NIfTI";
    case ImageFormat::Nrrd:
        return "NRRD";
    case ImageFormat::MetaImage:
        return "MetaImage";
    case ImageFormat::Dicom:
        return "DICOM";
    case ImageFormat::Unknown:
        break;
    }
    return "";
}

ImageFormat FormatOfName(const std::string& name)
{
    const std::string lower = Lower(name);
    for (const char* nifti : {".nii", ".nii.gz", ".hdr", ".hdr.gz", ".img", ".img.gz"})
        if (EndsWith(lower, nifti))
            return ImageFormat::Nifti1;
    if (EndsWith(lower, ".nrrd") || EndsWith(lower, ".nhdr"))
        return ImageFormat::Nrrd;
    if (EndsWith(lower, ".mha") || EndsWith(lower, ".mhd"))
        return ImageFormat::MetaImage;
    if (EndsWith(lower, ".dcm") || EndsWith(lower, ".dicom"))
        return ImageFormat::Dicom;
    return ImageFormat::Unknown;
}

ImageHeader ParseImageHeader(const uint8_t* bytes, size_t size, const std::string& name)
{
    ImageHeader header;
    size = std::min(size, IMAGE_HEADER_PREFIX);
    const std::string lowerName = Lower(name);
    if (size >= 348)
    {
        const int32_t little = Read<int32_t>(bytes, 0, false);
        const int32_t swapped = Read<int32_t>(bytes, 0, true);
        if (little == 348 || swapped == 348)
            ParseNifti1(bytes, little != 348, lowerName, &header);
        else if (size >= 540 && (little == 540 || swapped == 540) &&
                 (std::memcmp(bytes + 4, "n+2\0", 4) == 0 || std::memcmp(bytes + 4, "ni2\0", 4) == 0))
            ParseNifti2(bytes, little != 540, &header);
    }
    if (header.format == ImageFormat::Unknown)
    {
        const std::string text(reinterpret_cast<const char*>(bytes), size);
        if (text.compare(0, 7, "NRRD000") == 0)
            ParseNrrd(text, &header);
        else if (size >= 132 && std::memcmp(bytes + 128, "DICM", 4) == 0)
            header.format = ImageFormat::Dicom;
        else if (LooksLikeMetaImage(text, lowerName))
            ParseMetaImage(text, &header);
    }
    const ImageFormat named = FormatOfName(name);
    if (header.format != ImageFormat::Unknown && named != ImageFormat::Unknown &&
        !SameFamily(header.format, named))
    {
        header.refusal = std::string("is a ") + ImageFormatName(header.format) +
                         " file, but its name ends in " + Extension(name) + "; rename it to end in " +
                         UsualExtension(header.format) + " to open it";
    }
    return header;
}
