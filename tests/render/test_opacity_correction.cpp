// Opacity correction on the canvas: the transfer-function texture corrected for the planes
// drawn, and pictures at 64 and 512 planes that agree with it on and differ without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/sizer.h>

#include "Harness.h"
#include "RendererCanvas.h"
#include "TransferFunctionWidget.h"

namespace
{

const int WIDTH = 640;
const int HEIGHT = 480;
const int SIDE = 64;

// A ball of soft tissue around a denser core, with a ripple: smooth at the scale of a sample,
// so that 64 planes sample it as well as 512 do.
std::string BallSamples()
{
    std::string raw(SIDE * SIDE * SIDE, '\0');
    const float centre = (SIDE - 1) / 2.0f;
    for (int z = 0; z < SIDE; ++z)
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x)
            {
                const float dx = (x - centre) / centre, dy = (y - centre) / centre,
                            dz = (z - centre) / centre;
                const float r = std::sqrt(dx * dx + dy * dy + dz * dz);
                float v = 0.0f;
                if (r < 0.95f)
                    v = 90.0f + 25.0f * std::sin(6.0f * dx) * std::cos(5.0f * dy);
                if (r < 0.5f)
                    v = 200.0f + 40.0f * (0.5f - r);
                raw[x + SIDE * (y + SIDE * z)] = static_cast<char>(static_cast<uint8_t>(v));
            }
    return raw;
}

// Translucent tissue, a more opaque core, air hidden: opacities made for 256 planes.
const char* const PLOT = "r 2\n0 0.9\n255 1\n"
                         "g 2\n0 0.6\n255 0.9\n"
                         "b 2\n0 0.4\n255 0.8\n"
                         "a 5\n0 0\n40 0\n60 0.02\n180 0.03\n255 0.2\n";

// How far two pictures are apart, over the pixels where either shows something.
struct Difference
{
    double mean = 0.0;   // grey levels, averaged over channels and pixels
    int largest = 0;     // grey levels
    double over3 = 0.0;  // share of pixels with a channel more than 3 levels apart
    int pixels = 0;
};

Difference Compare(const harness::Pixels& a, const harness::Pixels& b)
{
    Difference d;
    long sum = 0;
    int over3 = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
    {
        if (a.rgba[i] + a.rgba[i + 1] + a.rgba[i + 2] + b.rgba[i] + b.rgba[i + 1] + b.rgba[i + 2] ==
            0)
            continue;
        ++d.pixels;
        int largest = 0;
        for (int c = 0; c < 3; ++c)
        {
            const int diff = std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
            sum += diff;
            largest = std::max(largest, diff);
        }
        d.largest = std::max(d.largest, largest);
        over3 += largest > 3;
    }
    if (d.pixels > 0)
    {
        d.mean = double(sum) / (3.0 * d.pixels);
        d.over3 = double(over3) / d.pixels;
    }
    return d;
}

std::string Describe(const Difference& d)
{
    return "mean " + std::to_string(d.mean) + " grey levels, largest " + std::to_string(d.largest) +
           ", " + std::to_string(100.0 * d.over3) + "% of " + std::to_string(d.pixels) +
           " pixels more than 3 apart";
}

}  // namespace

class OpacityCorrection : public ::testing::Test
{
protected:
    harness::CanvasFrame canvas;
    RendererCanvas* renderer = nullptr;
    TransferFunctionWidget* panel = nullptr;

    void SetUp() override
    {
        const std::string dir = harness::TempDir() + "/";
        harness::WriteFile(dir + "ball.raw", BallSamples());
        harness::WriteFile(dir + "ball.vt", "1\n64 64 64 1\nRAW ball.raw\n");
        harness::WriteFile(dir + "ball.plot", PLOT);
        canvas.Open("Opacity correction", WIDTH, HEIGHT);
        renderer = canvas.renderer;
        panel = canvas.panel;
        ASSERT_TRUE(renderer->LoadDataSet("ball.vt", dir, nullptr));
        LoadTransferFunction(panel->GetPlot()->GetDocument(), (dir + "ball.plot").c_str());
        // Frames drawn here are full-quality ones: the plot's notification is no drag.
        harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
        // Near enough for the ball to fill much of the picture.
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.m_wheelRotation = 120;
        wheel.m_wheelDelta = 120;
        renderer->Renderer().SetFrameTime(1.0f / 30.0f);
        for (int notch = 0; notch < 2; ++notch)
            renderer->GetEventHandler()->ProcessEvent(wheel);
    }

    void TearDown() override { canvas.Close(); }

    harness::Pixels Picture(int planes)
    {
        harness::Set(renderer->Renderer(), &RenderSettings::planes, planes);
        renderer->Draw();
        harness::MakeCurrent(renderer);
        return harness::ReadFrontBuffer(WIDTH, HEIGHT);
    }

    std::vector<float> Texels()
    {
        harness::MakeCurrent(renderer);
        std::vector<float> texels(256 * 4);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_1D, renderer->Renderer().Parts().transfer.GetTextureName());
        glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_FLOAT, texels.data());
        glBindTexture(GL_TEXTURE_1D, 0);
        return texels;
    }
};

