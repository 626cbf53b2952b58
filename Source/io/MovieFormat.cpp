// The movie formats: extensions, picture sizes and the file names of a PNG series's frames.
#include "MovieFormat.h"

#include <cctype>
#include <cstdio>

#include "MovieFiles.h"

namespace
{

std::string Lowered(std::string text)
{
    for (char& c : text)
    {
        // The cast matters for bytes above 127: a negative char passed to std::tolower is
        // undefined behaviour.
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

bool MovieFormatFromPath(const std::string& path, MovieFormat* format)
{
    std::string folder;
    std::string name;
    SplitPath(path, &folder, &name);
    // Only the name is searched, so a dot in a folder ("v1.2/turn") is no extension; a leading dot
    // (".png") marks a hidden file, not an extension.
    const size_t dot = name.rfind('.');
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
    // Adding the lowest bit rounds an odd side up: 641 becomes 642, 640 stays.
    const bool even = format == MovieFormat::Mp4H264;
    *movieWidth = even ? width + (width & 1) : width;
    *movieHeight = even ? height + (height & 1) : height;
}

bool MovieFramePath(const std::string& path, int index, std::string* framePath)
{
    framePath->clear();
    std::string folder;
    std::string name;
    SplitPath(path, &folder, &name);
    const size_t percent = name.find('%');
    if (percent == std::string::npos)
    {
        // Without an extension the number goes at the end: "turn" gives "turn_0001".
        size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0)
        {
            dot = name.size();
        }
        char number[32];
        std::snprintf(number, sizeof number, "_%04d", index);
        *framePath = folder + name.substr(0, dot) + number + name.substr(dot);
        return true;
    }
    // "%d" or "%0Nd", and no other '%'.
    size_t end = percent + 1;
    int width = 0;
    // For "%03d" this reads width 3 and moves end on to the 'd'. "%0d" and "%00d" do not match and
    // fail the next check on their '0'.
    if (end + 1 < name.size() && name[end] == '0' && name[end + 1] >= '1' && name[end + 1] <= '9')
    {
        width = name[end + 1] - '0';
        end += 2;
    }
    if (end >= name.size() || name[end] != 'd' || name.find('%', end) != std::string::npos)
    {
        return false;
    }
    char number[32];
    // The width is passed as an argument: index 7 gives "007" for width 3 and "7" for width 0.
    std::snprintf(number, sizeof number, "%0*d", width, index);
    *framePath = folder + name.substr(0, percent) + number + name.substr(end + 1);
    return true;
}
