// The application driven as a user drives it: real mouse and keyboard input (XTEST) on the real
// windows, a data set chosen in the real file dialog, and what the windows then show read back
// from the screen and from the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/slider.h>
#include <wx/utils.h>

#include "FileDialogDriver.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "Screen.h"
#include "TransferFunctionWidget.h"

namespace
{

using harness::GrabScreen;
using harness::PumpUntil;
using harness::RunFrames;
using harness::ScreenCentre;

const int SIDE = 32;

// A ball whose values rise from 0 at radius 14 to 255 at the centre, in a 32^3 block.
std::string SphereSamples()
{
    std::string samples;
    const float centre = (SIDE - 1) / 2.0f;
    for (int z = 0; z < SIDE; ++z)
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x)
            {
                const float r =
                    std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre) +
                              (z - centre) * (z - centre));
                const float v = r < 14.0f ? 255.0f * (1.0f - r / 14.0f) : 0.0f;
                samples.push_back(static_cast<char>(static_cast<uint8_t>(v)));
            }
    return samples;
}

// Override-redirect windows (menus, lists of combo boxes) on screen.
int PopUpCount()
{
    return harness::TopLevelWindowCount(true);
}

// Where on the canvas the volume shows: the bounding box of pixels whose red channel (which the
// blue outline does not touch) exceeds a threshold, and the sum of red.
struct Picture
{
    int left = 0, top = 0, right = -1, bottom = -1;
    double redSum = 0.0;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

Picture Measure(const harness::Pixels& pixels, int threshold = 40)
{
    Picture picture;
    picture.left = pixels.width;
    picture.top = pixels.height;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const int red = pixels.At(x, y)[0];
            picture.redSum += red;
            if (red > threshold)
            {
                picture.left = std::min(picture.left, x);
                picture.right = std::max(picture.right, x);
                picture.top = std::min(picture.top, y);
                picture.bottom = std::max(picture.bottom, y);
            }
        }
    return picture;
}

bool IsBar(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) == 25 && image.GetGreen(x, y) == 25 && image.GetBlue(x, y) == 25;
}

// Pixels of the histogram's bar colour in one column of the 126 rows from (x, top) down.
int ColumnBarPixels(const wxImage& image, int x, int top)
{
    int count = 0;
    for (int y = top; y < top + 126; ++y)
        count += IsBar(image, x, y) ? 1 : 0;
    return count;
}

int BarPixels(const wxImage& image, int left, int top)
{
    int count = 0;
    for (int x = left; x < left + 508; ++x)
        count += ColumnBarPixels(image, x, top);
    return count;
}

class EndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { window = harness::ShowMainWindow(); }

    static harness::Pixels Canvas()
    {
        RendererCanvas* renderer = window->GetRenderer();
        renderer->SetCurrent(*renderer->GetContext());
        return harness::ReadFrontBuffer(renderer->Renderer().Parts().canvasWidth,
                                        renderer->Renderer().Parts().canvasHeight);
    }

    static void ClickAt(const wxPoint& at)
    {
        harness::ClickAt(at);
        AwayFromTooltips();
    }

    // A pointer left resting on a control brings up its tooltip, which may cover the canvas.
    static void AwayFromTooltips()
    {
        harness::xinput::MoveTo(2, 2);
        harness::Pump(20);
    }

    template <class T>
    static T* Find(int id)
    {
        T* control = dynamic_cast<T*>(wxWindow::FindWindowById(id, window));
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }

    static MainWindow* window;
};

MainWindow* EndToEnd::window = nullptr;

