// Front-to-back compositing read back against back-to-front blending: a phantom with an opaque
// wall in front of fine structure gives the same picture within one level per channel, in the
// settings it combines with, while the slices behind the wall are not let through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Harness.h"
#include "RendererCanvas.h"
#include "TransferFunctionWidget.h"

namespace
{

const int WIDTH = 480;
const int HEIGHT = 360;
const int SIDE = 96;

// A 96^3 block: fine waves of 100..200 in the back two thirds and, covering the left 70 % of
// the view, a wall of 255 in the front sixth, towards the viewer at the end frontHigh says.
std::string WallPhantom(bool frontHigh)
{
    std::string raw(static_cast<size_t>(SIDE) * SIDE * SIDE, '\0');
    for (int z = 0; z < SIDE; ++z)
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x)
            {
                const int depth = frontHigh ? SIDE - 1 - z : z;  // 0 nearest the viewer
                float v = 0.0f;
                if (depth >= 32 && depth < 88)
                    v = 150.0f + 50.0f * std::sin(0.9f * x) * std::sin(0.7f * y + 0.5f * z);
                if (depth >= 6 && depth < 22 && x < 0.7f * SIDE)
                    v = 255.0f;
                raw[x + static_cast<size_t>(SIDE) * (y + static_cast<size_t>(SIDE) * z)] =
                    static_cast<char>(static_cast<uint8_t>(v));
            }
    return raw;
}

// Coloured by value; the waves translucent, the wall opaque after a few slices.
const char* const WALL_PLOT = "r 3\n0 0.2\n150 0.9\n255 1\n"
                              "g 3\n0 0.7\n150 0.5\n255 0.8\n"
                              "b 3\n0 1\n150 0.2\n255 0.6\n"
                              "a 5\n0 0\n90 0\n100 0.05\n200 0.2\n255 0.5\n";

int LargestDifference(const harness::Pixels& a, const harness::Pixels& b)
{
    int largest = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
    return largest;
}

int LitPixels(const harness::Pixels& p)
{
    int count = 0;
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        count += p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2] > 30;
    return count;
}

}  // namespace

class FrontToBack : public ::testing::Test
{
protected:
    harness::CanvasFrame canvas;
    RendererCanvas* renderer = nullptr;
    std::string dir;

    void SetUp() override
    {
        dir = harness::TempDir() + "/";
        canvas.Open("Front to back", WIDTH, HEIGHT);
        renderer = canvas.renderer;
        renderer->Renderer().SetFrameTime(1.0f / 30.0f);
        harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
        harness::Tune(renderer->Renderer(), [&](RendererTuning& t) { t.countingFragments = true; });
        // The crop box's outline, shown for a while after a change, would differ by the clock.
        harness::Tune(renderer->Renderer(), [&](RendererTuning& t) { t.cropOutlineSeconds = 0.0; });
        // The eye lies on the side the view direction comes from.
        const bool frontHigh = renderer->Renderer().Parts().camera.GetViewDirection().z < 0.0f;
        harness::WriteFile(dir + "wall.raw", WallPhantom(frontHigh));
        harness::WriteFile(dir + "wall.vt", "1\n96 96 96 1\nRAW wall.raw\n");
        ASSERT_TRUE(renderer->LoadDataSet("wall.vt", dir, nullptr));
        harness::WriteFile(dir + "wall.plot", WALL_PLOT);
        harness::ModalRecorder boxes;
        LoadTransferFunction(canvas.panel->GetPlot()->GetDocument(), (dir + "wall.plot").c_str());
        ASSERT_TRUE(boxes.Records().empty());
    }

    void TearDown() override { canvas.Close(); }

    struct Frame
    {
        harness::Pixels pixels;
        uint64_t fragments = 0;
        bool frontToBack = false;
    };

    Frame Draw(bool frontToBack, bool terminate)
    {
        harness::Composite(renderer->Renderer(), frontToBack, terminate);
        renderer->Draw();
        harness::MakeCurrent(renderer);
        return {harness::ReadFrontBuffer(WIDTH, HEIGHT), renderer->Renderer().Figures().fragments,
                renderer->Renderer().Figures().frontToBack};
    }
};

