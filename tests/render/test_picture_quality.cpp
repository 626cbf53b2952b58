// Picture quality on the canvas: pre-integrated slices against a dense float reference, faint
// planes kept by the float buffer, and the crop box (what it hides, its outline, Reset), also
// through the main window's sliders moved with real input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/slider.h>

#include "Harness.h"
#include "MainWindow.h"
#include "RenderOptions.h"
#include "RendererCanvas.h"
#include "TransferFunctionWidget.h"

namespace
{

const int WIDTH = 320;
const int HEIGHT = 240;
const int SIDE = 32;

using Sampler = float (*)(float x, float y, float z);  // each in -1..1 over the volume

std::string Samples(Sampler value)
{
    std::string raw(SIDE * SIDE * SIDE, '\0');
    for (int z = 0; z < SIDE; ++z)
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x)
            {
                const auto at = [](int i) { return (2.0f * i + 1.0f) / SIDE - 1.0f; };
                const float v = std::clamp(value(at(x), at(y), at(z)), 0.0f, 255.0f);
                raw[x + SIDE * (y + SIDE * z)] = static_cast<char>(static_cast<uint8_t>(v));
            }
    return raw;
}

// Values falling smoothly from the centre outwards: a transfer function with narrow bands of
// values gives nested shells, which slices far apart cut into rings.
float Onion(float x, float y, float z)
{
    return 250.0f * (1.0f - std::sqrt(x * x + y * y + z * z) / 1.2f);
}

// Three spikes of opacity, each two values wide, over a faint haze: a shell between two
// slices shows only where a slice happens to meet it.
const char* const ONION_PLOT = "r 2\n0 1\n255 0.6\n"
                               "g 2\n0 0.5\n255 1\n"
                               "b 2\n0 0.2\n255 0.8\n"
                               "a 14\n0 0\n64 0\n65 0.3\n66 0\n120 0.005\n125 0.005\n126 0.3\n"
                               "127 0.005\n180 0.005\n185 0.005\n186 0.3\n187 0.005\n250 0.005\n"
                               "255 0.005\n";

// A slow ramp along z, every value above 0: defined gradients everywhere, the normals towards
// +z and so lit fully by the default light.
float Ramp(float, float, float z)
{
    return 120.0f - 40.0f * z;
}

// White, each plane nearly transparent: 0.0015 of white is a third of an 8-bit step.
const char* const FAINT_PLOT = "r 2\n0 1\n255 1\ng 2\n0 1\n255 1\nb 2\n0 1\n255 1\n"
                               "a 2\n0 0.0015\n255 0.0015\n";

// Two blocks, one on either side of the middle of x: low x green (value 200), high x red (value
// 100); and the low one alone.
float Blocks(float x, float y, float z)
{
    if (std::abs(y) > 0.5f || std::abs(z) > 0.5f)
        return 0.0f;
    if (x > -0.8f && x < -0.2f)
        return 200.0f;
    if (x > 0.2f && x < 0.8f)
        return 100.0f;
    return 0.0f;
}

float LowBlock(float x, float y, float z)
{
    return x < 0.0f ? Blocks(x, y, z) : 0.0f;
}

const char* const BLOCKS_PLOT = "r 4\n0 0\n90 0\n110 1\n255 0\n"
                                "g 4\n0 0\n190 0\n210 1\n255 1\n"
                                "b 2\n0 0\n255 0\n"
                                "a 4\n0 0\n50 0\n60 0.3\n255 0.3\n";

// Root mean square difference over the pixels that either picture covers (not black), with
// 8-bit pixels as 0..1.
struct Error
{
    double rms = 0.0;
    int pixels = 0;
};

Error Rms(const harness::Pixels& picture, const std::vector<float>& reference)
{
    Error e;
    double sum = 0.0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const uint8_t* p = picture.At(x, y);
            const float* r = &reference[3 * (static_cast<size_t>(y) * picture.width + x)];
            if (p[0] + p[1] + p[2] == 0 && r[0] + r[1] + r[2] <= 0.0f)
                continue;
            ++e.pixels;
            for (int c = 0; c < 3; ++c)
            {
                const double d = p[c] / 255.0 - r[c];
                sum += d * d;
            }
        }
    if (e.pixels > 0)
        e.rms = std::sqrt(sum / (3.0 * e.pixels));
    return e;
}

