// The load pipeline: both routes (description + raw file, image file) through one sequence of
// limits, halvings, layout, driver check, slab fill and message.
#include "LoadPipeline.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "Downsample.h"
#include "FileAccess.h"
#include "LoadStages.h"
#include "LoadedDataSet.h"
#include "VolumeImageFile.h"

namespace
{

// The side limit the description limits are checked with: a texture beyond the driver's size
// is no refusal, it is halved.
constexpr uint64_t NO_SIDE_LIMIT = std::numeric_limits<uint64_t>::max();

LoadReport Failure(LoadStatus status, const std::string& name)
{
    LoadReport report;
    report.status = status;
    report.name = name;
    return report;
}

LoadReport SizeFailure(LoadStatus status, const std::string& name,
                       const std::array<uint32_t, 3>& size)
{
    LoadReport report = Failure(status, name);
    report.size = size;
    return report;
}

// What the data set takes of a finished load besides its info and samples.
void FillDataSet(const std::string& name, const std::string& folder, const LoadedVolume& loaded,
                 LoadedDataSet* dataSet)
{
    dataSet->name = name;
    dataSet->folder = folder;
    dataSet->texture = loaded.layout;
    dataSet->box = loaded.box;
    std::copy(loaded.counts, loaded.counts + 256, dataSet->histogram);
    dataSet->SetGradientCounts(loaded.magnitudes);
}

// The start of the sequence both routes share: only what no downsampling can help is refused,
// then the halvings and the driver's word on the texture. Ok or a failure to report.
LoadReport Plan(uint32_t width, uint32_t height, uint32_t depth, uint32_t components,
                const std::string& name, const LoadOptions& options, TexturePlan* plan,
                uint32_t fewest = 0)
{
    const VolumeLimitStatus limit =
        CheckVolumeLimits(width, height, depth, components, NO_SIDE_LIMIT);
    if (limit != VolumeLimitStatus::Ok)
    {
        LoadReport report = Failure(LoadStatus::BeyondLimits, name);
        report.limitStatus = limit;
        report.dimensions[0] = width;
        report.dimensions[1] = height;
        report.dimensions[2] = depth;
        report.dimensions[3] = components;
        return report;
    }
    *plan = PlanTexture(width, height, depth, options, fewest);
    if (!plan->accepted)
        return SizeFailure(LoadStatus::TooLarge, name, plan->shown);
    return LoadReport();
}

LoadReport LoadImageFile(const std::string& name, const std::string& folder,
                         const LoadOptions& options, LoadProgress* progress, SlabUpload& upload,
                         LoadedVolume* result, VolumeInfo* info, LoadedDataSet* dataSet)
{
    LoadRun run(options, progress);
    ScalarVolume volume;
    std::string error;
    const bool read =
        run.Aside(LoadStage::Reading,
                  [&]()
                  {
                      return ReadVolumeImage(folder + name, &volume, &error, &run.cancel,
                                             options.limits.memoryBudget);
                  });
    if (run.Cancelled())
        return Failure(LoadStatus::Cancelled, name);
    if (!read)
    {
        LoadReport report = Failure(LoadStatus::ImageUnreadable, name);
        report.reason = error;
        return report;
    }
    const AxisMap axes = DisplayAxes(volume.direction);
    // What the labels tell is the file's, taken before any halving.
    VolumeInfo loaded = ImageFileInfo(volume);
    const std::array<uint32_t, 3> dims = {loaded.width, loaded.height, loaded.depth};
    TexturePlan plan;
    LoadReport planned =
        Plan(dims[0], dims[1], dims[2], 1, name, options, &plan, volume.readHalvings);
    if (planned.status != LoadStatus::Ok)
        return planned;
    loaded.size = dims[0] * dims[1] * dims[2];  // checked to fit 32 bits
    loaded.bytesRead = loaded.size;
    loaded.halvings = plan.halvings;
    loaded.shownWidth = plan.shown[0];
    loaded.shownHeight = plan.shown[1];
    loaded.shownDepth = plan.shown[2];

    // The texture's samples: the volume as read, or a halved copy beside it (the data set
    // keeps the samples as read; without one they go once the copy is made).
    ScalarVolume halved;
    const ScalarVolume* shown = &volume;
    if (plan.halvings > volume.readHalvings)
    {
        DownsampleStatus status = DownsampleStatus::Ok;
        run.Aside(LoadStage::Downsampling,
                  [&]()
                  {
                      status = DownsampleVolume(volume, plan.halvings - volume.readHalvings,
                                                &halved, &run.cancel);
                      return status == DownsampleStatus::Ok;
                  });
        if (run.Cancelled())
            return Failure(LoadStatus::Cancelled, name);
        if (status == DownsampleStatus::OutOfMemory)
            return SizeFailure(LoadStatus::OutOfMemory, name, dims);
        shown = &halved;
        if (dataSet == nullptr)
            volume.samples.Free();
    }

    // The texture is filled a slab of slices at a time, so that the samples, the texture and
    // two slabs are all there is in memory: never a whole texel block beside the texture.
    ScalarTexelFill fill;
    if (!fill.Prepare(*shown, axes))
        return SizeFailure(LoadStatus::OutOfMemory, name, plan.shown);
    uint32_t counts[256] = {};
    const size_t rowPitch = size_t(4) * plan.shown[0];
    const size_t slicePitch = rowPitch * plan.shown[1];
    const uint64_t sliceSamples = uint64_t(plan.shown[0]) * plan.shown[1];
    MagnitudeWork magnitudes(plan.layout.SampleCount(), options.magnitudes);
    const LoadStatus filled = FillSlabs(
        run, plan.layout,
        [&](uint32_t zBegin, uint32_t zEnd, uint8_t* slab)
        {
            if (!fill.FillSlices(zBegin, zEnd, slab, rowPitch, slicePitch, counts,
                                 magnitudes.Fixed(zBegin * sliceSamples)))
                return false;
            if (magnitudes.Ready())
            {
                uint8_t* values = magnitudes.values.get() + zBegin * sliceSamples;
                const uint64_t samples = (zEnd - zBegin) * sliceSamples;
                for (uint64_t i = 0; i < samples; ++i)
                    values[i] = slab[4 * i];
            }
            return true;
        },
        upload, &result->bricks);
    // The texture's own samples are not needed any more; the data set keeps those as read.
    halved.samples.Free();
    if (filled != LoadStatus::Ok)
        return SizeFailure(filled, name, plan.shown);
    magnitudes.Finish(run, &result->magnitudes);

    result->width = loaded.width;
    result->height = loaded.height;
    result->depth = loaded.depth;
    result->components = 1;
    result->size = loaded.size;
    result->layout = plan.layout;
    std::copy(counts, counts + 256, result->counts);
    result->box = PhysicalBox(dims[0], dims[1], dims[2], loaded.spacing[0], loaded.spacing[1],
                              loaded.spacing[2]);
    if (dataSet != nullptr)
    {
        dataSet->info = loaded;
        dataSet->samples.Adopt(std::move(volume));
        FillDataSet(name, folder, *result, dataSet);
    }
    else
        volume.samples.Free();
    if (info != nullptr)
        *info = loaded;
    return LoadReport();
}

LoadReport LoadDescription(const std::string& name, const std::string& folder,
                           const LoadOptions& options, LoadProgress* progress, SlabUpload& upload,
                           LoadedVolume* loaded, VolumeInfo* info, LoadedDataSet* dataSet)
{
    RegularFileStream file;
    std::string reason;
    switch (file.Open(folder + name, &reason))
    {
        case FileOpenStatus::Ok: break;
        case FileOpenStatus::CannotOpen:
        case FileOpenStatus::Folder: return Failure(LoadStatus::DescriptionCannotOpen, name);
        case FileOpenStatus::NotRegularFile:
        {
            LoadReport report = Failure(LoadStatus::DescriptionNotRegularFile, name);
            report.reason = reason;
            return report;
        }
    }
    VolumeDescription description;
    const VolumeDescriptionStatus status = ParseVolumeDescription(file, &description);
    if (status != VolumeDescriptionStatus::Ok)
    {
        LoadReport report = Failure(LoadStatus::DescriptionInvalid, name);
        report.descriptionStatus = status;
        report.description = description;
        return report;
    }
    const LoadReport report =
        LoadRawFile(folder + description.dataFile, description.width, description.height,
                    description.depth, description.components, name, options, progress, upload,
                    loaded, info, dataSet);
    if (report.status == LoadStatus::Ok && dataSet != nullptr)
    {
        dataSet->name = name;
        dataSet->folder = folder;
    }
    return report;
}

}  // namespace

