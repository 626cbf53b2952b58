/*
 * Reads a range of a file as a stream of bytes, unpacking zlib or gzip data on the way. Open sets
 * the range and passes over the first skip bytes of output; Read then fills the caller's buffer,
 * drawing on ReadFile, which advances position and stops at end. A short count from Read means
 * that no more could be had, and damage holds the reason when unpacking failed.
 */
#include "PackedStream.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

#include "FileAccess.h"

PackedStream::~PackedStream()
{
    if (inflating)
        inflateEnd(&stream);
    if (fd >= 0)
        close(fd);
}

bool PackedStream::Open(const std::string& file, uint64_t start, DataPacking kind, uint64_t skip,
                        uint64_t limit)
{
    FileOpenStatus status = FileOpenStatus::Ok;
    fd = OpenRegularFileForReading(file, &status, nullptr);
    if (fd < 0)
        return false;
    position = start;
    // A limit of 0, or one that would overflow, means no bound. It counts bytes as stored in the
    // file: start 100 and limit 50 give end 150.
    end = limit == 0 || limit > UINT64_MAX - start ? UINT64_MAX : start + limit;
    packing = kind;
    if (packing == DataPacking::Raw)
    {
        position += skip;
        return true;
    }
    // 15 is the largest window; adding 16 accepts gzip only, adding 32 detects zlib or gzip from
    // the header.
    if (inflateInit2(&stream, packing == DataPacking::Gzip ? 15 + 16 : 15 + 32) != Z_OK)
        return false;
    inflating = true;
    in.resize(1 << 20);
    // Packed data cannot be entered in the middle, so the skipped part is unpacked and thrown
    // away.
    std::vector<uint8_t> scratch(1 << 16);
    for (uint64_t left = skip; left > 0;)
    {
        const size_t n = size_t(std::min<uint64_t>(left, scratch.size()));
        if (Read(scratch.data(), n) != n)
            return false;
        left -= n;
    }
    return true;
}

size_t PackedStream::ReadFile(uint8_t* into, size_t count)
{
    // The inner min keeps the unsigned difference from wrapping when a skip has put position past
    // end.
    count = size_t(std::min<uint64_t>(count, end - std::min(end, position)));
    for (;;)
    {
        const ssize_t got = count == 0 ? 0 : pread(fd, into, count, off_t(position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return 0;
        position += uint64_t(got);
        return size_t(got);
    }
}

size_t PackedStream::Read(uint8_t* into, size_t count)
{
    if (packing == DataPacking::Raw)
    {
        size_t have = 0;
        while (have < count)
        {
            const size_t got = ReadFile(into + have, count - have);
            if (got == 0)
                break;
            have += got;
        }
        return have;
    }
    stream.next_out = into;
    stream.avail_out = uInt(count);
    while (stream.avail_out > 0 && damage.empty())
    {
        if (ended)
        {
            // Another gzip member may follow; anything else after a whole stream is ignored.
            if (packing != DataPacking::Gzip || stream.avail_in < 2 || stream.next_in[0] != 0x1f ||
                stream.next_in[1] != 0x8b)
                break;
            // Keeps next_in and avail_in, so the next member continues from the bytes already
            // buffered.
            inflateReset(&stream);
            ended = false;
        }
        if (stream.avail_in == 0)
        {
            const size_t got = ReadFile(in.data(), in.size());
            if (got == 0)
            {
                damage = "is damaged: its compressed data stop in the middle of their stream";
                break;
            }
            stream.next_in = in.data();
            stream.avail_in = uInt(got);
        }
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            ended = true;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            damage = std::string("is damaged: its compressed data cannot be unpacked (") +
                     (stream.msg != nullptr ? stream.msg : "zlib error " + std::to_string(result)) +
                     ")";
    }
    return count - stream.avail_out;
}
