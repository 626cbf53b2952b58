// The volume's light on real pictures: regions of one value, a light that follows the view and
// the specular highlight, each drawn offscreen and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "ControlIds.h"
#include "Harness.h"
#include "LightControls.h"
#include "MainWindow.h"
#include "RenderOptions.h"
#include "RendererCanvas.h"
#include "SettingsPanel.h"
#include "TransferFunctionWidget.h"

namespace
{

const int WIDTH = 320;
const int HEIGHT = 240;
const int SIDE = 32;

// 32^3 samples given by a function of the sample's offset from the centre (15.5 on each axis).
std::string Samples(const std::function<uint8_t(float, float, float)>& value)
{
    std::string raw(SIDE * SIDE * SIDE, '\0');
    for (int z = 0; z < SIDE; ++z)
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x)
                raw[x + SIDE * (y + SIDE * z)] =
                    static_cast<char>(value(x - 15.5f, y - 15.5f, z - 15.5f));
    return raw;
}

// A ball of radius 11 samples, 255 inside, falling linearly to 0 over two samples.
uint8_t Ball(float x, float y, float z)
{
    const float r = std::sqrt(x * x + y * y + z * z);
    return static_cast<uint8_t>(255.0f * std::min(1.0f, std::max(0.0f, (13.0f - r) / 2.0f)));
}

// A plot file of one colour and opacity for every value.
std::string FlatPlot(float r, float g, float b, float a)
{
    std::string text;
    const char* names[] = {"r", "g", "b", "a"};
    const float values[] = {r, g, b, a};
    for (int c = 0; c < 4; ++c)
        text += std::string(names[c]) + " 2\n0 " + std::to_string(values[c]) + "\n255 " +
                std::to_string(values[c]) + "\n";
    return text;
}

// Opaque from the value 128 on, one colour: the ball's surface.
std::string SurfacePlot(float r, float g, float b)
{
    return "r 2\n0 " + std::to_string(r) + "\n255 " + std::to_string(r) + "\ng 2\n0 " +
           std::to_string(g) + "\n255 " + std::to_string(g) + "\nb 2\n0 " + std::to_string(b) +
           "\n255 " + std::to_string(b) + "\na 4\n0 0\n127 0\n128 1\n255 1\n";
}

// The pixels whose green is above `floor`.
int GreenAbove(const std::vector<uint8_t>& rgb, int floor)
{
    int count = 0;
    for (size_t i = 1; i < rgb.size(); i += 3)
        count += rgb[i] > floor ? 1 : 0;
    return count;
}

// The mean of one channel over the pixels that are not black, and their count.
struct Coverage
{
    double mean = 0.0;
    int pixels = 0;
};

Coverage Covered(const std::vector<uint8_t>& rgb, int channel)
{
    Coverage c;
    double sum = 0.0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] > 0 || rgb[i + 1] > 0 || rgb[i + 2] > 0)
        {
            sum += rgb[i + channel] / 255.0;
            ++c.pixels;
        }
    c.mean = c.pixels > 0 ? sum / c.pixels : 0.0;
    return c;
}

// The root mean square of the difference of two pictures, 0..1.
double Rms(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const double d = (int(a[i]) - int(b[i])) / 255.0;
        sum += d * d;
    }
    return std::sqrt(sum / a.size());
}

}  // namespace

class Lighting : public ::testing::Test
{
protected:
    wxFrame* frame = nullptr;
    RendererCanvas* renderer = nullptr;
    TransferFunctionWidget* panel = nullptr;
    std::string dir;

    void SetUp() override
    {
        dir = harness::TempDir() + "/";
        frame = new wxFrame(nullptr, wxID_ANY, "Lighting", wxPoint(0, 0),
                            wxSize(WIDTH + 40, HEIGHT + 300));
        frame->Show(true);
        renderer = new RendererCanvas(frame, WIDTH, HEIGHT);
        harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
        panel = new TransferFunctionWidget(frame);
        panel->SetListener(renderer);
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(renderer, 0, 0, 0);
        sizer->Add(panel, 0, 0, 0);
        frame->SetSizerAndFit(sizer);
        harness::Settle(renderer, renderer->GetContext());
        harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
        harness::Set(renderer->Renderer(), &RenderSettings::planes, 256);
    }

    void TearDown() override
    {
        frame->Hide();
        frame->Destroy();
        harness::Pump(20);
    }

    bool Load(const std::string& name, const std::string& raw)
    {
        harness::WriteFile(dir + name + ".raw", raw);
        harness::WriteFile(dir + name + ".vt", "# test\n1\n32 32 32 1\nRAW " + name + ".raw\n");
        VolumeInfo info;
        return renderer->LoadDataSet(name + ".vt", dir, &info);
    }