TEST_F(FrontToBack, SamePictureAsBackToFrontWithTheHiddenSlicesLeftOut)
{
    const struct
    {
        const char* name;
        int planes;
        bool preIntegration, opacityCorrection, crop;
        Color background;
    } cases[] = {
        {"256 planes", 256, false, false, false, BLACK},
        {"512 planes on grey", 512, false, false, false, Color(0.5f, 0.5f, 0.5f, 1.0f)},
        {"pre-integrated, 320 planes", 320, true, false, false, BLACK},
        {"opacity correction, 100 planes", 100, false, true, false, Color(0.2f, 0.3f, 1, 1)},
        {"cropped, 300 planes", 300, false, false, true, BLACK},
        {"3 planes", 3, false, false, false, Color(0.6f, 0.6f, 0.6f, 1.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        harness::Set(renderer->Renderer(), &RenderSettings::planes, c.planes);
        harness::Set(renderer->Renderer(), &RenderSettings::preIntegration, c.preIntegration);
        harness::Set(renderer->Renderer(), &RenderSettings::opacityCorrection, c.opacityCorrection);
        harness::Set(renderer->Renderer(), &RenderSettings::background, c.background);
        CropRange crop;
        if (c.crop)
        {
            crop.min[0] = 0.1f;
            crop.max[1] = 0.8f;
        }
        harness::Set(renderer->Renderer(), &RenderSettings::crop, crop);

        const Frame back = Draw(false, false);
        const Frame all = Draw(true, false);
        const Frame terminated = Draw(true, true);
        EXPECT_FALSE(back.frontToBack);
        EXPECT_TRUE(terminated.frontToBack);
        EXPECT_GT(LitPixels(back.pixels), WIDTH * HEIGHT / 20) << "the phantom shows";
        EXPECT_LE(LargestDifference(back.pixels, all.pixels), 1);
        EXPECT_LE(LargestDifference(back.pixels, terminated.pixels), 1);
        if (LargestDifference(back.pixels, terminated.pixels) > 1)
        {
            const std::string base = std::string(HALCOSA_BINARY_DIR) + "/front_to_back_";
            back.pixels.SavePng(base + "back.png");
            all.pixels.SavePng(base + "all.png");
            terminated.pixels.SavePng(base + "terminated.png");
        }
        // Through every plane both orders let the same fragments through; with termination
        // the slices behind the wall (most of the phantom's depth) are left out once a marking
        // lies between them and the wall.
        EXPECT_EQ(all.fragments, back.fragments);
        if (c.planes >= 2 * FRONT_TO_BACK_PLANES_PER_MARK)
        {
            EXPECT_LT(terminated.fragments, back.fragments * 6 / 10);
        }
    }
}

TEST_F(FrontToBack, MarkingsClippedToTheWindowWhereTheVolumeOverflowsIt)
{
    harness::Set(renderer->Renderer(), &RenderSettings::planes, 512);
    // Most of the way to the closest distance: the volume overflows the view, while the near
    // plane still leaves the wall whole.
    Camera camera = renderer->Renderer().Parts().camera;
    const float distance = Length(camera.GetPosition() - camera.GetTarget());
    camera.Zoom(0.7f * (distance - camera.GetMinDistance()));
    renderer->Renderer().SetCamera(camera);
    const Frame back = Draw(false, false);
    const Frame terminated = Draw(true, true);
    EXPECT_GT(LitPixels(back.pixels), WIDTH * HEIGHT / 2) << "the phantom fills the view";
    EXPECT_LE(LargestDifference(back.pixels, terminated.pixels), 1);
    EXPECT_LT(terminated.fragments, back.fragments * 6 / 10);
}

TEST_F(FrontToBack, WindowBlendingStaysBackToFront)
{
    harness::Set(renderer->Renderer(), &RenderSettings::planes, 128);
    const Frame precise = Draw(true, true);
    EXPECT_TRUE(precise.frontToBack);
    // Blended in the window's 8 bits the frame keeps the old order (and its rounding).
    harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, false);
    const Frame window = Draw(true, true);
    EXPECT_FALSE(window.frontToBack);
    harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, true);

    // An image of another size is blended front to back in its own buffer, as the view is.
    std::vector<uint8_t> rgb;
    wxString error;
    ASSERT_TRUE(renderer->DrawImage(2 * WIDTH, 2 * HEIGHT, 2.0f, &rgb, &error)) << error;
    EXPECT_TRUE(renderer->Renderer().Figures().frontToBack);
}
