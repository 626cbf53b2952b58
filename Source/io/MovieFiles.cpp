// The file side of movies: names, formats, frame names of a series, and temporary files
// created without following links.
#include "MovieFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "MovieWriter.h"

namespace
{

// Works out what a movie path asks for and does the file work beneath it: the format from the
// extension, the frame size, the numbered names of a series, and temporary files or folders filled
// by complete writes. Both functions that read a movie path call SplitPath first, so a dot or
// percent sign in a folder's name never counts. The functions share no state and hand results back
// through pointers, which must not be null.
std::string Lowered(std::string text)
{
    for (char& c : text)
    {
        // The cast matters: tolower is undefined for a negative char, which bytes beyond ASCII can
        // be.
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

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

bool MovieFormatFromPath(const std::string& path, MovieFormat* format)
{
    std::string folder;
    std::string name;
    SplitPath(path, &folder, &name);
    const size_t dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension: ".mp4" alone is refused, while
    // "a.b.MP4" gives ".mp4".
    if (dot == std::string::npos || dot == 0)
    {
        return false;
    }
    const std::string extension = Lowered(name.substr(dot));
    static const struct
    {
        const char* extension;
        MovieFormat format;
    } kFormats[] = {{".mp4", MovieFormat::Mp4H264},
                    {".webm", MovieFormat::WebmVp9},
                    {".gif", MovieFormat::Gif},
                    {".png", MovieFormat::PngSeries}};
    for (const auto& entry : kFormats)
    {
        if (extension == entry.extension)
        {
            *format = entry.format;
            return true;
        }
    }
    return false;
}

void MovieFrameSize(MovieFormat format, int width, int height, int* movieWidth, int* movieHeight)
{
    // Only Mp4H264 rounds odd sides up, so 641 x 480 becomes 642 x 480.
    const bool even = format == MovieFormat::Mp4H264;
    *movieWidth = even ? width + (width & 1) : width;
    *movieHeight = even ? height + (height & 1) : height;
}

bool MovieFramePath(const std::string& path, int index, std::string* framePath)
{
    // Cleared first, so a refused pattern leaves it empty; framePath must therefore not point at
    // path itself.
    framePath->clear();
    std::string folder;
    std::string name;
    SplitPath(path, &folder, &name);
    const size_t percent = name.find('%');
    if (percent == std::string::npos)
    {
        size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0)
        {
            // With no extension the number goes at the end, and substr(name.size()) is validly
            // empty.
            dot = name.size();
        }
        char number[32];
        // "shot.png" with index 7 becomes "shot_0007.png"; indices above 9999 simply take more
        // digits.
        std::snprintf(number, sizeof number, "_%04d", index);
        *framePath = folder + name.substr(0, dot) + number + name.substr(dot);
        return true;
    }
    // "%d" or "%0Nd", and no other '%'.
    size_t end = percent + 1;
    int width = 0;
    // For "%04d" this reads width 4 and steps end onto the 'd'; for "%d" the width stays 0, which
    // pads nothing.
    if (end + 1 < name.size() && name[end] == '0' && name[end + 1] >= '1' && name[end + 1] <= '9')
    {
        width = name[end + 1] - '0';
        end += 2;
    }
    // Refuses "%4d", "%012d" and "%%", as well as a second percent sign later in the name.
    if (end >= name.size() || name[end] != 'd' || name.find('%', end) != std::string::npos)
    {
        return false;
    }
    char number[32];
    // The name is never used as a format string; only the number is formatted, then spliced
    // between its parts.
    std::snprintf(number, sizeof number, "%0*d", width, index);
    *framePath = folder + name.substr(0, percent) + number + name.substr(end + 1);
    return true;
}
