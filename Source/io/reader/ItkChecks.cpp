// What the image reader checks and says about a file besides ITK's reading: sample types,
// sizes, the length of NIfTI data, MetaImage data files, unknown formats and ITK's messages.
#include "ItkChecks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <regex>
#include <sstream>

#include <sys/stat.h>
#include <zlib.h>

#include "ImagePaths.h"
#include "itkMetaDataObject.h"

bool FromItk(itk::IOComponentEnum component, ComponentType* type)
{
    using C = itk::IOComponentEnum;
    switch (component)
    {
        case C::UCHAR: *type = ComponentType::UInt8; return true;
        case C::CHAR: *type = ComponentType::Int8; return true;
        case C::USHORT: *type = ComponentType::UInt16; return true;
        case C::SHORT: *type = ComponentType::Int16; return true;
        case C::UINT: *type = ComponentType::UInt32; return true;
        case C::INT: *type = ComponentType::Int32; return true;
        case C::FLOAT: *type = ComponentType::Float32; return true;
        case C::DOUBLE: *type = ComponentType::Float64; return true;
        default: return false;
    }
}

// width x height x depth if it is at most 2^32 - 1, else 0; no product can overflow on the way.
uint64_t SampleCount(uint64_t width, uint64_t height, uint64_t depth)
{
    const uint64_t limit = std::numeric_limits<uint32_t>::max();
    if (width > limit || height > limit || depth > limit || width * height > limit ||
        width * height * depth > limit)
        return 0;
    return width * height * depth;
}

std::string SizeText(const std::vector<uint64_t>& dimensions)
{
    std::string text;
    for (size_t i = 0; i < dimensions.size(); ++i)
        text += (i > 0 ? " x " : "") + std::to_string(dimensions[i]);
    return text;
}

// The meaningful sentence of an ITK exception's description. Descriptions carry a prefix
// ("itk::ERROR: NrrdImageIO(0x55d0...): ReadImageInformation: "), sometimes source
// locations, and for NRRD a chain of "[nrrd] function: ..." lines whose last line is the
// cause; the earlier lines only say "trouble reading".
std::string ItkReason(const std::string& description)
{
    static const std::regex location(R"([^\s:]+\.(cxx|cpp|hxx|txx|h|c):\d+:?\s*)");
    static const std::regex prefix(R"(^(itk::)?(ITK )?(ERROR|WARNING):\s*)");
    static const std::regex object(R"(^\w+\(0x[0-9a-fA-F]+\):\s*)");
    static const std::regex library(R"(^\[\w+\]\s*)");
    static const std::regex function(R"(^_?[A-Za-z]\w*:\s+)");
    std::vector<std::string> lines;
    std::istringstream in(description);
    std::string line;
    while (std::getline(in, line))
    {
        line = std::regex_replace(line, location, "");
        const size_t begin = line.find_first_not_of(" \t\r");
        if (begin == std::string::npos)
            continue;
        line = line.substr(begin, line.find_last_not_of(" \t\r") - begin + 1);
        line = std::regex_replace(line, prefix, "");
        line = std::regex_replace(line, object, "");
        line = std::regex_replace(line, library, "");
        // Function names, possibly several ("ReadImageInformation: Error reading x:").
        for (int i = 0; i < 3 && line.compare(0, 7, "Reason:") != 0; ++i)
            line = std::regex_replace(line, function, "");
        if (line.empty() || line.back() == ':' || line.compare(0, 7, "trouble") == 0)
            continue;
        lines.push_back(line);
    }
    if (lines.empty())
        return "the image reader gave no reason";
    std::string reason = lines.back();
    // "File cannot be read: x for reading." then "Reason: No such file or directory".
    static const std::regex because(R"(^Reason:\s*)");
    if (lines.size() > 1 && std::regex_search(lines.back(), because))
    {
        reason = lines[lines.size() - 2];
        while (!reason.empty() && (reason.back() == '.' || reason.back() == ' '))
            reason.pop_back();
        reason += " (" + std::regex_replace(lines.back(), because, "") + ")";
    }
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    if (reason.size() > 240)
        reason = reason.substr(0, 237) + "...";
    return reason;
}

// A number from ITK's metadata dictionary, where NIfTI header fields are strings.
bool DictionaryNumber(const itk::MetaDataDictionary& dictionary, const std::string& key,
                      double* value)
{
    std::string text;
    if (!itk::ExposeMetaData<std::string>(dictionary, key, text))
        return false;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return false;
    *value = number;
    return true;
}

namespace
{

// Bytes that a file gives when read, counting at most up to `needed`; gzip files count
// their decompressed bytes. A complete single-member gzip file ends with its size modulo
// 2^32, which is trusted when it matches, so that a good file is not decompressed twice.
uint64_t AvailableBytes(const std::string& path, uint64_t needed)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return 0;
    const uint64_t size = uint64_t(status.st_size);
    unsigned char head[2] = {0, 0};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return 0;
    const bool gzip = std::fread(head, 1, 2, file) == 2 && head[0] == 0x1f && head[1] == 0x8b;
    unsigned char tail[4] = {0, 0, 0, 0};
    bool tailRead = false;
    if (gzip && size >= 18 && std::fseek(file, -4, SEEK_END) == 0)
        tailRead = std::fread(tail, 1, 4, file) == 4;
    std::fclose(file);
    if (!gzip)
        return size;
    const uint32_t modulo = uint32_t(tail[0]) | uint32_t(tail[1]) << 8 | uint32_t(tail[2]) << 16 |
                            uint32_t(tail[3]) << 24;
    if (tailRead && modulo == uint32_t(needed))
        return needed;
    gzFile compressed = gzopen(path.c_str(), "rb");
    if (compressed == nullptr)
        return 0;
    gzbuffer(compressed, 1 << 17);
    std::vector<char> chunk(1 << 20);
    uint64_t total = 0;
    while (total < needed)
    {
        const int got = gzread(compressed, chunk.data(), unsigned(chunk.size()));
        if (got <= 0)
            break;
        total += uint64_t(got);
    }
    gzclose(compressed);
    return total;
}

}  // namespace

