// File names: base name, folder, case and endings, and the data file of a NIfTI header.
#include "ImagePaths.h"

#include <cctype>
#include <cstring>

#include <sys/stat.h>

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Folder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The file that holds a NIfTI file's samples: itself, or the ".img" of a ".hdr".
std::string NiftiDataFile(const std::string& path)
{
    const std::string lower = Lower(path);
    for (const char* header : {".hdr", ".hdr.gz"})
        if (EndsWith(lower, header))
        {
            const std::string stem = path.substr(0, path.size() - std::strlen(header));
            struct stat status;
            for (const char* data : {".img", ".img.gz", ".IMG", ".IMG.GZ"})
                if (stat((stem + data).c_str(), &status) == 0)
                    return stem + data;
            return stem + ".img";
        }
    return path;
}
