// Work over many samples in shares, on the machine's cores.
#pragma once

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Threads for work over many samples: those of the machine, at most 8.
inline unsigned WorkThreads(uint64_t samples)
{
    if (samples < (uint64_t(1) << 18))
        return 1;
    return std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
}

// Runs work(begin, end) over shares of [first, last) on up to `threads` threads, the calling
// one among them; every call has finished when this returns. A thread that cannot be started
// leaves its share to the calling thread.
template <typename Work>
void InShares(uint64_t first, uint64_t last, unsigned threads, Work work)
{
    const uint64_t count = last - first;
    const uint64_t shares = std::max<uint64_t>(1, std::min<uint64_t>(threads, count));
    std::vector<std::thread> started;
    std::vector<std::pair<uint64_t, uint64_t>> leftOver;
    for (uint64_t i = 1; i < shares; ++i)
    {
        const uint64_t begin = first + count * i / shares;
        const uint64_t end = first + count * (i + 1) / shares;
        try
        {
            started.emplace_back([&work, begin, end] { work(begin, end); });
        }
        catch (const std::system_error&)
        {
            leftOver.emplace_back(begin, end);
        }
    }
    work(first, first + count / shares);
    for (const auto& share : leftOver)
        work(share.first, share.second);
    for (std::thread& thread : started)
        thread.join();
}
