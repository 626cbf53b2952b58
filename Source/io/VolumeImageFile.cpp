// Volume image files read through ITK in a child process, their value range and texel block.
#include "VolumeImageFile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <regex>
#include <sstream>
#include <utility>
#include <thread>
#include <vector>

#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "gdcmTrace.h"
#include "itkGDCMImageIO.h"
#include "itkGDCMSeriesFileNames.h"
#include "itkImageFileReader.h"  // registers the IO factories of the modules linked in
#include "itkImageIOBase.h"
#include "itkImageIOFactory.h"
#include "itkMetaDataObject.h"
#include "itkMetaImageIO.h"

#include "ImageFileCheck.h"
#include "SampleTypes.h"

namespace
{

// ---------------------------------------------------------------------------
// Sample types
// ---------------------------------------------------------------------------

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

bool IsInteger(ComponentType type)
{
    return type != ComponentType::Float32 && type != ComponentType::Float64;
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

std::string SizeText(const std::vector<uint64_t>& dimensions)
{
    std::string text;
    for (size_t i = 0; i < dimensions.size(); ++i)
        text += (i > 0 ? " x " : "") + std::to_string(dimensions[i]);
    return text;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Folder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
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

// ---------------------------------------------------------------------------
// The reading process
// ---------------------------------------------------------------------------

// What the child process hands back at the start of the shared memory file; the samples
// follow at the first page boundary after it.
struct Report
{
    uint32_t finished;  // FINISHED once the outcome below is complete
    uint32_t ok;
    uint32_t type;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t sliceFiles;
    uint64_t volumeCount;
    double spacing[3];
    double direction[3][3];
    double fileSlope;
    double fileIntercept;
    double slope;
    double intercept;
    char format[16];
    char stage[512];  // what the child is doing, for the message when it dies
    char message[1024];
};

constexpr uint32_t FINISHED = 0x56494d47;

void CopyText(char* destination, size_t size, const std::string& text)
{
    std::snprintf(destination, size, "%s", text.c_str());
}

// Moves all `size` bytes with transfer (read or write), going on after interruptions and
// partial transfers. False when the transfer fails or the other end is gone.
template <typename Byte, typename Transfer>
bool TransferAll(int fd, Byte* data, size_t size, Transfer transfer)
{
    while (size > 0)
    {
        const ssize_t done = transfer(fd, data, std::min<size_t>(size, size_t(1) << 20));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= size_t(done);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    return TransferAll(fd, static_cast<const uint8_t*>(data), size, write);
}

bool ReadAll(int fd, void* data, size_t size)
{
    return TransferAll(fd, static_cast<uint8_t*>(data), size, read);
}

// ReadAll that looks at *cancel (if not null) every 50 ms while it waits for data; false once
// it is set.
bool ReadAllUnlessCancelled(int fd, void* data, size_t size, const std::atomic<bool>* cancel)
{
    if (cancel == nullptr)
        return ReadAll(fd, data, size);
    uint8_t* next = static_cast<uint8_t*>(data);
    while (size > 0)
    {
        if (cancel->load())
            return false;
        pollfd watched = {fd, POLLIN, 0};
        const int ready = poll(&watched, 1, 50);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        const ssize_t done = read(fd, next, std::min<size_t>(size, size_t(1) << 20));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        next += done;
        size -= size_t(done);
    }
    return true;
}

size_t DataOffset()
{
    const long page = sysconf(_SC_PAGESIZE);
    const size_t pageSize = page > 0 ? size_t(page) : 4096;
    return (sizeof(Report) + pageSize - 1) / pageSize * pageSize;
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

// The file that holds a NIfTI file's samples: itself, or the ".img" of a ".hdr".
std::string NiftiDataFile(const std::string& path)
{
    const std::string lower = Lower(path);
    for (const char* header : {".hdr", ".hdr.gz"})
        if (EndsWith(lower, header))
        {
            const std::string stem = path.substr(0, path.size() - std::strlen(header));
            struct stat status;
            for (const char* data : {".img", ".img.gz", ".IMG", ".IMG.GZ"})
                if (stat((stem + data).c_str(), &status) == 0)
                    return stem + data;
            return stem + ".img";
        }
    return path;
}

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

// ITK's values of a DICOM slice into the series' type: as they are, or back to the stored
// values (in - intercept) / slope, which must come out whole and in Out's range.
template <typename In, typename Out>
bool ConvertValues(const In* in, Out* out, uint64_t count, bool toStored, double slope,
                   double intercept)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        if (!toStored)
        {
            out[i] = static_cast<Out>(in[i]);
            continue;
        }
        const double value = std::round((double(in[i]) - intercept) / slope);
        if (!(value >= double(std::numeric_limits<Out>::lowest()) &&
              value <= double(std::numeric_limits<Out>::max()) &&
              value * slope + intercept == double(in[i])))
            return false;
        out[i] = static_cast<Out>(value);
    }
    return true;
}

// The work of the child process. Every outcome goes into the report; every ITK exception is
// caught here.
class Child
{
public:
    // The report lives in shared memory; the samples go through the pipe `samplesOut`.
    Child(Report* sharedReport, int samplesOut)
        : report(sharedReport),
          pipe(samplesOut)
    {
    }

    void Run(const std::string& path)
    {
        // Library complaints (GDCM's and MetaIO's on short data among them) go to std::cerr
        // and GDCM's trace; they are read from here instead of reaching the terminal.
        std::streambuf* const terminal = std::cerr.rdbuf(captured.rdbuf());
        gdcm::Trace::SetStream(captured);
        bool ok = false;
        try
        {
            ok = Read(path);
        }
        catch (const itk::ExceptionObject& e)
        {
            ok = Fail("could not be read: " + ItkReason(e.GetDescription()));
        }
        catch (const std::bad_alloc&)
        {
            ok = Fail("could not be read: there is not enough memory");
        }
        catch (const std::exception& e)
        {
            ok = Fail("could not be read: " + ItkReason(e.what()));
        }
        catch (...)
        {
            ok = Fail("could not be read: the image reader failed");
        }
        std::cerr.rdbuf(terminal);
        gdcm::Trace::SetStream(std::cerr);
        report->ok = ok ? 1 : 0;
        report->finished = FINISHED;
        if (ok)
            SendSamples();
    }

private:
    bool Fail(const std::string& message)
    {
        CopyText(report->message, sizeof report->message, message);
        return false;
    }

    void Stage(const std::string& text) { CopyText(report->stage, sizeof report->stage, text); }

    // Memory for `bytes` bytes of samples, replacing any earlier one.
    uint8_t* MapData(uint64_t bytes)
    {
        if (!samples.Allocate(bytes))
            return nullptr;
        return samples.Data();
    }

    // The samples' size as 8 bytes, then the samples. The pipe's reader stops reading when
    // something is wrong; the write then fails or ends this process, which is all there is
    // left to do.
    void SendSamples()
    {
        const uint64_t size = samples.Size();
        if (WriteAll(pipe, &size, sizeof size))
            WriteAll(pipe, samples.Data(), samples.Size());
    }

    // What the libraries said about short data since the last call, as the end of a message.
    bool CapturedTruncation(std::string* reason)
    {
        const std::string text = captured.str();
        captured.str(std::string());
        if (text.find("Incomplete Pixel Data") != std::string::npos)
        {
            *reason = "its pixel data are incomplete";
            return true;
        }
        const size_t incomplete = text.find("data not read completely");
        if (incomplete == std::string::npos)
            return false;
        unsigned long long ideal = 0, actual = 0;
        const size_t numbers = text.find("ideal =", incomplete);
        if (numbers != std::string::npos &&
            std::sscanf(text.c_str() + numbers, "ideal = %llu : actual = %llu", &ideal, &actual) ==
                2)
            *reason = "it holds " + std::to_string(actual) + " of the " + std::to_string(ideal) +
                      " bytes of image data that its header announces";
        else
            *reason = "its image data end early";
        return true;
    }

    bool Read(const std::string& path)
    {
        Stage("looking for a reader for it");
        itk::ImageIOBase::Pointer io =
            itk::ImageIOFactory::CreateImageIO(path.c_str(), itk::IOFileModeEnum::ReadMode);
        if (io.IsNull())
            return Fail(UnknownFormatMessage(path));
        io->SetFileName(path);
        Stage("reading its header");
        io->ReadImageInformation();
        const std::string name = io->GetNameOfClass();
        const unsigned rank = io->GetNumberOfDimensions();
        if (name == "GDCMImageIO" && (rank < 3 || io->GetDimensions(2) == 1) &&
            io->GetNumberOfComponents() == 1)
            return ReadDicomSeries(path, *io);
        return ReadFile(path, name, *io);
    }

    // The checks that every image passes: one component, three axes of two samples or
    // more, a sample type that can be shown, at most 2^32 - 1 samples.
    bool CheckShape(const itk::ImageIOBase& io, const std::vector<uint64_t>& dimensions,
                    ComponentType* type)
    {
        const unsigned components = io.GetNumberOfComponents();
        if (components != 1)
            return Fail("has " + std::to_string(components) +
                        " components per voxel; only single-value (scalar) volumes can be shown");
        if (dimensions.size() < 3 || dimensions[0] < 2 || dimensions[1] < 2 || dimensions[2] < 2)
            return Fail("is a 2D image (" + SizeText(dimensions) +
                        " samples); only 3D volumes can be shown");
        if (!FromItk(io.GetComponentType(), type))
        {
            const std::string kind =
                itk::ImageIOBase::GetComponentTypeAsString(io.GetComponentType());
            if (io.GetComponentSize() == 8 && kind != "double")
                return Fail("has 64-bit integer samples, which cannot be shown");
            return Fail("has samples of the type " + kind + ", which cannot be shown");
        }
        if (SampleCount(dimensions[0], dimensions[1], dimensions[2]) == 0)
            return Fail("holds " + SizeText({dimensions[0], dimensions[1], dimensions[2]}) +
                        " samples, more than the 4294967295 that a volume can have");
        return true;
    }

    bool ReadFile(const std::string& path, const std::string& name, itk::ImageIOBase& io)
    {
        const unsigned rank = io.GetNumberOfDimensions();
        std::vector<uint64_t> dimensions(rank);
        for (unsigned i = 0; i < rank; ++i)
            dimensions[i] = io.GetDimensions(i);
        ComponentType type;
        if (!CheckShape(io, dimensions, &type))
            return false;
        uint64_t volumes = 1;
        for (unsigned i = 3; i < rank; ++i)
            volumes =
                dimensions[i] > 0 && volumes > std::numeric_limits<uint64_t>::max() / dimensions[i]
                    ? std::numeric_limits<uint64_t>::max()
                    : volumes * std::max<uint64_t>(dimensions[i], 1);

        report->fileSlope = 1.0;
        report->fileIntercept = 0.0;
        if (name == "NiftiImageIO")
        {
            CopyText(report->format, sizeof report->format, "NIfTI");
            const itk::MetaDataDictionary& dictionary = io.GetMetaDataDictionary();
            double slope = 1.0, intercept = 0.0;
            if (DictionaryNumber(dictionary, "scl_slope", &slope) && std::isfinite(slope) &&
                slope != 0.0)
            {
                report->fileSlope = slope;
                if (DictionaryNumber(dictionary, "scl_inter", &intercept))
                    report->fileIntercept = FiniteOr(intercept, 0.0);
            }
            std::string message;
            Stage("checking the length of its image data");
            if (!CheckNiftiLength(path, dictionary, &message))
                return Fail(message);
        }
        else if (name == "GDCMImageIO")
        {
            CopyText(report->format, sizeof report->format, "DICOM");
            const auto& dicom = static_cast<const itk::GDCMImageIO&>(io);
            report->fileSlope = FiniteOr(dicom.GetRescaleSlope(), 1.0);
            report->fileIntercept = FiniteOr(dicom.GetRescaleIntercept(), 0.0);
        }
        else if (name == "NrrdImageIO")
            CopyText(report->format, sizeof report->format, "NRRD");
        else if (name == "MetaImageIO")
        {
            CopyText(report->format, sizeof report->format, "MetaImage");
            std::string message;
            if (!CheckMetaImageDataFile(path, static_cast<itk::MetaImageIO&>(io), &message))
                return Fail(message);
        }
        else
            CopyText(report->format, sizeof report->format, name);
        // ITK applied the file's rescale while reading (NIfTI, DICOM); the samples are final.
        report->slope = 1.0;
        report->intercept = 0.0;

        // The first volume; for a 3D file the whole image.
        itk::ImageIORegion requested(rank);
        for (unsigned i = 0; i < rank; ++i)
        {
            requested.SetIndex(i, 0);
            requested.SetSize(i, i < 3 ? dimensions[i] : 1);
        }
        io.SetUseStreamedReading(true);
        const itk::ImageIORegion actual =
            io.GenerateStreamableReadRegionFromRequestedRegion(requested);
        const uint64_t count = SampleCount(dimensions[0], dimensions[1], dimensions[2]);
        const uint64_t bytes = count * ComponentSize(type);
        uint8_t* destination = MapData(bytes);
        if (destination == nullptr)
            return Fail("could not be read: there is not enough memory for its " +
                        std::to_string(bytes) + " bytes of samples");
        Stage("reading its samples");
        if (actual.GetNumberOfPixels() == count)
        {
            io.SetIORegion(actual);
            io.Read(destination);
        }
        else
        {
            // A reader that reads whole files only (NRRD): the first volume is the beginning.
            if (actual.GetImageDimension() < 3 || actual.GetNumberOfPixels() < count)
                return Fail("could not be read: its reader cannot read its first volume");
            for (unsigned i = 0; i < actual.GetImageDimension(); ++i)
                if (actual.GetIndex(i) != 0 || (i < 3 && actual.GetSize(i) != dimensions[i]))
                    return Fail("could not be read: its reader cannot read its first volume");
            std::unique_ptr<char[]> whole(
                new char[actual.GetNumberOfPixels() * ComponentSize(type)]);
            io.SetIORegion(actual);
            io.Read(whole.get());
            std::memcpy(destination, whole.get(), size_t(bytes));
        }
        std::string reason;
        if (CapturedTruncation(&reason))
            return Fail("is truncated: " + reason);

        report->type = uint32_t(type);
        report->width = uint32_t(dimensions[0]);
        report->height = uint32_t(dimensions[1]);
        report->depth = uint32_t(dimensions[2]);
        report->volumeCount = volumes;
        report->sliceFiles = 0;
        for (unsigned c = 0; c < 3; ++c)
        {
            report->spacing[c] = Spacing(io.GetSpacing(c));
            const std::vector<double> axis = io.GetDirection(c);
            for (unsigned r = 0; r < 3; ++r)
                report->direction[r][c] = r < axis.size() ? FiniteOr(axis[r], 0.0) : 0.0;
        }
        return true;
    }

    // How the samples of a series are stored.
    enum class SeriesMode
    {
        Stored,     // the stored values, in their stored type, with the common rescale kept
        AsRead,     // ITK's values in ITK's type, common to all slices
        Converted,  // ITK's values of differing types, as float64
    };

    struct Slice
    {
        double origin[3];
        double slope;
        double intercept;
        itk::IOComponentEnum output;
        itk::IOComponentEnum stored;
    };

    std::vector<std::string> SeriesFiles(const std::string& path)
    {
        Stage("scanning its folder for the other slices of its DICOM series");
        itk::GDCMSeriesFileNames::Pointer names = itk::GDCMSeriesFileNames::New();
        names->SetUseSeriesDetails(true);
        names->SetInputDirectory(Folder(path));
        // The scan switches GDCM's warnings off for the whole process; incomplete pixel data
        // are reported as a warning only.
        gdcm::Trace::WarningOn();
        char chosen[PATH_MAX];
        if (realpath(path.c_str(), chosen) == nullptr)
            return {path};
        for (const std::string& uid : names->GetSeriesUIDs())
        {
            const std::vector<std::string> files = names->GetFileNames(uid);
            for (const std::string& file : files)
            {
                char resolved[PATH_MAX];
                if (realpath(file.c_str(), resolved) != nullptr &&
                    std::strcmp(resolved, chosen) == 0)
                    return files;
            }
        }
        return {path};
    }

    bool ReadDicomSeries(const std::string& path, itk::ImageIOBase& chosen)
    {
        const uint64_t width = chosen.GetDimensions(0);
        const uint64_t height = chosen.GetNumberOfDimensions() > 1 ? chosen.GetDimensions(1) : 1;
        const std::vector<std::string> files = SeriesFiles(path);
        if (files.size() < 2)
            return Fail("is a single 2D DICOM slice (" + SizeText({width, height}) +
                        " samples) and its folder holds no other slice of its series; only 3D "
                        "volumes can be shown");
        if (width < 2 || height < 2)
            return Fail("is a 2D image (" + SizeText({width, height, files.size()}) +
                        " samples); only 3D volumes can be shown");
        if (SampleCount(width, height, files.size()) == 0)
            return Fail("holds " + SizeText({width, height, files.size()}) +
                        " samples, more than the 4294967295 that a volume can have");

        // The mode follows the first slice; a later slice that does not fit it starts the
        // reading again, converted.
        std::vector<Slice> slices;
        if (!ReadSlices(path, files, width, height, SeriesMode::Stored, &slices))
        {
            if (slices.empty())
                return false;  // refused, the reason is in the report
            slices.clear();
            if (!ReadSlices(path, files, width, height, SeriesMode::Converted, &slices))
                return false;
        }

        // Slice spacing and the third axis from the first and last positions, as ITK's
        // series reader does.
        double step[3];
        double length = 0.0;
        for (int i = 0; i < 3; ++i)
        {
            step[i] = slices.back().origin[i] - slices.front().origin[i];
            length += step[i] * step[i];
        }
        length = std::sqrt(length);
        if (std::isfinite(length) && length > 0.0)
        {
            report->spacing[2] = Spacing(length / double(files.size() - 1));
            for (int r = 0; r < 3; ++r)
                report->direction[r][2] = step[r] / length;
        }
        else
            report->spacing[2] = 1.0;
        report->width = uint32_t(width);
        report->height = uint32_t(height);
        report->depth = uint32_t(files.size());
        report->volumeCount = 1;
        report->sliceFiles = uint32_t(files.size());
        report->fileSlope = slices.front().slope;
        report->fileIntercept = slices.front().intercept;
        CopyText(report->format, sizeof report->format, "DICOM");
        return true;
    }

    // Reads every slice of the series into the shared memory. Returns false with slices
    // empty for a refusal (reported), false with slices filled when a slice does not fit
    // `mode` and the series must be read converted.
    bool ReadSlices(const std::string& path, const std::vector<std::string>& files, uint64_t width,
                    uint64_t height, SeriesMode mode, std::vector<Slice>* slices)
    {
        const uint64_t sliceSamples = width * height;
        ComponentType type = ComponentType::Float64;
        uint8_t* destination = nullptr;
        std::vector<char> buffer;
        captured.str(std::string());  // complaints so far concern the chosen file's header only
        for (size_t i = 0; i < files.size(); ++i)
        {
            const std::string& file = files[i];
            const bool isChosen = BaseName(file) == BaseName(path);
            const std::string where =
                isChosen ? "" : " of slice file " + BaseName(file) + " of its series";
            Stage("reading the header" + where);
            itk::GDCMImageIO::Pointer io = itk::GDCMImageIO::New();
            io->SetFileName(file);
            io->ReadImageInformation();
            const unsigned rank = io->GetNumberOfDimensions();
            const bool sameSize = rank >= 2 && io->GetDimensions(0) == width &&
                                  io->GetDimensions(1) == height &&
                                  (rank < 3 || io->GetDimensions(2) == 1);
            if (io->GetNumberOfComponents() != 1 || !sameSize)
            {
                slices->clear();
                return Fail("belongs to a DICOM series whose slice file " + BaseName(file) +
                            " differs from the others in size or components per voxel");
            }
            Slice slice;
            for (int a = 0; a < 3; ++a)
                slice.origin[a] = FiniteOr(io->GetOrigin(a), 0.0);
            slice.slope = FiniteOr(io->GetRescaleSlope(), 1.0);
            slice.intercept = FiniteOr(io->GetRescaleIntercept(), 0.0);
            slice.output = io->GetComponentType();
            slice.stored = io->GetInternalComponentType();

            ComponentType output = ComponentType::Float64, stored = ComponentType::Float64;
            const bool outputKnown = FromItk(slice.output, &output);
            const bool storedKnown = FromItk(slice.stored, &stored);
            if (i == 0)
            {
                if (!outputKnown)
                {
                    slices->clear();
                    return Fail("has samples of the type " +
                                itk::ImageIOBase::GetComponentTypeAsString(slice.output) +
                                ", which cannot be shown");
                }
                // ITK picks an integer type only for integer slope and intercept.
                const bool rescaled = slice.slope != 1.0 || slice.intercept != 0.0;
                if (mode == SeriesMode::Stored && !(rescaled && IsInteger(output) && storedKnown))
                    mode = SeriesMode::AsRead;
                type = mode == SeriesMode::Stored   ? stored
                       : mode == SeriesMode::AsRead ? output
                                                    : ComponentType::Float64;
                report->type = uint32_t(type);
                report->slope = mode == SeriesMode::Stored ? slice.slope : 1.0;
                report->intercept = mode == SeriesMode::Stored ? slice.intercept : 0.0;
                report->spacing[0] = Spacing(io->GetSpacing(0));
                report->spacing[1] = Spacing(io->GetSpacing(1));
                for (unsigned c = 0; c < 3; ++c)
                {
                    const std::vector<double> axis = io->GetDirection(std::min(c, rank - 1));
                    for (unsigned r = 0; r < 3; ++r)
                        report->direction[r][c] =
                            r < axis.size() && c < rank ? FiniteOr(axis[r], 0.0) : (r == c ? 1 : 0);
                }
                destination = MapData(sliceSamples * files.size() * ComponentSize(type));
                if (destination == nullptr)
                {
                    slices->clear();
                    return Fail("could not be read: there is not enough memory for its samples");
                }
            }
            else
            {
                const Slice& first = slices->front();
                const bool fits = mode == SeriesMode::Converted ||
                                  (mode == SeriesMode::AsRead && slice.output == first.output) ||
                                  (mode == SeriesMode::Stored && slice.output == first.output &&
                                   slice.stored == first.stored && slice.slope == first.slope &&
                                   slice.intercept == first.intercept);
                if (!fits || !outputKnown)
                {
                    if (!outputKnown)
                    {
                        slices->clear();
                        return Fail("belongs to a DICOM series whose slice file " + BaseName(file) +
                                    " has samples of a type that cannot be shown");
                    }
                    slices->push_back(slice);
                    return false;
                }
            }
            slices->push_back(slice);

            Stage("reading the samples" + where);
            itk::ImageIORegion region(rank);
            for (unsigned a = 0; a < rank; ++a)
            {
                region.SetIndex(a, 0);
                region.SetSize(a, io->GetDimensions(a));
            }
            io->SetIORegion(region);
            uint8_t* target = destination + i * sliceSamples * ComponentSize(type);
            if (mode == SeriesMode::AsRead)
                io->Read(target);
            else
            {
                buffer.resize(size_t(sliceSamples * ComponentSize(output)));
                io->Read(buffer.data());
                if (!ConvertSlice(buffer.data(), output, target, type, sliceSamples,
                                  mode == SeriesMode::Stored, slice))
                {
                    slices->push_back(slice);
                    return false;
                }
            }
            std::string reason;
            if (CapturedTruncation(&reason))
            {
                slices->clear();
                if (isChosen)
                    return Fail("is truncated: " + reason);
                return Fail("belongs to a DICOM series whose slice file " + BaseName(file) +
                            " is truncated: " + reason);
            }
        }
        return true;
    }

    // One slice from ITK's values into the series' type: back to the stored values (exact for
    // integer rescale; false if a value does not come out whole and in range) or to float64.
    static bool ConvertSlice(const char* from, ComponentType fromType, uint8_t* to,
                             ComponentType toType, uint64_t count, bool toStored,
                             const Slice& slice)
    {
        bool exact = true;
        WithType(fromType,
                 [&](auto fromTag)
                 {
                     WithType(
                         toType,
                         [&](auto toTag)
                         {
                             exact = ConvertValues(
                                 reinterpret_cast<const typename decltype(fromTag)::Type*>(from),
                                 reinterpret_cast<typename decltype(toTag)::Type*>(to), count,
                                 toStored, slice.slope, slice.intercept);
                         });
                 });
        return exact;
    }

    Report* report;
    int pipe;
    SampleBuffer samples;
    std::ostringstream captured;
};

bool CheckPath(const std::string& path, std::string* error)
{
    struct stat status;
    if (path.empty())
    {
        *error = "does not exist";
        return false;
    }
    if (stat(path.c_str(), &status) != 0)
    {
        *error = errno == EACCES ? "could not be opened: " + std::string(std::strerror(errno))
                                 : "does not exist";
        return false;
    }
    if (S_ISDIR(status.st_mode))
    {
        *error = "is a folder; choose a file in it (for a DICOM series, any one of its slices)";
        return false;
    }
    if (!S_ISREG(status.st_mode))
    {
        *error = "is not a regular file";
        return false;
    }
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        *error = "could not be opened: " + std::string(std::strerror(errno));
        return false;
    }
    close(descriptor);
    return true;
}

// Runs Child in a forked process and takes over its outcome.
// ITK's NIfTI reader looks for "x.nii" before "x.nii.gz" (and the like for the other
// extensions), so a folder holding both would give the other file's samples. The file is
// therefore read under a name of its own: a link in a private folder, and for a ".hdr" a link
// to its ".img" beside it. Removed again by the destructor.
class NiftiAlias
{
public:
    explicit NiftiAlias(const std::string& path)
    {
        const std::string lower = Lower(path);
        const char* extension = nullptr;
        for (const char* known : {".nii.gz", ".nii", ".hdr.gz", ".hdr"})
            if (EndsWith(lower, known))
            {
                extension = known;
                break;
            }
        if (!extension)
            return;
        // A ".hdr" whose ".img" is missing is refused naming the real file: read it as it is.
        struct stat status;
        const bool header = EndsWith(lower, ".hdr") || EndsWith(lower, ".hdr.gz");
        if (header && stat(NiftiDataFile(path).c_str(), &status) != 0)
            return;
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/halcosa-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            return;
        folder = pattern;
        char* real = realpath(path.c_str(), nullptr);
        if (!real)
            return;
        const std::string target(real);
        std::free(real);
        const std::string alias = folder + "/volume" + extension;
        if (symlink(target.c_str(), alias.c_str()) != 0)
            return;
        links.push_back(alias);
        if (header)
        {
            const std::string data = NiftiDataFile(target);
            const std::string dataLower = Lower(data);
            const std::string dataAlias =
                folder + (EndsWith(dataLower, ".gz") ? "/volume.img.gz" : "/volume.img");
            if (symlink(data.c_str(), dataAlias.c_str()) == 0)
                links.push_back(dataAlias);
        }
        name = alias;
    }

    ~NiftiAlias()
    {
        for (const std::string& link : links)
            unlink(link.c_str());
        if (!folder.empty())
            rmdir(folder.c_str());
    }

    NiftiAlias(const NiftiAlias&) = delete;
    NiftiAlias& operator=(const NiftiAlias&) = delete;

    // The name to read under: the alias, or the path itself where none was made.
    const std::string& Name(const std::string& path) const { return name.empty() ? path : name; }

private:
    std::string folder;
    std::vector<std::string> links;
    std::string name;
};

bool ReadInChild(const std::string& path, ScalarVolume* volume, std::string* error,
                 const std::atomic<bool>* cancel)
{
    const NiftiAlias alias(path);
    const int fd = memfd_create("halcosa-volume", MFD_CLOEXEC);
    if (fd < 0)
    {
        *error = "could not be read: no shared memory for the reader (" +
                 std::string(std::strerror(errno)) + ")";
        return false;
    }
    const size_t offset = DataOffset();
    void* mapping = MAP_FAILED;
    if (ftruncate(fd, off_t(offset)) == 0)
        mapping = mmap(nullptr, offset, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED)
    {
        *error = "could not be read: no shared memory for the reader (" +
                 std::string(std::strerror(errno)) + ")";
        close(fd);
        return false;
    }
    Report* report = static_cast<Report*>(mapping);
    // The samples come through a pipe into memory of this process's own, where large pages
    // make them cheap to touch (memory shared with the child would come in small pages).
    int samplesPipe[2];
    if (pipe2(samplesPipe, O_CLOEXEC) != 0)
    {
        *error =
            "could not be read: no pipe for the reader (" + std::string(std::strerror(errno)) + ")";
        munmap(mapping, offset);
        close(fd);
        return false;
    }
    fcntl(samplesPipe[1], F_SETPIPE_SZ, 1 << 20);  // fewer turns; the default works as well
    const pid_t child = fork();
    if (child == 0)
    {
        close(samplesPipe[0]);
        // Nothing of the parent's runs here: no exit handlers, no flushing of its streams, no
        // crash handlers of its own (a failed assertion in GDCM must end this process only).
        for (int crash : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
            signal(crash, SIG_DFL);
        const int quiet = open("/dev/null", O_RDWR);
        if (quiet >= 0)
        {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        Child(report, samplesPipe[1]).Run(alias.Name(path));
        _exit(0);
    }
    close(samplesPipe[1]);
    // A child that succeeds sends the size of its samples, then the samples; one that fails
    // sends nothing. Whatever goes wrong here, closing the pipe ends the child's writing.
    SampleBuffer received;
    bool handedOver = false;
    bool noMemory = false;
    uint64_t announced = 0;
    if (child > 0 && ReadAllUnlessCancelled(samplesPipe[0], &announced, sizeof announced, cancel))
    {
        noMemory = !received.Allocate(announced);
        handedOver = !noMemory && ReadAllUnlessCancelled(samplesPipe[0], received.Data(),
                                                         received.Size(), cancel);
    }
    // A cancelled read ends the child at once, whatever it is doing.
    const bool cancelled = cancel != nullptr && cancel->load();
    if (cancelled && child > 0)
        kill(child, SIGKILL);
    close(samplesPipe[0]);
    bool ok = false;
    if (child < 0)
        *error = "could not be read: no process could be started for the reader (" +
                 std::string(std::strerror(errno)) + ")";
    else
    {
        int status = 0;
        pid_t waited;
        do
            waited = waitpid(child, &status, 0);
        while (waited < 0 && errno == EINTR);
        // With SIGCHLD ignored the child is reaped unseen (ECHILD); its report still tells.
        const bool exited = waited < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
        if (cancelled)
            *error = "was not read: the reading was cancelled";
        else if (noMemory)
            *error = "could not be read: there is not enough memory for its " +
                     std::to_string(announced) + " bytes of samples";
        else if (report->finished == FINISHED && exited)
        {
            ok = report->ok == 1;
            if (!ok)
                *error =
                    std::string(report->message, strnlen(report->message, sizeof report->message));
        }
        else if (waited == child && WIFSIGNALED(status) &&
                 (WTERMSIG(status) == SIGKILL || WTERMSIG(status) == SIGBUS))
            *error = "could not be read: the system ran out of memory while reading it";
        else
        {
            const std::string stage(report->stage, strnlen(report->stage, sizeof report->stage));
            *error = "could not be read: the image reader stopped on damaged data while " +
                     (stage.empty() ? std::string("starting") : stage);
        }
    }
    if (ok && (report->type > uint32_t(ComponentType::Float64) || report->width == 0 ||
               report->height == 0 || report->depth == 0))
    {
        ok = false;
        *error = "could not be read: the image reader gave an inconsistent answer";
    }
    if (ok)
    {
        ScalarVolume read;
        read.width = report->width;
        read.height = report->height;
        read.depth = report->depth;
        read.type = ComponentType(report->type);
        const uint64_t bytes =
            uint64_t(read.width) * read.height * read.depth * ComponentSize(read.type);
        if (!handedOver || received.Size() != bytes)
        {
            ok = false;
            *error = "could not be read: its samples could not be taken over from the reader";
        }
        else
        {
            read.samples = std::move(received);
            for (int i = 0; i < 3; ++i)
            {
                read.spacing[i] = Spacing(report->spacing[i]);
                for (int j = 0; j < 3; ++j)
                    read.direction[i][j] = FiniteOr(report->direction[i][j], 0.0);
            }
            read.fileSlope = FiniteOr(report->fileSlope, 1.0);
            read.fileIntercept = FiniteOr(report->fileIntercept, 0.0);
            read.slope = FiniteOr(report->slope, 1.0);
            read.intercept = FiniteOr(report->intercept, 0.0);
            read.volumeCount = std::max<uint64_t>(report->volumeCount, 1);
            read.sliceFiles = report->sliceFiles;
            read.format =
                std::string(report->format, strnlen(report->format, sizeof report->format));
            *volume = std::move(read);
        }
    }
    munmap(mapping, offset);
    close(fd);
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------

size_t ComponentSize(ComponentType type)
{
    switch (type)
    {
        case ComponentType::UInt8:
        case ComponentType::Int8: return 1;
        case ComponentType::UInt16:
        case ComponentType::Int16: return 2;
        case ComponentType::UInt32:
        case ComponentType::Int32:
        case ComponentType::Float32: return 4;
        case ComponentType::Float64: return 8;
    }
    return 1;
}

const char* ComponentTypeName(ComponentType type)
{
    switch (type)
    {
        case ComponentType::UInt8: return "uint8";
        case ComponentType::Int8: return "int8";
        case ComponentType::UInt16: return "uint16";
        case ComponentType::Int16: return "int16";
        case ComponentType::UInt32: return "uint32";
        case ComponentType::Int32: return "int32";
        case ComponentType::Float32: return "float32";
        case ComponentType::Float64: return "float64";
    }
    return "unknown";
}

SampleBuffer::~SampleBuffer()
{
    Free();
}

SampleBuffer::SampleBuffer(SampleBuffer&& other) noexcept
{
    *this = std::move(other);
}

SampleBuffer& SampleBuffer::operator=(SampleBuffer&& other) noexcept
{
    if (this != &other)
    {
        Free();
        std::swap(data, other.data);
        std::swap(size, other.size);
    }
    return *this;
}

bool SampleBuffer::Allocate(uint64_t bytes)
{
    Free();
    if (bytes == 0)
        return true;
    if (bytes > std::numeric_limits<size_t>::max() / 2)
        return false;
    void* p =
        mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    // Large pages where the system gives them on request: far fewer page faults for the
    // hundreds of megabytes a volume can have.
    madvise(p, size_t(bytes), MADV_HUGEPAGE);
    Adopt(p, size_t(bytes));
    return true;
}

void SampleBuffer::Adopt(void* address, size_t bytes)
{
    Free();
    data = static_cast<uint8_t*>(address);
    size = bytes;
}

void SampleBuffer::Free()
{
    if (data != nullptr)
        munmap(data, size);
    data = nullptr;
    size = 0;
}

bool ReadVolumeImage(const std::string& path, ScalarVolume* out, std::string* error,
                     const std::atomic<bool>* cancel)
{
    std::string message;
    ScalarVolume volume;
    ImageHeader header;
    if (!CheckPath(path, &message))
    {
        *error = message;
        return false;
    }
    message = CheckImageFileBeforeReading(path, &header);
    if (!message.empty())
    {
        *error = message;
        return false;
    }
    // Compressed data are unpacked to their end beside the reading: the image library stops
    // at the bytes it needs and takes damaged streams as they come.
    std::atomic<bool> stopCheck{false};
    std::string damage;
    std::thread check(
        [&]
        {
            damage = CheckCompressedImageData(path, header, &stopCheck);
        });
    const bool read = ReadInChild(path, &volume, &message, cancel);
    if (!read)
        stopCheck = true;
    check.join();
    if (!read || !damage.empty())
    {
        *error = read ? damage : message;
        return false;
    }
    UpdateValueRange(&volume);
    volume.note = NoteOnValues(volume);
    *out = std::move(volume);
    return true;
}
