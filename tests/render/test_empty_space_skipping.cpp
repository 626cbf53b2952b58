// Empty-space skipping on the canvas: the pictures with and without it read back pixel for
// pixel, for cubic and flat data sets, several views, plane counts and transfer functions; the
// box follows the transfer function and leaves out what it hides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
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

// A head-like blob off the centre of a w x h x d block: a shell of values 70..110 around a core
// of 150..230, in air of noise 0..24.
std::string HeadLikeSamples(int w, int h, int d)
{
    std::string raw(static_cast<size_t>(w) * h * d, '\0');
    uint32_t noise = 2024;
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const float dx = (x - 0.42f * w) / (0.3f * w), dy = (y - 0.55f * h) / (0.35f * h),
                            dz = (z - 0.5f * d) / (0.32f * d);
                const float r = std::sqrt(dx * dx + dy * dy + dz * dz);
                noise = noise * 1664525u + 1013904223u;
                float v = static_cast<float>(noise >> 27);  // 0..31, mostly under 25
                v = std::min(v, 24.0f);
                if (r < 1.0f)
                    v = 70.0f + 40.0f * std::sin(9.0f * dx + 4.0f * dz) * std::sin(7.0f * dy);
                if (r < 0.6f)
                    v = 150.0f + 80.0f * (0.6f - r) / 0.6f;
                raw[x + static_cast<size_t>(w) * (y + static_cast<size_t>(h) * z)] =
                    static_cast<char>(static_cast<uint8_t>(std::max(v, 0.0f)));
            }
    return raw;
}

// Air hidden; shell translucent; core more opaque.
const char* const HIDE_AIR = "r 3\n0 0.8\n100 0.9\n255 1\n"
                             "g 3\n0 0.5\n100 0.6\n255 0.9\n"
                             "b 3\n0 0.4\n100 0.5\n255 0.8\n"
                             "a 5\n0 0\n30 0\n40 0.05\n140 0.1\n255 0.6\n";
// Only the core.
const char* const CORE_ONLY = "r 2\n0 1\n255 1\ng 2\n0 1\n255 1\nb 2\n0 1\n255 1\n"
                              "a 4\n0 0\n140 0\n150 0.3\n255 0.6\n";
// Everything, air included: nothing to skip.
const char* const SHOW_ALL = "r 2\n0 1\n255 1\ng 2\n0 1\n255 1\nb 2\n0 1\n255 1\n"
                             "a 2\n0 0.01\n255 0.4\n";

int DifferingPixels(const harness::Pixels& a, const harness::Pixels& b)
{
    int count = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        if (a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] ||
            a.rgba[i + 2] != b.rgba[i + 2])
            ++count;
    return count;
}

int LitPixels(const harness::Pixels& p)
{
    int count = 0;
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        count += p.rgba[i] + p.rgba[i + 1] + p.rgba[i + 2] > 0;
    return count;
}

double Volume(const ClipBox& b)
{
    return b.IsEmpty()
               ? 0.0
               : double(b.upper.x - b.lower.x) * (b.upper.y - b.lower.y) * (b.upper.z - b.lower.z);
}

}  // namespace

class EmptySpaceSkipping : public ::testing::Test
{
protected:
    harness::CanvasFrame canvas;
    RendererCanvas* renderer = nullptr;
    TransferFunctionWidget* panel = nullptr;
    std::string dir;

    void SetUp() override
    {
        dir = harness::TempDir() + "/";
        canvas.Open("Empty-space skipping", WIDTH, HEIGHT);
        renderer = canvas.renderer;
        panel = canvas.panel;
        renderer->Renderer().SetFrameTime(1.0f / 30.0f);
    }

    void TearDown() override { canvas.Close(); }

    void Load(int w, int h, int d)
    {
        harness::WriteFile(dir + "head.raw", HeadLikeSamples(w, h, d));
        harness::WriteFile(dir + "head.vt", "1\n" + std::to_string(w) + " " + std::to_string(h) +
                                                " " + std::to_string(d) + " 1\nRAW head.raw\n");
        ASSERT_TRUE(renderer->LoadDataSet("head.vt", dir, nullptr));
    }

