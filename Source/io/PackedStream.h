// The bytes of a stream in a file, read raw or unpacked on the way (gzip members, or one zlib
// or gzip stream), with damage to the packed data told in a sentence for the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "ImageHeader.h"

class PackedStream
{
public:
    PackedStream() = default;
    ~PackedStream();
    PackedStream(const PackedStream&) = delete;
    PackedStream& operator=(const PackedStream&) = delete;

    // file: where the bytes lie (a regular file, opened without blocking); start: the offset
    // in the file of the stream's first byte; limit: the file's bytes the stream may take (0:
    // to the end); skip: bytes of the (unpacked) stream passed over before the first Read.
    // Gzip packing takes gzip members one after the other, Zlib one zlib or gzip stream.
    // False when the file cannot be opened or the skip reaches past the data (see Damage).
    bool Open(const std::string& file, uint64_t start, DataPacking packing, uint64_t skip = 0,
              uint64_t limit = 0);

    // Reads up to count bytes; fewer only at the end of the data or on damage (see Damage).
    size_t Read(uint8_t* into, size_t count);

    // Why the packed data could not be read to their end ("is damaged: ..."); empty while they
    // could.
    const std::string& Damage() const { return damage; }

private:
    // The next bytes of the file, at most the limit; 0 at its end.
    size_t ReadFile(uint8_t* into, size_t count);

    int fd = -1;
    DataPacking packing = DataPacking::Raw;
    uint64_t position = 0;
    uint64_t end = UINT64_MAX;
    bool inflating = false;
    bool ended = false;
    z_stream stream{};
    std::vector<uint8_t> in;
    std::string damage;
};
