// The slab fill and upload of a load's texture.
#include "LoadStages.h"

#include <algorithm>

namespace
{

// Bytes of texels filled and uploaded at a time.
constexpr uint64_t SLAB_BYTES = uint64_t(16) << 20;

}  // namespace

// Makes the texture of the layout and fills it a slab at a time, fill running on a worker
// while the slab before is uploaded here. Ok, Cancelled, OutOfMemory or TooLarge (refused by
// the driver); on Ok *bricks holds the value ranges of the texture's bricks (empty when their
// memory could not be had), otherwise upload holds nothing.
LoadStatus FillSlabs(LoadRun& run, const TexelLayout& layout, const SlabFill& fill,
                     SlabUpload& upload, BrickGrid* bricks)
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
        return LoadStatus::OutOfMemory;
    if (!upload.Begin(layout))
        return LoadStatus::TooLarge;
    auto launch = [&](uint32_t z, int slot)
    {
        return std::async(std::launch::async,
                          [&, z, slot]()
                          {
                              return run.PassHold(LoadStage::Filling) && !run.Cancelled() &&
                                     fill(z, std::min(d, z + slabSlices), slabs[slot].Data());
                          });
    };
    std::future<bool> pending = launch(0, 0);
    bool filled = true;
    int slot = 0;
    for (uint32_t z = 0; z < d; z += slabSlices, slot ^= 1)
    {
        const std::atomic<double> share{double(z) / d};
        filled = run.Wait(pending, LoadStage::Filling, share);
        if (!filled || run.Cancelled())
            break;
        const uint32_t end = std::min(d, z + slabSlices);
        if (end < d)
            pending = launch(end, slot ^ 1);
        run.HoldUploading(double(z) / d);
        if (!run.Cancelled())
        {
            upload.Upload(z, end, slabs[slot].Data());
            withBricks =
                withBricks && bricksFromSlabs.AddSlices(slabs[slot].Data(), 4, size_t(4) * w,
                                                        size_t(sliceBytes), end - z);
        }
        run.Report(LoadStage::Uploading, double(end) / d);
        if (run.Cancelled())
        {
            if (end < d)
                pending.wait();
            break;
        }
    }
    if (run.Cancelled() || !filled)
    {
        upload.Abandon();
        return run.Cancelled() ? LoadStatus::Cancelled : LoadStatus::OutOfMemory;
    }
    if (!upload.Finish())
        return LoadStatus::TooLarge;
    if (!withBricks || !bricksFromSlabs.Finish(bricks))
        bricks->Clear();
    return LoadStatus::Ok;
}