    void UsePlot(const char* text)
    {
        harness::WriteFile(dir + "use.plot", text);
        harness::ModalRecorder boxes;
        LoadTransferFunction(panel->GetPlot()->GetDocument(), (dir + "use.plot").c_str());
        ASSERT_TRUE(boxes.Records().empty());
    }

    void Key(int code)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(renderer);
        renderer->GetEventHandler()->ProcessEvent(event);
    }

    harness::Pixels Picture(bool skipping)
    {
        harness::Set(renderer->Renderer(), &RenderSettings::emptySpaceSkipping, skipping);
        renderer->Draw();
        harness::MakeCurrent(renderer);
        return harness::ReadFrontBuffer(WIDTH, HEIGHT);
    }

    // Draws the view with and without skipping and expects the same pixels; returns how many
    // triangles skipping left out.
    int ExpectSamePicture(const std::string& what)
    {
        const harness::Pixels without = Picture(false);
        const int allTriangles = renderer->Renderer().Parts().cube.GetTriangleCount();
        const harness::Pixels with = Picture(true);
        const int differing = DifferingPixels(with, without);
        EXPECT_EQ(differing, 0) << what;
        EXPECT_GT(LitPixels(with), 500) << what << ": the volume shows";
        if (differing != 0)
        {
            const std::string base = std::string(HALCOSA_BINARY_DIR) + "/skipping_";
            with.SavePng(base + "with.png");
            without.SavePng(base + "without.png");
        }
        return allTriangles - renderer->Renderer().Parts().cube.GetTriangleCount();
    }

    // The views a user turns to: the start-up view, closer, turned and tilted.
    const std::vector<std::pair<const char*, std::vector<int>>>& Views() const
    {
        static const std::vector<std::pair<const char*, std::vector<int>>> views = {
            {"start-up view", {}},
            {"closer", {'Z', 'Z', 'Z'}},
            {"turned", {'D', 'D', 'D', 'D'}},
            {"tilted", {'W', 'W', 'W', 'A', 'A'}},
            {"from behind, below",
             {'D', 'D', 'D', 'D', 'D', 'D', 'D', 'D', 'D', 'D', 'S', 'S', 'S', 'S', 'S', 'X', 'X'}},
        };
        return views;
    }
};

TEST_F(EmptySpaceSkipping, ChangesNoPixelInAnyViewPlaneCountOrDataSetShape)
{
    const struct
    {
        const char* name;
        int w, h, d;
    } shapes[] = {{"cubic, 96^3", 96, 96, 96}, {"flat, 112 x 80 x 40", 112, 80, 40}};
    for (const auto& shape : shapes)
    {
        SCOPED_TRACE(shape.name);
        Load(shape.w, shape.h, shape.d);
        UsePlot(HIDE_AIR);
        const ClipBox box = renderer->Renderer().Parts().visibleBox;
        EXPECT_LT(Volume(box), 0.6 * Volume(WholeCube())) << "the air is left out";
        // Frames here are full-quality ones; interactive frames come last.
        harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
        for (const auto& view : Views())
        {
            for (int key : view.second)
                Key(key);
            for (const int planes : {1, 57, 256, 512})
            {
                harness::Set(renderer->Renderer(), &RenderSettings::planes, planes);
                const int skipped = ExpectSamePicture(std::string(view.first) + ", " +
                                                      std::to_string(planes) + " planes");
                if (planes >= 57)
                {
                    EXPECT_GT(skipped, 0) << view.first << ", " << planes << " planes";
                }
            }
        }
        // Corrected opacities and interactive frames skip alike.
        harness::Set(renderer->Renderer(), &RenderSettings::opacityCorrection, true);
        harness::Set(renderer->Renderer(), &RenderSettings::planes, 300);
        ExpectSamePicture("opacity correction on");
        // Pre-integrated slices also sample half a spacing beyond their bricks.
        harness::Set(renderer->Renderer(), &RenderSettings::preIntegration, true);
        for (const int planes : {40, 300})
        {
            harness::Set(renderer->Renderer(), &RenderSettings::planes, planes);
            ExpectSamePicture("pre-integration, " + std::to_string(planes) + " planes");
        }
        harness::Set(renderer->Renderer(), &RenderSettings::opacityCorrection, false);
        harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, true);
        harness::Tune(renderer->Renderer(), [&](RendererTuning& t) { t.frameBudget = 1e-9; });
        Key('D');
        ExpectSamePicture("interactive frame");
        EXPECT_EQ(renderer->Renderer().Figures().planes, DetailControl::MIN_PLANES);
        harness::Tune(renderer->Renderer(),
                      [&](RendererTuning& t) { t.frameBudget = DetailControl::DEFAULT_BUDGET; });
        harness::Set(renderer->Renderer(), &RenderSettings::preIntegration, false);
    }
}

