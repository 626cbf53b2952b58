// The image reader program started for one file: its shared memory, its status and its end.
#include "ImageReaderClient.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ImagePaths.h"
#include "PosixHandles.h"
#include "ReaderProtocol.h"
#include "SampleTypes.h"

extern char** environ;

namespace
{

bool CheckPath(const std::string& path, std::string* error)
{
    struct stat status;
    if (path.empty())
    {
        *error = "does not exist";
        return false;
    }
    if (stat(path.c_str(), &status) != 0)
    {
        *error = errno == EACCES ? "could not be opened: " + std::string(std::strerror(errno))
                                 : "does not exist";
        return false;
    }
    if (S_ISDIR(status.st_mode))
    {
        *error = "is a folder; choose a file in it (for a DICOM series, any one of its slices)";
        return false;
    }
    if (!S_ISREG(status.st_mode))
    {
        *error = "is not a regular file";
        return false;
    }
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        *error = "could not be opened: " + std::string(std::strerror(errno));
        return false;
    }
    close(descriptor);
    return true;
}

// ITK's NIfTI reader looks for "x.nii" before "x.nii.gz" (and the like for the other
// extensions), so a folder holding both would give the other file's samples. The file is
// therefore read under a name of its own: a link in a private folder, and for a ".hdr" a link
// to its ".img" beside it. Removed again by the destructor.
class NiftiAlias
{
public:
    explicit NiftiAlias(const std::string& path)
    {
        const std::string lower = Lower(path);
        const char* extension = nullptr;
        for (const char* known : {".nii.gz", ".nii", ".hdr.gz", ".hdr"})
            if (EndsWith(lower, known))
            {
                extension = known;
                break;
            }
        if (!extension)
            return;
        // A ".hdr" whose ".img" is missing is refused naming the real file: read it as it is.
        struct stat status;
        const bool header = EndsWith(lower, ".hdr") || EndsWith(lower, ".hdr.gz");
        if (header && stat(NiftiDataFile(path).c_str(), &status) != 0)
            return;
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/halcosa-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            return;
        folder = pattern;
        char* real = realpath(path.c_str(), nullptr);
        if (!real)
            return;
        const std::string target(real);
        std::free(real);
        const std::string alias = folder + "/volume" + extension;
        if (symlink(target.c_str(), alias.c_str()) != 0)
            return;
        links.push_back(alias);
        if (header)
        {
            const std::string data = NiftiDataFile(target);
            const std::string dataLower = Lower(data);
            const std::string dataAlias =
                folder + (EndsWith(dataLower, ".gz") ? "/volume.img.gz" : "/volume.img");
            if (symlink(data.c_str(), dataAlias.c_str()) == 0)
                links.push_back(dataAlias);
        }
        name = alias;
    }

    ~NiftiAlias()
    {
        for (const std::string& link : links)
            unlink(link.c_str());
        if (!folder.empty())
            rmdir(folder.c_str());
    }

    NiftiAlias(const NiftiAlias&) = delete;
    NiftiAlias& operator=(const NiftiAlias&) = delete;

    // The name to read under: the alias, or the path itself where none was made.
    const std::string& Name(const std::string& path) const { return name.empty() ? path : name; }

private:
    std::string folder;
    std::vector<std::string> links;
    std::string name;
};

// A descriptor at READER_DONE_FD + 1 or above, close-on-exec, so that dup2 onto the reader's
// fixed descriptors never overwrites another of them.
FileDescriptor AboveFixed(int descriptor)
{
    FileDescriptor original(descriptor);
    if (!original.Valid())
        return original;
    return FileDescriptor(fcntl(original.Get(), F_DUPFD_CLOEXEC, READER_DONE_FD + 1));
}

std::string SystemReason(int code)
{
    return std::string(std::strerror(code));
}