// Pixels whose colour lies within `tolerance` of the colour.
int CountColour(const harness::Pixels& picture, const Color& colour, int tolerance)
{
    int count = 0;
    for (size_t i = 0; i < picture.rgba.size(); i += 4)
    {
        const float want[3] = {colour.r, colour.g, colour.b};
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near =
                near && std::abs(picture.rgba[i + c] - std::lround(255.0f * want[c])) <= tolerance;
        count += near;
    }
    return count;
}

}  // namespace

class PictureQuality : public ::testing::Test
{
protected:
    harness::CanvasFrame canvas;
    RendererCanvas* renderer = nullptr;
    TransferFunctionWidget* panel = nullptr;

    void SetUp() override
    {
        canvas.Open("Picture quality", WIDTH, HEIGHT);
        renderer = canvas.renderer;
        panel = canvas.panel;
        harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
        // The volume fills much of the picture, turned so that the slices run obliquely.
        Camera camera;
        camera.SetMinDistance(1.0f);
        TurnCamera(&camera, 30.0, 20.0, 1.6);
        renderer->Renderer().SetCamera(camera);
    }

    void TearDown() override { canvas.Close(); }

    void Load(Sampler value, const char* plot)
    {
        const std::string dir = harness::TempDir() + "/";
        harness::WriteFile(dir + "v.raw", Samples(value));
        harness::WriteFile(dir + "v.vt", "1\n" + std::to_string(SIDE) + " " + std::to_string(SIDE) +
                                             " " + std::to_string(SIDE) + " 1\nRAW v.raw\n");
        harness::WriteFile(dir + "v.plot", plot);
        ASSERT_TRUE(renderer->LoadDataSet("v.vt", dir, nullptr));
        ASSERT_TRUE(LoadTransferFunction(panel->GetPlot()->GetDocument(), (dir + "v.plot").c_str()));
    }

    harness::Pixels Picture(int planes)
    {
        harness::Set(renderer->Renderer(), &RenderSettings::planes, planes);
        renderer->Draw();
        harness::MakeCurrent(renderer);
        return harness::ReadFrontBuffer(WIDTH, HEIGHT);
    }

    std::vector<float> Reference()
    {
        std::vector<float> rgb;
        wxString error;
        EXPECT_TRUE(renderer->DrawReferenceImage(MAX_REFERENCE_PLANES, &rgb, &error)) << error;
        return rgb;
    }
};

// Nested thin shells, 64 planes, opacities corrected to the planes drawn: the plain slices
// show rings where they happen to meet a shell, the pre-integrated ones come much closer to
// the 2048-plane float picture. The 2D table and its program are used only
// while the box is ticked, and unticking gives the plain picture back exactly.
TEST_F(PictureQuality, PreIntegratedSlicesComeCloserToTheDenseReference)
{
    Load(Onion, ONION_PLOT);
    harness::Set(renderer->Renderer(), &RenderSettings::opacityCorrection, true);
    harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, true);
    const std::vector<float> reference = Reference();
    ASSERT_EQ(reference.size(), size_t(3 * WIDTH * HEIGHT));

    const harness::Pixels plain = Picture(64);
    EXPECT_EQ(renderer->Renderer().Parts().transfer.GetPreIntegratedName(), 0u);
    harness::Set(renderer->Renderer(), &RenderSettings::preIntegration, true);
    EXPECT_TRUE(renderer->Renderer().Settings().preIntegration);
    EXPECT_NE(renderer->Renderer().Parts().transfer.GetPreIntegratedName(), 0u);
    const harness::Pixels preIntegrated = Picture(64);
    const Error plainError = Rms(plain, reference);
    const Error preError = Rms(preIntegrated, reference);
    std::cout << "RMS against 2048 float planes at 64 planes: plain " << plainError.rms
              << ", pre-integrated " << preError.rms << " over " << preError.pixels << " pixels"
              << std::endl;
    ASSERT_GT(preError.pixels, 10000);
    // Measured here: 0.044 against 0.139.
    EXPECT_LT(preError.rms, 0.5 * plainError.rms);

    harness::Set(renderer->Renderer(), &RenderSettings::preIntegration, false);
    EXPECT_EQ(renderer->Renderer().Parts().transfer.GetPreIntegratedName(), 0u);
    EXPECT_EQ(Picture(64).rgba, plain.rgba);
    if (::testing::Test::HasFailure())
    {
        plain.SavePng(std::string(HALCOSA_BINARY_DIR) + "/quality_plain.png");
        preIntegrated.SavePng(std::string(HALCOSA_BINARY_DIR) + "/quality_pre.png");
    }
}

