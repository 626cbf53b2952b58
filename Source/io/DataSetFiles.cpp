// Data set files by name and by read.
#include "DataSetFiles.h"

#include <atomic>

namespace
{

// Every read of a data set file by this process (DataFileReads).
std::atomic<uint64_t> fileReads{0};

}  // namespace

bool HasDescriptionExtension(const std::string& name)
{
    if (name.size() < 3)
        return false;
    const std::string end = name.substr(name.size() - 3);
    return end[0] == '.' && (end[1] == 'v' || end[1] == 'V') && (end[2] == 't' || end[2] == 'T');
}

uint64_t DataFileReads()
{
    return fileReads.load();
}

void CountDataFileRead()
{
    ++fileReads;
}