TexturePlan PlanTexture(uint32_t width, uint32_t height, uint32_t depth, const LoadOptions& options,
                        uint32_t fewest)
{
    uint64_t side = options.limits.maxSide;
    if (options.sideLimit != 0)
        side = std::min<uint64_t>(side, options.sideLimit);
    const auto accepts = [&](const std::array<uint32_t, 3>& n)
    { return !options.limits.accepts || options.limits.accepts(n[0], n[1], n[2]); };
    TexturePlan plan;
    plan.halvings =
        std::max(fewest, HalvingsToFit(width, height, depth, std::max<uint64_t>(side, 1),
                                       options.limits.maxBytes));
    for (; plan.halvings < 32; ++plan.halvings)
        if (accepts(HalvedDimensions(width, height, depth, plan.halvings)))
            break;
    plan.shown = HalvedDimensions(width, height, depth, plan.halvings);
    plan.layout = MakeTightLayout(plan.shown[0], plan.shown[1], plan.shown[2]);
    plan.accepted = accepts(plan.shown);
    return plan;
}

std::string LoadMessage(const LoadReport& report)
{
    const std::string sides = DimensionsText(report.size[0], report.size[1], report.size[2]);
    switch (report.status)
    {
        case LoadStatus::Ok:
        case LoadStatus::Cancelled: return std::string();
        case LoadStatus::DescriptionCannotOpen:
            return "The Volume Texture Description file could not be opened: " + report.name;
        case LoadStatus::DescriptionNotRegularFile:
            return "The Volume Texture Description file is not a regular file (it is " +
                   report.reason + "): " + report.name;
        case LoadStatus::DescriptionInvalid:
            return VolumeDescriptionMessage(report.descriptionStatus, report.description,
                                            report.name);
        case LoadStatus::ImageUnreadable: return report.name + " " + report.reason;
        case LoadStatus::BeyondLimits:
            return VolumeLimitMessage(report.limitStatus, report.dimensions[0],
                                      report.dimensions[1], report.dimensions[2],
                                      report.dimensions[3], NO_SIDE_LIMIT, report.name);
        case LoadStatus::RawCannotOpen:
            return "The Volume Texture could not be opened: " + report.path;
        case LoadStatus::RawNotRegularFile:
            return "The Volume Texture is not a regular file (it is " + report.reason +
                   "): " + report.path;
        case LoadStatus::TooLarge:
            return "The graphics driver cannot hold a volume texture of " + sides +
                   " texels: " + report.name;
        case LoadStatus::OutOfMemory:
            return "Not enough memory for a volume texture of " + sides + " texels (" +
                   std::to_string(uint64_t(4) * report.size[0] * report.size[1] * report.size[2]) +
                   " bytes): " + report.name;
    }
    return std::string();
}

