// Reading only from regular files (pipes, devices, sockets and folders refused without
// waiting), raw files shorter than their data set, and saving whole or not at all.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "FileAccess.h"
#include "TexelBlock.h"
#include "Watchdog.h"

namespace
{

// mkdtemp replaces the X's in the array it is given, so the template is a writable local array and
// the result is copied into a string before that array goes out of scope. If no folder can be
// made, the expectation fails and the test goes on in /tmp.
std::string TempDir()
{
    char name[] = "/tmp/halcosa_file_access_XXXXXX";
    const char* made = mkdtemp(name);
    EXPECT_NE(made, nullptr);
    return made != nullptr ? std::string(made) : std::string("/tmp");
}

// Replaces what the path held, so a test can write the same name again with a shorter body. A
// failed assertion here returns from this helper only; the calling test continues.
void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A file that is missing and one that is empty both give an empty string, because nothing is
// inserted into text in either case.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names in a folder, without "." and "..".
std::vector<std::string> Entries(const std::string& folder)
{
    // Sorted because readdir promises no order and callers compare the result with a fixed list. A
    // folder that cannot be opened gives an empty list.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A listening Unix socket at path, closed with the object.
struct Socket
{
    explicit Socket(const std::string& path)
    {
        // bind creates the socket's node in the file system, which is what the test opens by path.
        // Closing the descriptor later does not remove that node.
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // At most one byte less than the array is copied, and the structure starts zeroed, so the
        // path stays NUL-terminated even if it had to be cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~Socket() { close(fd); }
    int fd = -1;
};

// lstat looks at the link itself instead of its target, so tests can tell a kept link from one
// that was replaced by a file. The result is 0 when the path cannot be examined.
mode_t ModeOf(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// The same count and seed give the same bytes on each run, so a failure can be repeated. The
// unsigned arithmetic wraps modulo 2^32 by definition.
std::string PseudoRandomBytes(size_t count, unsigned seed)
{
    std::string bytes(count, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes)
    {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

}  // namespace

TEST(OpenRegularFile, OnlyRegularFilesOpenAndTheRestIsRefusedAtOnceWithItsKind)
{
    // The folder gets one entry of each kind, plus links to a file, a pipe and a device. A link
    // must be judged by what it leads to, so "link" opens while "fifo_link" and "zero" are
    // refused.
    const std::string dir = TempDir();
    WriteFile(dir + "/data", "content");
    ASSERT_EQ(symlink((dir + "/data").c_str(), (dir + "/link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink((dir + "/fifo").c_str(), (dir + "/fifo_link").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/zero").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
    const Socket socket(dir + "/socket");
    // The last row passes 10 as the length to keep the NUL: 5 characters of "/data", the NUL, then
    // 4 of "junk". C functions would stop at the NUL and open the existing "data", so the name has
    // to be refused before it reaches them.
    const struct
    {
        std::string path;
        FileOpenStatus status;
        std::string reason;
    } rows[] = {
        {dir + "/data", FileOpenStatus::Ok, ""},
        {dir + "/link", FileOpenStatus::Ok, ""},
        {dir + "/fifo", FileOpenStatus::NotRegularFile, "a named pipe"},
        {dir + "/fifo_link", FileOpenStatus::NotRegularFile, "a named pipe"},
        {"/dev/zero", FileOpenStatus::NotRegularFile, "a character device"},
        {dir + "/zero", FileOpenStatus::NotRegularFile, "a character device"},
        {dir + "/socket", FileOpenStatus::NotRegularFile, "a socket"},
        {dir + "/folder", FileOpenStatus::Folder, "a folder"},
        {dir + "/missing", FileOpenStatus::CannotOpen, "No such file or directory"},
        {dir + std::string("/data\0junk", 10), FileOpenStatus::CannotOpen,
         "the name contains a NUL character"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.path);
        // A plain blocking open of a pipe with no writer waits until one appears, so a regression
        // here would hang instead of failing.
        const testutil::Watchdog watchdog("opening a special file for reading");
        RegularFileStream in;
        // Starting from a non-empty text proves that a successful Open clears the reason, since
        // the Ok rows expect an empty one.
        std::string reason = "unchanged";
        EXPECT_EQ(in.Open(row.path, &reason), row.status);
        EXPECT_EQ(reason, row.reason);
        EXPECT_EQ(in.IsOpen(), row.status == FileOpenStatus::Ok);
        // After a refused Open the stream must deliver nothing. The refused rows therefore expect
        // an empty line, even for /dev/zero, which would supply bytes without end.
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, row.status == FileOpenStatus::Ok ? "content" : "");
    }
    // The descriptor reads blocking and is not inherited by programs started later.
    FileOpenStatus status = FileOpenStatus::CannotOpen;
    // Opened through the link, and with no place for the reason, which a caller may leave out. The
    // caller owns the returned descriptor and closes it.
    const int fd = OpenRegularFileForReading(dir + "/link", &status, nullptr);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(status, FileOpenStatus::Ok);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);
}

TEST(OpenRegularFile, StreamReadsLargeFilesExactlyWhateverTheReadSizes)
{
    const std::string dir = TempDir();
    const std::string bytes = PseudoRandomBytes(400000, 3);
    WriteFile(dir + "/big", bytes);
    // Small reads go through the buffer, large ones straight to memory; mixed and across the
    // buffer's edges.
    const size_t sizes[] = {1, 70000, 5, 65536, 65535, 3, 200000};
    // The sizes add up to 401080, which is 1080 more than the file holds. The first six reads take
    // 201080 bytes, so the last one asks for 200000, gets 198920 and sets the end-of-file state
    // checked below.
    RegularFileStream in;
    ASSERT_EQ(in.Open(dir + "/big", nullptr), FileOpenStatus::Ok);
    std::string got;
    for (size_t size : sizes)
    {
        std::string part(size, '\0');
        in.read(&part[0], static_cast<std::streamsize>(size));
        // Only gcount bytes are kept; the rest of part is still the zeros it was created with and
        // would spoil the comparison.
        got.append(part, 0, static_cast<size_t>(in.gcount()));
    }
    EXPECT_EQ(got.size(), bytes.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both 400000-byte strings.
    EXPECT_TRUE(got == bytes);
    EXPECT_TRUE(in.eof());
}

TEST(RawVolume, ShortFilesLoadWithZerosAndTellHowMuchTheyHad)
{
    const std::string dir = TempDir();
    const uint32_t w = 7, h = 5, d = 4;
    // The cast makes the whole product 64 bits wide. Here it is 7 * 5 * 4 = 140 bytes with 35 in a
    // slice, so the 40-byte row ends 5 bytes into the second slice.
    const uint64_t size = uint64_t(w) * h * d;
    const TexelLayout layout = MakeTexelLayout(w, h, d);
    // A short file is still a success: the status is Ok in each row, and only the byte count and
    // its note tell the difference. The 300-byte file counts as 140 read and gets no note, as
    // bytes past the data set are ignored.
    const struct
    {
        const char* name;
        size_t bytes;
        uint64_t read;
        std::string note;
    } rows[] = {
        {"empty", 0, 0, "raw file has 0 of 140 bytes; the rest reads as 0"},
        {"one slice and a bit", 40, 40, "raw file has 40 of 140 bytes; the rest reads as 0"},
        {"one byte short", 139, 139, "raw file has 139 of 140 bytes; the rest reads as 0"},
        {"complete", 140, 140, ""},
        {"longer", 300, 140, ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string bytes = PseudoRandomBytes(row.bytes, 11);
        WriteFile(dir + "/data.raw", bytes);
        TexelBlock block;
        uint32_t histogram[256];
        RawVolumeReport report;
        ASSERT_EQ(ReadRawVolume(dir + "/data.raw", layout, &block, histogram, TexelKernel::Fastest,
                                &report),
                  RawVolumeStatus::Ok);
        EXPECT_EQ(report.bytesRead, row.read);
        EXPECT_EQ(ShortRawFileNote(report.bytesRead, size), row.note);

        // The block is the one of the file's samples padded with zeros.
        std::vector<uint8_t> samples(size, 0);
        // The copy is limited to the data set's size, since the "longer" row has 300 bytes for a
        // 140-byte buffer. The histogram is compared with that of the padded samples, so the
        // missing bytes count as zeros there too.
        std::memcpy(samples.data(), bytes.data(), std::min<size_t>(bytes.size(), size));
        uint32_t expectedHistogram[256];
        const std::vector<uint8_t> expected =
            testutil::ReferenceBlock(testutil::Volume{w, h, d, samples}, expectedHistogram);
        ASSERT_EQ(block.Size(), expected.size());
        EXPECT_EQ(std::memcmp(block.Data(), expected.data(), expected.size()), 0);
        EXPECT_TRUE(std::equal(histogram, histogram + 256, expectedHistogram));
    }
}

TEST(RawVolume, SpecialFilesAreRefusedAtOnceAndChangeNothing)
{
    const std::string dir = TempDir();
    ASSERT_EQ(mkfifo((dir + "/fifo.raw").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.raw").c_str()), 0);
    const struct
    {
        std::string path;
        RawVolumeStatus status;
        std::string reason;
    } rows[] = {
        {dir + "/fifo.raw", RawVolumeStatus::NotRegularFile, "a named pipe"},
        {dir + "/zero.raw", RawVolumeStatus::NotRegularFile, "a character device"},
        {dir, RawVolumeStatus::CannotOpen, "a folder"},
        {dir + "/missing.raw", RawVolumeStatus::CannotOpen, "No such file or directory"},
    };
    // A data set of 64 * 64 * 48 = 196608 bytes. /dev/zero could fill it completely, so that row
    // can only be refused by the kind of file and not by a lack of data.
    const TexelLayout layout = MakeTexelLayout(64, 64, 48);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.path);
        const testutil::Watchdog watchdog("reading a special file as raw samples");
        TexelBlock block;
        // The block already holds memory and the histogram starts with a 7, so that a refused read
        // which reallocates the one or clears the other is noticed.
        ASSERT_TRUE(block.Allocate(16));
        uint8_t* const before = block.Data();
        uint32_t histogram[256] = {7};
        RawVolumeReport report;
        EXPECT_EQ(ReadRawVolume(row.path, layout, &block, histogram, TexelKernel::Fastest, &report),
                  row.status);
        EXPECT_EQ(report.reason, row.reason);
        EXPECT_EQ(block.Data(), before);
        EXPECT_EQ(histogram[0], 7u);
    }
}

TEST(AtomicWrite, NewAndReplacedFilesGetTheirContentsAndNoTemporaryFileStays)
{
    const std::string dir = TempDir();
    // The umask belongs to the whole process, so the old one is put back after the permission
    // checks. With 027, a new file's 0666 loses group write and all rights of others, which leaves
    // 0640.
    const mode_t previousMask = umask(027);
    const std::string path = dir + "/plot.plot";
    std::string reason = "unchanged";
    EXPECT_EQ(WriteFileAtomically(path, "first\n", &reason), FileWriteStatus::Ok);
    EXPECT_EQ(reason, "");
    EXPECT_EQ(ReadFile(path), "first\n");
    // Created like any new file: 0666 less the umask.
    EXPECT_EQ(ModeOf(path) & 07777, 0640u);

    // Replacing keeps the permissions the file had; a large body goes through the writer.
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    const std::string big = PseudoRandomBytes(1 << 20, 5);
    EXPECT_EQ(WriteFileAtomically(
                  path, [&big](std::ostream& out) { out << "head\n"
                                                        << big; }, &reason),
              FileWriteStatus::Ok);
    EXPECT_TRUE(ReadFile(path) == "head\n" + big);
    EXPECT_EQ(ModeOf(path) & 07777, 0604u);
    umask(previousMask);

    // A relative path writes in the working folder.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The working folder is also shared by the whole process and has to be restored before later
    // tests use relative paths.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(WriteFileAtomically("relative.plot", "here\n", nullptr), FileWriteStatus::Ok);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(ReadFile(dir + "/relative.plot"), "here\n");
    // The full listing, not just the two files, is compared so that a leftover temporary file
    // under whatever name would show.
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"plot.plot", "relative.plot"}));
}

TEST(AtomicWrite, TargetsThatAreNoRegularFileAreRefusedAndKept)
{
    const std::string dir = TempDir();
    ASSERT_EQ(mkfifo((dir + "/fifo.plot").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir + "/folder.plot").c_str(), 0755), 0);
    // Were the check missing, only the link would be replaced, never the device node.
    ASSERT_EQ(symlink("/dev/null", (dir + "/null.plot").c_str()), 0);
    WriteFile(dir + "/kept", "kept\n");
    ASSERT_EQ(symlink((dir + "/kept").c_str(), (dir + "/link.plot").c_str()), 0);
    // The type is what the path itself must still be afterwards. For null.plot that is the link,
    // although the message names the device it leads to.
    const struct
    {
        const char* name;
        std::string kind;
        mode_t type;
    } rows[] = {
        {"fifo.plot", "a named pipe", S_IFIFO},
        {"folder.plot", "a folder", S_IFDIR},
        {"null.plot", "a character device", S_IFLNK},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const testutil::Watchdog watchdog("saving over a special file");
        const std::string path = dir + "/" + row.name;
        std::string reason;
        const FileWriteStatus status = WriteFileAtomically(path, "r 2\n", &reason);
        EXPECT_EQ(status, FileWriteStatus::NotRegularFile);
        EXPECT_EQ(FileWriteMessage(status, path, reason),
                  "Could not save the file '" + path + "': it is not a regular file (it is " +
                      row.kind + ")");
        EXPECT_EQ(ModeOf(path) & S_IFMT, row.type);
    }
    EXPECT_EQ(ModeOf("/dev/null") & S_IFMT, static_cast<mode_t>(S_IFCHR));

    // A link to a regular file stays a link, and the file it leads to gets the new content.
    EXPECT_EQ(WriteFileAtomically(dir + "/link.plot", "new\n", nullptr), FileWriteStatus::Ok);
    EXPECT_EQ(ModeOf(dir + "/link.plot") & S_IFMT, static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(ReadFile(dir + "/kept"), "new\n");
    // A link into a folder that does not exist cannot be saved through, and stays as it was.
    ASSERT_EQ(symlink((dir + "/missing/x.plot").c_str(), (dir + "/dangling.plot").c_str()), 0);
    EXPECT_EQ(WriteFileAtomically(dir + "/dangling.plot", "new\n", nullptr),
              FileWriteStatus::CannotCreate);
    EXPECT_EQ(ModeOf(dir + "/dangling.plot") & S_IFMT, static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"dangling.plot", "fifo.plot", "folder.plot",
                                                      "kept", "link.plot", "null.plot"}));
}

TEST(AtomicWrite, WhereNoFileCanBeCreatedNothingChanges)
{
    const std::string dir = TempDir();
    // /proc/version looks like a regular file, but nobody, root included, can create a file beside
    // it. This row therefore passes the check of the kind and fails at creating the new file.
    const std::string proc = ReadFile("/proc/version");
    const struct
    {
        std::string path;
    } rows[] = {{dir + "/no such folder/a.plot"}, {"/proc/version"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.path);
        std::string reason;
        const FileWriteStatus status = WriteFileAtomically(row.path, "r 2\n", &reason);
        EXPECT_EQ(status, FileWriteStatus::CannotCreate);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(FileWriteMessage(status, row.path, reason),
                  "Could not create or open the file '" + row.path + "'");
    }
    EXPECT_EQ(ReadFile("/proc/version"), proc);
    EXPECT_TRUE(Entries(dir).empty());
}

TEST(AtomicWrite, FolderWithoutWritePermissionRefusesTheSave)
{
    // Root writes anywhere: the save runs in a child that gives up root first.
    const std::string dir = TempDir();
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    const std::string path = dir + "/a.plot";
    // Giving up root cannot be undone in the process, so it happens in a child, which reports
    // through its exit code because its test assertions would not reach the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The group goes first: once the user is no longer root, setgid would be refused. When the
        // tests do not run as root, nothing needs to be dropped.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        std::string reason;
        const FileWriteStatus status = WriteFileAtomically(path, "r 2\n", &reason);
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be written twice.
        _exit(status == FileWriteStatus::CannotCreate && reason == "Permission denied" ? 0 : 11);
    }
    int result = 0;
    ASSERT_EQ(waitpid(child, &result, 0), child);
    ASSERT_TRUE(WIFEXITED(result));
    EXPECT_EQ(WEXITSTATUS(result), 0) << "10: could not drop root, 11: the save was not refused";
    EXPECT_TRUE(Entries(dir).empty());
    chmod(dir.c_str(), 0755);
}

TEST(AtomicWrite, FullFileSystemKeepsTheOldFileAndGivesTheReason)
{
    const std::string dir = TempDir();
    if (geteuid() != 0 || mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "mounting an 8 KiB tmpfs needs root (or the mount was refused: "
                     << std::strerror(errno) << ")";
    // Declared only after the mount succeeded, so it undoes nothing that was not done, and it also
    // runs when an assertion leaves the test early.
    struct Unmount
    {
        std::string dir;
        ~Unmount() { umount(dir.c_str()); }
    } unmount{dir};

    const std::string path = dir + "/good.plot";
    const std::string good = "r 2\n0 0\n255 1\ng 2\n0 0\n255 1\nb 2\n0 0\n255 1\na 2\n0 0\n255 1\n";
    ASSERT_EQ(WriteFileAtomically(path, good, nullptr), FileWriteStatus::Ok);
    // Even the smaller body, 9 * 1024 = 9216 bytes, is more than the 8192 the file system holds,
    // so it cannot fit whatever else is stored.
    const struct
    {
        const char* name;
        size_t bytes;
    } rows[] = {{"a little more than fits", 9 * 1024}, {"far more than fits", 1 << 20}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::string reason;
        // The writer does not look at the stream's state, so noticing the failed write is left to
        // WriteFileAtomically. It must then also remove its partial file, as the listing below
        // shows.
        const FileWriteStatus status = WriteFileAtomically(
            path, [&row](std::ostream& out) { out << std::string(row.bytes, '1'); }, &reason);
        EXPECT_EQ(status, FileWriteStatus::WriteFailed);
        EXPECT_EQ(FileWriteMessage(status, path, reason),
                  "Could not save the file '" + path + "': No space left on device");
        EXPECT_EQ(ReadFile(path), good);
        EXPECT_EQ(Entries(dir), std::vector<std::string>{"good.plot"});
    }
}

TEST(AtomicWrite, DefaultExtension)
{
    // Only a dot inside the last path component counts: the one in "sets.d" is ignored, and so is
    // the leading dot of ".hidden". A trailing dot, as in "head.", does count, so a user can ask
    // for a name without the extension.
    const struct
    {
        const char* path;
        const char* expected;
    } rows[] = {
        {"head", "head.plot"},    {"/data/sets.d/head", "/data/sets.d/head.plot"},
        {"head.txt", "head.txt"}, {"head.plot", "head.plot"},
        {"head.", "head."},       {"/data/.hidden", "/data/.hidden.plot"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(WithDefaultExtension(row.path, "plot"), row.expected);
    }
}
