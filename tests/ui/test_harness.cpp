// The harness itself: a GL context draws, and the front buffer reads back what was swapped.
#include <gtest/gtest.h>

#include "ErrorMessage.h"
#include "Harness.h"

TEST(Harness, ClearColourReadsBackFromFrontBuffer)
{
    auto& window = harness::GLWindow::Get();
    glViewport(0, 0, 320, 240);
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear goes to the back buffer, so without this swap the front buffer read below would
    // miss the red.
    window.Canvas()->SwapBuffers();
    const harness::Pixels pixels = harness::ReadFrontBuffer(320, 240);
    EXPECT_EQ(pixels.At(10, 10)[0], 255);
    EXPECT_EQ(pixels.At(10, 10)[1], 0);
    // Near the corner opposite (10, 10), so a clear covering only part of the 320 x 240 fails.
    EXPECT_EQ(pixels.At(300, 200)[0], 255);
}

TEST(Harness, ErrorBoxIsRecordedWithTitleTextAndIcon)
{
    harness::ModalRecorder recorder;
    ShowError("something failed");
    // Stops here on an empty list, before Records()[0] is indexed.
    ASSERT_EQ(recorder.Records().size(), 1u);
    EXPECT_EQ(recorder.Records()[0].title, "ERROR");
    EXPECT_EQ(recorder.Records()[0].message, "something failed");
    // Style is a bit mask: each flag is tested alone, and others may be set.
    EXPECT_TRUE(recorder.Records()[0].style & wxICON_ERROR);
    EXPECT_TRUE(recorder.Records()[0].style & wxOK);
}
