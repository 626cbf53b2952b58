// Checks on the files that the program opens.
#include "FileAccess.h"

#include <sys/stat.h>

bool IsDirectory(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