LoadReport LoadDataSet(const std::string& name, const std::string& folder,
                       const LoadOptions& options, LoadProgress* progress, SlabUpload& upload,
                       LoadedVolume* loaded, VolumeInfo* info, LoadedDataSet* dataSet)
{
    if (HasDescriptionExtension(name))
        return LoadDescription(name, folder, options, progress, upload, loaded, info, dataSet);
    return LoadImageFile(name, folder, options, progress, upload, loaded, info, dataSet);
}

LoadReport LoadRawFile(const std::string& path, uint32_t width, uint32_t height, uint32_t depth,
                       uint32_t components, const std::string& reportName,
                       const LoadOptions& options, LoadProgress* progress, SlabUpload& upload,
                       LoadedVolume* result, VolumeInfo* info, LoadedDataSet* dataSet)
{
    // The limits come first, so that nothing is read or allocated for a data set that could
    // not be shown anyway. The texture holds the data set's own size (or its halved one); the
    // texture matrix puts it where the centred placement in the cube has it.
    TexturePlan plan;
    LoadReport planned = Plan(width, height, depth, components, reportName, options, &plan);
    if (planned.status != LoadStatus::Ok)
        return planned;

    // The raw samples (one byte each) are all that is read into memory; the texels are made
    // from them a slab at a time.
    LoadRun run(options, progress);
    TexelBlock samples;
    RawVolumeReport raw;
    RawVolumeStatus read = RawVolumeStatus::Ok;
    std::atomic<double> share{0.0};
    run.Aside(
        LoadStage::Reading,
        [&]()
        {
            CountDataFileRead();
            read = ReadRawSamples(path, uint64_t(width) * height * depth, &samples, &raw,
                                  &run.cancel, &share);
            return read == RawVolumeStatus::Ok;
        },
        &share);
    if (run.Cancelled())
        return Failure(LoadStatus::Cancelled, reportName);
    switch (read)
    {
        case RawVolumeStatus::Ok: break;
        case RawVolumeStatus::Cancelled: return Failure(LoadStatus::Cancelled, reportName);
        case RawVolumeStatus::CannotOpen:
        case RawVolumeStatus::NotRegularFile:
        {
            LoadReport report =
                Failure(read == RawVolumeStatus::CannotOpen ? LoadStatus::RawCannotOpen
                                                            : LoadStatus::RawNotRegularFile,
                        reportName);
            report.path = path;
            report.reason = raw.reason;
            return report;
        }
        case RawVolumeStatus::OutOfMemory:
            return SizeFailure(LoadStatus::OutOfMemory, reportName, plan.shown);
    }

    // The texture's samples: those read, or halved copies of them (the data set keeps those
    // read; without one only the last copy stays).
    std::array<uint32_t, 3> held = {width, height, depth};
    TexelBlock halvedSamples;
    for (uint32_t i = 0; i < plan.halvings; ++i)
    {
        const std::array<uint32_t, 3> next = HalvedDimensions(held[0], held[1], held[2], 1);
        TexelBlock halved;
        if (!halved.Allocate(uint64_t(next[0]) * next[1] * next[2]))
            return SizeFailure(LoadStatus::OutOfMemory, reportName, plan.shown);
        const uint8_t* from = i == 0 ? samples.Data() : halvedSamples.Data();
        std::atomic<double> halvedShare{double(i) / plan.halvings};
        run.Aside(
            LoadStage::Downsampling,
            [&]() {
                return HalveBytes(from, held[0], held[1], held[2], halved.Data(), &run.cancel);
            },
            &halvedShare);
        if (run.Cancelled())
            return Failure(LoadStatus::Cancelled, reportName);
        halvedSamples = std::move(halved);
        if (i == 0 && dataSet == nullptr)
            samples.Free();
        held = next;
    }
    const uint8_t* shownSamples = plan.halvings == 0 ? samples.Data() : halvedSamples.Data();

    HistogramCounter counter(plan.layout.SampleCount());
    const std::array<uint32_t, 3> shown = plan.shown;
    // The samples are the values themselves, all in memory already: their magnitudes are made
    // on threads of their own while the slabs are filled and uploaded.
    GradientMagnitudes magnitudes;
    std::future<void> magnitudeWork;
    if (options.magnitudes)
        magnitudeWork = std::async(
            std::launch::async,
            [&]()
            {
                std::unique_ptr<uint16_t[]> fixed(new (std::nothrow)
                                                      uint16_t[plan.layout.SampleCount()]);
                if (!fixed)
                    return;
                ByteSampleMagnitudes(shownSamples, shown[0], shown[1], shown[2], 0, shown[2],
                                     fixed.get());
                FinishMagnitudes(fixed.get(), shownSamples, plan.layout.SampleCount(),
                                 &magnitudes);
            });
    const LoadStatus filled = FillSlabs(
        run, plan.layout,
        [&](uint32_t zBegin, uint32_t zEnd, uint8_t* slab)
        {
            FillTexelSlab(shownSamples, shown[0], shown[1], shown[2], zBegin, zEnd, slab,
                          &counter);
            return true;
        },
        upload, &result->bricks);
    // The work reads the samples: it ends before they go.
    if (magnitudeWork.valid())
        magnitudeWork.wait();
    if (filled == LoadStatus::Ok)
        result->magnitudes = std::move(magnitudes);
    halvedSamples.Free();
    if (filled != LoadStatus::Ok)
        return SizeFailure(filled, reportName, plan.shown);

    result->width = width;
    result->height = height;
    result->depth = depth;
    result->components = components;
    result->size = width * height * depth * components;  // checked to fit 32 bits
    result->layout = plan.layout;
    counter.Total(result->counts);
    result->box = CentredBox(width, height, depth);
    // The fields of a description's data set; in *info the others stay as they were.
    const auto tell = [&](VolumeInfo* told)
    {
        told->width = width;
        told->height = height;
        told->depth = depth;
        told->components = components;
        told->size = result->size;
        told->bytesRead = uint32_t(raw.bytesRead);  // at most the size, which fits 32 bits
        told->halvings = plan.halvings;
        told->shownWidth = shown[0];
        told->shownHeight = shown[1];
        told->shownDepth = shown[2];
    };
    if (dataSet != nullptr)
    {
        dataSet->info = VolumeInfo();
        tell(&dataSet->info);
        dataSet->samples.AdoptBytes(std::move(samples), {width, height, depth});
        FillDataSet(reportName, std::string(), *result, dataSet);
    }
    samples.Free();
    if (info != nullptr)
        tell(info);
    return LoadReport();
}