TEST_F(EmptySpaceSkipping, BoxFollowsTheTransferFunction)
{
    Load(96, 96, 96);
    EXPECT_FALSE(renderer->Renderer().Parts().volume.Bricks().IsEmpty());
    EXPECT_EQ(renderer->Renderer().Parts().volume.Bricks().BricksX(), 6u);

    // The default ramp shows the air's noise: every brick shows.
    EXPECT_EQ(renderer->Renderer().Parts().visibleBox, WholeCube());

    UsePlot(HIDE_AIR);
    const ClipBox head = renderer->Renderer().Parts().visibleBox;
    UsePlot(CORE_ONLY);
    const ClipBox core = renderer->Renderer().Parts().visibleBox;
    UsePlot(SHOW_ALL);
    EXPECT_EQ(renderer->Renderer().Parts().visibleBox, WholeCube())
        << "value 0 shows: nothing to skip";
    EXPECT_LT(Volume(core), Volume(head));
    // The core lies inside the head, the head's box inside the cube; the blob sits left of the
    // middle, so the box does too.
    EXPECT_GE(core.lower.x, head.lower.x);
    EXPECT_LE(core.upper.x, head.upper.x);
    EXPECT_LT(head.lower.x + head.upper.x, 0.0f);
    for (const float c : {head.lower.x, head.lower.y, head.lower.z})
        EXPECT_GE(c, -1.0f);

    // Only the core shows: the picture is the same with and without skipping, and a transfer
    // function that hides everything draws nothing at all.
    UsePlot(CORE_ONLY);
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    harness::Set(renderer->Renderer(), &RenderSettings::planes, 200);
    ExpectSamePicture("core only");
    UsePlot("r 2\n0 1\n255 1\ng 2\n0 1\n255 1\nb 2\n0 1\n255 1\na 2\n0 0\n255 0\n");
    EXPECT_TRUE(renderer->Renderer().Parts().visibleBox.IsEmpty());
    const harness::Pixels nothing = Picture(true);
    EXPECT_EQ(LitPixels(nothing), 0);
    EXPECT_EQ(renderer->Renderer().Parts().cube.GetTriangleCount(), 0);
    EXPECT_EQ(DifferingPixels(nothing, Picture(false)), 0);

    // Untextured planes are the whole cube's, whatever the box.
    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, false);
    renderer->Draw();
    EXPECT_FALSE(renderer->Renderer().Parts().cube.HasClipBricks());
    EXPECT_EQ(renderer->Renderer().Parts().cube.GetClipBox(), WholeCube());
}

// The sample head with its own transfer function, when the build has made it.
TEST_F(EmptySpaceSkipping, ChangesNoPixelOfTheSampleHead)
{
    const std::string dataSets = std::string(HALCOSA_SOURCE_DIR) + "/DataSets/";
    FILE* raw = std::fopen((dataSets + "head.raw").c_str(), "rb");
    if (!raw)
        GTEST_SKIP() << "DataSets/head.raw is made by the build's DataSets target";
    std::fclose(raw);
    ASSERT_TRUE(renderer->LoadDataSet("head.vt", dataSets, nullptr));
    LoadTransferFunction(panel->GetPlot()->GetDocument(), (dataSets + "head.plot").c_str());
    EXPECT_LT(Volume(renderer->Renderer().Parts().visibleBox), 0.7 * Volume(WholeCube()));
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    harness::Set(renderer->Renderer(), &RenderSettings::planes, 512);
    for (const int key : {0, int('Z'), int('D')})
    {
        if (key != 0)
        {
            Key(key);
            Key(key);
        }
        ExpectSamePicture(key == 0 ? "start-up view" : std::string("after ") + char(key));
    }
}

