// The share runner of Downsample.h: output slices split over the machine's cores.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

template <typename Work>
bool InSliceShares(uint32_t slices, const std::atomic<bool>* cancel, Work work)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const uint32_t threads = std::max<uint32_t>(1, std::min<uint32_t>(cores, slices));
    std::atomic<bool> stopped{false};
    auto share = [&](uint32_t index)
    {
        const uint32_t begin = uint32_t(uint64_t(slices) * index / threads);
        const uint32_t end = uint32_t(uint64_t(slices) * (index + 1) / threads);
        for (uint32_t z = begin; z < end; z += 4)
        {
            if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
            {
                stopped = true;
                return;
            }
            work(z, std::min(end, z + 4));
        }
    };
    std::vector<std::thread> helpers;
    for (uint32_t i = 1; i < threads; ++i)
        helpers.emplace_back(share, i);
    share(0);
    for (std::thread& helper : helpers)
        helper.join();
    return !stopped;
}
