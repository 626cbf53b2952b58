// Opening files for reading without blocking on special files, and writing files whole or not
// at all.
#include "FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale>
#include <new>

namespace
{

// The kind of a file that is not a regular file, in the words of the messages.
std::string KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

void Report(std::string* reason, const std::string& text)
{
    if (reason != nullptr)
        *reason = text;
}

bool HasNul(const std::string& path)
{
    return path.find('\0') != std::string::npos;
}

// Sets *status and *reason for a file of this mode that is not regular.
void RefuseKind(mode_t mode, FileOpenStatus* status, std::string* reason)
{
    *status = S_ISDIR(mode) ? FileOpenStatus::Folder : FileOpenStatus::NotRegularFile;
    Report(reason, KindOf(mode));
}

// Writes everything or fails; retries after signals and short writes.
bool WriteAll(int fd, const char* data, size_t count, int* error)
{
    while (count > 0)
    {
        const ssize_t written = ::write(fd, data, count);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// Buffered writing to a descriptor that stays the caller's. The first failed write is kept
// (its errno) and every later output fails, which sets the stream's badbit.
class DescriptorWriteBuffer : public std::streambuf
{
public:
    explicit DescriptorWriteBuffer(int fd)
        : descriptor(fd)
    {
        setp(buffer, buffer + sizeof buffer);
    }

    // Writes what is buffered; false once any write has failed.
    bool Flush()
    {
        if (error != 0)
            return false;
        const size_t pending = static_cast<size_t>(pptr() - pbase());
        setp(buffer, buffer + sizeof buffer);
        return WriteAll(descriptor, buffer, pending, &error);
    }

    int Error() const { return error; }

protected:
    int_type overflow(int_type c) override
    {
        if (!Flush())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
        {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char_type* data, std::streamsize count) override
    {
        if (error != 0)
            return 0;
        const size_t n = static_cast<size_t>(count);
        if (n <= static_cast<size_t>(epptr() - pptr()))
        {
            std::memcpy(pptr(), data, n);
            pbump(static_cast<int>(n));
            return count;
        }
        if (!Flush() || !WriteAll(descriptor, data, n, &error))
            return 0;
        return count;
    }

    int sync() override { return Flush() ? 0 : -1; }

private:
    int descriptor;
    int error = 0;
    char buffer[16 * 1024];
};

// A name for the temporary file of `target`'s last component, hidden and ending in ".tmp" so
// that no file dialog filter shows it; the component is shortened to stay within the
// system's name length.
std::string TemporaryName(const std::string& folder, const std::string& base, unsigned attempt)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t bits = (uint64_t(now.tv_nsec) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(now.tv_sec) << 20) ^
                    (uint64_t(getpid()) << 40) ^ (uint64_t(attempt) * 0xBF58476D1CE4E5B9ull);
    std::string suffix;
    for (int i = 0; i < 8; ++i)
    {
        suffix += letters[bits % 62];
        bits /= 62;
    }
    return folder + "." + base.substr(0, 200) + "." + suffix + ".tmp";
}

}  // namespace

bool IsDirectory(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

int OpenRegularFileForReading(const std::string& path, FileOpenStatus* status, std::string* reason)
{
    if (HasNul(path))
    {
        *status = FileOpenStatus::CannotOpen;
        Report(reason, "the name contains a NUL character");
        return -1;
    }
    struct stat before;
    if (stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode))
    {
        RefuseKind(before.st_mode, status, reason);
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        *status = FileOpenStatus::CannotOpen;
        Report(reason, std::strerror(errno));
        return -1;
    }
    // The file may have been replaced since the stat: what counts is what was opened.
    struct stat opened;
    if (fstat(fd, &opened) != 0)
    {
        *status = FileOpenStatus::CannotOpen;
        Report(reason, std::strerror(errno));
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(opened.st_mode))
    {
        RefuseKind(opened.st_mode, status, reason);
        ::close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        *status = FileOpenStatus::CannotOpen;
        Report(reason, std::strerror(errno));
        ::close(fd);
        return -1;
    }
    *status = FileOpenStatus::Ok;
    Report(reason, std::string());
    return fd;
}

FileDescriptorBuffer::~FileDescriptorBuffer()
{
    Close();
    delete[] buffer;
}

void FileDescriptorBuffer::Attach(int fd)
{
    Close();
    descriptor = fd;
}

void FileDescriptorBuffer::Close()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    setg(nullptr, nullptr, nullptr);
}

size_t FileDescriptorBuffer::ReadSome(char* destination, size_t count)
{
    if (descriptor < 0)
        return 0;
    for (;;)
    {
        const ssize_t got = ::read(descriptor, destination, count);
        if (got >= 0)
            return static_cast<size_t>(got);
        if (errno != EINTR)
            return 0;
    }
}

FileDescriptorBuffer::int_type FileDescriptorBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (buffer == nullptr)
    {
        buffer = new (std::nothrow) char[BUFFER_SIZE];
        if (buffer == nullptr)
            return traits_type::eof();
    }
    const size_t got = ReadSome(buffer, BUFFER_SIZE);
    if (got == 0)
        return traits_type::eof();
    setg(buffer, buffer, buffer + got);
    return traits_type::to_int_type(*gptr());
}

