// The image reader program's work: a volume image file read through ITK into the shared
// memory file, with the outcome in its report.
#include "ItkVolumeReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "DicomSeries.h"
#include "DirectVolume.h"
#include "ImageFileCheck.h"
#include "ItkChecks.h"
#include "ReaderOutput.h"
#include "SampleTypes.h"
#include "gdcmTrace.h"
#include "itkGDCMImageIO.h"
#include "itkImageFileReader.h"  // registers the IO factories of the modules linked in
#include "itkImageIOBase.h"
#include "itkImageIOFactory.h"
#include "itkMetaImageIO.h"

namespace
{

// The reader's work. Every outcome goes into the report; every ITK exception is caught here.
class VolumeReader
{
public:
    VolumeReader(ReaderReport* sharedReport, int sharedMemory, uint64_t memoryBudget)
        : report(sharedReport),
          budget(memoryBudget),
          output(sharedReport, sharedMemory)
    {
    }

    // Whatever happens, control reaches the lines after the handlers: a throw becomes a sentence
    // in the report through Fail, which returns false, so ok stays false and the streams are still
    // put back.
    void Run(const std::string& path)
    {
        // Library complaints (GDCM's and MetaIO's on short data among them) go to std::cerr
        // and GDCM's trace; they are read from here instead.
        std::streambuf* const terminal = std::cerr.rdbuf(output.Captured().rdbuf());
        // Both sinks write into the one captured stream, which CapturedTruncation searches once
        // the samples are read.
        gdcm::Trace::SetStream(output.Captured());
        bool ok = false;
        try
        {
            // A trailing slash means a folder to list, anything else a file to read. The empty
            // test comes first because back() on an empty string is undefined.
            ok = !path.empty() && path.back() == '/' ? ListDicomSeries(path, &output) : Read(path);
        }
        catch (const itk::ExceptionObject& e)
        {
            // The ITK and bad_alloc handlers must stand before the std::exception one, since both
            // types derive from it and would otherwise be caught there with a less exact sentence.
            ok = output.Fail("could not be read: " + ItkReason(e.GetDescription()));
        }
        catch (const std::bad_alloc&)
        {
            ok = output.Fail("could not be read: there is not enough memory");
        }
        catch (const std::exception& e)
        {
            ok = output.Fail("could not be read: " + ItkReason(e.what()));
        }
        catch (...)
        {
            ok = output.Fail("could not be read: the image reader failed");
        }
        // Must happen before this object goes: the captured stream is a part of it, and std::cerr
        // would be left writing to a destroyed buffer.
        std::cerr.rdbuf(terminal);
        gdcm::Trace::SetStream(std::cerr);
        report->ok = ok ? 1 : 0;
        // Stored after ok and all texts, so that whoever sees this value finds the outcome already
        // written.
        report->finished = READER_FINISHED;
    }

private:
    // Picks the way to read: NIfTI-2 from its own header, a single DICOM slice as its whole
    // series, everything else through ReadFile. Each way returns false only after its sentence is
    // in the report.
    bool Read(const std::string& path)
    {
        // Stage texts go straight into the shared page, so the last one can still be read there if
        // a library ends this process midway.
        output.Stage("looking for a reader for it");
        itk::ImageIOBase::Pointer io =
            itk::ImageIOFactory::CreateImageIO(path.c_str(), itk::IOFileModeEnum::ReadMode);
        // Null means that no registered ITK reader accepts the file.
        if (io.IsNull())
        {
            // NIfTI-2, which the library cannot read: its 540-byte header is read here.
            ImageHeader header;
            if (CheckImageFileBeforeReading(path, &header).empty() &&
                header.format == ImageFormat::Nifti2)
                return ReadNifti2(header, path);
            return output.Fail(UnknownFormatMessage(path));
        }
        io->SetFileName(path);
        output.Stage("reading its header");
        // Dimensions, components, spacing and the metadata dictionary hold the file's values only
        // after this call, and it needs the file name set first.
        io->ReadImageInformation();
        const std::string name = io->GetNameOfClass();
        const unsigned rank = io->GetNumberOfDimensions();
        // The rank is tested first so that axis 2 is not asked for when there is none. A DICOM
        // file with several frames, or with colour samples, goes on to ReadFile and its shape
        // checks instead.
        if (name == "GDCMImageIO" && (rank < 3 || io->GetDimensions(2) == 1) &&
            io->GetNumberOfComponents() == 1)
            return ReadDicomSeries(path, *io, &output);
        return ReadFile(path, name, *io);
    }