// The rings' energy: the difference to the reference, averaged over each ring of pixels one
// pixel wide around the picture's centre (where the shells' common centre lies), as a profile
// along the radius; then the mean square of that profile's steps from one radius to the next.
// Rings around the centre survive the averaging and make the profile jump; noise that changes
// from pixel to pixel averages away, and an error that changes slowly with the radius makes
// small steps only.
double RingEnergy(const harness::Pixels& picture, const std::vector<float>& reference)
{
    const int rings = std::min(picture.width, picture.height) / 2;
    std::vector<double> sum(rings, 0.0);
    std::vector<int> count(rings, 0);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const int r = static_cast<int>(
                std::hypot(x + 0.5 - 0.5 * picture.width, y + 0.5 - 0.5 * picture.height));
            if (r >= rings)
                continue;
            const float* want = &reference[3 * (static_cast<size_t>(y) * picture.width + x)];
            for (int c = 0; c < 3; ++c)
                sum[r] += picture.At(x, y)[c] / 255.0 - want[c];
            count[r] += 3;
        }
    double energy = 0.0;
    for (int r = 1; r < rings; ++r)
    {
        const double step = sum[r] / count[r] - sum[r - 1] / count[r - 1];
        energy += step * step;
    }
    return energy / (rings - 1);
}

// The nested thin shells at 48 planes ring plainly. Jittered, the rings turn into fine noise:
// the rings' energy falls to a fraction, the pixels stay
// the same from frame to frame (the offsets are fixed per pixel), and unticking gives the
// plain picture back exactly. In both blending orders.
TEST_F(PictureQuality, JitterTurnsRingsIntoFineNoise)
{
    Load(Onion, ONION_PLOT);
    harness::Set(renderer->Renderer(), &RenderSettings::opacityCorrection, true);
    harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, true);
    const std::vector<float> reference = Reference();
    ASSERT_EQ(reference.size(), size_t(3 * WIDTH * HEIGHT));
    for (const bool frontToBack : {true, false})
    {
        SCOPED_TRACE(frontToBack ? "front to back" : "back to front");
        harness::Composite(renderer->Renderer(), frontToBack);
        harness::Set(renderer->Renderer(), &RenderSettings::jitter, false);
        const harness::Pixels plain = Picture(48);
        harness::Set(renderer->Renderer(), &RenderSettings::jitter, true);
        const harness::Pixels jittered = Picture(48);
        EXPECT_EQ(renderer->Renderer().Figures().frontToBack, frontToBack);
        const double plainRings = RingEnergy(plain, reference);
        const double jitteredRings = RingEnergy(jittered, reference);
        std::cout << "ring energy at 48 planes: plain " << plainRings << ", jittered "
                  << jitteredRings << " (RMS " << Rms(plain, reference).rms << ", "
                  << Rms(jittered, reference).rms << ")" << std::endl;
        // Measured here: 0.0003 against 0.0079.
        EXPECT_LT(jitteredRings, 0.2 * plainRings);
        EXPECT_NE(jittered.rgba, plain.rgba);
        harness::Set(renderer->Renderer(), &RenderSettings::planes, 47);
        renderer->Draw();
        EXPECT_EQ(Picture(48).rgba, jittered.rgba) << "the same offsets in every frame";
        harness::Set(renderer->Renderer(), &RenderSettings::jitter, false);
        EXPECT_EQ(Picture(48).rgba, plain.rgba);
        if (::testing::Test::HasFailure())
        {
            plain.SavePng(std::string(HALCOSA_BINARY_DIR) + "/jitter_plain.png");
            jittered.SavePng(std::string(HALCOSA_BINARY_DIR) + "/jitter_on.png");
        }
    }
}