std::streamsize FileDescriptorBuffer::xsgetn(char_type* destination, std::streamsize count)
{
    std::streamsize done = 0;
    // What is buffered first, then large remainders straight from the file.
    const std::streamsize buffered = egptr() - gptr();
    if (buffered > 0)
    {
        const std::streamsize n = buffered < count ? buffered : count;
        std::memcpy(destination, gptr(), static_cast<size_t>(n));
        gbump(static_cast<int>(n));
        done = n;
    }
    while (done < count)
    {
        const size_t wanted = static_cast<size_t>(count - done);
        if (wanted < BUFFER_SIZE)
        {
            if (traits_type::eq_int_type(underflow(), traits_type::eof()))
                break;
            const std::streamsize n = std::min<std::streamsize>(egptr() - gptr(), count - done);
            std::memcpy(destination + done, gptr(), static_cast<size_t>(n));
            gbump(static_cast<int>(n));
            done += n;
            continue;
        }
        const size_t got = ReadSome(destination + done, wanted);
        if (got == 0)
            break;
        done += static_cast<std::streamsize>(got);
    }
    return done;
}

RegularFileStream::RegularFileStream()
    : std::istream(nullptr)
{
    rdbuf(&buffer);
}

FileOpenStatus RegularFileStream::Open(const std::string& path, std::string* reason)
{
    buffer.Close();
    clear();
    FileOpenStatus status = FileOpenStatus::CannotOpen;
    const int fd = OpenRegularFileForReading(path, &status, reason);
    if (fd < 0)
    {
        setstate(std::ios::failbit);
        return status;
    }
    buffer.Attach(fd);
    return FileOpenStatus::Ok;
}

bool OpenTextFile(const std::string& path, RegularFileStream* file, std::string* message)
{
    std::string reason;
    switch (file->Open(path, &reason))
    {
        case FileOpenStatus::Ok: break;
        case FileOpenStatus::CannotOpen:
        case FileOpenStatus::Folder:
            *message = "Could not open the file '" + path + "'";
            return false;
        case FileOpenStatus::NotRegularFile:
            *message = "The file '" + path + "' is not a regular file (it is " + reason + ").";
            return false;
    }
    file->imbue(std::locale::classic());
    return true;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

namespace
{

// The file a path names with links in its last part followed (at most 16), so that saving
// over a link writes the file it leads to and the link stays. A link that leads nowhere gives
// the path it leads to, whose folder may not exist.
std::string FollowLinks(std::string path)
{
    for (int hop = 0; hop < 16; ++hop)
    {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        std::string target(size_t(status.st_size > 0 ? status.st_size : 4096) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), &target[0], target.size());
        if (length <= 0 || size_t(length) >= target.size())
            return path;
        target.resize(size_t(length));
        const size_t slash = path.rfind('/');
        if (target[0] != '/' && slash != std::string::npos)
            target = path.substr(0, slash + 1) + target;
        path = target;
    }
    return path;
}

}  // namespace

FileWriteStatus WriteFileAtomically(const std::string& named,
                                    const std::function<void(std::ostream&)>& write,
                                    std::string* reason)
{
    if (HasNul(named))
    {
        Report(reason, "the name contains a NUL character");
        return FileWriteStatus::CannotCreate;
    }
    const std::string path = FollowLinks(named);
    // The rename would put the file in place of a folder, a pipe or a device node (as root
    // even in /dev): only a regular file, or nothing, may be replaced.
    struct stat target;
    const bool replacing = stat(path.c_str(), &target) == 0;
    if (replacing && !S_ISREG(target.st_mode))
    {
        Report(reason, KindOf(target.st_mode));
        return FileWriteStatus::NotRegularFile;
    }

    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = TemporaryName(folder, base, attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            break;
    }
    if (fd < 0)
    {
        Report(reason, std::strerror(errno));
        return FileWriteStatus::CannotCreate;
    }
    // Replacing keeps the permissions the file had; ownership stays with whoever saves.
    if (replacing)
        fchmod(fd, target.st_mode & 07777);

    int error = 0;
    {
        DescriptorWriteBuffer buffer(fd);
        std::ostream out(&buffer);
        write(out);
        if (!buffer.Flush() || !out.good())
            error = buffer.Error() != 0 ? buffer.Error() : EIO;
    }
    // File systems that cannot sync (EINVAL) have nothing more to write out.
    if (error == 0 && fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
    {
        ::unlink(temporary.c_str());
        Report(reason, std::strerror(error));
        return FileWriteStatus::WriteFailed;
    }
    // The rename itself reaches the disk with the folder; the file is in place either way.
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        ::close(folderFd);
    }
    Report(reason, std::string());
    return FileWriteStatus::Ok;
}

FileWriteStatus WriteFileAtomically(const std::string& path, const std::string& contents,
                                    std::string* reason)
{
    return WriteFileAtomically(
        path,
        [&contents](std::ostream& out)
        { out.write(contents.data(), static_cast<std::streamsize>(contents.size())); },
        reason);
}

std::string FileWriteMessage(FileWriteStatus status, const std::string& path,
                             const std::string& reason)
{
    switch (status)
    {
        case FileWriteStatus::Ok: return std::string();
        case FileWriteStatus::CannotCreate:
            return "Could not create or open the file '" + path + "'";
        case FileWriteStatus::NotRegularFile:
            return "Could not save the file '" + path + "': it is not a regular file (it is " +
                   reason + ")";
        case FileWriteStatus::WriteFailed:
            return "Could not save the file '" + path + "': " + reason;
    }
    return std::string();
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension)
{
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (start < path.size() && path.find('.', start + 1) != std::string::npos)
        return path;
    return path + "." + extension;
}