    void UsePlot(const std::string& text)
    {
        harness::WriteFile(dir + "test.plot", text);
        harness::ModalRecorder recorder;
        LoadTransferFunction(panel->GetPlot()->GetDocument(), (dir + "test.plot").c_str());
        ASSERT_TRUE(recorder.Records().empty()) << recorder.Records()[0].message;
    }

    // The picture from the start camera turned by `azimuth` degrees, 3 bytes a pixel.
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

// A region of one value has no gradient and so no normal: it keeps the transfer function's
// colour, lit as if it faced the light, from whichever side it is seen and wherever the light
// is (it was drawn dark, a mean of under 0.1, behind the meaningless normal of a zero gradient).
TEST_F(Lighting, RegionOfOneValueIsLitEvenlyFromEverySide)
{
    ASSERT_TRUE(Load("block", Samples([](float, float, float) { return uint8_t(200); })));
    UsePlot(FlatPlot(1, 1, 1, 0.02f));
    const struct
    {
        const char* name;
        double azimuth;
        Vector3 light;
    } rows[] = {
        {"front, default light", 0.0, Vector3(0, 0, 1)},
        {"behind, default light", 180.0, Vector3(0, 0, 1)},
        {"front, light from behind", 0.0, Vector3(0, 0, -1)},
        {"side, light along x", 90.0, Vector3(1, 0, 0)},
    };
    double first = -1.0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        harness::Change(
            renderer->Renderer(), [&](RenderSettings& s) { s.light.direction = row.light; },
            "lightDirection");
        const std::vector<uint8_t> rgb = Picture(row.azimuth);
        const Coverage grey = Covered(rgb, 1);
        ASSERT_GT(grey.pixels, WIDTH * HEIGHT / 10) << "the block covers the middle";
        EXPECT_GT(grey.mean, 0.7) << "not dark";
        if (first < 0.0)
            first = grey.mean;
        // The faces, where the value drops to the empty surroundings, are shaded by the light.
        EXPECT_NEAR(grey.mean, first, 0.05) << "the same from every side";
    }
}

// With the light in the view's coordinates, the side facing the viewer is lit however the
// volume is turned: a ball looks the same from the front and from behind. With the light fixed
// to the volume, its back is dark.
TEST_F(Lighting, LightFollowingTheViewLightsTheSideFacingTheViewer)
{
    ASSERT_TRUE(Load("ball", Samples(Ball)));
    UsePlot(SurfacePlot(1, 1, 1));
    LightSettings light;
    light.direction = Vector3(0, 0, 1);
    for (bool follows : {false, true})
    {
        SCOPED_TRACE(follows ? "following the view" : "fixed to the volume");
        light.followsView = follows;
        harness::Change(renderer->Renderer(), [&](RenderSettings& s) { s.light = light; });
        const std::vector<uint8_t> front = Picture(0.0);
        const std::vector<uint8_t> back = Picture(180.0);
        const Coverage frontGrey = Covered(front, 1);
        const Coverage backGrey = Covered(back, 1);
        ASSERT_GT(frontGrey.pixels, 1000);
        EXPECT_GT(frontGrey.mean, 0.6) << "the front faces the light either way";
        if (follows)
        {
            EXPECT_LT(Rms(front, back), 0.01);
            EXPECT_NEAR(backGrey.mean, frontGrey.mean, 0.01);
        }
        else
            EXPECT_LT(backGrey.mean, 0.3) << "the back turned away from the light";
    }
}

// The highlight is the light's colour, not the surface's: on a red ball a white light adds
// green and blue only where specular is on, brightest where the ball faces the half vector,
// and a higher shininess makes the spot smaller.
TEST_F(Lighting, SpecularHighlightTakesTheLightsColourAndNarrowsWithShininess)
{
    ASSERT_TRUE(Load("ball", Samples(Ball)));
    UsePlot(SurfacePlot(1, 0, 0));
    LightSettings light;
    light.followsView = true;
    light.direction = Vector3(0, 0, 1);
    harness::Change(renderer->Renderer(), [&](RenderSettings& s) { s.light = light; });
    EXPECT_EQ(GreenAbove(Picture(0.0), 128), 0) << "no green without the highlight";

    const struct
    {
        float shininess;
    } rows[] = {{8.0f}, {64.0f}};
    int lastSpot = -1;
    for (const auto& row : rows)
    {
        SCOPED_TRACE("shininess " + std::to_string(row.shininess));
        light.specular = 1.0f;
        light.shininess = row.shininess;
        harness::Change(renderer->Renderer(), [&](RenderSettings& s) { s.light = light; });
        const std::vector<uint8_t> rgb = Picture(0.0);
        // Green far above the ambient 0.1: the highlight.
        const int spot = GreenAbove(rgb, 128);
        EXPECT_GT(spot, 20);
        if (lastSpot >= 0)
            EXPECT_LT(spot, lastSpot / 2);
        lastSpot = spot;
    }
}