    // The checks that every image passes: one component, three axes of two samples or
    // more, a sample type that can be shown, at most 2^32 - 1 samples.
    bool CheckShape(const itk::ImageIOBase& io, const std::vector<uint64_t>& dimensions,
                    ComponentType* type)
    {
        const unsigned components = io.GetNumberOfComponents();
        if (components != 1)
            return output.Fail("has " + std::to_string(components) +
                        " components per voxel; only single-value (scalar) volumes can be shown");
        // The size test guards the three indexed ones after it. A 512 x 512 x 1 image has three
        // axes but is refused here as 2D.
        if (dimensions.size() < 3 || dimensions[0] < 2 || dimensions[1] < 2 || dimensions[2] < 2)
            return output.Fail("is a 2D image (" + SizeText(dimensions) +
                        " samples); only 3D volumes can be shown");
        if (!FromItk(io.GetComponentType(), type))
        {
            const std::string kind =
                itk::ImageIOBase::GetComponentTypeAsString(io.GetComponentType());
            // Recognised by size because ITK has more than one 8-byte integer type (long and long
            // long, signed or not).
            if (io.GetComponentSize() == 8 && kind != "double")
                return output.Fail("has 64-bit integer samples, which cannot be shown");
            return output.Fail("has samples of the type " + kind + ", which cannot be shown");
        }
        // No axis is below 2 here, so 0 can only mean too many samples: 2048 x 2048 x 1024 is
        // 4294967296, one over the limit.
        if (SampleCount(dimensions[0], dimensions[1], dimensions[2]) == 0)
            return output.Fail("holds " + SizeText({dimensions[0], dimensions[1], dimensions[2]}) +
                        " samples, more than the 4294967295 that a volume can have");
        return true;
    }

    // Checks the shape, notes the format and its rescale, then offers the file to the direct
    // reading; only if that declines does ITK read the samples. CheckShape comes first because the
    // code below indexes three axes and relies on a nonzero sample count.
    bool ReadFile(const std::string& path, const std::string& name, itk::ImageIOBase& io)
    {
        const unsigned rank = io.GetNumberOfDimensions();
        std::vector<uint64_t> dimensions(rank);
        for (unsigned i = 0; i < rank; ++i)
            dimensions[i] = io.GetDimensions(i);
        ComponentType type;
        if (!CheckShape(io, dimensions, &type))
            return false;
        // The product of all axes past the third: 64 x 64 x 30 x 200 x 3 holds 600 volumes. An
        // axis of size 0 counts as 1, and a product too large for 64 bits stays at the maximum
        // instead of wrapping round.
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
            // In NIfTI a slope of 0 means no rescale, so the intercept is then ignored too: slope
            // 0 with intercept -1024 leaves 1 and 0 in the report.
            if (DictionaryNumber(dictionary, "scl_slope", &slope) && std::isfinite(slope) &&
                slope != 0.0)
            {
                report->fileSlope = slope;
                if (DictionaryNumber(dictionary, "scl_inter", &intercept))
                    report->fileIntercept = FiniteOr(intercept, 0.0);
            }
            std::string message;
            output.Stage("checking the length of its image data");
            if (!CheckNiftiLength(path, dictionary, &message))
                return output.Fail(message);
        }
        else if (name == "GDCMImageIO")
        {
            CopyText(report->format, sizeof report->format, "DICOM");
            // The cast relies on the class name compared above.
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
                return output.Fail(message);
        }
        else
            CopyText(report->format, sizeof report->format, name);
        // ITK applied the file's rescale while reading (NIfTI, DICOM); the samples are final.
        report->slope = 1.0;
        report->intercept = 0.0;

        // Past the budget, or the first of many volumes: straight from the file, a slice at a
        // time, halved on the way.
        int direct = 0;
        // False means the sentence is already in the report. True with direct still 0 means the
        // file was not taken, and ITK reads it below.
        if (!ReadDirectly(path, io, dimensions, volumes, &direct))
            return false;
        if (direct)
            return true;

