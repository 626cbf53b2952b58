// The stages of a load as both routes run them: cancel, progress and the stages tests hold,
// the texture filled and uploaded a slab at a time, and the gradient magnitudes' work.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <thread>

#include "EmptySpace.h"
#include "GradientMagnitude.h"
#include "LoadTypes.h"
#include "TexelBlock.h"

// One load's cancel flag, progress and the stage that tests hold.
class LoadRun
{
public:
    LoadRun(const LoadOptions& options, LoadProgress* progress)
        : options(options),
          progress(progress)
    {
    }

    bool Cancelled() const { return cancel.load(); }
    bool Holds(LoadStage stage) const
    {
        return progress != nullptr && options.heldStage == int(stage);
    }

    // A held stage does not finish until the load is cancelled; false then.
    bool PassHold(LoadStage stage) const
    {
        if (!Holds(stage))
            return true;
        while (!cancel.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return false;
    }

    // Tells progress; a false sets cancel.
    void Report(LoadStage stage, double done)
    {
        if (progress != nullptr && !cancel.load() && !progress->Update(stage, done))
            cancel = true;
    }

    // Waits for the future here, telling progress about the stage every 15 ms; a false from
    // progress sets cancel (the work is waited for all the same: it watches cancel). Without
    // progress simply waits.
    bool Wait(std::future<bool>& work, LoadStage stage, const std::atomic<double>& done)
    {
        if (progress != nullptr)
            while (work.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready)
                Report(stage, done.load());
        return work.get();
    }

    // Runs work on a thread of its own (with progress) or here (without), reporting the share
    // done that the work keeps in *done (0 when null). Returns its result.
    bool Aside(LoadStage stage, const std::function<bool()>& work,
               const std::atomic<double>* done = nullptr)
    {
        if (progress == nullptr)
            return work();
        const std::atomic<double> none{0.0};
        std::future<bool> running =
            std::async(std::launch::async, [&]() { return PassHold(stage) && work(); });
        return Wait(running, stage, done != nullptr ? *done : none);
    }

    // Uploading held: reports until the user cancels.
    void HoldUploading(double done)
    {
        if (!Holds(LoadStage::Uploading))
            return;
        while (!cancel.load())
        {
            Report(LoadStage::Uploading, done);
            if (!cancel.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }

    std::atomic<bool> cancel{false};

private:
    const LoadOptions& options;
    LoadProgress* progress;
};

// Fills the tight texels of slices [zBegin, zEnd) into slab (rows and slices packed); false
// when the memory for the work could not be had.
using SlabFill = std::function<bool(uint32_t zBegin, uint32_t zEnd, uint8_t* slab)>;

// Makes the texture of the layout and fills it a slab at a time, fill running on a worker
// while the slab before is uploaded here. Ok, Cancelled, OutOfMemory or TooLarge (refused by
// the driver); on Ok *bricks holds the value ranges of the texture's bricks (empty when their
// memory could not be had), otherwise upload holds nothing.
LoadStatus FillSlabs(LoadRun& run, const TexelLayout& layout, const SlabFill& fill,
                     SlabUpload& upload, BrickGrid* bricks);

// The fixed-point gradient magnitudes and the data value bytes of an image's samples, from
// which FinishMagnitudes makes the 8-bit magnitudes once every slab is filled: the robust
// maximum needs them all. Without the memory for them the load goes on without magnitudes.
struct MagnitudeWork
{
    MagnitudeWork(uint64_t count, bool wanted)
        : count(count),
          fixed(wanted ? new (std::nothrow) uint16_t[count] : nullptr),
          values(wanted ? new (std::nothrow) uint8_t[count] : nullptr)
    {
        if (!values)
            fixed.reset();
    }

    bool Ready() const { return fixed != nullptr; }
    uint16_t* Fixed(uint64_t first) const { return fixed ? fixed.get() + first : nullptr; }

    // Scales and counts them (on a thread of its own with progress); the work's memory goes.
    void Finish(LoadRun& run, GradientMagnitudes* out)
    {
        if (Ready())
            run.Aside(LoadStage::Filling,
                      [&]()
                      {
                          FinishMagnitudes(fixed.get(), values.get(), count, out);
                          return true;
                      });
        fixed.reset();
        values.reset();
    }

    uint64_t count;
    std::unique_ptr<uint16_t[]> fixed;
    std::unique_ptr<uint8_t[]> values;
};
