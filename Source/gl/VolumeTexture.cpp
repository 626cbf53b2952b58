// The volume texture: loads a described data set into the GL 3D texture.
#include "VolumeTexture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <thread>
#include <utility>

#include <unistd.h>

#include <GL/glew.h>

#include "Downsample.h"
#include "ErrorMessage.h"
#include "FileAccess.h"
#include "GLTextureUnit.h"
#include "VolumeImageFile.h"

namespace
{

std::string TooLargeMessage(const TexelLayout& layout, const std::string& reportName)
{
    return "The graphics driver cannot hold a volume texture of " +
           DimensionsText(layout.sizeX, layout.sizeY, layout.sizeZ) + " texels: " + reportName;
}

std::string OutOfMemoryMessage(const TexelLayout& layout, const std::string& reportName)
{
    return "Not enough memory for a volume texture of " +
           DimensionsText(layout.sizeX, layout.sizeY, layout.sizeZ) + " texels (" +
           std::to_string(layout.BlockBytes()) + " bytes): " + reportName;
}

// Bytes of texels filled and uploaded at a time when a texture is filled in slabs.
constexpr uint64_t SLAB_BYTES = uint64_t(16) << 20;

bool HasDescriptionExtension(const std::string& name)
{
    if (name.size() < 3)
        return false;
    const std::string end = name.substr(name.size() - 3);
    return end[0] == '.' && (end[1] == 'v' || end[1] == 'V') && (end[2] == 't' || end[2] == 'T');
}

// The driver may refuse a size within its limit for the memory it would take; a proxy texture
// asks without allocating anything.
bool DriverAccepts(const TexelLayout& layout)
{
    GLint proxyWidth = 0;
    glTexImage3D(GL_PROXY_TEXTURE_3D, 0, GL_RGBA, GLsizei(layout.sizeX), GLsizei(layout.sizeY),
                 GLsizei(layout.sizeZ), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &proxyWidth);
    return proxyWidth != 0;
}

// The per-side limit that tests set (0: none) and the stage they hold (-1: none).
std::atomic<uint32_t> sideLimitForTesting{0};
std::atomic<int> heldStage{-1};

constexpr uint64_t NO_SIDE_LIMIT = std::numeric_limits<uint64_t>::max();

// The largest texture side of later loads: the driver's, or the testing limit when lower.
uint64_t SideLimit()
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &maxSize);
    uint64_t side = uint64_t(std::max(maxSize, 0));
    const uint32_t testing = sideLimitForTesting.load();
    if (testing != 0)
        side = std::min<uint64_t>(side, testing);
    return side;
}

// How often the data set must be halved for the driver and the memory: the side and memory
// limits first, then halving on while a proxy texture is refused.
uint32_t HalvingsFor(uint32_t width, uint32_t height, uint32_t depth)
{
    uint32_t halvings = HalvingsToFit(width, height, depth, std::max<uint64_t>(SideLimit(), 1),
                                      TextureMemoryLimit());
    for (; halvings < 32; ++halvings)
    {
        const std::array<uint32_t, 3> n = HalvedDimensions(width, height, depth, halvings);
        if (DriverAccepts(MakeTightLayout(n[0], n[1], n[2])))
            break;
    }
    return halvings;
}

