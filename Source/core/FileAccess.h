// Opening files for reading without blocking on special files, and writing files whole or not
// at all; needing no window.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

// True when the path names an existing folder.
bool IsDirectory(const std::string& path);

// Outcome of opening a file for reading.
enum class FileOpenStatus
{
    Ok,
    CannotOpen,      // missing, no permission, a name with a NUL character, ...
    Folder,          // the path names a folder
    NotRegularFile,  // a named pipe, a device or a socket
};

// Opens path for reading when it is a regular file (a symbolic link is followed; it is judged
// by what it leads to). The open never waits: it asks for O_NONBLOCK, so a named pipe without
// a writer cannot hold it, and O_NOCTTY, so a terminal is never taken as the controlling one;
// the descriptor's kind is then checked with fstat and anything but a regular file is closed
// again. Special files are refused by a stat before the open too, so that opening a device
// has no side effect. Returns the descriptor (close-on-exec, blocking reads) or -1; *status
// says why, and *reason (if not null) gives the cause in plain words: the system's text for
// CannotOpen ("No such file or directory"), the kind for NotRegularFile ("a named pipe",
// "a character device", "a block device", "a socket"), "a folder" for Folder.
int OpenRegularFileForReading(const std::string& path, FileOpenStatus* status, std::string* reason);

// Buffered reading from a descriptor that it owns (closed by the destructor). Large reads go
// straight to the caller's memory.
class FileDescriptorBuffer : public std::streambuf
{
public:
    FileDescriptorBuffer() = default;
    ~FileDescriptorBuffer() override;
    FileDescriptorBuffer(const FileDescriptorBuffer&) = delete;
    FileDescriptorBuffer& operator=(const FileDescriptorBuffer&) = delete;

    // Takes the descriptor (closing any previous one); the read position starts where the
    // descriptor's is.
    void Attach(int fd);
    void Close();
    bool IsOpen() const { return descriptor >= 0; }

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char_type* destination, std::streamsize count) override;

private:
    // read(2) retried on EINTR; 0 at the end and on errors.
    size_t ReadSome(char* destination, size_t count);

    static constexpr size_t BUFFER_SIZE = 64 * 1024;
    int descriptor = -1;
    char* buffer = nullptr;
};

// An input stream over a regular file opened with OpenRegularFileForReading. A read error
// looks like the end of the file.
class RegularFileStream : public std::istream
{
public:
    RegularFileStream();
    // Opens path (closing any file held before); *reason as for OpenRegularFileForReading.
    FileOpenStatus Open(const std::string& path, std::string* reason);
    bool IsOpen() const { return buffer.IsOpen(); }

private:
    FileDescriptorBuffer buffer;
};

// Opens a text file of the program's own (a transfer function, a scene) for reading in the
// classic locale. False with the user's message in *message ("Could not open the file '...'",
// or that it is not a regular file and what it is instead).
bool OpenTextFile(const std::string& path, RegularFileStream* file, std::string* message);

// Outcome of writing a file.
enum class FileWriteStatus
{
    Ok,
    CannotCreate,    // the temporary file beside the target could not be created
    NotRegularFile,  // the target exists and is no regular file (a folder, pipe, device, ...)
    WriteFailed,     // a write, the flush to disk, the close or the rename failed
};

// Writes path whole or not at all: `write` fills a stream over a new temporary file in the
// same folder (a unique hidden name, created exclusively with mode 0666 less the umask, or the
// target's permission bits when it replaces one); every write and the close are checked and
// the data is flushed to disk (fsync) before the temporary file is renamed over the target.
// On any failure the temporary file is removed and the target is left as it was; *reason (if
// not null) gets the system's text ("No space left on device") or, for NotRegularFile, the
// kind ("a named pipe"). A symbolic link as the target is followed: the file it leads to is
// written (in that file's folder) and the link stays; a link to something that is not a
// regular file is refused like that thing, and one into a missing folder cannot be created.
FileWriteStatus WriteFileAtomically(const std::string& path,
                                    const std::function<void(std::ostream&)>& write,
                                    std::string* reason);
FileWriteStatus WriteFileAtomically(const std::string& path, const std::string& contents,
                                    std::string* reason);

// The user's text for a failed save of path (empty for Ok): "Could not create or open the file
// 'PATH'" when no temporary file could be made, else "Could not save the file 'PATH': " and
// the reason.
std::string FileWriteMessage(FileWriteStatus status, const std::string& path,
                             const std::string& reason);

// Path with "." and extension added when its last component has no extension of its own, that
// is no dot after the component's first character: "head" gives "head.plot", ".hidden" gives
// ".hidden.plot" (a leading dot marks a hidden file), "head.txt" and "head." stay as they are.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);
