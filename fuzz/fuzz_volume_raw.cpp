// Fuzz target for the texel block: arbitrary dimensions (kept small so that a run stays fast)
// and arbitrary, possibly too few, sample bytes. The streamed fill with the fastest kernel and
// the in-memory fill with the scalar kernel must both equal a plain per-sample computation,
// write nothing outside the sample texels, and count exactly width x height x depth samples.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "TexelBlock.h"

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    // Widths up to 40 reach every path of the row code (ends, pairs of blocks, overlapping
    // tail); heights and depths up to 12 every clamp. The cube stays under 256 KiB.
    const uint32_t w = 1 + data[0] % 40;
    const uint32_t h = 1 + data[1] % 12;
    const uint32_t d = 1 + data[2] % 12;
    const std::string bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
    const TexelLayout layout = MakeTexelLayout(w, h, d);

    std::vector<uint8_t> samples(layout.SampleCount(), 0);
    std::memcpy(samples.data(), bytes.data(), std::min(bytes.size(), samples.size()));
    uint32_t expectedHistogram[256];
    const std::vector<uint8_t> expected =
        testutil::ReferenceBlock(testutil::Volume{w, h, d, samples}, expectedHistogram);

    // The block holds exactly the texture; anything written past it is an ASan report.
    TexelBlock streamed;
    Check(streamed.Allocate(layout.BlockBytes()));
    uint32_t histogram[256];
    std::istringstream in(bytes);
    uint64_t bytesRead = 0;
    Check(FillTexelBlockFromStream(in, layout, streamed.Data(), histogram, TexelKernel::Fastest,
                                   &bytesRead));
    // What a short file had is told exactly; a long one counts only the samples used.
    Check(bytesRead == std::min<uint64_t>(bytes.size(), layout.SampleCount()));
    Check(std::memcmp(streamed.Data(), expected.data(), expected.size()) == 0);
    Check(std::equal(histogram, histogram + 256, expectedHistogram));

    std::vector<uint8_t> inMemory(layout.BlockBytes(), 0);
    FillTexelBlock(samples.data(), layout, inMemory.data(), histogram, TexelKernel::Scalar);
    Check(inMemory == expected);
    Check(std::equal(histogram, histogram + 256, expectedHistogram));
    return 0;
}