// 512 planes that each add a third of an 8-bit step: blended in the window every one rounds
// away and the volume stays black; blended in the float buffer they add up to a clear grey.
TEST_F(PictureQuality, FloatBufferKeepsWhatManyFaintPlanesAdd)
{
    Load(Ramp, FAINT_PLOT);
    ASSERT_TRUE(renderer->Renderer().Capabilities().highPrecision);
    harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, false);
    const harness::Pixels window = Picture(512);
    harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, true);
    const harness::Pixels precise = Picture(512);
    const uint8_t* inWindow = window.At(WIDTH / 2, HEIGHT / 2);
    const uint8_t* inFloat = precise.At(WIDTH / 2, HEIGHT / 2);
    std::cout << "centre: window " << int(inWindow[0]) << ", float buffer " << int(inFloat[0])
              << std::endl;
    EXPECT_LE(inWindow[0], 2);
    EXPECT_GE(inFloat[0], 40);
}

// Cropping x to its lower half gives the picture of the low block alone, to the pixel: the
// high block is hidden wholly, nothing of the low one. The box's outline shows after a change
// and goes once its time is over; Reset gives back the uncropped picture exactly.
TEST_F(PictureQuality, CropHidesWhatLiesOutsideItAndNothingInside)
{
    Load(LowBlock, BLOCKS_PLOT);
    const harness::Pixels lowAlone = Picture(256);
    Load(Blocks, BLOCKS_PLOT);
    const harness::Pixels whole = Picture(256);
    const auto differing = [](const harness::Pixels& a, const harness::Pixels& b)
    {
        int count = 0;
        for (size_t i = 0; i < a.rgba.size(); i += 4)
            count += std::abs(a.rgba[i] - b.rgba[i]) > 2 ||
                     std::abs(a.rgba[i + 1] - b.rgba[i + 1]) > 2 ||
                     std::abs(a.rgba[i + 2] - b.rgba[i + 2]) > 2;
        return count;
    };
    ASSERT_GT(differing(whole, lowAlone), 2000) << "the high block shows";

    CropRange lowerX;
    lowerX.max[0] = 0.5f;
    harness::Tune(renderer->Renderer(), [&](RendererTuning& t) { t.cropOutlineSeconds = 1000.0; });
    harness::Set(renderer->Renderer(), &RenderSettings::crop, lowerX);
    const harness::Pixels outlined = Picture(256);
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().outlineShown);
    EXPECT_GT(CountColour(outlined, CROP_OUTLINE_COLOR, 2), 50) << "the outline shows";

    harness::Tune(renderer->Renderer(), [&](RendererTuning& t) { t.cropOutlineSeconds = 0.0; });
    harness::Set(renderer->Renderer(), &RenderSettings::crop, lowerX);
    const harness::Pixels cropped = Picture(256);
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().outlineShown);
    EXPECT_EQ(CountColour(cropped, CROP_OUTLINE_COLOR, 2), 0);
    EXPECT_EQ(differing(cropped, lowAlone), 0);

    harness::Set(renderer->Renderer(), &RenderSettings::crop, CropRange());
    EXPECT_EQ(Picture(256).rgba, whole.rgba);
    if (::testing::Test::HasFailure())
    {
        whole.SavePng(std::string(HALCOSA_BINARY_DIR) + "/crop_whole.png");
        lowAlone.SavePng(std::string(HALCOSA_BINARY_DIR) + "/crop_low_alone.png");
        cropped.SavePng(std::string(HALCOSA_BINARY_DIR) + "/crop_cropped.png");
        outlined.SavePng(std::string(HALCOSA_BINARY_DIR) + "/crop_outlined.png");
    }
}