// The texture's normals follow the setting, in place: smoothed now and at every later load,
// and the load's own back exactly when it is switched off. The values stay.
TEST_F(Lighting, SmoothGradientsRecomputeTheTexturesNormalsInPlace)
{
    // A ball with noise on it, so that the two operators differ.
    unsigned state = 1;
    const auto noisyBall = [&state](float x, float y, float z)
    {
        state = state * 1103515245u + 12345u;
        return static_cast<uint8_t>(std::min(255, Ball(x, y, z) / 2 + int((state >> 16) % 16)));
    };
    ASSERT_TRUE(Load("noisy", Samples(noisyBall)));
    const auto texels = [this]
    {
        harness::MakeCurrent(renderer);
        std::vector<uint8_t> out(size_t(SIDE) * SIDE * SIDE * 4);
        glBindTexture(GL_TEXTURE_3D, renderer->Renderer().Parts().volume.TextureName());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindTexture(GL_TEXTURE_3D, 0);
        return out;
    };
    const std::vector<uint8_t> loaded = texels();
    const GLuint name = renderer->Renderer().Parts().volume.TextureName();

    ASSERT_TRUE(renderer->SetSmoothGradients(true));
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed);
    const std::vector<uint8_t> smooth = texels();
    EXPECT_EQ(renderer->Renderer().Parts().volume.TextureName(), name) << "updated in place";
    size_t changed = 0;
    for (size_t i = 0; i < loaded.size(); i += 4)
    {
        ASSERT_EQ(smooth[i], loaded[i]) << "texel " << i / 4 << ": the value stays";
        changed += std::memcmp(&smooth[i + 1], &loaded[i + 1], 3) != 0 ? 1 : 0;
    }
    EXPECT_GT(changed, loaded.size() / 8);

    state = 1;
    ASSERT_TRUE(Load("noisy", Samples(noisyBall)));
    EXPECT_NE(texels(), loaded) << "a load with smoothing on is smoothed";
    ASSERT_TRUE(renderer->SetSmoothGradients(false));
    EXPECT_FALSE(renderer->Renderer().Settings().smoothGradients);
    EXPECT_EQ(texels(), loaded) << "the load's normals back, byte for byte";
}

// The settings box's light controls reach the view: the switches start unticked, the fields show
// today's light, a number is taken as it is typed (brought into range) and anything else is not.
// Applying the defaults (what Reset Settings does) brings everything back.
TEST(LightControlsInTheWindow, SwitchesAndFieldsSetTheViewsLight)
{
    MainWindow* window = harness::ShowMainWindow();
    RendererCanvas* renderer = window->GetRenderer();
    LightControls& controls = window->GetSettings()->GetLightControls();
    for (int id : {ID_LIGHT_FOLLOWS_VIEW, ID_SMOOTH_GRADIENTS})
    {
        auto* box = dynamic_cast<wxCheckBox*>(window->FindWindow(id));
        ASSERT_NE(box, nullptr) << id;
        EXPECT_FALSE(box->GetValue()) << box->GetLabel();
    }
    harness::SetCheckBox(window, ID_LIGHT_FOLLOWS_VIEW, true);
    EXPECT_TRUE(renderer->Renderer().Settings().light.followsView);
    harness::SetCheckBox(window, ID_SMOOTH_GRADIENTS, true);
    EXPECT_TRUE(renderer->Renderer().Settings().smoothGradients);

    const struct
    {
        LightControls::Field field;
        const char* shown;  // at start
        const char* typed;
        float expected;
    } rows[] = {
        {LightControls::AMBIENT, "0.1", "0.25", 0.25f},
        {LightControls::DIFFUSE, "1", "x", 1.0f},
        {LightControls::SPECULAR, "0", "9", MAX_LIGHT_STRENGTH},
        {LightControls::SHININESS, "32", "0", MIN_SHININESS},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.typed);
        wxTextCtrl* field = controls.GetField(row.field);
        EXPECT_EQ(field->GetValue(), row.shown);
        field->SetValue(row.typed);
        const LightSettings& light = renderer->Renderer().Settings().light;
        const float values[] = {light.ambient, light.diffuse, light.specular, light.shininess};
        EXPECT_EQ(values[row.field], row.expected);
    }
    window->GetSettings()->ApplyLight(LightSettings(), false);
    EXPECT_TRUE(renderer->Renderer().Settings().light == LightSettings());
    EXPECT_FALSE(renderer->Renderer().Settings().smoothGradients);
    EXPECT_EQ(controls.GetField(LightControls::SPECULAR)->GetValue(), "0");
    window->Close(true);
    harness::Pump(100);
}
