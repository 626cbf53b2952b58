/*
 * Reads the first volume of an image file straight into mapped memory and describes it in the
 * shared report. The header's sizes, sample type and rescale are copied into a ScalarVolume, the
 * budget decides how often it is halved, and the report is filled only once the samples are in.
 * NIfTI-2 files enter through a wrapper that validates the shape first and leaves no other reader
 * to fall back on.
 */
#include "DirectVolume.h"

#include <algorithm>
#include <vector>

#include "DirectRead.h"
#include "Downsample.h"
#include "ItkChecks.h"
#include "SampleTypes.h"
#include "VolumeImageFile.h"

DirectOutcome ReadVolumeDirectly(const std::string& path, const ImageHeader& header,
                                 uint64_t volumes, uint64_t budget, bool always,
                                 ReaderReport* report,
                                 const std::function<uint8_t*(uint64_t bytes)>& map,
                                 std::string* error)
{
    if (!CanReadDirectly(header))
        return DirectOutcome::NotTaken;
    ScalarVolume volume;
    // These casts lose nothing because callers have already limited the product of the three sizes
    // to 2^32 - 1.
    volume.width = uint32_t(header.sizes[0]);
    volume.height = uint32_t(header.sizes[1]);
    volume.depth = uint32_t(header.sizes[2]);
    volume.type = ComponentOf(header.sampleKind);
    volume.slope = header.slope;
    volume.intercept = header.intercept;
    std::copy(header.spacing, header.spacing + 3, volume.spacing);
    const uint32_t halvings =
        HalvingsForBudget(volume.width, volume.height, volume.depth,
                          uint32_t(ComponentSize(volume.type)), StoresBytesDirectly(volume), budget);
    // The library's own reading for what it may read differently: an Analyze header, and a
    // rescale, which it applies into float32.
    const bool asTheLibrary = !header.analyze && header.slope == 1.0 && header.intercept == 0.0;
    // With slope 2, one volume and no halving needed, this declines; the same file with four
    // volumes goes on.
    if (!always && !asTheLibrary && halvings == 0 && volumes <= 1)
        return DirectOutcome::NotTaken;
    if (!ReadSamplesDirectly(path, header, halvings, &volume, error, nullptr, map))
        return DirectOutcome::Failed;
    // Taken from volume, which the read was given by pointer, so these describe the samples as
    // delivered; fullSize below keeps the header's sizes.
    report->type = uint32_t(volume.type);
    report->width = volume.width;
    report->height = volume.height;
    report->depth = volume.depth;
    report->volumeCount = volumes;
    report->sliceFiles = 0;
    report->slope = volume.slope;
    report->intercept = volume.intercept;
    report->readHalvings = halvings;
    for (int axis = 0; axis < 3; ++axis)
    {
        report->spacing[axis] = volume.spacing[axis];
        report->fullSize[axis] = uint32_t(header.sizes[axis]);
        report->origin[axis] = header.origin[axis];
        for (int row = 0; row < 3; ++row)
            report->direction[row][axis] = header.direction[row][axis];
    }
    return DirectOutcome::Done;
}

bool ReadNifti2Volume(const std::string& path, const ImageHeader& header, uint64_t budget,
                      ReaderReport* report, const std::function<uint8_t*(uint64_t bytes)>& map,
                      std::string* error)
{
    const std::vector<uint64_t> dimensions(header.sizes.begin(), header.sizes.end());
    if (dimensions.size() < 3 || dimensions[0] < 2 || dimensions[1] < 2 || dimensions[2] < 2)
    {
        *error = "is a 2D image (" + SizeText(dimensions) + " samples); only 3D volumes can be shown";
        return false;
    }
    // Each size is at least 2 here, so a 0 can only mean too many samples.
    if (SampleCount(dimensions[0], dimensions[1], dimensions[2]) == 0)
    {
        *error = "holds " + SizeText({dimensions[0], dimensions[1], dimensions[2]}) +
                 " samples, more than the 4294967295 that a volume can have";
        return false;
    }
    uint64_t volumes = 1;
    // Sizes past the third multiply, a 0 counting as 1: 64 x 64 x 30 x 5 x 0 gives 5 volumes.
    // Multiplying stops once the count exceeds 2^40.
    for (size_t i = 3; i < dimensions.size(); ++i)
        volumes = volumes > (uint64_t(1) << 40) ? volumes
                                                : volumes * std::max<uint64_t>(dimensions[i], 1);
    report->fileSlope = header.slope;
    report->fileIntercept = header.intercept;
    // Since always is true, NotTaken can only come from CanReadDirectly refusing the header.
    switch (ReadVolumeDirectly(path, header, volumes, budget, true, report, map, error))
    {
        case DirectOutcome::Done: return true;
        case DirectOutcome::Failed: return false;
        case DirectOutcome::NotTaken: break;
    }
    *error = "could not be read: its NIfTI-2 header describes data that cannot be read";
    return false;
}
