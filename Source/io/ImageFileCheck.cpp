/*
 * Looks for files that are cut short, damaged or of the wrong kind, and words the refusal to
 * follow the file's name. CheckImageFileBeforeReading parses the start of the header file, tests
 * the data files it leads to and compares sizes where the data are not packed;
 * CheckCompressedImageData takes such parsed facts and unpacks the whole stream to count its
 * bytes. Both sort out header and data file with PairFiles. An empty string means no objection,
 * which includes problems left for the reader to report.
 */
#include "ImageFileCheck.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "FileAccess.h"
#include "ImagePaths.h"
#include "PackedStream.h"
#include "PosixHandles.h"

namespace
{

bool EndsWithNoCase(const std::string& text, const char* end)
{
    return EndsWith(Lower(text), end);
}

std::string Resolve(const std::string& headerPath, const std::string& name)
{
    // Names in a header are relative to the header's own folder: "a.raw" named in "/data/a.nhdr"
    // is "/data/a.raw". An absolute name is taken as it stands.
    return !name.empty() && name[0] == '/' ? name : Folder(headerPath) + "/" + name;
}

bool Exists(const std::string& path)
{
    struct stat status;
    // True for anything of that name, a folder included; it does not promise that the file can be
    // read.
    return stat(path.c_str(), &status) == 0;
}

// read(2) retried on EINTR; -1 on errors.
ssize_t ReadSome(int fd, uint8_t* into, size_t count)
{
    for (;;)
    {
        const ssize_t got = read(fd, into, count);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool IsGzip(const uint8_t* bytes, size_t size)
{
    // The size is tested first, so that a shorter buffer is not read past its end.
    return size >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

// The first IMAGE_HEADER_PREFIX bytes of a file, gunzipped when it is a gzip file.
std::vector<uint8_t> ReadPrefix(int fd)
{
    std::vector<uint8_t> raw(IMAGE_HEADER_PREFIX);
    size_t have = 0;
    // A read may give less than asked for, so this goes on until the buffer is full. The end of
    // the file and an error both stop it, keeping what has arrived.
    while (have < raw.size())
    {
        const ssize_t got = ReadSome(fd, raw.data() + have, raw.size() - have);
        if (got <= 0)
            break;
        have += size_t(got);
    }
    // Cuts off the unread zeros, which would otherwise pass for header bytes.
    raw.resize(have);
    if (!IsGzip(raw.data(), raw.size()))
        return raw;
    std::vector<uint8_t> out(IMAGE_HEADER_PREFIX);
    z_stream stream{};
    // 15 + 16 asks zlib for its largest window and the gzip format.
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};
    stream.next_in = raw.data();
    stream.avail_in = uInt(raw.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    // The input is only the start of the file, so the stream may well stop midway. total_out tells
    // how much came out in either case, and that much is returned.
    inflate(&stream, Z_NO_FLUSH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// "" when the data file may be opened; otherwise why not (a missing file is left to the
// reader).
std::string CheckDataFile(const std::string& headerPath, const std::string& name)
{
    FileOpenStatus status = FileOpenStatus::Ok;
    std::string reason;
    FileDescriptor fd(OpenRegularFileForReading(Resolve(headerPath, name), &status, &reason));
    // Only these two outcomes refuse the file. The descriptor is held just for this test and
    // closed on return.
    if (status == FileOpenStatus::NotRegularFile)
        return "could not be read: its data file " + name + " is not a regular file (" + reason + ")";
    if (status == FileOpenStatus::Folder)
        return "could not be read: its data file " + name + " is a folder";
    return "";
}

std::string TruncatedMessage(uint64_t size, uint64_t offset, uint64_t dataBytes)
{
    // The comparison keeps the unsigned difference from wrapping when the file ends before the
    // offset. Size 1000 and offset 352 give 648 bytes present.
    const uint64_t present = size > offset ? size - offset : 0;
    return "is truncated: it holds " + std::to_string(present) + " of the " +
           std::to_string(dataBytes) + " bytes of image data that its header announces";
}

// The files of a NIfTI or Analyze pair, from the name the user opened.
void PairFiles(const std::string& path, std::string* headerFile, std::string* dataFile)
{
    *headerFile = path;
    *dataFile = "";
    // For a name that matches neither loop, *dataFile stays empty, which callers read as header
    // and data in one file.
    for (const char* header : {".hdr", ".hdr.gz"})
        if (EndsWithNoCase(path, header))
        {
            const std::string stem = path.substr(0, path.size() - std::strlen(header));
            *dataFile = stem + ".img";
            for (const char* data : {".img", ".img.gz", ".IMG", ".IMG.GZ"})
                if (Exists(stem + data))
                {
                    *dataFile = stem + data;
                    // Leaves only the inner loop, with the first existing name chosen; if there is
                    // none, the plain ".img" name stays.
                    break;
                }
        }
    for (const char* data : {".img", ".img.gz"})
        if (EndsWithNoCase(path, data))
        {
            // The user opened the data half, so the header is sought from the stem: "a.img.gz"
            // leads to "a.hdr", or to "a.HDR" when the former does not exist.
            const std::string stem = path.substr(0, path.size() - std::strlen(data));
            *dataFile = path;
            *headerFile = Exists(stem + ".hdr") ? stem + ".hdr" : stem + ".HDR";
        }
}

// Unpacks a stream from `offset` of the file (at most `limit` bytes of input, 0 for all) and
// counts its bytes. gzip: gzip members one after the other; otherwise zlib or gzip, one
// stream. "" or the refusal.
std::string Unpack(const std::string& path, uint64_t offset, uint64_t limit, bool gzip,
                   const std::atomic<bool>* cancel, uint64_t* unpacked)
{
    *unpacked = 0;
    PackedStream stream;
    if (!stream.Open(path, offset, gzip ? DataPacking::Gzip : DataPacking::Zlib, 0, limit))
        return "";  // the reader names what is wrong with it
    // The buffer is overwritten by each read, since only the number of bytes matters; memory use
    // does not grow with the data.
    std::vector<uint8_t> out(1 << 18);
    while (!(cancel != nullptr && cancel->load()))
    {
        const size_t got = stream.Read(out.data(), out.size());
        *unpacked += got;
        // A read that falls short means the end of the stream or damage, and Damage() below tells
        // which. After a cancel the count covers only what was unpacked so far.
        if (got < out.size())
            break;
    }
    return stream.Damage();
}

}  // namespace

std::string CheckImageFileBeforeReading(const std::string& path, ImageHeader* header)
{
    std::string headerFile, pairData;
    PairFiles(path, &headerFile, &pairData);
    FileOpenStatus status = FileOpenStatus::Ok;
    FileDescriptor fd(OpenRegularFileForReading(headerFile, &status, nullptr));
    if (fd.Get() < 0)
        return "";  // the reader says what is wrong with the file itself
    const std::vector<uint8_t> prefix = ReadPrefix(fd.Get());
    ImageHeader facts = ParseImageHeader(prefix.data(), prefix.size(), BaseName(headerFile));
    // Filled before the first refusal, so the caller gets the parsed facts even when the file is
    // turned down; it is filled again at the end with the data file of a pair.
    if (header != nullptr)
        *header = facts;
    if (!facts.refusal.empty())
        return facts.refusal;
    if (!pairData.empty())
    {
        // For a pair, the file found on disk replaces whatever names the parser gave. When the
        // user opened the data file itself, the list stays empty.
        facts.dataFiles.clear();
        if (pairData != path)
            facts.dataFiles.push_back(BaseName(pairData));
    }
    for (const std::string& name : facts.dataFiles)
    {
        const std::string refusal = CheckDataFile(headerFile, name);
        if (!refusal.empty())
            return refusal;
    }
    // The samples of an uncompressed NIfTI file lie within it.
    if ((facts.format == ImageFormat::Nifti1 || facts.format == ImageFormat::Nifti2) &&
        facts.offsetKnown && facts.dataBytes > 0)
    {
        const std::string dataPath = pairData.empty() ? path : pairData;
        FileDescriptor data(OpenRegularFileForReading(dataPath, &status, nullptr));
        uint8_t magic[2] = {0, 0};
        struct stat info;
        // The size of a gzip file says nothing about its unpacked length, so such files skip this
        // test; CheckCompressedImageData counts them.
        if (data.Get() >= 0 && fstat(data.Get(), &info) == 0 &&
            pread(data.Get(), magic, 2, 0) >= 0 && !IsGzip(magic, 2))
        {
            const uint64_t size = uint64_t(info.st_size);
            // The offset is compared first, because the subtraction would wrap for a file that
            // ends before its data begin.
            if (facts.dataOffset > size || size - facts.dataOffset < facts.dataBytes)
                return TruncatedMessage(size, facts.dataOffset, facts.dataBytes);
        }
    }
    if (header != nullptr)
        *header = facts;
    return "";
}

std::string CheckCompressedImageData(const std::string& path, const ImageHeader& header,
                                     const std::atomic<bool>* cancel)
{
    std::string headerFile, pairData;
    PairFiles(path, &headerFile, &pairData);
    uint64_t unpacked = 0;
    std::string refusal;
    // A file that cannot be opened counts as not gzip, so the NIfTI branch then returns without an
    // objection.
    const auto gzipFile = [](const std::string& file)
    {
        FileOpenStatus status = FileOpenStatus::Ok;
        FileDescriptor fd(OpenRegularFileForReading(file, &status, nullptr));
        uint8_t magic[2] = {0, 0};
        return fd.Get() >= 0 && pread(fd.Get(), magic, 2, 0) == 2 && IsGzip(magic, 2);
    };
    if (header.format == ImageFormat::Nifti1 || header.format == ImageFormat::Nifti2)
    {
        const std::string dataPath = pairData.empty() ? path : pairData;
        if (!gzipFile(dataPath))
            return "";
        refusal = Unpack(dataPath, 0, 0, true, cancel, &unpacked);
        // Header and samples share one stream here, so the offset is taken off the count. With
        // offset 352 and 1000 data bytes, 1200 unpacked bytes leave 848 and the file is refused.
        if (refusal.empty() && header.offsetKnown && header.dataBytes > 0 &&
            (unpacked < header.dataOffset || unpacked - header.dataOffset < header.dataBytes))
            refusal = TruncatedMessage(unpacked, header.dataOffset, header.dataBytes);
        return refusal;
    }
    // Each format is checked only with its own packing; other combinations return at once.
    const bool nrrd = header.format == ImageFormat::Nrrd && header.packing == DataPacking::Gzip;
    const bool meta = header.format == ImageFormat::MetaImage && header.packing == DataPacking::Zlib;
    if (!nrrd && !meta)
        return "";
    uint64_t total = 0;
    if (header.dataFiles.empty())
    {
        if (!header.offsetKnown)
            return "";
        if (meta && header.compressedSize > 0)
        {
            struct stat info;
            // Compares sizes before any unpacking, so a file cut short is refused quickly and in
            // terms of its compressed bytes.
            if (stat(path.c_str(), &info) == 0 &&
                uint64_t(info.st_size) < header.dataOffset + header.compressedSize)
            {
                const uint64_t size = uint64_t(info.st_size);
                const uint64_t present = size > header.dataOffset ? size - header.dataOffset : 0;
                return "is truncated: it holds " + std::to_string(present) + " of the " +
                       std::to_string(header.compressedSize) +
                       " bytes of compressed data that its header announces";
            }
        }
        // A limit of 0 unpacks to the end of the file, which is also what a MetaImage header
        // without a compressed size gets.
        refusal = Unpack(path, header.dataOffset, meta ? header.compressedSize : 0, nrrd, cancel,
                         &total);
    }
    else if (header.dataFiles.size() == 1 || nrrd)
    {
        // Each data file is a stream of its own, and their unpacked bytes are summed to compare
        // with the header's single total. The first damaged file ends the loop.
        for (const std::string& name : header.dataFiles)
        {
            refusal = Unpack(Resolve(path, name), 0, 0, nrrd, cancel, &unpacked);
            total += unpacked;
            if (!refusal.empty())
                break;
        }
    }
    // Only a shortfall is refused; surplus bytes are accepted. After a cancel the total is partial
    // and proves nothing, so it is not judged.
    if (refusal.empty() && header.dataBytes > 0 && total < header.dataBytes &&
        !(cancel != nullptr && cancel->load()))
        refusal = "is damaged: its compressed data unpack to " + std::to_string(total) + " of the " +
                  std::to_string(header.dataBytes) + " bytes that its header announces";
    return refusal;
}
