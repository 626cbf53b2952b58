// The file side of movies: paths, and temporary files created without following links.
#include "MovieFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>

namespace
{

std::string RandomSuffix()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    // The distribution includes both ends. The array holds 62 letters and the closing zero, so
    // sizeof 63 less 2 gives 61, the last letter's index.
    std::uniform_int_distribution<int> pick(0, int(sizeof kLetters) - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i)
    {
        suffix += kLetters[pick(device)];
    }
    return suffix;
}

// A new file (fd set) or folder (fd -1) ".NAME.partial-XXXXXX" in `folder`, created exclusively
}  // namespace

// strerror's text with a small first letter, to sit inside a sentence.
std::string SystemReason(int code)
{
    std::string text = std::strerror(code);
    if (!text.empty())
    {
        text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

// The folder part of a path with its slash ("" for a bare name) and the name after it.
void SplitPath(const std::string& path, std::string* folder, std::string* name)
{
    const size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// so that nothing already there, a symlink least of all, is ever opened. Returns errno or 0.
int CreateTemporary(const std::string& folder, const std::string& name, bool isFolder,
                    std::string* created, int* fd)
{
    // Only a name already taken leads to another try, with a fresh suffix; any other error returns
    // at once. On failure created and fd keep their old values.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string candidate = folder + "." + name + ".partial-" + RandomSuffix();
        // mkdir gives 0 and open a descriptor, so a result of 0 or more means success for both.
        const int result =
            isFolder
                ? mkdir(candidate.c_str(), 0777)
                : open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (result >= 0)
        {
            *created = candidate;
            *fd = isFolder ? -1 : result;
            return 0;
        }
        if (errno != EEXIST)
        {
            return errno;
        }
    }
    return EEXIST;
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0)
    {
        // A short write moves data on: 100 of 250 bytes taken leaves 150 for the next round. An
        // interrupted call took nothing and is repeated unchanged.
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        // Zero counts as failure too, otherwise the loop could spin without progress.
        if (written <= 0)
        {
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}