// A stage that a test holds does not finish until the load is cancelled; false then.
bool PassHold(LoadStage stage, const std::atomic<bool>& cancel)
{
    if (heldStage.load() != int(stage))
        return true;
    while (!cancel.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return false;
}

// Waits for the future here, telling progress about the stage every 15 ms; a false from
// progress sets cancel (the work is waited for all the same: it watches cancel). Without
// progress simply waits.
bool WaitReporting(std::future<bool>& work, LoadProgress* progress, LoadStage stage,
                   const std::atomic<double>& done, std::atomic<bool>& cancel)
{
    if (progress != nullptr)
        while (work.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready)
            if (!cancel.load() && !progress->Update(stage, done.load()))
                cancel = true;
    return work.get();
}

// Runs work on a thread of its own (with progress) or here (without), reporting the share
// done that the work keeps in *done (0 when null). Returns its result.
bool RunAside(LoadProgress* progress, LoadStage stage, std::atomic<bool>& cancel,
              const std::function<bool()>& work, const std::atomic<double>* done = nullptr)
{
    if (progress == nullptr)
        return work();
    const std::atomic<double> none{0.0};
    std::future<bool> running =
        std::async(std::launch::async, [&]() { return PassHold(stage, cancel) && work(); });
    return WaitReporting(running, progress, stage, done != nullptr ? *done : none, cancel);
}

enum class RawReadStatus
{
    Ok,
    CannotOpen,
    NotRegularFile,
    OutOfMemory,
    Cancelled,
};

// Reads `count` one-byte samples of a raw file into a fresh zeroed block (what the file does
// not have stays 0), a few MiB at a time so that cancel is looked at often.
RawReadStatus ReadRawSamples(const std::string& path, uint64_t count, TexelBlock* samples,
                             uint64_t* bytesRead, std::string* reason,
                             const std::atomic<bool>& cancel, std::atomic<double>* share)
{
    FileOpenStatus status = FileOpenStatus::Ok;
    const int fd = OpenRegularFileForReading(path, &status, reason);
    if (fd < 0)
        return status == FileOpenStatus::NotRegularFile ? RawReadStatus::NotRegularFile
                                                        : RawReadStatus::CannotOpen;
    TexelBlock block;
    if (!block.Allocate(count))
    {
        close(fd);
        return RawReadStatus::OutOfMemory;
    }
    uint64_t got = 0;
    while (got < count)
    {
        if (cancel.load())
        {
            close(fd);
            return RawReadStatus::Cancelled;
        }
        const size_t want = size_t(std::min<uint64_t>(count - got, uint64_t(8) << 20));
        const ssize_t done = read(fd, block.Data() + got, want);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;  // the end of the file, or an error that reads as one
        got += uint64_t(done);
        *share = double(got) / double(count);
    }
    close(fd);
    *samples = std::move(block);
    *bytesRead = got;
    return RawReadStatus::Ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// VolumeTexture
// ---------------------------------------------------------------------------

void VolumeTexture::SetSideLimitForTesting(uint32_t side)
{
    sideLimitForTesting = side;
}

void VolumeTexture::HoldStageForTesting(int stage)
{
    heldStage = stage;
}

VolumeTexture::~VolumeTexture()
{
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
}

bool VolumeTexture::Load(const std::string& name, const std::string& folder, VolumeInfo* info,
                         LoadProgress* progress)
{
    if (HasDescriptionExtension(name))
        return LoadDescription(name, folder, info, progress);
    return LoadImageFile(name, folder, info, progress);
}

VolumeTexture::FillOutcome VolumeTexture::FillTexture(const TexelLayout& layout,
                                                      const SlabFill& fill, LoadProgress* progress,
                                                      std::atomic<bool>& cancel, GLuint* result,
                                                      BrickGrid* bricks)
{
    // The bricks' value ranges come from the slabs as they go up; without memory for them
    // every brick counts as visible: the same picture, only slower.
    bricks->Clear();
    BrickGridBuilder bricksFromSlabs;
    bool withBricks = bricksFromSlabs.Begin(layout.sizeX, layout.sizeY, layout.sizeZ);
    // Two slabs: a worker fills one while this thread uploads the other, so the texel block
    // is never whole in memory beside the driver's copy.
    const uint32_t w = layout.sizeX;
    const uint32_t h = layout.sizeY;
    const uint32_t d = layout.sizeZ;
    const uint64_t sliceBytes = uint64_t(4) * w * h;
    const uint32_t slabSlices =
        uint32_t(std::max<uint64_t>(1, std::min<uint64_t>(d, SLAB_BYTES / sliceBytes)));
    TexelBlock slabs[2];
    if (!slabs[0].Allocate(sliceBytes * slabSlices) || !slabs[1].Allocate(sliceBytes * slabSlices))
        return FillOutcome::OutOfMemory;
    const GLuint texture = NewTexture(layout, nullptr);
    if (texture == 0)
        return FillOutcome::Refused;
    auto launch = [&](uint32_t z, int slot)
    {
        return std::async(
            std::launch::async,
            [&, z, slot]()
            {
                return (progress == nullptr || PassHold(LoadStage::Filling, cancel)) &&
                       !cancel.load() && fill(z, std::min(d, z + slabSlices), slabs[slot].Data());
            });
    };
    std::future<bool> pending = launch(0, 0);
    bool filled = true;
    int slot = 0;
    for (uint32_t z = 0; z < d; z += slabSlices, slot ^= 1)
    {
        const std::atomic<double> share{double(z) / d};
        filled = WaitReporting(pending, progress, LoadStage::Filling, share, cancel);
        if (!filled || cancel.load())
            break;
        const uint32_t end = std::min(d, z + slabSlices);
        if (end < d)
            pending = launch(end, slot ^ 1);
        if (progress != nullptr && heldStage.load() == int(LoadStage::Uploading))
        {
            while (!cancel.load())
                if (!progress->Update(LoadStage::Uploading, double(z) / d))
                    cancel = true;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        if (!cancel.load())
        {
            // Set here for every slab: a repaint between slabs may bind other textures.
            const SavedTextureBinding saved(GL_TEXTURE_3D);
            glBindTexture(GL_TEXTURE_3D, texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, GLint(z), GLsizei(w), GLsizei(h),
                            GLsizei(end - z), GL_RGBA, GL_UNSIGNED_BYTE, slabs[slot].Data());
            withBricks =
                withBricks && bricksFromSlabs.AddSlices(slabs[slot].Data(), 4, size_t(4) * w,
                                                        size_t(sliceBytes), end - z);
        }
        if (progress != nullptr && !cancel.load() &&
            !progress->Update(LoadStage::Uploading, double(end) / d))
            cancel = true;
        if (cancel.load())
        {
            if (end < d)
                pending.wait();
            break;
        }
    }
    const bool uploaded = glGetError() == GL_NO_ERROR;
    if (!filled || !uploaded || cancel.load())
    {
        glDeleteTextures(1, &texture);
        return cancel.load() ? FillOutcome::Cancelled
                             : (filled ? FillOutcome::Refused : FillOutcome::OutOfMemory);
    }
    if (!withBricks || !bricksFromSlabs.Finish(bricks))
        bricks->Clear();
    *result = texture;
    return FillOutcome::Ok;
}

bool VolumeTexture::LoadImageFile(const std::string& name, const std::string& folder,
                                  VolumeInfo* info, LoadProgress* progress)
{
    std::atomic<bool> cancel{false};
    ScalarVolume volume;
    std::string error;
    const bool read =
        RunAside(progress, LoadStage::Reading, cancel,
                 [&]() { return ReadVolumeImage(folder + name, &volume, &error, &cancel); });
    if (cancel.load())
        return false;
    if (!read)
    {
        ShowError(ToWx(name + " " + error));
        return false;
    }
    const AxisMap axes = DisplayAxes(volume.direction);
    const std::array<uint32_t, 3> dims = DisplayDimensions(volume, axes);
    // Only what no downsampling can help is refused: a texture beyond the driver's size is
    // halved below.
    const VolumeLimitStatus limit = CheckVolumeLimits(dims[0], dims[1], dims[2], 1, NO_SIDE_LIMIT);
    if (limit != VolumeLimitStatus::Ok)
    {
        ShowError(
            ToWx(VolumeLimitMessage(limit, dims[0], dims[1], dims[2], 1, NO_SIDE_LIMIT, name)));
        return false;
    }
    const uint32_t halvings = HalvingsFor(dims[0], dims[1], dims[2]);
    const std::array<uint32_t, 3> shown = HalvedDimensions(dims[0], dims[1], dims[2], halvings);
    const TexelLayout layout = MakeTightLayout(shown[0], shown[1], shown[2]);
    if (!DriverAccepts(layout))
    {
        ShowError(ToWx(TooLargeMessage(layout, name)));
        return false;
    }

    // What the labels tell is the file's, taken before any halving.
    VolumeInfo loaded;
    loaded.width = dims[0];
    loaded.height = dims[1];
    loaded.depth = dims[2];
    loaded.components = 1;
    loaded.size = dims[0] * dims[1] * dims[2];  // checked to fit 32 bits
    loaded.bytesRead = loaded.size;
    loaded.typeName = ComponentTypeName(volume.type);
    loaded.mapped = !StoresBytesDirectly(volume);
    loaded.integer = volume.type != ComponentType::Float32 &&
                     volume.type != ComponentType::Float64 && volume.slope == 1.0 &&
                     volume.intercept == std::floor(volume.intercept);
    loaded.minimum = loaded.mapped ? volume.minimum : 0.0;
    loaded.maximum = loaded.mapped ? volume.maximum : 255.0;
    for (int axis = 0; axis < 3; ++axis)
        loaded.spacing[axis] = volume.spacing[axes.source[axis]];
    loaded.volumeCount = volume.volumeCount;
    loaded.format = volume.format;
    loaded.halvings = halvings;
    loaded.shownWidth = shown[0];
    loaded.shownHeight = shown[1];
    loaded.shownDepth = shown[2];

    if (halvings > 0)
    {
        DownsampleStatus status = DownsampleStatus::Ok;
        RunAside(progress, LoadStage::Downsampling, cancel,
                 [&]()
                 {
                     status = DownsampleVolume(&volume, halvings, &cancel);
                     return status == DownsampleStatus::Ok;
                 });
        if (cancel.load())
            return false;
        if (status == DownsampleStatus::OutOfMemory)
        {
            ShowError(ToWx(OutOfMemoryMessage(MakeTightLayout(dims[0], dims[1], dims[2]), name)));
            return false;
        }
    }

    // The texture is filled a slab of slices at a time, so that the samples, the texture and
    // two slabs are all there is in memory: never a whole texel block beside the texture.
    ScalarTexelFill fill;
    if (!fill.Prepare(volume, axes))
    {
        ShowError(ToWx(OutOfMemoryMessage(layout, name)));
        return false;
    }
    uint32_t counts[256] = {};
    BrickGrid newBricks;
    const size_t rowPitch = size_t(4) * shown[0];
    const size_t slicePitch = rowPitch * shown[1];
    GLuint texture = 0;
    const FillOutcome outcome = FillTexture(
        layout,
        [&](uint32_t zBegin, uint32_t zEnd, uint8_t* slab)
        { return fill.FillSlices(zBegin, zEnd, slab, rowPitch, slicePitch, counts); },
        progress, cancel, &texture, &newBricks);
    // The samples are not needed any more: the texture is all that stays.
    volume.samples.Free();
    switch (outcome)
    {
        case FillOutcome::Ok: break;
        case FillOutcome::Cancelled: return false;
        case FillOutcome::OutOfMemory:
            ShowError(ToWx(OutOfMemoryMessage(layout, name)));
            return false;
        case FillOutcome::Refused: ShowError(ToWx(TooLargeMessage(layout, name))); return false;
    }

    Adopt(texture, layout, counts,
          PhysicalBox(dims[0], dims[1], dims[2], loaded.spacing[0], loaded.spacing[1],
                      loaded.spacing[2]),
          std::move(newBricks));
    width = loaded.width;
    height = loaded.height;
    depth = loaded.depth;
    components = 1;
    size = loaded.size;
    if (info != nullptr)
        *info = loaded;
    return true;
}

bool VolumeTexture::LoadDescription(const std::string& name, const std::string& folder,
                                    VolumeInfo* info, LoadProgress* progress)
{
    const std::string path = folder + name;
    RegularFileStream file;
    std::string reason;
    switch (file.Open(path, &reason))
    {
        case FileOpenStatus::Ok: break;
        case FileOpenStatus::CannotOpen:
        case FileOpenStatus::Folder:
            ShowError("The Volume Texture Description file could not be opened: " + ToWx(name));
            return false;
        case FileOpenStatus::NotRegularFile:
            ShowError(ToWx("The Volume Texture Description file is not a regular file (it is " +
                           reason + "): " + name));
            return false;
    }
    VolumeDescription description;
    const VolumeDescriptionStatus status = ParseVolumeDescription(file, &description);
    if (status != VolumeDescriptionStatus::Ok)
    {
        ShowError(ToWx(VolumeDescriptionMessage(status, description, name)));
        return false;
    }
    VolumeInfo loaded;
    if (!LoadRawNamed(folder + description.dataFile, description.width, description.height,
                      description.depth, description.components, name, &loaded, progress))
        return false;

    width = description.width;
    height = description.height;
    depth = description.depth;
    components = description.components;
    size = width * height * depth * components;  // checked to fit 32 bits
    if (info != nullptr)
    {
        info->width = width;
        info->height = height;
        info->depth = depth;
        info->components = components;
        info->size = size;
        info->bytesRead = loaded.bytesRead;
        info->halvings = loaded.halvings;
        info->shownWidth = loaded.shownWidth;
        info->shownHeight = loaded.shownHeight;
        info->shownDepth = loaded.shownDepth;
    }
    return true;
}

bool VolumeTexture::LoadRaw(const std::string& path, uint32_t rawWidth, uint32_t rawHeight,
                            uint32_t rawDepth, uint32_t rawComponents)
{
    return LoadRawNamed(path, rawWidth, rawHeight, rawDepth, rawComponents, path, nullptr, nullptr);
}

bool VolumeTexture::LoadRawNamed(const std::string& path, uint32_t rawWidth, uint32_t rawHeight,
                                 uint32_t rawDepth, uint32_t rawComponents,
                                 const std::string& reportName, VolumeInfo* loaded,
                                 LoadProgress* progress)
{
    // The limits come first, so that nothing is read or allocated for a data set that could
    // not be shown anyway. A texture beyond the driver's size is no refusal: it is halved.
    const VolumeLimitStatus limit =
        CheckVolumeLimits(rawWidth, rawHeight, rawDepth, rawComponents, NO_SIDE_LIMIT);
    if (limit != VolumeLimitStatus::Ok)
    {
        ShowError(ToWx(VolumeLimitMessage(limit, rawWidth, rawHeight, rawDepth, rawComponents,
                                          NO_SIDE_LIMIT, reportName)));
        return false;
    }
    // The texture holds the data set's own size (or its halved one); the texture matrix puts
    // it where the centred placement in the cube has it (see VolumePlacement).
    const uint32_t halvings = HalvingsFor(rawWidth, rawHeight, rawDepth);
    const std::array<uint32_t, 3> shown = HalvedDimensions(rawWidth, rawHeight, rawDepth, halvings);
    const TexelLayout layout = MakeTightLayout(shown[0], shown[1], shown[2]);
    if (!DriverAccepts(layout))
    {
        ShowError(ToWx(TooLargeMessage(layout, reportName)));
        return false;
    }

    // The raw samples (one byte each) are all that is read into memory; the texels are made
    // from them a slab at a time.
    std::atomic<bool> cancel{false};
    TexelBlock samples;
    uint64_t bytesRead = 0;
    std::string reason;
    RawReadStatus read = RawReadStatus::Ok;
    const uint64_t count = uint64_t(rawWidth) * rawHeight * rawDepth;
    std::atomic<double> share{0.0};
    RunAside(
        progress, LoadStage::Reading, cancel,
        [&]()
        {
            read = ReadRawSamples(path, count, &samples, &bytesRead, &reason, cancel, &share);
            return read == RawReadStatus::Ok;
        },
        &share);
    if (cancel.load())
        return false;
    switch (read)
    {
        case RawReadStatus::Ok: break;
        case RawReadStatus::Cancelled: return false;
        case RawReadStatus::CannotOpen:
            ShowError("The Volume Texture could not be opened: " + ToWx(path));
            return false;
        case RawReadStatus::NotRegularFile:
            ShowError(
                ToWx("The Volume Texture is not a regular file (it is " + reason + "): " + path));
            return false;
        case RawReadStatus::OutOfMemory:
            ShowError(ToWx(OutOfMemoryMessage(layout, reportName)));
            return false;
    }

    std::array<uint32_t, 3> held = {rawWidth, rawHeight, rawDepth};
    for (uint32_t i = 0; i < halvings; ++i)
    {
        const std::array<uint32_t, 3> next = HalvedDimensions(held[0], held[1], held[2], 1);
        TexelBlock halved;
        if (!halved.Allocate(uint64_t(next[0]) * next[1] * next[2]))
        {
            ShowError(ToWx(OutOfMemoryMessage(layout, reportName)));
            return false;
        }
        share = double(i) / halvings;
        RunAside(
            progress, LoadStage::Downsampling, cancel,
            [&]() {
                return HalveBytes(samples.Data(), held[0], held[1], held[2], halved.Data(),
                                  &cancel);
            },
            &share);
        if (cancel.load())
            return false;
        samples = std::move(halved);
        held = next;
    }

    HistogramCounter counter(layout.SampleCount());
    GLuint texture = 0;
    BrickGrid newBricks;
    const FillOutcome outcome = FillTexture(
        layout,
        [&](uint32_t zBegin, uint32_t zEnd, uint8_t* slab)
        {
            FillTexelSlab(samples.Data(), shown[0], shown[1], shown[2], zBegin, zEnd, slab,
                          &counter);
            return true;
        },
        progress, cancel, &texture, &newBricks);
    samples.Free();
    switch (outcome)
    {
        case FillOutcome::Ok: break;
        case FillOutcome::Cancelled: return false;
        case FillOutcome::OutOfMemory:
            ShowError(ToWx(OutOfMemoryMessage(layout, reportName)));
            return false;
        case FillOutcome::Refused:
            ShowError(ToWx(TooLargeMessage(layout, reportName)));
            return false;
    }
    uint32_t counts[256];
    counter.Total(counts);
    Adopt(texture, layout, counts, CentredBox(rawWidth, rawHeight, rawDepth), std::move(newBricks));
    if (loaded != nullptr)
    {
        loaded->bytesRead = uint32_t(bytesRead);  // at most the size, which fits 32 bits
        loaded->halvings = halvings;
        loaded->shownWidth = shown[0];
        loaded->shownHeight = shown[1];
        loaded->shownDepth = shown[2];
    }
    return true;
}

GLuint VolumeTexture::NewTexture(const TexelLayout& layout, const uint8_t* texels)
{
    // Errors left over from elsewhere must not be taken for a failed upload.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    GLuint texture = 0;
    const SavedTextureBinding saved(GL_TEXTURE_3D);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_3D, texture);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Outside the data the zero border reads as the zero texels around the data did in the
    // centred cube texture: value 0, normal bytes 0.
    const GLfloat border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glTexParameterfv(GL_TEXTURE_3D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_BORDER);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, GLsizei(layout.sizeX), GLsizei(layout.sizeY),
                 GLsizei(layout.sizeZ), 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    if (glGetError() != GL_NO_ERROR)
    {
        glDeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

void VolumeTexture::Adopt(GLuint texture, const TexelLayout& layout, const uint32_t counts[256],
                          const VolumeBox& dataBox, BrickGrid&& newBricks)
{
    if (textureName != 0)
        glDeleteTextures(1, &textureName);
    textureName = texture;
    box = dataBox;
    bricks = std::move(newBricks);
    ++uploadCount;
    textureSize[0] = layout.sizeX;
    textureSize[1] = layout.sizeY;
    textureSize[2] = layout.sizeZ;
    std::memcpy(histogram, counts, sizeof histogram);
}

bool VolumeTexture::Upload(const TexelLayout& layout, const uint8_t* texels,
                           const uint32_t counts[256], const VolumeBox& dataBox,
                           const std::string& reportName)
{
    // The ranges of the values the shader will filter, over the whole texture; without memory
    // for them every brick counts as visible: the same picture, only slower.
    BrickGrid newBricks;
    if (!newBricks.BuildFromTexels(texels, layout))
        newBricks.Clear();
    // The new texture is made before the old one goes, so a refused upload changes nothing.
    const GLuint texture = NewTexture(layout, texels);
    if (texture == 0)
    {
        ShowError(ToWx(TooLargeMessage(layout, reportName)));
        return false;
    }
    Adopt(texture, layout, counts, dataBox, std::move(newBricks));
    return true;
}

int VolumeTexture::GetHistogram(unsigned int* destination, int count) const
{
    const int copied = std::max(0, std::min(count, 256));
    for (int i = 0; i < copied; ++i)
        destination[i] = histogram[i];
    return 256 - copied;
}