// The C library of ITK 5.2's NIfTI reader fills samples missing at the end of a file with
// zeros without a word, so the length is checked here against the header's.
bool CheckNiftiLength(const std::string& path, const itk::MetaDataDictionary& dictionary,
                      std::string* message)
{
    double offset = 0.0, bitsPerSample = 0.0, rank = 0.0;
    if (!DictionaryNumber(dictionary, "vox_offset", &offset) ||
        !DictionaryNumber(dictionary, "bitpix", &bitsPerSample) ||
        !DictionaryNumber(dictionary, "dim[0]", &rank) || rank < 1 || rank > 7 ||
        bitsPerSample < 8 || std::fmod(bitsPerSample, 8.0) != 0.0 || offset < 0 || offset > 1e12)
        return true;  // nothing to check against
    uint64_t samples = 1;
    for (int i = 1; i <= int(rank); ++i)
    {
        double n = 0.0;
        if (!DictionaryNumber(dictionary, "dim[" + std::to_string(i) + "]", &n) || n < 1 || n > 1e9)
            return true;
        samples *= uint64_t(n);
        if (samples > (uint64_t(1) << 48))
            return true;
    }
    const std::string dataFile = NiftiDataFile(path);
    struct stat status;
    if (stat(dataFile.c_str(), &status) != 0)
    {
        *message = "could not be read: its data file " + BaseName(dataFile) + " is missing";
        return false;
    }
    const uint64_t dataBytes = samples * uint64_t(bitsPerSample / 8);
    const uint64_t needed = uint64_t(offset) + dataBytes;
    const uint64_t available = AvailableBytes(dataFile, needed);
    if (available >= needed)
        return true;
    const uint64_t present = available > uint64_t(offset) ? available - uint64_t(offset) : 0;
    *message = "is truncated: it holds " + std::to_string(present) + " of the " +
               std::to_string(dataBytes) + " bytes of image data that its header announces";
    return false;
}

// MetaIO reports a ".mhd" whose data file is missing as "File cannot be read: x.mhd", naming
// the header, which exists; the data file is looked for here first.
bool CheckMetaImageDataFile(const std::string& path, itk::MetaImageIO& io, std::string* message)
{
    const MetaImage* image = io.GetMetaImagePointer();
    const std::string name = image != nullptr ? image->ElementDataFileName() : "";
    const std::string kind = Lower(name);
    // LOCAL: the samples follow the header; LIST and patterns with '%' name many files.
    if (name.empty() || kind == "local" || kind.compare(0, 4, "list") == 0 ||
        name.find('%') != std::string::npos || name.find(' ') != std::string::npos)
        return true;
    const std::string dataFile = name[0] == '/' ? name : Folder(path) + "/" + name;
    struct stat status;
    if (stat(dataFile.c_str(), &status) == 0)
        return true;
    *message = "could not be read: its data file " + BaseName(dataFile) + " is missing";
    return false;
}

// Why a file that no ITK reader takes cannot be read.
std::string UnknownFormatMessage(const std::string& path)
{
    unsigned char head[12] = {};
    FILE* file = std::fopen(path.c_str(), "rb");
    size_t got = 0;
    if (file != nullptr)
    {
        got = std::fread(head, 1, sizeof head, file);
        std::fclose(file);
    }
    const bool nifti2 = got == sizeof head &&
                        ((head[0] == 0x1c && head[1] == 0x02 && head[2] == 0 && head[3] == 0) ||
                         (head[0] == 0 && head[1] == 0 && head[2] == 0x02 && head[3] == 0x1c)) &&
                        head[4] == 'n' && (head[5] == '+' || head[5] == 'i') && head[6] == '2';
    if (nifti2)
        return "is a NIfTI-2 file, which the installed ITK 5.2 cannot read; save it as NIfTI-1";
    const std::string lower = Lower(path);
    for (const char* known : {".nii", ".nii.gz", ".hdr", ".hdr.gz", ".img", ".img.gz", ".nrrd",
                              ".nhdr", ".mha", ".mhd", ".dcm", ".dicom"})
        if (EndsWith(lower, known))
            return "could not be read: its header is incomplete or damaged";
    return "is not a volume image that can be read (NIfTI-1, NRRD, MetaImage or DICOM)";
}

std::string NumberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

double SliceThickness(const itk::MetaDataDictionary& tags, const char** name)
{
    double thickness = 0.0;
    *name = "";
    const struct
    {
        const char* tag;
        const char* name;
    } entries[] = {{"0018|0050", "Slice Thickness"}, {"0018|0088", "Spacing Between Slices"}};
    for (const auto& entry : entries)
    {
        std::string text;
        if (!itk::ExposeMetaData<std::string>(tags, entry.tag, text))
            continue;
        const double value = std::atof(text.c_str());
        if (std::isfinite(value) && value > 0.0)
        {
            thickness = value;
            *name = entry.name;
        }
    }
    return thickness;
}
