// Fuzz target for the ".vt" description reader and the volume limits: whatever the bytes,
// parsing stays in bounds, an accepted description holds what the format allows, and every
// refusal has its message naming the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "TexelBlock.h"
#include "VolumeDescription.h"

namespace
{

// Each input goes once through the parser, and its status and description then go to the message
// function. A refusal ends the run after its message is checked. An accepted description is tested
// field by field, then its dimensions go through the limits once per driver size, and only those
// that pass are turned into texel layouts. A broken rule aborts the process, which the fuzzer
// reports as a crash, in builds with NDEBUG too.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The length test must come first: for a shorter text the unsigned subtraction would wrap
    // around.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool HasSpace(const std::string& word)
{
    return word.find_first_of(" \t\n\v\f\r") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name = "fuzz.vt";
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    VolumeDescription description;
    const VolumeDescriptionStatus status = ParseVolumeDescription(in, &description);
    const std::string message = VolumeDescriptionMessage(status, description, name);
    if (status != VolumeDescriptionStatus::Ok)
    {
        Check(EndsWith(message, ": " + name));
        return 0;
    }
    Check(message.empty());
    Check(description.version == 1);
    Check(description.components == 1 || description.components == 2);
    Check(description.type == "RAW");
    Check(!description.dataFile.empty() && !HasSpace(description.dataFile));
    // Without the cast, bytes from 0x80 up would be negative where char is signed and fail the
    // test, so a UTF-8 name would abort the run.
    for (const char c : description.dataFile)
        Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);

    // The limits on whatever dimensions got through, against a small and a common driver size.
    for (uint64_t maxSide : {uint64_t(64), uint64_t(2048)})
    {
        const VolumeLimitStatus limit =
            CheckVolumeLimits(description.width, description.height, description.depth,
                              description.components, maxSide);
        const std::string limitMessage =
            VolumeLimitMessage(limit, description.width, description.height, description.depth,
                               description.components, maxSide, name);
        if (limit != VolumeLimitStatus::Ok)
        {
            Check(EndsWith(limitMessage, ": " + name));
            continue;
        }
        // The parser lets two components through, so it is the limits that must refuse them.
        Check(description.components == 1);
        const TexelLayout layout =
            MakeTexelLayout(description.width, description.height, description.depth);
        Check(layout.sizeX <= maxSide);
        // Histogram bins are 32 bits wide, and a uniform volume puts every sample into one bin.
        Check(layout.SampleCount() <= UINT32_MAX);
        Check(layout.x0 + layout.width <= layout.sizeX &&
              layout.y0 + layout.height <= layout.sizeY &&
              layout.z0 + layout.depth <= layout.sizeZ);
        // The 4 is the size of a texel in bytes, so the last sample's whole texel must fit.
        Check(layout.TexelOffset(layout.width - 1, layout.height - 1, layout.depth - 1) + 4 <=
              layout.BlockBytes());
        const TexelLayout tight =
            MakeTightLayout(description.width, description.height, description.depth);
        // Equality here, not a bound: no padding may follow the last texel.
        Check(tight.TexelOffset(tight.width - 1, tight.height - 1, tight.depth - 1) + 4 ==
              tight.BlockBytes());
    }
    return 0;
}