// In on-demand mode the outline goes by itself: one more frame follows when its time is over.
TEST_F(PictureQuality, OnDemandFramesDropTheOutlineWhenItsTimeIsOver)
{
    Load(Blocks, BLOCKS_PLOT);
    harness::Set(renderer->Renderer(), &RenderSettings::realTime, false);
    harness::Set(renderer->Renderer(), &RenderSettings::planes, 64);
    CropRange crop;
    crop.min[1] = 0.3f;
    harness::Tune(renderer->Renderer(), [&](RendererTuning& t) { t.cropOutlineSeconds = 0.3; });
    harness::Set(renderer->Renderer(), &RenderSettings::crop, crop);
    renderer->Draw();
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().outlineShown);
    const unsigned swaps = renderer->Renderer().Figures().swaps;
    for (int i = 0; i < 400 && renderer->Renderer().Parts().framePolicy.State().outlineShown; ++i)
    {
        harness::Pump(10);
        renderer->Draw();
    }
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().outlineShown);
    EXPECT_EQ(renderer->Renderer().Figures().swaps, swaps + 1);
    harness::MakeCurrent(renderer);
    EXPECT_EQ(CountColour(harness::ReadFrontBuffer(WIDTH, HEIGHT), CROP_OUTLINE_COLOR, 2), 0);
}

// The main window's crop sliders, dragged with the real mouse: the range follows the slider,
// an end dragged past the other takes it along, and "Reset" brings back the whole data set.
// "Pre-Integration" starts unticked and reaches the view.
TEST(CropSection, SlidersDraggedWithTheMouseCropTheViewAndResetRestores)
{
    MainWindow* window = harness::ShowMainWindow();
    RendererCanvas* renderer = window->GetRenderer();

    auto* preIntegration = dynamic_cast<wxCheckBox*>(window->FindWindow(ID_PRE_INTEGRATION));
    ASSERT_NE(preIntegration, nullptr);
    EXPECT_EQ(preIntegration->GetLabel(), "Pre-Integration");
    EXPECT_FALSE(preIntegration->GetValue());
    harness::SetCheckBox(window, ID_PRE_INTEGRATION, true);
    EXPECT_TRUE(renderer->Renderer().Settings().preIntegration);
    harness::SetCheckBox(window, ID_PRE_INTEGRATION, false);
    EXPECT_FALSE(renderer->Renderer().Settings().preIntegration);

    auto* xMax = dynamic_cast<wxSlider*>(window->FindWindow(ID_CROP_FIRST + 1));
    auto* xMin = dynamic_cast<wxSlider*>(window->FindWindow(ID_CROP_FIRST));
    ASSERT_NE(xMax, nullptr);
    ASSERT_NE(xMin, nullptr);
    EXPECT_EQ(xMax->GetValue(), 100);
    EXPECT_TRUE(renderer->Renderer().Settings().crop.IsWhole());

    // Drag the upper x end from its right end to the slider's middle.
    const wxRect rect = xMax->GetScreenRect();
    const int y = rect.y + rect.height / 2;
    harness::xinput::MoveTo(rect.x + rect.width - 6, y);
    harness::xinput::Press();
    for (int step = 1; step <= 10; ++step)
    {
        harness::xinput::MoveTo(rect.x + rect.width - 6 - step * (rect.width / 2 - 6) / 10, y);
        harness::Pump(20);
    }
    harness::xinput::Release();
    harness::Pump(200);
    const int dragged = xMax->GetValue();
    EXPECT_GT(dragged, 20);
    EXPECT_LT(dragged, 80);
    EXPECT_FLOAT_EQ(renderer->Renderer().Settings().crop.max[0], dragged / 100.0f);

    // The lower end moved beyond the upper one takes it along.
    xMin->SetValue(90);
    wxCommandEvent moved(wxEVT_SLIDER, ID_CROP_FIRST);
    moved.SetInt(90);
    moved.SetEventObject(xMin);
    window->GetEventHandler()->ProcessEvent(moved);
    EXPECT_EQ(xMax->GetValue(), 90);
    EXPECT_FLOAT_EQ(renderer->Renderer().Settings().crop.min[0], 0.9f);
    EXPECT_FLOAT_EQ(renderer->Renderer().Settings().crop.max[0], 0.9f);

    harness::PressButton(window, ID_RESET_CROP);
    EXPECT_TRUE(renderer->Renderer().Settings().crop.IsWhole());
    EXPECT_EQ(xMin->GetValue(), 0);
    EXPECT_EQ(xMax->GetValue(), 100);

    window->Close(true);
    harness::Pump(100);
}
