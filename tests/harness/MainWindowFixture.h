// A main window of the test's own, and the ways tests run its frame loop.
#pragma once

#include <functional>

#include <gtest/gtest.h>

class RendererCanvas;
class MainWindow;

namespace harness
{

// Passes of the frame loop, with the toolkit's events between them (5 ms each), as the main
// loop runs them.
void RunFrames(int passes);

// Passes of the frame loop for about the given time, as the toolkit's idle handling runs them.
void RunLoopFor(int milliseconds);

// Lets the toolkit handle the input until the condition holds; gives up after 10 s. Returns
// the condition.
bool PumpUntil(const std::function<bool()>& done);

// Each test gets a new main window (see ShowMainWindow), destroyed after it.
class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    MainWindow* window = nullptr;
    RendererCanvas* renderer = nullptr;
};

}  // namespace harness
