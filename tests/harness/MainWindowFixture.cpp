// A main window of the test's own, and the ways tests run its frame loop.
#include "MainWindowFixture.h"

#include <wx/app.h>
#include <wx/utils.h>

#include "Harness.h"
#include "MainWindow.h"

namespace harness
{

// Drives the main loop by hand: ProcessIdle gives an idle pass and Pump then handles pending
// events, whereas PumpUntil leaves everything to Pump.
void RunFrames(int passes)
{
    for (int i = 0; i < passes; ++i)
    {
        wxTheApp->ProcessIdle();
        Pump(5);
    }
}

void RunLoopFor(int milliseconds)
{
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    while (wxGetLocalTimeMillis() < end)
    {
        wxTheApp->ProcessIdle();
        Pump(0);
    }
}

bool PumpUntil(const std::function<bool()>& done)
{
    const wxLongLong end = wxGetLocalTimeMillis() + 10000;
    while (!done() && wxGetLocalTimeMillis() < end)
        Pump(10);
    // Asks again, so a condition met during the last pump counts although time is up; it must
    // still hold on this second call.
    return done();
}

void MainWindowFixture::SetUp()
{
    window = ShowMainWindow();
    renderer = window->GetRenderer();
}

void MainWindowFixture::TearDown()
{
    if (window)
    {
        window->Destroy();
        // Pump also deletes the destroyed window.
        Pump(50);
    }
}

}  // namespace harness