TEST_F(EndToEnd, LoadLookEditAndResizeWithRealInput)
{
    RendererCanvas* renderer = window->GetRenderer();
    TransferFunctionPlot* plot = window->GetTransferFunctionWidget()->GetPlot();
    const std::string folder = harness::TempDir();
    harness::WriteFile(folder + "/sphere.vt",
                       "# a ball, densest in the middle\n1\n32 32 32 1\nRAW sphere.raw\n");
    harness::WriteFile(folder + "/sphere.raw", SphereSamples());
    harness::ModalRecorder boxes(harness::LetFileDialogsShow());

    // More slicing planes than the one at start-up: a click on the slider's track.
    wxSlider* planes = Find<wxSlider>(ID_PLANES);
    const wxRect track(planes->GetScreenPosition(), planes->GetSize());
    ClickAt(wxPoint(track.x + track.width / 6, ScreenCentre(planes).y));
    PumpUntil([&] { return planes->GetValue() > 1; });
    RunFrames(3);
    ASSERT_GT(renderer->Renderer().Parts().cube.GetNumberOfPlanes(), 16)
        << "slider value " << planes->GetValue();
    EXPECT_EQ(renderer->Renderer().Parts().cube.GetNumberOfPlanes(), planes->GetValue());

    // "Load..." and the file dialog.
    wxWindow* loadButton = wxWindow::FindWindowById(ID_LOAD_DATA_SET, window);
    ASSERT_NE(loadButton, nullptr);
    const harness::FileDialogResult result = harness::DriveFileDialog(
        {"Load Data Set", folder + "/sphere.vt"}, [&] { ClickAt(ScreenCentre(loadButton)); });
    ASSERT_TRUE(result.driven) << result.log;
    EXPECT_EQ(result.path, folder + "/sphere.vt") << result.log;
    EXPECT_TRUE(boxes.ErrorMessages().empty());
    EXPECT_EQ(window->GetFiles()->GetDataSetNameText()->GetLabel(), "sphere.vt");
    EXPECT_EQ(window->GetFiles()->GetDataSetSizeText()->GetLabel(), "32x32x32");
    std::vector<unsigned> counts(256, 0);
    for (char sample : SphereSamples())
        ++counts[static_cast<uint8_t>(sample)];
    std::vector<unsigned> loaded(256, 0);
    renderer->Renderer().Parts().volume.GetHistogram(loaded.data(), 256);
    EXPECT_EQ(loaded, counts);
    RunFrames(3);

    // The histogram under the plot, once "Histogram" is checked: every column of bars on
    // screen as high as in the plot's histogram image (the ramp may cover a pixel or two).
    const wxRect plotOnScreen(plot->GetScreenPosition(), plot->GetSize());
    EXPECT_LT(BarPixels(GrabScreen(plotOnScreen), 22, 21), 20);
    wxCheckBox* histogramCheck = Find<wxCheckBox>(ID_HISTOGRAM);
    ClickAt(ScreenCentre(histogramCheck));
    EXPECT_TRUE(PumpUntil([&] { return plot->GetOptions().showHistogram; }));
    EXPECT_TRUE(histogramCheck->GetValue());
    harness::Pump(200);
    {
        const wxImage screen = GrabScreen(plotOnScreen);
        const wxImage bars = plot->GetHistogramBitmap().ConvertToImage();
        const int expected = BarPixels(bars, 0, 0);
        EXPECT_GT(expected, 2000);
        EXPECT_NEAR(BarPixels(screen, 22, 21), expected, 2 * 508);
        int columnsOff = 0;
        for (int column = 0; column < 508; ++column)
            if (std::abs(ColumnBarPixels(screen, 22 + column, 21) -
                         ColumnBarPixels(bars, column, 0)) > 2)
                ++columnsOff;
        EXPECT_EQ(columnsOff, 0);
    }

    // "Use Texture": the ball shows through the transfer function where the plain grey slicing
    // planes were.
    const harness::Pixels planesOnly = Canvas();
    wxCheckBox* useTexture = Find<wxCheckBox>(ID_USE_TEXTURE);
    ClickAt(ScreenCentre(useTexture));
    EXPECT_TRUE(PumpUntil([&] { return renderer->Renderer().Settings().useTexture; }));
    EXPECT_TRUE(useTexture->GetValue());
    RunFrames(4);
    const harness::Pixels textured = Canvas();
    const Picture before = Measure(planesOnly);
    const Picture ball = Measure(textured);
    ASSERT_GT(ball.Height(), 60);
    // Round, in the middle, and smaller than the planes that filled the cube.
    EXPECT_NEAR(ball.Width(), ball.Height(), 6);
    EXPECT_NEAR((ball.left + ball.right) / 2, 320, 6);
    EXPECT_NEAR((ball.top + ball.bottom) / 2, 240, 6);
    EXPECT_LT(ball.Width(), before.Width() - 40);
    // Grey, brighter in the middle than near its rim; no grey plane left beside it.
    const uint8_t* middle = textured.At(320, 240);
    const uint8_t* nearRim = textured.At(320 + ball.Width() * 2 / 5, 240);
    EXPECT_GT(middle[0], 60);
    EXPECT_GT(middle[0], nearRim[0] + 20);
    EXPECT_EQ(middle[0], middle[1]);
    EXPECT_EQ(middle[1], middle[2]);
    const wxPoint beside(before.left + before.Width() / 10, 240);
    EXPECT_GT(planesOnly.At(beside.x, beside.y)[0], 60);
    EXPECT_LT(textured.At(beside.x, beside.y)[0], 10);

    // Drag the alpha channel's last point from 1 down to a quarter: the marker is at window
    // (530, 20) of the plot; a quarter is 96 pixels lower.
    const wxPoint plotOrigin = plot->GetScreenPosition();
    harness::xinput::MoveTo(plotOrigin.x + 530, plotOrigin.y + 20);
    harness::Pump(50);
    harness::xinput::Press();
    ASSERT_TRUE(PumpUntil([&] { return plot->GetSelectedPoint() == 1; }));
    for (int y = 28; y <= 116; y += 8)
    {
        harness::xinput::MoveTo(plotOrigin.x + 530, plotOrigin.y + y);
        harness::Pump(20);
    }
    PumpUntil([&] { return plot->GetDocument().GetChannels().alpha.back().value == 0.25f; });
    harness::xinput::Release();
    PumpUntil([&] { return plot->GetSelectedPoint() == -1; });
    AwayFromTooltips();
    ASSERT_EQ(plot->GetDocument().GetChannels().alpha.size(), 2u);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha.back().dataValue, 255);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha.back().value, 0.25f);
    EXPECT_EQ(plot->GetSelectedPoint(), -1);
    RunFrames(4);
    const harness::Pixels edited = Canvas();
    double difference = 0.0;
    for (int y = ball.top; y <= ball.bottom; ++y)
        for (int x = ball.left; x <= ball.right; ++x)
            difference += std::abs(int(edited.At(x, y)[0]) - int(textured.At(x, y)[0]));
    EXPECT_GT(difference / (ball.Width() * ball.Height()), 5.0);
    // Still the same ball in the same place.
    const Picture fainter = Measure(edited, 10);
    EXPECT_NEAR((fainter.left + fainter.right) / 2, 320, 6);
    EXPECT_NEAR((fainter.top + fainter.bottom) / 2, 240, 6);

    // "1024x768" chosen in the resolution box: open its list with a click, then Down, Down
    // (from "640x480") and Return.
    const wxSize frameBefore = window->GetSize();
    wxComboBox* resolution = Find<wxComboBox>(ID_RESOLUTION);
    const wxRect combo(resolution->GetScreenPosition(), resolution->GetSize());
    ClickAt(wxPoint(combo.GetRight() - 8, combo.y + combo.height / 2));
    // The list is a pop-up window of its own that takes the keyboard.
    ASSERT_TRUE(PumpUntil([] { return PopUpCount() > 0; }));
    harness::Pump(200);
    for (const char* key : {"Down", "Down", "Return"})
    {
        harness::xinput::Key(key);
        harness::Pump(100);
    }
    EXPECT_TRUE(PumpUntil(
        [&] { return renderer->Renderer().Parts().canvasWidth == 1024 && PopUpCount() == 0; }));
    EXPECT_EQ(resolution->GetSelection(), 3);
    EXPECT_EQ(resolution->GetValue(), "1024x768");
    EXPECT_EQ(renderer->GetSize(), wxSize(1024, 768));
    EXPECT_EQ(renderer->Renderer().Parts().canvasWidth, 1024);
    EXPECT_EQ(renderer->Renderer().Parts().canvasHeight, 768);
    EXPECT_GT(window->GetSize().x, frameBefore.x);
    EXPECT_GT(window->GetSize().y, frameBefore.y);
    RunFrames(6);
    const harness::Pixels large = Canvas();
    const Picture grown = Measure(large, 10);
    // The view keeps its vertical angle: everything grows with the height, 768 / 480.
    EXPECT_NEAR((grown.left + grown.right) / 2, 512, 8);
    EXPECT_NEAR((grown.top + grown.bottom) / 2, 384, 8);
    EXPECT_NEAR(double(grown.Height()) / fainter.Height(), 1.6, 0.1);
    EXPECT_NEAR(double(grown.Width()) / fainter.Width(), 1.6, 0.1);
    EXPECT_TRUE(boxes.ErrorMessages().empty());
}

}  // namespace
