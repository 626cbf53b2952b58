// The loaded data set: an image file's labels and the read of the samples alone.
#include "LoadedDataSet.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "FileAccess.h"
#include "DataSetFiles.h"

namespace
{

// A ".vt" data set's samples into *out; false with the sentence for the user in *error.
bool ReadDescribedSamples(const std::string& path, LoadedDataSet* out, std::string* error)
{
    VolumeDescription description;
    if (!ReadVolumeDescriptionFile(path, &description, error))
        return false;
    // Checked before the sample file is touched, so a data set refused here costs no read of its
    // samples.
    if (description.components != 1)
    {
        *error = "Only data sets of one component per sample have slice views: " + path;
        return false;
    }
    // The data file's name is taken relative to the description's folder: "scans/head.vt" naming
    // "head.raw" gives "scans/head.raw", and a bare "head.vt" gives "head.raw".
    const size_t slash = path.rfind('/');
    const std::string raw =
        (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
        description.dataFile;
    // The cast comes first so that the whole product is computed in 64 bits.
    const uint64_t count = uint64_t(description.width) * description.height * description.depth;
    TexelBlock samples;
    RawVolumeReport report;
    CountDataFileRead();
    switch (ReadRawSamples(raw, count, &samples, &report))
    {
        case RawVolumeStatus::Ok: break;
        case RawVolumeStatus::NotRegularFile:
            *error =
                "The Volume Texture is not a regular file (it is " + report.reason + "): " + raw;
            return false;
        case RawVolumeStatus::OutOfMemory:
            *error = "Not enough memory for the samples of " + path;
            return false;
        default: *error = "The Volume Texture could not be opened: " + raw; return false;
    }
    // *out is first written here, after the last failure return, so a failed read leaves it as it
    // came.
    out->samples.AdoptBytes(std::move(samples),
                            {description.width, description.height, description.depth});
    VolumeInfo& info = out->info;
    // Starts from the defaults, so that fields a description does not give hold no values of an
    // earlier data set.
    info = VolumeInfo();
    info.width = description.width;
    info.height = description.height;
    info.depth = description.depth;
    info.components = 1;
    info.size = uint32_t(count);  // the limits of the description keep it within 32 bits
    info.bytesRead = uint32_t(report.bytesRead);
    return true;
}

}  // namespace

void LoadedDataSet::SetGradientCounts(const GradientMagnitudes& magnitudes)
{
    // The counts are copied, and the caller keeps its magnitudes; 256 is the fixed size of
    // gradientHistogram.
    std::copy(magnitudes.histogram, magnitudes.histogram + 256, gradientHistogram);
    gradientJoint = magnitudes.joint;
    gradientMaximum = magnitudes.robustMaximum;
}

VolumeInfo ImageFileInfo(const ScalarVolume& volume)
{
    const AxisMap axes = DisplayAxes(volume.direction);
    // The file's own size in display order; a volume halved while it was read is smaller.
    std::array<uint32_t, 3> dims = DisplayDimensions(volume, axes);
    // fullSize runs along the file's axes, so each display axis looks up its source axis. With
    // source {1, 2, 0} and fullSize {512, 400, 60}, dims becomes {400, 60, 512}.
    if (volume.readHalvings > 0)
        for (int axis = 0; axis < 3; ++axis)
            dims[axis] = volume.fullSize[axes.source[axis]];
    VolumeInfo info;
    info.width = dims[0];
    info.height = dims[1];
    info.depth = dims[2];
    info.components = 1;
    // Wraps for more than 2^32 - 1 samples, which the load's limits refuse before it is used.
    info.size = dims[0] * dims[1] * dims[2];
    info.bytesRead = info.size;
    info.typeName = ComponentTypeName(volume.type);
    info.mapped = !StoresBytesDirectly(volume);
    // Values are whole numbers only if the type is an integer, the slope exactly 1 and the
    // intercept whole: a stored 7 with intercept -1024 gives -1017, while a slope of 0.5 would
    // give 3.5.
    info.integer = volume.type != ComponentType::Float32 &&
                   volume.type != ComponentType::Float64 && volume.slope == 1.0 &&
                   volume.intercept == std::floor(volume.intercept);
    info.minimum = info.mapped ? volume.minimum : 0.0;
    info.maximum = info.mapped ? volume.maximum : 255.0;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Spacing is gathered from file order into display order, while the sizes go the other
        // way, back to the file axis each came from: with source {1, 2, 0}, dims[0] lands in
        // fileSize[1].
        info.spacing[axis] = volume.spacing[axes.source[axis]];
        info.fileSize[axes.source[axis]] = dims[axis];
    }
    info.rescaled = volume.fileSlope != 1.0 || volume.fileIntercept != 0.0;
    info.patientAxes = true;
    // Samples kept as stored carry the rescale with them; others were rescaled while read.
    if (info.rescaled && (volume.slope != 1.0 || volume.intercept != 0.0))
        info.storedType = info.typeName;
    info.volumeCount = volume.volumeCount;
    info.format = volume.format;
    info.note = volume.note;
    return info;
}

// Everything is built in a local object and moved to *out at the end, which is what keeps *out
// unchanged on failure.
bool ReadDataSet(const std::string& path, uint64_t memoryBudget, LoadedDataSet* out,
                 std::string* error)
{
    LoadedDataSet read;
    const size_t slash = path.rfind('/');
    // The folder keeps its slash, so its length is also where the name starts: "/data/head.vt"
    // splits into "/data/" and "head.vt".
    read.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    read.name = path.substr(read.folder.size());
    if (HasDescriptionExtension(path))
    {
        if (!ReadDescribedSamples(path, &read, error))
            return false;
    }
    else
    {
        ScalarVolume volume;
        std::string reason;
        // The reader's reason lacks the path, so it is put in front here; ReadDescribedSamples
        // sets whole sentences itself.
        if (!ReadVolumeImage(path, &volume, &reason, nullptr, memoryBudget))
        {
            *error = path + " " + reason;
            return false;
        }
        // The info must be taken before the next line, which moves the volume away.
        read.info = ImageFileInfo(volume);
        read.samples.Adopt(std::move(volume));
    }
    *out = std::move(read);
    return true;
}
