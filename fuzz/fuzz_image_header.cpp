// Fuzz target for the header inspection that runs before an image file is read: whatever the
// bytes and the name, parsing stays in bounds, names at most MAX_DATA_FILES data files, and a
// refusal is one sentence.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ImageHeader.h"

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
    // The first byte picks the name, so that every format's extension meets every content.
    static const char* const names[] = {"a.nii", "a.nii.gz", "a.hdr", "a.img", "a.nrrd",
                                        "a.nhdr", "a.mha", "a.mhd", "a.dcm", "a"};
    const std::string name = size > 0 ? names[data[0] % 10] : "a";
    const uint8_t* bytes = size > 0 ? data + 1 : data;
    const size_t count = size > 0 ? size - 1 : 0;
    const ImageHeader header = ParseImageHeader(bytes, count, name);
    Check(header.dataFiles.size() <= MAX_DATA_FILES);
    Check(header.refusal.find('\n') == std::string::npos);
    if (header.format == ImageFormat::Unknown)
        Check(header.dataFiles.empty() && header.refusal.empty());
    if (header.offsetKnown && (header.format == ImageFormat::Nrrd || header.format == ImageFormat::MetaImage))
        Check(header.dataOffset <= count);
    return 0;
}