TEST_F(OpacityCorrection, TextureHoldsTheOpacitiesCorrectedForThePlanesDrawn)
{
    EXPECT_FALSE(renderer->Renderer().Settings().opacityCorrection) << "off by default";
    const float* table = renderer->Renderer().Parts().transfer.GetTable();
    ASSERT_NE(table, nullptr);
    const struct
    {
        bool correction;
        int planes;
        float exponent;
    } rows[] = {{false, 64, 1.0f}, {true, 64, 4.0f},   {true, 512, 0.5f},
                {true, 256, 1.0f}, {true, 100, 2.56f}, {false, 512, 1.0f}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message()
                     << (row.correction ? "on" : "off") << ", " << row.planes << " planes");
        harness::Set(renderer->Renderer(), &RenderSettings::opacityCorrection, row.correction);
        Picture(row.planes);
        const std::vector<float> texels = Texels();
        for (int i : {0, 40, 50, 60, 120, 200, 255})
        {
            const double expected = 1.0 - std::pow(1.0 - table[4 * i + 3], double(row.exponent));
            EXPECT_NEAR(texels[4 * i + 3], expected, 0.6 / 255) << "entry " << i;
            EXPECT_NEAR(texels[4 * i + 0], table[4 * i + 0], 0.6 / 255) << "red " << i;
        }
        EXPECT_EQ(texels[3], 0.0f) << "hidden values stay hidden";
    }
}

// With the correction the picture keeps its look from 64 to 512 planes apart from sampling
// detail; without it the 64-plane picture is far more transparent. At the reference count of
// 256 planes the correction changes nothing.
TEST_F(OpacityCorrection, PicturesAt64And512PlanesAgree)
{
    ASSERT_TRUE(renderer->Renderer().Capabilities().highPrecision);
    harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, true);
    harness::Set(renderer->Renderer(), &RenderSettings::opacityCorrection, false);
    const Difference uncorrected = Compare(Picture(64), Picture(512));
    const harness::Pixels reference = Picture(256);
    harness::Set(renderer->Renderer(), &RenderSettings::opacityCorrection, true);
    const harness::Pixels at64 = Picture(64);
    const harness::Pixels at512 = Picture(512);
    const Difference corrected = Compare(at64, at512);
    EXPECT_EQ(Compare(Picture(256), reference).largest, 0) << "exponent 1 at 256 planes";

    std::cout << "64 against 512 planes, corrected: " << Describe(corrected) << "\n"
              << "64 against 512 planes, uncorrected: " << Describe(uncorrected) << std::endl;
    RecordProperty("corrected_mean_grey_levels", std::to_string(corrected.mean));
    RecordProperty("corrected_share_over_3", std::to_string(corrected.over3));
    RecordProperty("uncorrected_mean_grey_levels", std::to_string(uncorrected.mean));

    ASSERT_GT(corrected.pixels, 20000) << "the ball fills a good part of the picture";
    // Front to back, the planes are composited in 32-bit floats.
    EXPECT_EQ(renderer->Renderer().Parts().blendingFormat, GLenum(GL_RGBA32F))
        << "in the window's 8 bits, 512 faint planes come out darker and banded";
    // Measured here: a mean of 1.5 grey levels, 15% of the pixels more than 3 apart, against
    // a mean of 31 without the correction.
    EXPECT_LT(corrected.mean, 2.5) << Describe(corrected);
    EXPECT_LT(corrected.over3, 0.3) << Describe(corrected);
    EXPECT_GT(uncorrected.mean, 8.0 * corrected.mean) << Describe(uncorrected);
    if (::testing::Test::HasFailure())
    {
        at64.SavePng(std::string(HALCOSA_BINARY_DIR) + "/opacity_64.png");
        at512.SavePng(std::string(HALCOSA_BINARY_DIR) + "/opacity_512.png");
    }
}

// "High Precision" off blends straight into the window's 8 bits per channel: there the faint
// planes of 512 lose what rounds away, and the corrected picture drifts from the 64-plane one
// it matches when blended in the float buffer. Both ways the switch reaches the pixels, and
// switching back gives the float picture again exactly.
TEST_F(OpacityCorrection, HighPrecisionSwitchesBetweenTheFloatBufferAndTheWindow)
{
    ASSERT_TRUE(renderer->Renderer().Capabilities().highPrecision);
    harness::Set(renderer->Renderer(), &RenderSettings::opacityCorrection, true);
    harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, true);
    EXPECT_EQ(renderer->Renderer().Parts().blendingFormat, GLenum(GL_RGBA16F));
    const harness::Pixels at64 = Picture(64);
    const harness::Pixels precise512 = Picture(512);

    harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, false);
    EXPECT_FALSE(renderer->Renderer().Settings().highPrecision);
    EXPECT_EQ(renderer->Renderer().Parts().blendingFormat, GLenum(0));
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed);
    const harness::Pixels window512 = Picture(512);
    const Difference precise = Compare(at64, precise512);
    const Difference window = Compare(at64, window512);
    std::cout << "64 against 512 planes, corrected, float buffer: " << Describe(precise) << "\n"
              << "64 against 512 planes, corrected, window's 8 bits: " << Describe(window)
              << std::endl;
    EXPECT_GT(Compare(precise512, window512).largest, 3) << "the 8-bit picture is another one";
    EXPECT_GT(window.mean, 2.0 * precise.mean) << Describe(window);

    harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, true);
    EXPECT_EQ(Compare(Picture(512), precise512).largest, 0);
}
