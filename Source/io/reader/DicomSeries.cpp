// The image reader's DICOM series: grouped as GDCM groups them, listed, or read slice by slice,
// in the stored values where every slice allows it.
#include "DicomSeries.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "ImagePaths.h"
#include "ItkChecks.h"
#include "SampleTypes.h"
#include "gdcmTrace.h"
#include "itkGDCMImageIO.h"
#include "itkGDCMSeriesFileNames.h"

namespace
{

bool IsInteger(ComponentType type)
{
    return type != ComponentType::Float32 && type != ComponentType::Float64;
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

// The series side of one reading. Every outcome goes into the report.
class SeriesReader
{
public:
    explicit SeriesReader(ReaderOutput* output)
        : shared(*output),
          report(output->Report())
    {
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

    bool List(const std::string& folder)
    {
        shared.Stage("scanning the folder for DICOM series");
        itk::GDCMSeriesFileNames::Pointer names = ScanFolder(folder);
        std::string list;
        for (const std::string& uid : names->GetSeriesUIDs())
        {
            const std::vector<std::string> files = names->GetFileNames(uid);
            if (files.empty())
                continue;
            shared.Stage("reading the header of " + BaseName(files.front()));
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
        shared.ForgetCaptured();
        if (list.empty())
            return true;
        uint8_t* data = shared.MapData(list.size());
        if (data == nullptr)
            return shared.Fail(
                "could not be read: there is not enough memory for the list of its series");
        std::memcpy(data, list.data(), list.size());
        return true;
    }

    std::vector<std::string> SeriesFiles(const std::string& path)
    {
        shared.Stage("scanning its folder for the other slices of its DICOM series");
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

    bool Read(const std::string& path, itk::ImageIOBase& chosen)
    {
        const uint64_t width = chosen.GetDimensions(0);
        const uint64_t height = chosen.GetNumberOfDimensions() > 1 ? chosen.GetDimensions(1) : 1;
        const std::vector<std::string> files = SeriesFiles(path);
        if (files.size() < 2)
            return shared.Fail("is a single 2D DICOM slice (" + SizeText({width, height}) +
                        " samples) and its folder holds no other slice of its series; only 3D "
                        "volumes can be shown");
        if (width < 2 || height < 2)
            return shared.Fail("is a 2D image (" + SizeText({width, height, files.size()}) +
                        " samples); only 3D volumes can be shown");
        if (SampleCount(width, height, files.size()) == 0)
            return shared.Fail("holds " + SizeText({width, height, files.size()}) +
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
        shared.ForgetCaptured();  // complaints so far concern the chosen file's header only
        for (size_t i = 0; i < files.size(); ++i)
        {
            const std::string& file = files[i];
            const bool isChosen = BaseName(file) == BaseName(path);
            const std::string where =
                isChosen ? "" : " of slice file " + BaseName(file) + " of its series";
            shared.Stage("reading the header" + where);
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
                return shared.Fail("belongs to a DICOM series whose slice file " + BaseName(file) +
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
                    return shared.Fail("has samples of the type " +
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
                destination = shared.MapData(sliceSamples * files.size() * ComponentSize(type));
                if (destination == nullptr)
                {
                    slices->clear();
                    return shared.Fail(
                        "could not be read: there is not enough memory for its samples");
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
                        return shared.Fail("belongs to a DICOM series whose slice file " +
                                           BaseName(file) +
                                           " has samples of a type that cannot be shown");
                    }
                    slices->push_back(slice);
                    return false;
                }
            }
            slices->push_back(slice);

            shared.Stage("reading the samples" + where);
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
            if (shared.CapturedTruncation(&reason))
            {
                slices->clear();
                if (isChosen)
                    return shared.Fail("is truncated: " + reason);
                return shared.Fail("belongs to a DICOM series whose slice file " + BaseName(file) +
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

private:
    ReaderOutput& shared;
    ReaderReport* report;
};

}  // namespace

bool ListDicomSeries(const std::string& folder, ReaderOutput* output)
{
    return SeriesReader(output).List(folder);
}

bool ReadDicomSeries(const std::string& path, itk::ImageIOBase& chosen, ReaderOutput* output)
{
    return SeriesReader(output).Read(path, chosen);
}
