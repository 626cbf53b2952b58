// A minimal PNG encoder (one IDAT chunk, no filters) over zlib.
#include "PngFile.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "FileAccess.h"
#include "MovieFiles.h"

namespace
{

// Shifts of 24, 16, 8 and 0 put the highest byte first whatever the host's byte order: 258 becomes
// 0, 0, 1, 2.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Appends length, type, data and checksum. The length counts the data alone, so an empty chunk
// stores 0.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    // Taken after the length is written, because the checksum covers the type and data but not the
    // length.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBigEndian(out, static_cast<uint32_t>(crc));
}

// The PNG file of width x height pixels of `channels` bytes each (1 grey, 3 RGB), rows
// `channels` x width bytes apart, row 0 at the top; empty when zlib has no memory for it.
std::vector<uint8_t> EncodePng(const uint8_t* pixels, uint32_t width, uint32_t height,
                               uint32_t channels)
{
    // Each row starts with its filter type, 0 (none).
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> raw;
    // The extra byte per row is the filter type: 2 x 2 RGB pixels need (6 + 1) x 2 = 14 bytes.
    raw.reserve((rowBytes + 1) * height);
    for (uint32_t row = 0; row < height; ++row)
    {
        raw.push_back(0);
        const uint8_t* line = pixels + static_cast<size_t>(row) * rowBytes;
        raw.insert(raw.end(), line, line + rowBytes);
    }
    // The worst-case compressed size, so the output buffer cannot be too small. compress2 then
    // overwrites packedSize with the length really used, to which the buffer is cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) !=
        Z_OK)
        return {};
    packed.resize(packedSize);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    // 8 bits a sample, grey (0) or RGB (2), deflate, no filter, no interlace.
    const uint8_t colourType = channels == 3 ? 2 : 0;
    header.insert(header.end(), {8, colourType, 0, 0, 0});
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", packed);
    PutChunk(file, "IEND", {});
    return file;
}

}  // namespace

// Nothing here can check the length of pixels: it must hold width x height bytes. *error is set
// only on failure.
bool WriteGreyPng(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height,
                  std::string* error)
{
    const std::string failed = "The image \"" + path + "\" could not be written: ";
    if (width == 0 || height == 0 || width > (1u << 24) || height > (1u << 24))
    {
        *error = failed + "the picture is empty or too large.";
        return false;
    }
    const std::vector<uint8_t> file = EncodePng(pixels, width, height, 1);
    if (file.empty())
    {
        *error = failed + "not enough memory to compress it.";
        return false;
    }

    std::string folder, name, temporary;
    SplitPath(path, &folder, &name);
    int fd = -1;
    const int created = CreateTemporary(folder, name, false, &temporary, &fd);
    if (created != 0)
    {
        *error = failed + SystemReason(created) + ".";
        return false;
    }
    // close runs even after a failed write, so the descriptor is released; errno is saved first
    // because close may change it.
    const bool written = WriteAll(fd, file.data(), file.size());
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    const int closeError = errno;
    // The short circuit keeps an incomplete temporary file from ever replacing the target.
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        // Reports the earliest failure. errno belongs to rename only when writing and closing both
        // succeeded, and is read before unlink can change it.
        const int code = !written ? writeError : (!closed ? closeError : errno);
        unlink(temporary.c_str());
        *error = failed + SystemReason(code) + ".";
        return false;
    }
    return true;
}

bool WriteRgbPng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb,
                 std::string* message)
{
    // The signs are tested before the casts, and the product is formed in size_t. A 4 x 2 picture
    // needs 24 bytes; surplus bytes are ignored. Bad dimensions, a short buffer and failed
    // compression all end as an empty file.
    const std::vector<uint8_t> file =
        w > 0 && h > 0 && rgb.size() >= 3 * static_cast<size_t>(w) * static_cast<size_t>(h)
            ? EncodePng(rgb.data(), uint32_t(w), uint32_t(h), 3)
            : std::vector<uint8_t>();
    if (file.empty())
    {
        *message = "Could not save the file '" + path + "': the image could not be encoded";
        return false;
    }
    std::string reason;
    // Building the string from iterators keeps the zero bytes of the PNG data.
    const FileWriteStatus status =
        WriteFileAtomically(path, std::string(file.begin(), file.end()), &reason);
    if (status == FileWriteStatus::Ok)
        return true;
    *message = FileWriteMessage(status, path, reason);
    return false;
}
