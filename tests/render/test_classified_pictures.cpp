// Classification by gradient magnitude and widgets on real pictures: a gradient curve, a widget
// on a boundary's arch and the neutral classification, each drawn offscreen and read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Harness.h"
#include "RenderOptions.h"
#include "RendererCanvas.h"
#include "TransferFunctionWidget.h"

namespace
{

const int WIDTH = 320;
const int HEIGHT = 240;
const int SIDE = 32;

std::string Samples(const std::function<uint8_t(int, int, int)>& value)
{
    std::string raw(SIDE * SIDE * SIDE, '\0');
    for (int z = 0; z < SIDE; ++z)
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x)
                raw[x + SIDE * (y + SIDE * z)] = static_cast<char>(value(x, y, z));
    return raw;
}

// A block of one value (200) in the middle, 0 around it.
uint8_t Block(int x, int y, int z)
{
    const auto inside = [](int i) { return i >= 4 && i < 28; };
    return inside(x) && inside(y) && inside(z) ? 200 : 0;
}

// Two materials side by side: 80 for x below 14, 200 from 18 on, a ramp between.
uint8_t TwoMaterials(int x, int, int)
{
    if (x < 14)
        return 80;
    if (x >= 18)
        return 200;
    return static_cast<uint8_t>(80 + (x - 13) * 24);
}

std::string Plot(float rgb, const std::string& alphaPoints, int alphaCount)
{
    std::string text;
    for (const char* name : {"r", "g", "b"})
        text += std::string(name) + " 2\n0 " + std::to_string(rgb) + "\n255 " +
                std::to_string(rgb) + "\n";
    return text + "a " + std::to_string(alphaCount) + "\n" + alphaPoints;
}

// Mean green (0..1) over a rectangle of the picture, rows from the top.
double MeanGreen(const std::vector<uint8_t>& rgb, int x0, int y0, int x1, int y1)
{
    double sum = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += rgb[3 * (y * WIDTH + x) + 1] / 255.0;
    return sum / ((x1 - x0) * (y1 - y0));
}

int RedPixels(const std::vector<uint8_t>& rgb, int x0, int x1)
{
    int count = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = x0; x < x1; ++x)
            count += rgb[3 * (y * WIDTH + x)] > 40 ? 1 : 0;
    return count;
}

}  // namespace

class ClassificationPictures : public ::testing::Test
{
protected:
    harness::CanvasFrame canvas;
    RendererCanvas* renderer = nullptr;
    TransferFunctionWidget* panel = nullptr;
    std::string dir;

    void SetUp() override
    {
        dir = harness::TempDir() + "/";
        canvas.Open("Classification", WIDTH, HEIGHT);
        renderer = canvas.renderer;
        panel = canvas.panel;
        harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
        harness::Set(renderer->Renderer(), &RenderSettings::planes, 256);
    }

    void TearDown() override { canvas.Close(); }

    void Load(const std::string& name, const std::string& raw)
    {
        harness::WriteFile(dir + name + ".raw", raw);
        harness::WriteFile(dir + name + ".vt", "# test\n1\n32 32 32 1\nRAW " + name + ".raw\n");
        VolumeInfo info;
        ASSERT_TRUE(renderer->LoadDataSet(name + ".vt", dir, &info));
        ASSERT_FALSE(renderer->Renderer().Parts().volume.Magnitudes().Empty());
    }

    void UsePlot(const std::string& text)
    {
        harness::WriteFile(dir + "test.plot", text);
        harness::ModalRecorder recorder;
        LoadTransferFunction(panel->GetPlot()->GetDocument(), (dir + "test.plot").c_str());
        ASSERT_TRUE(recorder.Records().empty()) << recorder.Records()[0].message;
    }

    std::vector<uint8_t> Picture(double azimuth)
    {
        Camera camera = StartCamera();
        TurnCamera(&camera, azimuth, 0.0, 1.0);
        renderer->Renderer().SetCamera(camera);
        std::vector<uint8_t> rgb;
        wxString error;
        EXPECT_TRUE(renderer->DrawImage(WIDTH, HEIGHT, 1.0f, &rgb, &error)) << error;
        return rgb;
    }
};

