// The image reader program's work: a volume image file read through ITK into the shared
// memory file, with the outcome in its report.
#include "ItkVolumeReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "DirectVolume.h"
#include "ImageFileCheck.h"
#include "ImagePaths.h"
#include "ItkChecks.h"
#include "PosixHandles.h"
#include "SampleTypes.h"
#include "gdcmTrace.h"
#include "itkGDCMImageIO.h"
#include "itkGDCMSeriesFileNames.h"
#include "itkImageFileReader.h"  // registers the IO factories of the modules linked in
#include "itkImageIOBase.h"
#include "itkImageIOFactory.h"
#include "itkMetaImageIO.h"

namespace
{

bool IsInteger(ComponentType type)
{
    return type != ComponentType::Float32 && type != ComponentType::Float64;
}

void CopyText(char* destination, size_t size, const std::string& text)
{
    std::snprintf(destination, size, "%s", text.c_str());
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

// The reader's work. Every outcome goes into the report; every ITK exception is caught here.
class VolumeReader
{
public:
    VolumeReader(ReaderReport* sharedReport, int sharedMemory, uint64_t memoryBudget)
        : report(sharedReport),
          memory(sharedMemory),
          budget(memoryBudget)
    {
    }

    void Run(const std::string& path)
    {
        // Library complaints (GDCM's and MetaIO's on short data among them) go to std::cerr
        // and GDCM's trace; they are read from here instead.
        std::streambuf* const terminal = std::cerr.rdbuf(captured.rdbuf());
        gdcm::Trace::SetStream(captured);
        bool ok = false;
        try
        {
            ok = !path.empty() && path.back() == '/' ? ListSeries(path) : Read(path);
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
        report->finished = READER_FINISHED;
    }

private:
    bool Fail(const std::string& message)
    {
        CopyText(report->message, sizeof report->message, message);
        return false;
    }

    void Stage(const std::string& text) { CopyText(report->stage, sizeof report->stage, text); }

    // Zeroed memory for `bytes` bytes of samples in the shared memory file, after the report,
    // replacing any earlier one; null when the file cannot grow or be mapped.
    uint8_t* MapData(uint64_t bytes)
    {
        samples.Reset();
        const size_t offset = ReaderDataOffset();
        if (bytes > uint64_t(std::numeric_limits<off_t>::max()) - offset ||
            ftruncate(memory, off_t(offset)) != 0 || ftruncate(memory, off_t(offset + bytes)) != 0)
            return nullptr;
        if (bytes == 0)
            return nullptr;
        samples = MemoryMapping(
            mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, memory, off_t(offset)),
            size_t(bytes));
        if (!samples.Valid())
            return nullptr;
        // Large pages where the system gives them for shared memory: fewer page faults here
        // and in the program that maps the samples afterwards.
        madvise(samples.Data(), samples.Size(), MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
        // All pages at once rather than a fault for each page as ITK writes them.
        madvise(samples.Data(), samples.Size(), MADV_POPULATE_WRITE);
#endif
        return samples.Data();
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
        {
            // NIfTI-2, which the library cannot read: its 540-byte header is read here.
            ImageHeader header;
            if (CheckImageFileBeforeReading(path, &header).empty() &&
                header.format == ImageFormat::Nifti2)
                return ReadNifti2(header, path);
            return Fail(UnknownFormatMessage(path));
        }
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

        // Past the budget, or the first of many volumes: straight from the file, a slice at a
        // time, halved on the way.
        int direct = 0;
        if (!ReadDirectly(path, io, dimensions, volumes, &direct))
            return false;
        if (direct)
            return true;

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
            report->origin[c] = FiniteOr(io.GetOrigin(c), 0.0);
            const std::vector<double> axis = io.GetDirection(c);
            for (unsigned r = 0; r < 3; ++r)
                report->direction[r][c] = r < axis.size() ? FiniteOr(axis[r], 0.0) : 0.0;
        }
        return true;
    }

    // Reads the samples directly (DirectVolume.h) when the file's header allows it and either
    // the load would pass its budget or the file holds more than one volume; *done says
    // whether it did. False on a failure (the report tells).
    bool ReadDirectly(const std::string& path, const itk::ImageIOBase& io,
                      const std::vector<uint64_t>& dimensions, uint64_t volumes, int* done)
    {
        *done = 0;
        ImageHeader header;
        if (!CheckImageFileBeforeReading(path, &header).empty() || header.sizes.size() < 3)
            return true;
        for (int axis = 0; axis < 3; ++axis)
            if (uint64_t(header.sizes[axis]) != dimensions[axis])
                return true;  // the library sees another shape: leave it to the library
        for (unsigned c = 0; c < 3; ++c)
        {
            header.spacing[c] = Spacing(io.GetSpacing(c));
            header.origin[c] = FiniteOr(io.GetOrigin(c), 0.0);
            const std::vector<double> axis = io.GetDirection(c);
            for (unsigned r = 0; r < 3; ++r)
                header.direction[r][c] = r < axis.size() ? FiniteOr(axis[r], 0.0) : 0.0;
        }
        return Direct(path, header, volumes, false, done);
    }

    // NIfTI-2, which the library cannot read: all of it from its own header.
    bool ReadNifti2(const ImageHeader& header, const std::string& path)
    {
        CopyText(report->format, sizeof report->format, "NIfTI");
        Stage("reading its samples");
        std::string error;
        if (!ReadNifti2Volume(path, header, budget, report,
                              [this](uint64_t bytes) { return MapData(bytes); }, &error))
            return Fail(error);
        return true;
    }

    bool Direct(const std::string& path, const ImageHeader& header, uint64_t volumes, bool always,
                int* done)
    {
        Stage("reading its samples");
        std::string error;
        const DirectOutcome outcome =
            ReadVolumeDirectly(path, header, volumes, budget, always, report,
                               [this](uint64_t bytes) { return MapData(bytes); }, &error);
        *done = outcome == DirectOutcome::Done;
        return outcome == DirectOutcome::Failed ? Fail(error) : true;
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
        // Spacing Between Slices, or else Slice Thickness; 0 when the slice has neither.
        double thickness;
        const char* thicknessTag;
        double slope;
        double intercept;
        itk::IOComponentEnum output;
        itk::IOComponentEnum stored;
    };

    // The DICOM series of a folder: split by Series Instance UID and the details that tell one
    // kind of slice from another (series number, sequence, thickness, rows, columns). The list
    // and the loading of a file both group this way, so that a listed series loads as listed.
    static itk::GDCMSeriesFileNames::Pointer ScanFolder(const std::string& folder)
    {
        itk::GDCMSeriesFileNames::Pointer names = itk::GDCMSeriesFileNames::New();
        names->SetUseSeriesDetails(true);
        names->SetInputDirectory(folder);
        // The scan switches GDCM's warnings off for the whole process; incomplete pixel data
        // are reported as a warning only.
        gdcm::Trace::WarningOn();
        return names;
    }

    // A tag's text for the series list: trimmed, with tabs and line breaks as spaces.
    static std::string ListField(std::string text)
    {
        for (char& c : text)
            if (c == '\t' || c == '\n' || c == '\r' || c == '\0')
                c = ' ';
        const size_t first = text.find_first_not_of(' ');
        const size_t last = text.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }

    bool ListSeries(const std::string& folder)
    {
        Stage("scanning the folder for DICOM series");
        itk::GDCMSeriesFileNames::Pointer names = ScanFolder(folder);
        std::string list;
        for (const std::string& uid : names->GetSeriesUIDs())
        {
            const std::vector<std::string> files = names->GetFileNames(uid);
            if (files.empty())
                continue;
            Stage("reading the header of " + BaseName(files.front()));
            itk::GDCMImageIO::Pointer io = itk::GDCMImageIO::New();
            io->SetFileName(files.front());
            try
            {
                io->ReadImageInformation();
            }
            catch (const itk::ExceptionObject&)
            {
                continue;  // a series whose first slice cannot be read is not offered
            }
            std::string description, modality;
            io->GetValueFromTag("0008|103e", description);
            io->GetValueFromTag("0008|0060", modality);
            const unsigned rank = io->GetNumberOfDimensions();
            const uint64_t depth =
                files.size() == 1 && rank > 2 ? io->GetDimensions(2) : uint64_t(files.size());
            list += ListField(uid) + '\t' + ListField(files.front()) + '\t' +
                    ListField(description) + '\t' + ListField(modality) + '\t' +
                    std::to_string(io->GetDimensions(0)) + '\t' +
                    std::to_string(rank > 1 ? io->GetDimensions(1) : 1) + '\t' +
                    std::to_string(depth) + '\t' + std::to_string(files.size()) + '\n';
        }
        captured.str(std::string());
        if (list.empty())
            return true;
        uint8_t* data = MapData(list.size());
        if (data == nullptr)
            return Fail("could not be read: there is not enough memory for the list of its series");
        std::memcpy(data, list.data(), list.size());
        return true;
    }

    std::vector<std::string> SeriesFiles(const std::string& path)
    {
        Stage("scanning its folder for the other slices of its DICOM series");
        itk::GDCMSeriesFileNames::Pointer names = ScanFolder(Folder(path));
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
        for (int i = 0; i < 3; ++i)
            report->origin[i] = FiniteOr(slices.front().origin[i], 0.0);
        if (std::isfinite(length) && length > 0.0)
        {
            report->spacing[2] = Spacing(length / double(files.size() - 1));
            for (int r = 0; r < 3; ++r)
                report->direction[r][2] = step[r] / length;
        }
        else if (slices.front().thickness > 0.0)
        {
            // Without Image Position (Patient) the slices' distance is the one the file gives.
            report->spacing[2] = slices.front().thickness;
            CopyText(report->note, sizeof report->note,
                     "no slice positions; slice spacing " + NumberText(slices.front().thickness) +
                         " mm from " + slices.front().thicknessTag);
        }
        else
        {
            report->spacing[2] = 1.0;
            CopyText(report->note, sizeof report->note,
                     "no slice positions or thickness; 1 mm between slices assumed");
        }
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
            slice.thickness = SliceThickness(io->GetMetaDataDictionary(), &slice.thicknessTag);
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

    ReaderReport* report;
    int memory;
    uint64_t budget;
    MemoryMapping samples;
    std::ostringstream captured;
};

}  // namespace

void ReadIntoSharedMemory(const std::string& path, ReaderReport* report, int memory,
                          uint64_t budget)
{
    VolumeReader(report, memory, budget).Run(path);
}
