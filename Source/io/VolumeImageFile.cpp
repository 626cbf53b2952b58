// Volume image files read through the image reader program, and the memory of their samples.
#include "VolumeImageFile.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>

#include "DataSetFiles.h"
#include "ImageFileCheck.h"
#include "ImageReaderClient.h"

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

bool ReadVolumeImage(const std::string& path, ScalarVolume* out, std::string* error,
                     const std::atomic<bool>* cancel, uint64_t memoryBudget)
{
    CountDataFileRead();
    std::string message;
    ScalarVolume volume;
    ImageHeader header;
    // The program's own look at the header first: the named file itself is checked by the
    // reading, which names what is wrong with it.
    message = CheckImageFileBeforeReading(path, &header);
    if (!message.empty())
    {
        *error = message;
        return false;
    }
    // Compressed data are unpacked to their end beside the reading: the image library stops
    // at the bytes it needs and takes damaged streams as they come.
    std::atomic<bool> stopCheck{false};
    std::string damage;
    std::thread check([&] { damage = CheckCompressedImageData(path, header, &stopCheck); });
    const bool read = ReadThroughReader(path, &volume, &message, cancel, memoryBudget);
    if (!read)
        stopCheck = true;
    check.join();
    if (!read || !damage.empty())
    {
        // Damaged compressed data say more than what the library made of them, unless it
        // counted the bytes that are there.
        const bool counted = message.rfind("is truncated: it holds", 0) == 0;
        *error = !damage.empty() && (read || !counted) ? damage : message;
        return false;
    }
    UpdateValueRange(&volume);
    const std::string values = NoteOnValues(volume);
    if (!values.empty())
        volume.note = volume.note.empty() ? values : volume.note + "; " + values;
    *out = std::move(volume);
    return true;
}

std::string NoteOnValues(const ScalarVolume& volume)
{
    const uint64_t count = uint64_t(volume.width) * volume.height * volume.depth;
    if (volume.samples.Size() < count * ComponentSize(volume.type))
        return "";
    uint64_t notANumber = 0, infinite = 0;
    const auto tally = [&](double physical)
    {
        if (std::isnan(physical))
            ++notANumber;
        else if (std::isinf(physical))
            ++infinite;
    };
    const uint8_t* data = volume.samples.Data();
    const bool finiteRescale = std::isfinite(volume.slope) && std::isfinite(volume.intercept) &&
                               std::fabs(volume.slope) < 1e300 && std::fabs(volume.intercept) < 1e300;
    if (volume.type == ComponentType::Float32)
        for (uint64_t i = 0; i < count; ++i)
            tally(double(reinterpret_cast<const float*>(data)[i]) * volume.slope + volume.intercept);
    else if (volume.type == ComponentType::Float64)
        for (uint64_t i = 0; i < count; ++i)
            tally(reinterpret_cast<const double*>(data)[i] * volume.slope + volume.intercept);
    else if (!finiteRescale)
        for (uint64_t i = 0; i < count; ++i)
            tally(PhysicalValue(volume, i));
    if (notANumber + infinite == 0)
        return "";
    std::string parts;
    if (notANumber > 0)
        parts = std::to_string(notANumber) + " NaN";
    if (infinite > 0)
        parts += (parts.empty() ? "" : ", ") + std::to_string(infinite) + " infinite";
    return std::to_string(notANumber + infinite) + " values not finite (" + parts +
           "); shown at the ends of the value range";
}