        // The first volume; for a 3D file the whole image.
        itk::ImageIORegion requested(rank);
        for (unsigned i = 0; i < rank; ++i)
        {
            // Size 1 on the later axes selects the first volume: of 64 x 64 x 30 x 200, the
            // request is 64 x 64 x 30 x 1.
            requested.SetIndex(i, 0);
            requested.SetSize(i, i < 3 ? dimensions[i] : 1);
        }
        io.SetUseStreamedReading(true);
        // The region the reader will really deliver, which can be larger than the one requested;
        // the buffer has to fit this one.
        const itk::ImageIORegion actual =
            io.GenerateStreamableReadRegionFromRequestedRegion(requested);
        const uint64_t count = SampleCount(dimensions[0], dimensions[1], dimensions[2]);
        // Cannot overflow: fewer than 2^32 samples of at most 8 bytes each.
        const uint64_t bytes = count * ComponentSize(type);
        uint8_t* destination = output.MapData(bytes);
        if (destination == nullptr)
            return output.Fail("could not be read: there is not enough memory for its " +
                        std::to_string(bytes) + " bytes of samples");
        output.Stage("reading its samples");
        // Exactly the first volume, so ITK can write into the shared memory without a copy
        // between.
        if (actual.GetNumberOfPixels() == count)
        {
            io.SetIORegion(actual);
            io.Read(destination);
        }
        else
        {
            // A reader that reads whole files only (NRRD): the first volume is the beginning.
            if (actual.GetImageDimension() < 3 || actual.GetNumberOfPixels() < count)
                return output.Fail("could not be read: its reader cannot read its first volume");
            // The first axis varies fastest, so the first volume is the start of the buffer only
            // if the region begins at 0 on every axis and its first three sizes are the volume's.
            for (unsigned i = 0; i < actual.GetImageDimension(); ++i)
                if (actual.GetIndex(i) != 0 || (i < 3 && actual.GetSize(i) != dimensions[i]))
                    return output.Fail(
                        "could not be read: its reader cannot read its first volume");
            // Holds every volume for a moment: for 64 x 64 x 30 x 200 of 16-bit samples, 49152000
            // bytes to keep 245760. If the allocation or the read throws, Run reports it and
            // nothing leaks.
            std::unique_ptr<char[]> whole(
                new char[actual.GetNumberOfPixels() * ComponentSize(type)]);
            io.SetIORegion(actual);
            io.Read(whole.get());
            std::memcpy(destination, whole.get(), size_t(bytes));
        }
        std::string reason;
        // Libraries may only print a complaint about short data and return normally, so a read
        // without an exception is not yet a success.
        if (output.CapturedTruncation(&reason))
            return output.Fail("is truncated: " + reason);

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
            // ITK gives the direction of axis c as a vector, stored here as column c: an axis 2 of
            // (0, 0, -1) puts -1 in direction[2][2]. Components past the third are dropped,
            // missing ones become 0.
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
        // An objection here is not a failure: returning true with *done at 0 leaves the file to
        // ITK.
        if (!CheckImageFileBeforeReading(path, &header).empty() || header.sizes.size() < 3)
            return true;
        for (int axis = 0; axis < 3; ++axis)
            if (uint64_t(header.sizes[axis]) != dimensions[axis])
                return true;  // the library sees another shape: leave it to the library
        for (unsigned c = 0; c < 3; ++c)
        {
            // ITK's geometry replaces the header's own, so that the volume lies in the same place
            // whichever way its samples are read.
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
        output.Stage("reading its samples");
        std::string error;
        // The function gives memory for the size that the callee asks for, which halving can make
        // smaller than the file's.
        if (!ReadNifti2Volume(path, header, budget, report,
                              [this](uint64_t bytes) { return output.MapData(bytes); }, &error))
            return output.Fail(error);
        return true;
    }

    // Turns the three outcomes into two values: Done is true with *done 1, NotTaken true with
    // *done 0, Failed false with the error in the report.
    bool Direct(const std::string& path, const ImageHeader& header, uint64_t volumes, bool always,
                int* done)
    {
        output.Stage("reading its samples");
        std::string error;
        const DirectOutcome outcome =
            ReadVolumeDirectly(path, header, volumes, budget, always, report,
                               [this](uint64_t bytes) { return output.MapData(bytes); }, &error);
        *done = outcome == DirectOutcome::Done;
        return outcome == DirectOutcome::Failed ? output.Fail(error) : true;
    }

    // Belongs to the caller and must outlive this object; output writes to the same report.
    ReaderReport* report;
    uint64_t budget;
    ReaderOutput output;
};

}  // namespace

void ReadIntoSharedMemory(const std::string& path, ReaderReport* report, int memory,
                          uint64_t budget)
{
    // The reader is a temporary, gone at the end of this statement, after Run has restored the
    // streams and set report->finished.
    VolumeReader(report, memory, budget).Run(path);
}
