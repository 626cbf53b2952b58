// The values a load passes between its pipeline and its stages: its stages and progress, the
// driver's limits and the options, the texture's plan, where the slabs go, and its report.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "TexelBlock.h"
#include "VolumeDescription.h"
#include "VolumePlacement.h"

// The stages of a load, in their order; a load without downsampling skips Downsampling, and
// Filling and Uploading take turns a slab at a time.
enum class LoadStage
{
    Reading,       // the file's samples into memory (and an image file's value range)
    Downsampling,  // averaging 2 x 2 x 2 blocks, for a data set beyond the texture's size
    Filling,       // mapping values to bytes and computing gradient normals
    Uploading,     // handing slabs of texels to the driver
};

// What a load reports to while it runs. The load calls Update on its own thread (the GUI
// thread) every few milliseconds while work runs on other threads, and between slabs of the
// upload.
class LoadProgress
{
public:
    virtual ~LoadProgress() = default;
    // done: the stage's share done, 0 to 1. Keeps the window alive (repaints); returns false
    // once the user wants the load stopped.
    virtual bool Update(LoadStage stage, double done) = 0;
};

// What the graphics driver can hold, as its owner asked it before the load.
struct TextureLimits
{
    // The largest side of a 3D texture (GL_MAX_3D_TEXTURE_SIZE; none by default); 0 is taken
    // as 1.
    uint64_t maxSide = std::numeric_limits<uint64_t>::max();
    // Whether the driver takes a texture of these sides (a proxy texture); empty: it does.
    // Called on the load's own thread, before any work is handed to other threads.
    std::function<bool(uint32_t sizeX, uint32_t sizeY, uint32_t sizeZ)> accepts;
    // Bytes a texture may take at most (TextureMemoryLimit()); 0: no limit.
    uint64_t maxBytes = 0;
    // Bytes the whole load may hold at its peak, reader included (LoadMemoryBudget()): a file
    // beyond it is halved while it is read. 0: no budget.
    uint64_t memoryBudget = 0;
};

// How a load runs: the driver's limits and what tests set.
struct LoadOptions
{
    TextureLimits limits;
    // A lower per-side limit than the driver's (0: none), so that small data sets halve.
    uint32_t sideLimit = 0;
    // With progress, the stage whose work does not finish until the load is cancelled, so
    // that each stage can be cancelled in its own work; -1 holds none.
    int heldStage = -1;
    // Whether the gradient magnitudes are made (LoadedVolume::magnitudes); off only to measure
    // the load without them.
    bool magnitudes = true;
};

// How many halvings the load makes and what the texture then is: the side and memory limits
// first, then halving on while the driver does not accept the texture (at most 32 halvings).
struct TexturePlan
{
    uint32_t halvings = 0;
    std::array<uint32_t, 3> shown = {0, 0, 0};  // the halved dimensions
    TexelLayout layout;                         // the tight layout of shown
    bool accepted = false;                      // whether the driver takes that layout
};

// Where the texel slabs go: the texture's owner, on the load's own thread.
class SlabUpload
{
public:
    virtual ~SlabUpload() = default;
    // Makes a texture of the layout's size with undefined texels; false when the driver
    // refuses it (then nothing is left over).
    virtual bool Begin(const TexelLayout& layout) = 0;
    // Uploads the texels of slices [zBegin, zEnd), packed rows and slices of the layout's
    // width and height.
    virtual void Upload(uint32_t zBegin, uint32_t zEnd, const uint8_t* slab) = 0;
    // After the last slab: true when every upload went through; otherwise, and after
    // Abandon, the texture is gone again.
    virtual bool Finish() = 0;
    // Deletes the texture of a load that stopped.
    virtual void Abandon() = 0;
};

// Every outcome of a load.
enum class LoadStatus
{
    Ok,
    Cancelled,                  // progress said stop: no message
    DescriptionCannotOpen,      // the ".vt" file is missing, unreadable or a folder
    DescriptionNotRegularFile,  // the ".vt" file is a named pipe, a device or a socket
    DescriptionInvalid,         // the ".vt" file does not parse (see descriptionStatus)
    ImageUnreadable,            // an image file the reader refused (see reason)
    BeyondLimits,               // no halving helps (see limitStatus)
    RawCannotOpen,              // the raw file is missing, unreadable or a folder
    RawNotRegularFile,          // the raw file is a named pipe, a device or a socket
    TooLarge,                   // the driver does not take the texture of `size`
    OutOfMemory,                // no memory for the work on a texture of `size`
};

// What a load tells besides its status: what its message needs.
struct LoadReport
{
    LoadStatus status = LoadStatus::Ok;
    // The name messages end with: the description or image file as given, or a raw path.
    std::string name;
    // The raw file's path, for the raw file's messages.
    std::string path;
    // The system's text or the kind of file (NotRegularFile), or the reader's sentence.
    std::string reason;
    VolumeDescriptionStatus descriptionStatus = VolumeDescriptionStatus::Ok;
    VolumeDescription description;
    VolumeLimitStatus limitStatus = VolumeLimitStatus::Ok;
    uint32_t dimensions[4] = {0, 0, 0, 0};     // width, height, depth, components for BeyondLimits
    std::array<uint32_t, 3> size = {0, 0, 0};  // the texture's sides for TooLarge, OutOfMemory
};