// The reader process started by Start, killed and reaped by the destructor unless Wait
// reaped it first.
class ReaderProcess
{
public:
    ReaderProcess() = default;
    ~ReaderProcess()
    {
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            Wait();
        }
    }
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    // Starts `program` for `path` with `memory` and `done` as its fixed descriptors, its
    // output to /dev/null. Returns 0 or the error number.
    int Start(const std::string& program, const std::string& path, uint64_t budget, int memory,
              int done)
    {
        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) != 0)
            return ENOMEM;
        posix_spawn_file_actions_adddup2(&actions, memory, READER_MEMORY_FD);
        posix_spawn_file_actions_adddup2(&actions, done, READER_DONE_FD);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Descriptors that the program's libraries left open without close-on-exec stay here.
        posix_spawn_file_actions_addclosefrom_np(&actions, READER_DONE_FD + 1);
        // The reader starts with default signal handling and nothing blocked, whatever this
        // thread has.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const std::string parent = std::to_string(getpid());
        const std::string memoryBudget = std::to_string(budget);
        std::vector<char*> arguments = {
            const_cast<char*>(program.c_str()), const_cast<char*>(parent.c_str()),
            const_cast<char*>(path.c_str()), const_cast<char*>(memoryBudget.c_str()), nullptr};
        const int result =
            posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (result != 0)
            pid = 0;
        return result;
    }

    // Waits for the reader to end and reaps it. False when it was reaped unseen (with SIGCHLD
    // ignored) or cannot be waited for; *status is then 0.
    bool Wait(int* status = nullptr)
    {
        int got = 0;
        pid_t waited;
        do
            waited = waitpid(pid, &got, 0);
        while (waited < 0 && errno == EINTR);
        pid = 0;
        if (status != nullptr)
            *status = waited > 0 ? got : 0;
        return waited > 0;
    }

    void Kill()
    {
        if (pid > 0)
            kill(pid, SIGKILL);
    }

private:
    pid_t pid = 0;
};

// Waits until `done` reaches its end of file (the reader has ended), looking at *cancel (if
// not null) every 50 ms. False when the read was cancelled.
bool WaitForEnd(int done, const std::atomic<bool>* cancel)
{
    for (;;)
    {
        if (cancel != nullptr && cancel->load())
            return false;
        pollfd watched = {done, POLLIN, 0};
        const int ready = poll(&watched, 1, cancel != nullptr ? 50 : -1);
        if (ready < 0 && errno != EINTR)
            return true;  // nothing left to wait with; the reaping waits instead
        if (ready <= 0)
            continue;
        char ignored[64];
        const ssize_t got = read(done, ignored, sizeof ignored);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
}

std::string Text(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// The volume that the report describes, its samples mapped from `memory`. False with *error
// set when the report and the shared memory file do not agree.
bool TakeOver(const ReaderReport& report, int memory, ScalarVolume* volume, std::string* error)
{
    const uint64_t bytes = uint64_t(report.width) * report.height * report.depth *
                           ComponentSize(ComponentType(report.type));
    struct stat status;
    if (report.type > uint32_t(ComponentType::Float64) || bytes == 0)
    {
        *error = "could not be read: the image reader gave an inconsistent answer";
        return false;
    }
    // The file must hold every byte mapped: a page beyond its end would fault on first touch.
    if (fstat(memory, &status) != 0 || uint64_t(status.st_size) < ReaderDataOffset() + bytes)
    {
        *error = "could not be read: its samples could not be taken over from the reader";
        return false;
    }
    // The page tables of all the samples at once: far cheaper than a fault for each page on
    // first touch, since shared memory comes in small pages.
    void* address = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                         memory, off_t(ReaderDataOffset()));
    if (address == MAP_FAILED)
    {
        *error = "could not be read: there is not enough memory for its " + std::to_string(bytes) +
                 " bytes of samples";
        return false;
    }
    ScalarVolume read;
    read.samples.Adopt(address, size_t(bytes));
    read.width = report.width;
    read.height = report.height;
    read.depth = report.depth;
    read.type = ComponentType(report.type);
    for (int i = 0; i < 3; ++i)
    {
        read.spacing[i] = Spacing(report.spacing[i]);
        for (int j = 0; j < 3; ++j)
            read.direction[i][j] = FiniteOr(report.direction[i][j], 0.0);
    }
    // The first sample of a volume halved while it was read stands for the first block of
    // 2^h samples along each axis of more than one: its centre lies half of the h halvings'
    // spacings further, 0.5 x (spacing now) x (1 - 2^-h).
    for (int i = 0; i < 3; ++i)
        read.origin[i] = FiniteOr(report.origin[i], 0.0);
    if (report.readHalvings > 0)
        for (int axis = 0; axis < 3; ++axis)
            if (report.fullSize[axis] > 1)
            {
                const double shift =
                    0.5 * read.spacing[axis] * (1.0 - std::ldexp(1.0, -int(report.readHalvings)));
                for (int row = 0; row < 3; ++row)
                    read.origin[row] += read.direction[row][axis] * shift;
            }
    read.fileSlope = FiniteOr(report.fileSlope, 1.0);
    read.fileIntercept = FiniteOr(report.fileIntercept, 0.0);
    read.slope = FiniteOr(report.slope, 1.0);
    read.intercept = FiniteOr(report.intercept, 0.0);
    read.volumeCount = std::max<uint64_t>(report.volumeCount, 1);
    read.sliceFiles = report.sliceFiles;
    if (report.readHalvings > 0 && report.readHalvings < 32)
    {
        read.readHalvings = report.readHalvings;
        std::copy(report.fullSize, report.fullSize + 3, read.fullSize);
    }
    read.format = Text(report.format, sizeof report.format);
    read.note = Text(report.note, sizeof report.note);
    *volume = std::move(read);
    return true;
}

}  // namespace

