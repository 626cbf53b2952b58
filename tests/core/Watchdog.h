// A watchdog for test steps that could block for ever (reading a named pipe): past its time it
// ends the test program loudly instead of letting the suite hang.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace testutil
{

// While it lives, SIGALRM after `seconds` writes "WATCHDOG: <what> ..." to standard error and
// aborts the process, which fails the test run. Not nestable (one alarm per process).
class Watchdog
{
public:
    explicit Watchdog(const char* what, unsigned seconds = 5)
    {
        Step() = what;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = &Watchdog::OnAlarm;
        sigaction(SIGALRM, &action, &previous);
        alarm(seconds);
    }
    ~Watchdog()
    {
        alarm(0);
        sigaction(SIGALRM, &previous, nullptr);
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static const char*& Step()
    {
        static const char* step = "";
        return step;
    }
    static void OnAlarm(int)
    {
        // Only async-signal-safe calls here.
        const char head[] = "\nWATCHDOG: still blocked in: ";
        const char tail[] = "\n";
        ssize_t ignored = write(2, head, sizeof head - 1);
        ignored = write(2, Step(), std::strlen(Step()));
        ignored = write(2, tail, sizeof tail - 1);
        (void)ignored;
        abort();
    }

    struct sigaction previous;
};

}  // namespace testutil
