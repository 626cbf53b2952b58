// Listing the DICOM series of a folder ("Open DICOM Folder..."), the reader program started for
// each listing: a folder of two series (24 slice files), the same with 3000 small files that are
// no DICOM beside them, and 3000 such files alone.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "ImageReaderClient.h"

namespace
{

// Times whole ListDicomSeries calls. A failed call or a count of series other than expected ends
// the run with an error, so a wrong listing never passes as a fast one.
void List(benchmark::State& state, const std::string& folder, size_t expected)
{
    std::vector<DicomSeriesEntry> series;
    std::string error;
    for (auto _ : state)
        if (!ListDicomSeries(folder, &series, &error) || series.size() != expected)
        {
            // SkipWithError does not leave the loop by itself, hence the return.
            state.SkipWithError((folder + ": " + error).c_str());
            return;
        }
}

// Writes note0 to note(count - 1), short text files without an extension. The folder must exist
// already, since ofstream creates none.
void WriteOthers(const std::string& folder, int count)
{
    for (int i = 0; i < count; ++i)
        std::ofstream(folder + "/note" + std::to_string(i)) << "not an image " << i << "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string root = harness::TempDir();
    const std::string series = root + "/series", mixed = root + "/mixed",
                      others = root + "/others";
    for (const std::string& folder : {series, mixed, others})
        mkdir(folder.c_str(), 0700);
    for (const std::string& folder : {series, mixed})
    {
        // The single quotes keep a path with spaces as one shell argument.
        const std::string command =
            std::string("'") + HALCOSA_BINARY_DIR + "/MakeDicomFolder' '" + folder + "'";
        if (std::system(command.c_str()) != 0)
        {
            std::fprintf(stderr, "could not write the series: %s\n", command.c_str());
            return 1;
        }
    }
    WriteOthers(mixed, 3000);
    WriteOthers(others, 3000);
    // Still two series: the 3000 notes beside them must add none.
    benchmark::RegisterBenchmark("List/two series, 24 files", List, series, size_t(2))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("List/two series and 3000 other files", List, mixed, size_t(2))
        ->Unit(benchmark::kMillisecond);
    // Finding nothing must count as success here: the call has to return true with series empty.
    benchmark::RegisterBenchmark("List/3000 other files", List, others, size_t(0))
        ->Unit(benchmark::kMillisecond);
    // The folders are written before the flags are read, so even a filtered run prepares all
    // three.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
