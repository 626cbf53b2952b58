// HalcosaReader: reads one volume image file through ITK for the program that started it,
// into the shared memory file that program handed over (see ReaderProtocol.h).
#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "ItkVolumeReader.h"
#include "PosixHandles.h"
#include "ReaderProtocol.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    // Ends with the program that started it, however that program ends. The signal is sent
    // when the starting thread ends; a parent gone before this line is seen by getppid.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    char* end = nullptr;
    const long parent = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || getppid() != pid_t(parent))
        return 3;
    // A failed assertion in a library must end this process plainly, as the parent expects.
    for (int crash : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(crash, SIG_DFL);

    const MemoryMapping reportPage(
        mmap(nullptr, ReaderDataOffset(), PROT_READ | PROT_WRITE, MAP_SHARED, READER_MEMORY_FD, 0),
        ReaderDataOffset());
    if (!reportPage.Valid())
        return 4;
    const unsigned long long budget = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 0;
    ReadIntoSharedMemory(argv[2], reinterpret_cast<ReaderReport*>(reportPage.Data()),
                         READER_MEMORY_FD, uint64_t(budget));
    return 0;
}