std::string ImageReaderProgram()
{
    const char* override = std::getenv("HALCOSA_READER");
    if (override != nullptr && *override != '\0')
        return override;
    char executable[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0)
        return "HalcosaReader";
    executable[length] = '\0';
    return Folder(executable) + "/HalcosaReader";
}

namespace
{

// One run of the reader on `argument` (a file to read, or a folder to list), to its end.
struct ReaderRun
{
    FileDescriptor memory;
    MemoryMapping reportPage;

    const ReaderReport& Report() const
    {
        return *reinterpret_cast<const ReaderReport*>(reportPage.Data());
    }
};

// Starts the reader on `argument` and waits for its end. True when it finished its report (the
// outcome, good or bad, is in run->Report()); false with the sentence in *error when it could
// not start, was cancelled or stopped without finishing.
bool RunReader(const std::string& argument, uint64_t memoryBudget,
               const std::atomic<bool>* cancel, ReaderRun* run, std::string* error)
{
    run->memory = AboveFixed(memfd_create("halcosa-volume", MFD_CLOEXEC));
    const size_t offset = ReaderDataOffset();
    if (!run->memory.Valid() || ftruncate(run->memory.Get(), off_t(offset)) != 0)
    {
        *error = "could not be read: no shared memory for the reader (" + SystemReason(errno) + ")";
        return false;
    }
    run->reportPage = MemoryMapping(
        mmap(nullptr, offset, PROT_READ | PROT_WRITE, MAP_SHARED, run->memory.Get(), 0), offset);
    int ends[2];
    if (!run->reportPage.Valid() || pipe2(ends, O_CLOEXEC) != 0)
    {
        *error = "could not be read: no shared memory for the reader (" + SystemReason(errno) + ")";
        return false;
    }
    const FileDescriptor doneRead = AboveFixed(ends[0]);
    FileDescriptor doneWrite = AboveFixed(ends[1]);
    const ReaderReport& report = run->Report();

    ReaderProcess reader;
    const std::string program = ImageReaderProgram();
    const int started = doneRead.Valid() && doneWrite.Valid()
                            ? reader.Start(program, argument, memoryBudget, run->memory.Get(),
                                           doneWrite.Get())
                            : errno;
    // Only the reader holds the write end now: its end of file is the reader's end.
    doneWrite.Reset();
    if (started != 0)
    {
        *error = "could not be read: the image reader " + program + " could not be started (" +
                 SystemReason(started) + ")";
        return false;
    }
    if (!WaitForEnd(doneRead.Get(), cancel))
    {
        reader.Kill();
        reader.Wait();
        *error = "was not read: the reading was cancelled";
        return false;
    }
    int status = 0;
    const bool seen = reader.Wait(&status);
    // With SIGCHLD ignored the reader is reaped unseen; its report still tells.
    const bool exited = !seen || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (report.finished == READER_FINISHED && exited)
        return true;
    if (seen && WIFSIGNALED(status) && (WTERMSIG(status) == SIGKILL || WTERMSIG(status) == SIGBUS))
        *error = "could not be read: the system ran out of memory while reading it";
    else
    {
        const std::string stage = Text(report.stage, sizeof report.stage);
        *error = "could not be read: the image reader stopped on damaged data while " +
                 (stage.empty() ? std::string("starting") : stage);
    }
    return false;
}

// The fields of one line of the reader's series list (see ReaderProtocol.h).
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

uint32_t Count(const std::string& text)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' && value <= UINT32_MAX ? uint32_t(value) : 0;
}

}  // namespace