// Zeroing the opacity of low magnitudes takes out the inside of a region of one value (its
// magnitude is 0) and keeps its faces, where the value steps: the middle of a translucent
// block gets much darker but not black, in both compositing orders.
TEST_F(ClassificationPictures, GradientCurveRemovesUniformRegionAndKeepsItsBoundary)
{
    Load("block", Samples(Block));
    UsePlot(Plot(1.0f, "0 0\n99 0\n100 0.06\n255 0.06\n", 4));
    Classification edges;
    edges.gradient = {{0.0f, 0}, {0.0f, 50}, {1.0f, 60}, {1.0f, 255}};
    for (bool frontToBack : {false, true})
    {
        SCOPED_TRACE(frontToBack ? "front to back" : "back to front");
        harness::Composite(renderer->Renderer(), frontToBack);
        renderer->SetClassification(Classification());
        const std::vector<uint8_t> whole = Picture(20.0);
        ASSERT_TRUE(renderer->SetClassification(edges));
        EXPECT_TRUE(renderer->Renderer().Parts().classified);
        const std::vector<uint8_t> faces = Picture(20.0);
        const double wholeMiddle = MeanGreen(whole, 150, 110, 170, 130);
        const double facesMiddle = MeanGreen(faces, 150, 110, 170, 130);
        EXPECT_GT(wholeMiddle, 0.4) << "the block is seen through its inside";
        EXPECT_LT(facesMiddle, 0.6 * wholeMiddle) << "the inside is gone";
        EXPECT_GT(facesMiddle, 0.05) << "the faces stay";
        EXPECT_LT(MeanGreen(whole, 0, 0, 20, 20), 0.01);
    }
}

// A widget over the magnitudes of the boundary between two materials, whose value range takes
// in both materials' values, shows the boundary surface alone: seen edge on it is a narrow band
// in the middle and the materials on either side stay black; seen face on it fills the volume's
// square. The one-dimensional function is transparent everywhere, so every brick would count as
// empty by value alone.
TEST_F(ClassificationPictures, WidgetOnBoundaryArchShowsTheSurfaceNotTheMaterials)
{
    Load("materials", Samples(TwoMaterials));
    UsePlot(Plot(0.0f, "0 0\n255 0\n", 2));
    ClassWidget arch;
    arch.valueMin = 60.0f;
    arch.valueMax = 220.0f;
    arch.gradientMin = 100.0f;
    arch.gradientMax = 255.0f;
    arch.red = 1.0f;
    arch.green = 0.0f;
    arch.blue = 0.0f;
    arch.opacity = 0.3f;
    Classification classification;
    classification.widgets.push_back(arch);
    ASSERT_TRUE(renderer->SetClassification(classification));
    // Lit along the boundary's normal (the values grow with x), so that it shows from any side.
    LightSettings light;
    light.direction = Vector3(-1, 0, 0);
    harness::Change(renderer->Renderer(), [&](RenderSettings& s) { s.light = light; });
    for (bool frontToBack : {false, true})
    {
        SCOPED_TRACE(frontToBack ? "front to back" : "back to front");
        harness::Composite(renderer->Renderer(), frontToBack);
        const std::vector<uint8_t> edgeOn = Picture(0.0);
        EXPECT_GT(RedPixels(edgeOn, 150, 170), 200) << "the boundary, edge on";
        EXPECT_EQ(RedPixels(edgeOn, 0, 140), 0) << "the left material";
        EXPECT_EQ(RedPixels(edgeOn, 180, WIDTH), 0) << "the right material";
        const std::vector<uint8_t> faceOn = Picture(90.0);
        EXPECT_GT(RedPixels(faceOn, 120, 200), 60 * 70) << "the boundary, face on";
    }
}