// Data sets that are not 8-bit and not of equal spacing: the bricks hold the mapped values that
// the texture holds, and their boxes lie where the data set's box puts the data in the cube.
// The CT sample (int16 in Hounsfield units, 1 x 1 x 1.5 mm) with its transfer function, and a
// flat MetaImage blob of int16 values with spacing 1 x 2 x 3.
TEST_F(EmptySpaceSkipping, ChangesNoPixelOfMappedDataSetsWithUnequalSpacing)
{
    const int w = 96, h = 64, d = 40;
    const std::string samples = HeadLikeSamples(w, h, d);
    std::string shorts(samples.size() * 2, '\0');
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // Little-endian int16: 10 x the 8-bit value - 1000, so the range maps back onto 0..255.
        const int16_t v = static_cast<int16_t>(10 * static_cast<uint8_t>(samples[i]) - 1000);
        shorts[2 * i] = static_cast<char>(v & 0xff);
        shorts[2 * i + 1] = static_cast<char>((v >> 8) & 0xff);
    }
    // Pin the range to -1000 .. 1550 so that the mapping is exact: 0 and 255 both occur.
    shorts[0] = static_cast<char>(-1000 & 0xff);
    shorts[1] = static_cast<char>((-1000 >> 8) & 0xff);
    shorts[2] = static_cast<char>(1550 & 0xff);
    shorts[3] = static_cast<char>((1550 >> 8) & 0xff);
    harness::WriteFile(dir + "blob.raw", shorts);
    harness::WriteFile(dir + "blob.mhd",
                       "ObjectType = Image\nNDims = 3\nDimSize = " + std::to_string(w) + " " +
                           std::to_string(h) + " " + std::to_string(d) +
                           "\nElementSpacing = 1 2 3\nElementType = MET_SHORT\n"
                           "BinaryData = True\nBinaryDataByteOrderMSB = False\n"
                           "ElementDataFile = blob.raw\n");
    harness::WriteFile(dir + "blob.plot", HIDE_AIR);

    const std::string samplesDir = std::string(HALCOSA_SOURCE_DIR) + "/DataSets/";
    const struct
    {
        const char* name;
        std::string folder, file, plot;
    } rows[] = {
        {"the CT sample", samplesDir, "ct_head.nii.gz", samplesDir + "ct_head.plot"},
        {"an int16 MetaImage of spacing 1 x 2 x 3", dir, "blob.mhd", dir + "blob.plot"},
    };
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        VolumeInfo info;
        ASSERT_TRUE(renderer->LoadDataSet(row.file, row.folder, &info));
        EXPECT_TRUE(info.mapped);
        const VolumeBox& place = renderer->Renderer().Parts().volume.Box();
        EXPECT_LT(std::min({place.max[0] - place.min[0], place.max[1] - place.min[1],
                            place.max[2] - place.min[2]}),
                  1.95f)
            << "the data set does not fill the cube";
        LoadTransferFunction(panel->GetPlot()->GetDocument(), row.plot.c_str());
        const ClipBox box = renderer->Renderer().Parts().visibleBox;
        EXPECT_LT(Volume(box), Volume(WholeCube())) << "the air is left out";
        // Within the data set's box, give or take the one sample beyond its faces.
        const float lower[3] = {box.lower.x, box.lower.y, box.lower.z};
        const float upper[3] = {box.upper.x, box.upper.y, box.upper.z};
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_GE(lower[a], place.min[a] - 0.1f) << "axis " << a;
            EXPECT_LE(upper[a], place.max[a] + 0.1f) << "axis " << a;
        }
        for (const auto& view : Views())
        {
            for (int key : view.second)
                Key(key);
            for (const int planes : {64, 333})
            {
                harness::Set(renderer->Renderer(), &RenderSettings::planes, planes);
                const int skipped = ExpectSamePicture(std::string(view.first) + ", " +
                                                      std::to_string(planes) + " planes");
                EXPECT_GT(skipped, 0) << view.first << ", " << planes << " planes";
            }
        }
    }
}