bool ReadThroughReader(const std::string& path, ScalarVolume* volume, std::string* error,
                       const std::atomic<bool>* cancel, uint64_t memoryBudget)
{
    if (!CheckPath(path, error))
        return false;
    const NiftiAlias alias(path);
    ReaderRun run;
    if (!RunReader(alias.Name(path), memoryBudget, cancel, &run, error))
        return false;
    const ReaderReport& report = run.Report();
    if (report.ok == 1)
        return TakeOver(report, run.memory.Get(), volume, error);
    // The libraries name the file they were given: the user's own name, not the alias.
    *error = Text(report.message, sizeof report.message);
    const std::string& given = alias.Name(path);
    for (size_t at = error->find(given); given != path && at != std::string::npos;
         at = error->find(given, at))
    {
        error->replace(at, given.size(), BaseName(path));
        at += BaseName(path).size();
    }
    return false;
}

bool ListDicomSeries(const std::string& folder, std::vector<DicomSeriesEntry>* series,
                     std::string* error, const std::atomic<bool>* cancel)
{
    struct stat status;
    if (folder.empty() || stat(folder.c_str(), &status) != 0)
    {
        *error = errno == EACCES ? "could not be opened: " + std::string(std::strerror(errno))
                                 : "does not exist";
        return false;
    }
    if (!S_ISDIR(status.st_mode))
    {
        *error = "is not a folder";
        return false;
    }
    if (access(folder.c_str(), R_OK | X_OK) != 0)
    {
        *error = "could not be opened: " + std::string(std::strerror(errno));
        return false;
    }
    // The reader takes a folder's path ending in a separator as the request for its list.
    const std::string request = folder.back() == '/' ? folder : folder + "/";
    ReaderRun run;
    if (!RunReader(request, 0, cancel, &run, error))
        return false;
    const ReaderReport& report = run.Report();
    if (report.ok != 1)
    {
        *error = Text(report.message, sizeof report.message);
        return false;
    }
    struct stat memoryStatus;
    const size_t offset = ReaderDataOffset();
    if (fstat(run.memory.Get(), &memoryStatus) != 0 || size_t(memoryStatus.st_size) < offset)
    {
        *error = "could not be read: the image reader gave an inconsistent answer";
        return false;
    }
    const size_t bytes = size_t(memoryStatus.st_size) - offset;
    std::string text;
    if (bytes > 0)
    {
        const MemoryMapping list(
            mmap(nullptr, bytes, PROT_READ, MAP_SHARED, run.memory.Get(), off_t(offset)), bytes);
        if (!list.Valid())
        {
            *error = "could not be read: the list of its series could not be taken over";
            return false;
        }
        text.assign(reinterpret_cast<const char*>(list.Data()), bytes);
    }
    series->clear();
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    {
        const std::vector<std::string> fields = Fields(text.substr(start, end - start));
        if (fields.size() != 8)
            continue;
        DicomSeriesEntry entry;
        entry.uid = fields[0];
        entry.file = fields[1];
        entry.description = fields[2];
        entry.modality = fields[3];
        entry.width = Count(fields[4]);
        entry.height = Count(fields[5]);
        entry.depth = Count(fields[6]);
        entry.files = Count(fields[7]);
        series->push_back(std::move(entry));
    }
    return true;
}