// A neutral classification draws today's pixels exactly, also after a classification was on
// (its textures then go); a table whose rows all equal the one-dimensional one gives the same
// pixels through the two-dimensional lookup.
TEST_F(ClassificationPictures, NeutralClassificationKeepsTodaysPixels)
{
    Load("block", Samples(Block));
    UsePlot(Plot(1.0f, "0 0\n99 0\n100 0.06\n180 0.3\n255 0.06\n", 5));
    const std::vector<uint8_t> today = Picture(30.0);
    EXPECT_EQ(renderer->Renderer().Parts().volume.MagnitudeTextureName(), 0u)
        << "none while neutral";

    Classification edges;
    edges.gradient = {{0.0f, 0}, {1.0f, 255}};
    ASSERT_TRUE(renderer->SetClassification(edges));
    EXPECT_NE(renderer->Renderer().Parts().volume.MagnitudeTextureName(), 0u);
    EXPECT_NE(Picture(30.0), today);

    Classification neutral;
    neutral.gradient = {{1.0f, 0}, {1.0f, 120}, {1.0f, 255}};
    ASSERT_TRUE(renderer->SetClassification(neutral));
    EXPECT_FALSE(renderer->Renderer().Parts().classified);
    EXPECT_EQ(renderer->Renderer().Parts().volume.MagnitudeTextureName(), 0u);
    EXPECT_EQ(renderer->Renderer().Parts().classification.GetTextureName(), 0u);
    EXPECT_EQ(Picture(30.0), today);

    Classification invisible;
    invisible.widgets.push_back(ClassWidget());
    invisible.widgets.back().opacity = 0.0f;
    ASSERT_TRUE(renderer->SetClassification(invisible));
    EXPECT_TRUE(renderer->Renderer().Parts().classified);
    EXPECT_EQ(Picture(30.0), today) << "the two-dimensional lookup of the same table";
}

// "Save" and "Load" of a ".htf" file keep the gradient curve and the widgets and draw the same
// picture again; a damaged file shows one box and changes nothing; a ".plot" file, the channels
// alone, leaves the classification neutral.
TEST_F(ClassificationPictures, TransferFileKeepsTheClassificationThroughSaveAndLoad)
{
    Load("block", Samples(Block));
    UsePlot(Plot(1.0f, "0 0\n99 0\n100 0.06\n255 0.06\n", 4));
    TransferFunctionPlot* plot = panel->GetPlot();
    TransferState state = plot->GetDocument().GetState();
    state.classification.gradient = {{0.0f, 0}, {0.0f, 50}, {1.0f, 60}, {1.0f, 255}};
    ClassWidget widget;
    widget.valueMin = 150.0f;
    widget.opacity = 0.25f;
    state.classification.widgets = {widget};
    plot->GetDocument().SetState(state);
    ASSERT_TRUE(renderer->Renderer().Parts().classified);
    const std::vector<uint8_t> before = Picture(20.0);

    harness::ModalRecorder boxes;
    SaveTransferFunction(plot->GetDocument(), (dir + "saved.htf").c_str());
    plot->GetDocument().Reset();
    EXPECT_FALSE(renderer->Renderer().Parts().classified);
    ASSERT_TRUE(LoadTransferFunction(plot->GetDocument(), (dir + "saved.htf").c_str()));
    EXPECT_EQ(plot->GetDocument().GetState(), state);
    EXPECT_EQ(Picture(20.0), before);

    harness::WriteFile(dir + "damaged.htf", harness::ReadFile(dir + "saved.htf") + "widget 1 2\n");
    EXPECT_FALSE(LoadTransferFunction(plot->GetDocument(), (dir + "damaged.htf").c_str()));
    ASSERT_EQ(boxes.ErrorMessages().size(), 1u);
    EXPECT_NE(boxes.ErrorMessages()[0].find("is not a widget"), std::string::npos);
    EXPECT_EQ(plot->GetDocument().GetState(), state);

    SaveTransferFunction(plot->GetDocument(), (dir + "channels.plot").c_str());
    EXPECT_EQ(harness::ReadFile(dir + "channels.plot").find("gradient"), std::string::npos);
    ASSERT_TRUE(LoadTransferFunction(plot->GetDocument(), (dir + "channels.plot").c_str()));
    EXPECT_EQ(plot->GetDocument().GetClassification(), Classification());
    EXPECT_FALSE(renderer->Renderer().Parts().classified);
    EXPECT_EQ(boxes.ErrorMessages().size(), 1u);
}
