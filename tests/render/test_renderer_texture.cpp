// The renderer's textured drawing: a data set loaded from files, coloured through the transfer
// function of the panel that notifies the canvas, and lit by the directional light.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "Camera.h"
#include "CoreTestUtil.h"
#include "ErrorMessage.h"
#include "Harness.h"
#include "RendererCanvas.h"
#include "TransferFunctionWidget.h"

namespace
{

// Size of the canvas in pixels. The same pair is used to project points and to read pixels back,
// so a projected point indexes straight into the picture that was read; changing one use without
// the others would sample the wrong pixels.
const int WIDTH = 640;
const int HEIGHT = 480;

// The synthetic data set: 32^3 samples rising along x, sample (x, y, z) = 8x. Its gradient is
// (4, 0, 0) inside, so every stored normal is (-1, 0, 0) (pointing towards lower values).
const int SIDE = 32;

// Samples are stored with x running fastest, then y, then z. The largest value is 8 * 31 = 248, so
// the ramp fits in a byte; with a larger SIDE the sample at x = 32 would be 256 and wrap to 0.
// Values from 128 upwards may turn negative as char, but the byte written to the file is the same.
std::string RampSamples()
{
    std::string raw(SIDE * SIDE * SIDE, '\0');
    for (int z = 0; z < SIDE; ++z)
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x)
                raw[x + SIDE * y + SIDE * SIDE * z] = static_cast<char>(8 * x);
    return raw;
}

// With linear filtering, the value at cube coordinate x on the slice (texture s = (x + 1)/2,
// texel centres at (i + 0.5)/32) is 8 * (16 (x + 1) - 0.5).
float RampValue(float cubeX)
{
    // Worked values for the sample points: x = -0.75 gives 8 * (4 - 0.5) = 28, x = 0 gives 124 and
    // x = 0.75 gives 220. The formula holds between the first and last texel centres, that is for
    // |x| up to 31/32; further out there is no second texel of the ramp to interpolate with.
    return 8.0f * (16.0f * (cubeX + 1.0f) - 0.5f);
}

using harness::ScreenPoint;

// Fixes the window size to that of the canvas, so that the result can be passed to Pixels::At on a
// picture from DrawOver.
ScreenPoint Project(const Camera& camera, const Point3& p)
{
    return harness::ProjectToWindow(camera, p, WIDTH, HEIGHT);
}

// Points on the slice through the centre (y = z = 0 lies in it for the start-up camera).
const float SAMPLE_X[] = {-0.75f, -0.4f, 0.0f, 0.4f, 0.75f};

// What one fragment shows: colour and opacity as 0..1 values, found by drawing the same frame
// over a black and over a white background (over black: c*a; over white: c*a + 1 - a).
struct Fragment
{
    // r, g and b are already multiplied by the opacity, because they are read from the frame over
    // black. Expected values in the tests therefore carry a factor t or a as well.
    float r, g, b, a;
};

// Text for failure messages; the label says rgb*a as a reminder that the colour is not divided by
// the opacity.
std::string Describe(const Fragment& f)
{
    return "rgb*a (" + std::to_string(f.r) + ", " + std::to_string(f.g) + ", " +
           std::to_string(f.b) + ") alpha " + std::to_string(f.a);
}

// Each channel has a line with its letter and number of points, followed by that many lines of
// position and value. Red and alpha rise from 0 at 0 to 1 at 255, while green and blue stay at 0,
// so entry 255 of the texture must come out as (1, 0, 0, 1).
const char* const RED_ONLY_PLOT = "r 2\n0 0\n255 1\n"
                                  "g 2\n0 0\n255 0\n"
                                  "b 2\n0 0\n255 0\n"
                                  "a 2\n0 0\n255 1\n";

}  // namespace

// Each test gets its own frame, canvas, panel and ramp files. Tests change settings or the plot,
// call Draw directly and then inspect either pixels or GL state. The framePolicy's changed flag is
// set by a change and cleared by a completed Draw, which is why several tests draw first and then
// check that one particular action sets it again.
class RendererTexture : public ::testing::Test
{
protected:
    // The frame is the parent of the canvas and the panel, so wxWidgets deletes both along with
    // it; the tests must not delete these pointers themselves.
    wxFrame* frame = nullptr;
    RendererCanvas* renderer = nullptr;
    TransferFunctionWidget* panel = nullptr;
    // Copied out of the recorder, which lives only during SetUp, so that a test can still examine
    // the message boxes raised while the canvas and panel were built.
    std::vector<harness::ModalRecorder::Record> constructionBoxes;
    // Ends in a slash, so file names are appended to it directly.
    std::string dir;

    void SetUp() override
    {
        dir = harness::TempDir() + "/";
        harness::WriteFile(dir + "ramp.raw", RampSamples());
        // The description holds an optional comment line, the format version, the width, height,
        // depth and number of components, and the name of the raw file, which is looked up in the
        // same directory.
        harness::WriteFile(dir + "ramp.vt", "# a ramp along x\n1\n32 32 32 1\nRAW ramp.raw\n");

        // Has to exist before the canvas and the panel are created, otherwise boxes raised by
        // their constructors would not be recorded.
        harness::ModalRecorder recorder;
        frame = new wxFrame(nullptr, wxID_ANY, "Renderer texture", wxPoint(0, 0),
                            wxSize(WIDTH + 40, HEIGHT + 300));
        // Shown before the GL work starts, because wxWidgets requires a window to be on screen
        // when a context is made current on it.
        frame->Show(true);
        renderer = new RendererCanvas(frame, WIDTH, HEIGHT);
        // The pictures here are full frames: frames with fewer planes right after a change
        // would make them depend on timing.
        harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
        panel = new TransferFunctionWidget(frame);
        // As the main window does: the panel notifies at once, which builds the texture.
        panel->SetListener(renderer);
        // The panel goes below the canvas, and proportion 0 keeps the sizer from stretching the
        // canvas vertically, so it stays at the size the pixel lookups assume.
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(renderer, 0, 0, 0);
        sizer->Add(panel, 0, 0, 0);
        frame->SetSizerAndFit(sizer);
        harness::Settle(renderer, renderer->GetContext());
        // Taken last, after the settling, so boxes that appear during layout or the first frames
        // are included.
        constructionBoxes = recorder.Records();
    }

    void TearDown() override
    {
        frame->Hide();
        frame->Destroy();
        // Destroy on a top-level window only queues the deletion until events are processed.
        // Pumping here lets the old frame and its canvas go before the next test builds its own.
        harness::Pump(20);
    }

    // Needed before any direct GL call in a test; the tests call it again after a Draw instead of
    // relying on the context still being current.
    void MakeCurrent() { harness::MakeCurrent(renderer); }

    // Loads the 32^3 ramp and drops the reported dimensions. Tests wrap it in ASSERT_TRUE, since
    // the pixel checks mean nothing without the data.
    bool LoadRamp()
    {
        VolumeInfo info;
        return renderer->LoadDataSet("ramp.vt", dir, &info);
    }

    // Draws one frame synchronously and returns the front buffer, so the picture is the one just
    // shown. The background stays as set here; a caller that needs another one has to set it
    // afterwards.
    harness::Pixels DrawOver(const Color& background)
    {
        harness::Set(renderer->Renderer(), &RenderSettings::background, background);
        renderer->Draw();
        MakeCurrent();
        return harness::ReadFrontBuffer(WIDTH, HEIGHT);
    }

    // The fragments at the sample points, each row: the colour times the opacity, and the opacity.
    std::vector<Fragment> Fragments()
    {
        // The two frames may differ in nothing but the background, since the opacity is computed
        // from their difference.
        const harness::Pixels black = DrawOver(BLACK);
        const harness::Pixels white = DrawOver(WHITE);
        // Puts the black background back and draws again, so that the helper ends with no pending
        // change. Tests that check the changed flag after calling it depend on this last Draw.
        harness::Set(renderer->Renderer(), &RenderSettings::background, BLACK);
        renderer->Draw();
        std::vector<Fragment> fragments;
        for (float x : SAMPLE_X)
        {
            // All sample points have y = z = 0 and are projected with the renderer's current
            // camera, so the pixel follows the point if the start-up view changes, as long as the
            // slice still contains that line.
            const ScreenPoint at = Project(renderer->Renderer().Parts().camera, Point3(x, 0, 0));
            const uint8_t* b = black.At(at.x, at.y);
            const uint8_t* w = white.At(at.x, at.y);
            Fragment f;
            f.r = b[0] / 255.0f;
            f.g = b[1] / 255.0f;
            f.b = b[2] / 255.0f;
            // White minus black leaves 1 - a in any channel; green is used here. With 50 over
            // black and 177 over white, a = 1 - 127/255 = 0.502. Both readings are rounded to 8
            // bits, so the result can be off by about one grey level, which the tolerances in the
            // tests allow for.
            f.a = 1.0f - (w[1] - b[1]) / 255.0f;
            fragments.push_back(f);
        }
        return fragments;
    }

    // Entry i of the transfer-function texture as the GL holds it.
    std::vector<float> TransferTexels()
    {
        MakeCurrent();
        // Filled with -1, a value that no expected entry has, so a read that delivers nothing
        // fails the comparisons. Entry i occupies elements 4i to 4i + 3 in the order red, green,
        // blue, alpha.
        std::vector<float> texels(256 * 4, -1.0f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_1D, renderer->Renderer().Parts().transfer.GetTextureName());
        glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_FLOAT, texels.data());
        // Unbound again so that this helper does not leave a binding that could be mistaken for
        // one of the renderer's.
        glBindTexture(GL_TEXTURE_1D, 0);
        return texels;
    }

    void ClickPanelButton(int id) { harness::PressButton(panel, id); }
};

// ---------------------------------------------------------------------------
// The program and its uniforms
// ---------------------------------------------------------------------------

TEST_F(RendererTexture, ShadersCompileAndLinkWithoutABoxAndGetTheirUniforms)
{
    // Checked first because the text of a recorded box tells more about a failed start than the
    // failing GL queries below would.
    EXPECT_TRUE(constructionBoxes.empty())
        << constructionBoxes.size()
        << " boxes, the first: " << (constructionBoxes.empty() ? "" : constructionBoxes[0].message);
    MakeCurrent();
    const GLuint program = renderer->Renderer().Parts().program.ProgramName();
    // Stops the test here, as program name 0 would turn the following queries into GL errors.
    ASSERT_NE(program, 0u);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);

    // Ambient is set once by the constructor; the light is handed over by each textured frame.
    const struct
    {
        const char* name;
        int components;
        float expected[3];
    } floats[] = {
        {"LDir", 3, {0, 0, 1}}, {"LDiffuse", 3, {1, 1, 1}}, {"Ambient", 3, {0.1f, 0.1f, 0.1f}}};
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0) << "no program left current after construction";
    // A textured frame is required before the light uniforms can be read, because drawing is what
    // passes them to the program.
    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
    renderer->Draw();
    MakeCurrent();
    for (const auto& u : floats)
    {
        const GLint location = glGetUniformLocation(program, u.name);
        // The location is -1 when the linked program has no active uniform of that name, which
        // also happens if the shader declares it but does not use it. The assertion keeps that
        // from looking like a wrong value.
        ASSERT_GE(location, 0) << u.name;
        // Starts at -1 so that a component the query does not write cannot match an expected
        // value.
        GLfloat value[4] = {-1, -1, -1, -1};
        glGetUniformfv(program, location, value);
        for (int i = 0; i < u.components; ++i)
            EXPECT_FLOAT_EQ(value[i], u.expected[i]) << u.name << "[" << i << "]";
    }
    // A sampler uniform holds a texture unit number, not a texture name: the volume is read from
    // unit 0 and the transfer function from unit 1.
    const struct
    {
        const char* name;
        GLint unit;
    } samplers[] = {{"volTex", 0}, {"transferFunc", 1}};
    for (const auto& s : samplers)
    {
        const GLint location = glGetUniformLocation(program, s.name);
        ASSERT_GE(location, 0) << s.name;
        GLint value = -1;
        glGetUniformiv(program, location, &value);
        EXPECT_EQ(value, s.unit) << s.name;
    }
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0) << "no program left current after a frame";

    // The panel's first notification built the transfer function: entry i = i/255.
    ASSERT_NE(renderer->Renderer().Parts().transfer.GetTextureName(), 0u);
    const std::vector<float> texels = TransferTexels();
    for (int i : {0, 1, 100, 254, 255})
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(texels[4 * i + c], i / 255.0f, 1e-6f) << "entry " << i << " channel " << c;
}

// The Draw between the two changes clears the changed flag, so the second check proves that the
// light colour alone asks for a new frame. The direction has length 13, so a normalised copy would
// show up as 3/13 instead of 3.
TEST_F(RendererTexture, LightSettersReachTheUniforms)
{
    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
    renderer->Draw();
    harness::Change(
        renderer->Renderer(), [&](RenderSettings& s) { s.light.direction = Vector3(3, -4, 12); },
        "lightDirection");
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed);
    renderer->Draw();
    harness::Set(renderer->Renderer(), &RenderSettings::lightColor,
                 Color(0.25f, 0.5f, 0.75f, 0.1f));
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed);
    renderer->Draw();
    MakeCurrent();
    const GLuint program = renderer->Renderer().Parts().program.ProgramName();
    GLfloat value[4];
    glGetUniformfv(program, glGetUniformLocation(program, "LDir"), value);
    EXPECT_EQ(value[0], 3.0f) << "passed on unchanged, not normalised";
    EXPECT_EQ(value[1], -4.0f);
    EXPECT_EQ(value[2], 12.0f);
    // LDiffuse has three components, so the alpha of 0.1 in the colour set above does not reach
    // it. The other values are exact in binary, hence the comparisons without a tolerance.
    glGetUniformfv(program, glGetUniformLocation(program, "LDiffuse"), value);
    EXPECT_EQ(value[0], 0.25f);
    EXPECT_EQ(value[1], 0.5f);
    EXPECT_EQ(value[2], 0.75f);
}

// ---------------------------------------------------------------------------
// Textured drawing
// ---------------------------------------------------------------------------

TEST_F(RendererTexture, DefaultTransferFunctionShowsGreyWhoseOpacityRisesWithTheValue)
{
    ASSERT_TRUE(LoadRamp());
    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
    // Light along the stored normals: the diffuse term is the full transfer-function colour.
    harness::Change(
        renderer->Renderer(), [&](RenderSettings& s) { s.light.direction = Vector3(-1, 0, 0); },
        "lightDirection");
    const std::vector<Fragment> fragments = Fragments();
    float lastAlpha = -1.0f;
    for (size_t i = 0; i < fragments.size(); ++i)
    {
        const Fragment& f = fragments[i];
        // The default transfer function maps a value v to v/255 in all four channels, so t is both
        // the expected colour and the expected opacity.
        const float t = RampValue(SAMPLE_X[i]) / 255.0f;
        const std::string what = "x = " + std::to_string(SAMPLE_X[i]) + ": " + Describe(f);
        EXPECT_NEAR(f.a, t, 0.02f) << what;
        // Neighbouring sample points are at least 44.8 values apart, about 0.18 in opacity, so a
        // step of 0.1 leaves room for rounding. The start value of -1 lets the first point pass.
        EXPECT_GT(f.a, lastAlpha + 0.1f) << what;
        lastAlpha = f.a;
        EXPECT_NEAR(f.r, f.g, 1.5f / 255.0f) << what << ": grey";
        EXPECT_NEAR(f.b, f.g, 1.5f / 255.0f) << what << ": grey";
        // Ambient plus diffuse, limited to 1, then multiplied by the opacity. At x = 0, t =
        // 124/255 = 0.486 and the result is (0.1 + 0.486) * 0.486 = 0.285.
        EXPECT_NEAR(f.g, std::min(1.0f, 0.1f + t) * t, 0.02f) << what;
    }
}

TEST_F(RendererTexture, RedOnlyTransferFunctionFromAPlotFileMakesThePictureRed)
{
    ASSERT_TRUE(LoadRamp());
    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
    harness::Change(
        renderer->Renderer(), [&](RenderSettings& s) { s.light.direction = Vector3(-1, 0, 0); },
        "lightDirection");
    // Clears the changed flag, so that finding it set after the load can be put down to the plot
    // file.
    renderer->Draw();
    harness::WriteFile(dir + "red.plot", RED_ONLY_PLOT);
    {
        harness::ModalRecorder recorder;
        // Loads into the panel's own document, and the panel passes the change on to the canvas.
        // The test does not touch the renderer itself.
        LoadTransferFunction(panel->GetPlot()->GetDocument(), (dir + "red.plot").c_str());
        EXPECT_TRUE(recorder.Records().empty());
    }
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed);
    // Read before the next Draw: the texture must already be rebuilt when the load returns, not at
    // the following frame.
    const std::vector<float> texels = TransferTexels();
    EXPECT_NEAR(texels[4 * 255 + 0], 1.0f, 1e-6f);
    EXPECT_EQ(texels[4 * 255 + 1], 0.0f);
    EXPECT_EQ(texels[4 * 255 + 2], 0.0f);

    const std::vector<Fragment> fragments = Fragments();
    for (size_t i = 0; i < fragments.size(); ++i)
    {
        const Fragment& f = fragments[i];
        const float t = RampValue(SAMPLE_X[i]) / 255.0f;
        const std::string what = "x = " + std::to_string(SAMPLE_X[i]) + ": " + Describe(f);
        EXPECT_NEAR(f.a, t, 0.02f) << what;
        // Green and blue keep only the ambient 0.1; red adds the transfer function's red.
        EXPECT_NEAR(f.g, 0.1f * t, 0.01f) << what;
        EXPECT_NEAR(f.b, 0.1f * t, 0.01f) << what;
        EXPECT_NEAR(f.r, std::min(1.0f, 0.1f + t) * t, 0.02f) << what;
    }

    // A zero red channel leaves only the ambient term in all three.
    harness::WriteFile(dir + "black.plot",
                       "r 2\n0 0\n255 0\ng 2\n0 0\n255 0\nb 2\n0 0\n255 0\na 2\n0 0\n255 1\n");
    LoadTransferFunction(panel->GetPlot()->GetDocument(), (dir + "black.plot").c_str());
    // The light still points along the normals here, so a missing diffuse part is due to the
    // transfer function. The measured opacity serves as the factor: at x = 0.75 it is about 0.863,
    // giving a red of about 0.086.
    const std::vector<Fragment> dark = Fragments();
    for (size_t i = 0; i < dark.size(); ++i)
        EXPECT_NEAR(dark[i].r, 0.1f * dark[i].a, 0.01f) << Describe(dark[i]);
}

// Compares each light with a model of the shading: 0.1 + light colour * t * dot(normal, light),
// limited to 0..1 and multiplied by the opacity t. The opacity must not depend on the light, so it
// is checked against t in each row.
TEST_F(RendererTexture, LightDirectionAgainstTheNormalsDarkensThePicture)
{
    ASSERT_TRUE(LoadRamp());
    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
    // The stored normal is (-1, 0, 0), decoded as normalize((0, 127, 127)/255 - 0.5).
    const Vector3 n = Normalize(Vector3(-0.5f, 127.0f / 255.0f - 0.5f, 127.0f / 255.0f - 0.5f));
    const struct
    {
        const char* name;
        Vector3 light;
        Color lightColor;
    } rows[] = {
        {"along the normals", Vector3(-1, 0, 0), WHITE},
        {"slanted", Normalize(Vector3(-0.6f, 0, 0.8f)), WHITE},
        {"the default (0, 0, 1), across the normals", Vector3(0, 0, 1), WHITE},
        {"against the normals", Vector3(1, 0, 0), WHITE},
        {"along the normals, red light", Vector3(-1, 0, 0), Color(1, 0, 0)},
    };
    for (const auto& row : rows)
    {
        harness::Change(
            renderer->Renderer(), [&](RenderSettings& s) { s.light.direction = row.light; },
            "lightDirection");
        harness::Set(renderer->Renderer(), &RenderSettings::lightColor, row.lightColor);
        // Kept signed on purpose of the model: a light against the normals gives about -1 and
        // takes away from the ambient term. The limit to 0 comes after the sum. The slanted light
        // gives about 0.597, so at x = 0 the colour is 0.1 + 0.486 * 0.597 = 0.390 before the
        // opacity.
        const float diffuse = Dot(n, row.light);
        const std::vector<Fragment> fragments = Fragments();
        for (size_t i = 0; i < fragments.size(); ++i)
        {
            const Fragment& f = fragments[i];
            const float t = RampValue(SAMPLE_X[i]) / 255.0f;
            const std::string what =
                std::string(row.name) + ", x = " + std::to_string(SAMPLE_X[i]) + ": " + Describe(f);
            const float red = std::max(0.0f, std::min(1.0f, 0.1f + row.lightColor.r * t * diffuse));
            // With the red light this reduces to the ambient 0.1, which shows that the light
            // colour is applied per channel.
            const float green =
                std::max(0.0f, std::min(1.0f, 0.1f + row.lightColor.g * t * diffuse));
            EXPECT_NEAR(f.a, t, 0.02f) << what;
            EXPECT_NEAR(f.r, red * t, 0.02f) << what;
            EXPECT_NEAR(f.g, green * t, 0.02f) << what;
        }
        // Picks out the row with the light against the normals; the other rows have an x of 0 or
        // less. Index 2 is x = 0 and index 4 is x = 0.75.
        if (row.light.x == 1.0f)
        {
            // 0.1 - t is below zero wherever the value passes 0.1 of the range: black there.
            EXPECT_EQ(fragments[2].r, 0.0f) << row.name;
            EXPECT_EQ(fragments[4].g, 0.0f) << row.name;
        }
    }
}

// First checks that switching the planes off removes the volume but not the outline, then that a
// normal textured frame cleans up its GL bindings.
TEST_F(RendererTexture, TextureWithoutPlanesDrawsNoVolumeAndDrawingLeavesNoStateBehind)
{
    ASSERT_TRUE(LoadRamp());
    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
    harness::Set(renderer->Renderer(), &RenderSettings::drawPlanes, false);
    for (const Fragment& f : Fragments())
    {
        // Exact zeros: with nothing drawn at a point, black reads 0 and white reads 255, so the
        // opacity is 1 - 255/255.
        EXPECT_EQ(f.r, 0.0f) << Describe(f);
        EXPECT_EQ(f.a, 0.0f) << Describe(f);
    }
    // The outline is still there.
    const harness::Pixels pixels = DrawOver(BLACK);
    // The middle of the cube edge at y = -1, z = 1, well away from the sample points.
    const ScreenPoint edge = Project(renderer->Renderer().Parts().camera, Point3(0, -1, 1));
    bool blue = false;
    // The rasterised line may fall one row above or below the rounded projection, so three rows
    // are searched for full blue.
    for (int dy = -1; dy <= 1; ++dy)
        blue = blue || pixels.At(edge.x, edge.y + dy)[2] == 255;
    EXPECT_TRUE(blue);

    // A textured frame unbinds both textures and the program again.
    harness::Set(renderer->Renderer(), &RenderSettings::drawPlanes, true);
    renderer->Draw();
    MakeCurrent();
    GLint value = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    // -1 stands for not bound to any unit. This is the objects' own record; the loop below asks GL
    // itself, so the two cannot drift apart unnoticed.
    EXPECT_EQ(renderer->Renderer().Parts().volume.BoundUnit(), -1);
    EXPECT_EQ(renderer->Renderer().Parts().transfer.GetBoundUnit(), -1);
    // Both targets are queried on both units, which also catches a texture left on the unit meant
    // for the other one.
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1})
    {
        glActiveTexture(unit);
        glGetIntegerv(GL_TEXTURE_BINDING_3D, &value);
        EXPECT_EQ(value, 0) << unit - GL_TEXTURE0;
        glGetIntegerv(GL_TEXTURE_BINDING_1D, &value);
        EXPECT_EQ(value, 0) << unit - GL_TEXTURE0;
    }
    // The active unit is GL state too, and the loop leaves it at unit 1.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Without a loaded volume the background must show through unchanged at the sample points, and the
// frame must not raise a GL error.
TEST_F(RendererTexture, TextureOnWithoutADataSetDrawsNothingOfTheVolume)
{
    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
    for (const Fragment& f : Fragments())
        EXPECT_EQ(f.a, 0.0f) << Describe(f);
    MakeCurrent();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------
// Notifications and loads
// ---------------------------------------------------------------------------

TEST_F(RendererTexture, EveryNotificationRebuildsTheTransferTextureEvenWithoutAChange)
{
    ASSERT_TRUE(LoadRamp());
    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
    harness::Change(
        renderer->Renderer(), [&](RenderSettings& s) { s.light.direction = Vector3(-1, 0, 0); },
        "lightDirection");
    const std::vector<Fragment> reference = Fragments();

    // Four ways to make the panel notify the canvas while its transfer function stays the default
    // ramp, so each row must end with the same texture and picture as the reference.
    const struct
    {
        const char* name;
        std::function<void()> notify;
    } rows[] = {
        {"Refresh button", [this] { ClickPanelButton(ID_REFRESH_PLOT); }},
        {"NotifyListener", [this] { panel->GetPlot()->GetDocument().Resend(); }},
        {"Reset button", [this] { ClickPanelButton(ID_RESET_PLOT); }},
        {"SetListener", [this] { panel->SetListener(renderer); }},
    };
    for (const auto& row : rows)
    {
        // Spoil the texture behind the renderer's back: only a rebuild brings it back.
        MakeCurrent();
        // All 256 entries become opaque red. The frame then shows red 1 and green 0.1 at x = 0,
        // far more than the 0.3 apart that the check below asks for.
        std::vector<float> spoiled(256 * 4, 0.0f);
        for (int i = 0; i < 256; ++i)
        {
            spoiled[4 * i + 0] = 1.0f;
            spoiled[4 * i + 3] = 1.0f;
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_1D, renderer->Renderer().Parts().transfer.GetTextureName());
        // Overwrites the texels in place, keeping the texture name, so the renderer has nothing to
        // notice a difference by.
        glTexSubImage1D(GL_TEXTURE_1D, 0, 0, 256, GL_RGBA, GL_FLOAT, spoiled.data());
        glBindTexture(GL_TEXTURE_1D, 0);
        const std::vector<Fragment> red = Fragments();
        EXPECT_GT(red[2].r, red[2].g + 0.3f) << row.name << ": the spoiled texture is drawn";
        // Holds because Fragments ends with a Draw. It is the starting point that makes the check
        // after notify() meaningful.
        EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);

        row.notify();
        EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed) << row.name;
        // Taken before any new frame, so it shows that the notification itself rebuilds the
        // texture.
        const std::vector<float> texels = TransferTexels();
        for (int i : {0, 64, 128, 200, 255})
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(texels[4 * i + c], i / 255.0f, 1e-6f)
                    << row.name << ": entry " << i << " channel " << c;
        const std::vector<Fragment> restored = Fragments();
        for (size_t i = 0; i < restored.size(); ++i)
        {
            // A tolerance of 1.5/255 accepts a difference of one grey level and rejects two.
            EXPECT_NEAR(restored[i].r, reference[i].r, 1.5f / 255.0f)
                << row.name << ": " << Describe(restored[i]);
            EXPECT_NEAR(restored[i].a, reference[i].a, 1.5f / 255.0f)
                << row.name << ": " << Describe(restored[i]);
        }
    }
}

// Follows one canvas through a good load, three failing loads and a replacement. A failed load
// must leave the texture, the histogram, the picture and the caller's VolumeInfo as they were, yet
// still ask for a redraw.
TEST_F(RendererTexture, LoadReportsDimensionsAndHistogramAndAFailedLoadKeepsThePreviousTexture)
{
    VolumeInfo info;
    renderer->Draw();
    EXPECT_FALSE(renderer->Renderer().Parts().framePolicy.State().changed);
    ASSERT_TRUE(renderer->LoadDataSet("ramp.vt", dir, &info));
    EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed);
    EXPECT_EQ(info.width, 32u);
    EXPECT_EQ(info.height, 32u);
    EXPECT_EQ(info.depth, 32u);
    EXPECT_EQ(info.components, 1u);
    EXPECT_EQ(info.size, 32u * 32u * 32u);
    unsigned int histogram[256];
    EXPECT_EQ(renderer->Renderer().Parts().volume.GetHistogram(histogram, 256), 0);
    // The ramp contains the 32 values 0, 8, ..., 248, and each fills one plane of 32 * 32 = 1024
    // samples; the other bins stay empty.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(histogram[v], v % 8 == 0 ? 32u * 32u : 0u) << "bin " << v;
    unsigned int few[100];
    // The result counts the bins that did not fit: 256 - 100 = 156, and 0 for the full array
    // above.
    EXPECT_EQ(renderer->Renderer().Parts().volume.GetHistogram(few, 100), 156);

    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
    harness::Change(
        renderer->Renderer(), [&](RenderSettings& s) { s.light.direction = Vector3(-1, 0, 0); },
        "lightDirection");
    const std::vector<Fragment> before = Fragments();
    const GLuint texture = renderer->Renderer().Parts().volume.TextureName();
    ASSERT_NE(texture, 0u);

    harness::WriteFile(dir + "version2.vt", "2\n32 32 32 1\nRAW ramp.raw\n");
    harness::WriteFile(dir + "noraw.vt", "1\n32 32 32 1\nRAW missing.raw\n");
    // The failures lie at different stages: no description file, a description with an unknown
    // version, and a valid description whose raw file is absent. The last has no fixed message
    // because its text contains the temporary directory.
    const struct
    {
        const char* name;
        const char* message;
    } rows[] = {
        {"missing.vt", "The Volume Texture Description file could not be opened: missing.vt"},
        {"version2.vt",
         "The Volume Texture Description file version '2' is not supported: version2.vt"},
        {"noraw.vt", nullptr},
    };
    for (const auto& row : rows)
    {
        renderer->Draw();
        harness::ModalRecorder recorder;
        VolumeInfo untouched;
        // A marker value: it must still be 7 after the failed load, which shows that the structure
        // is left alone.
        untouched.width = 7;
        EXPECT_FALSE(renderer->LoadDataSet(row.name, dir, &untouched)) << row.name;
        EXPECT_TRUE(renderer->Renderer().Parts().framePolicy.State().changed) << row.name;
        // Exactly one message per failure; asserted because the lines below read element 0.
        ASSERT_EQ(recorder.ErrorMessages().size(), 1u) << row.name;
        if (row.message)
            EXPECT_EQ(recorder.ErrorMessages()[0], row.message);
        else
            EXPECT_EQ(recorder.ErrorMessages()[0],
                      "The Volume Texture could not be opened: " + dir + "missing.raw");
        EXPECT_EQ(untouched.width, 7u) << row.name;
        EXPECT_EQ(renderer->Renderer().Parts().volume.TextureName(), texture) << row.name;
        EXPECT_EQ(renderer->Renderer().Parts().volume.GetHistogram(histogram, 256), 0);
        // One bin is enough to recognise the ramp: value 8 belongs to the plane x = 1 with its
        // 1024 samples.
        EXPECT_EQ(histogram[8], 32u * 32u) << row.name;
    }
    const std::vector<Fragment> after = Fragments();
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_NEAR(after[i].r, before[i].r, 1.5f / 255.0f) << Describe(after[i]);
        EXPECT_NEAR(after[i].a, before[i].a, 1.5f / 255.0f) << Describe(after[i]);
    }

    // A second data set replaces the first: constant 200 everywhere, so a flat opacity.
    harness::WriteFile(dir + "flat.raw", std::string(16 * 16 * 16, static_cast<char>(200)));
    harness::WriteFile(dir + "flat.vt", "1\n16 16 16 1\nRAW flat.raw\n");
    // A null VolumeInfo is accepted when the caller does not need the dimensions. The new set also
    // differs in size, so the replacement covers the texture's dimensions as well as its contents.
    ASSERT_TRUE(renderer->LoadDataSet("flat.vt", dir, nullptr));
    for (const Fragment& f : Fragments())
        EXPECT_NEAR(f.a, 200.0f / 255.0f, 0.01f) << Describe(f);
}

// ---------------------------------------------------------------------------
// The tight texture against the centred cube texture
// ---------------------------------------------------------------------------

TEST_F(RendererTexture, TightTextureDrawsTheCentredPlacement)
{
    // The data set's own texture with its box gives the picture of the N x N x N texture with
    // the data centred in it: equal for cubes, within one grey level otherwise (sampling
    // positions differ by rounding only).
    const struct Case
    {
        // Sides of the data set and the largest difference allowed per colour byte. The cases are
        // a cube, a flat slab, a very thin set and one with three unequal odd sides; only the cube
        // has to match exactly.
        uint32_t w, h, d;
        int tolerance;
    } cases[] = {{24, 24, 24, 0}, {40, 40, 3, 1}, {2, 31, 30, 1}, {17, 9, 23, 1}};
    harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
    harness::Set(renderer->Renderer(), &RenderSettings::planes, 128);
    // Without the outline, any lit pixel comes from the volume, which the count at the end relies
    // on.
    harness::Set(renderer->Renderer(), &RenderSettings::drawOutline, false);
    for (const Case& c : cases)
    {
        const std::string name =
            std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.d);
        SCOPED_TRACE(name);
        // The last argument depends only on the dimensions, for example 24 * 24 + 24 = 600 for the
        // first case, so it is the same in each run.
        const testutil::Volume v = testutil::RandomVolume(c.w, c.h, c.d, 2, c.w * c.h + c.d);
        harness::WriteFile(dir + "set.raw", testutil::Bytes(v));
        harness::WriteFile(dir + "set.vt", "1\n" + std::to_string(c.w) + " " + std::to_string(c.h) +
                                               " " + std::to_string(c.d) + " 1\nRAW set.raw\n");
        VolumeInfo info;
        ASSERT_TRUE(renderer->LoadDataSet("set.vt", dir, &info));
        // The picture by the normal route through LoadDataSet. It has to be taken before the
        // upload below replaces the texture.
        const harness::Pixels tight = DrawOver(BLACK);

        uint32_t counts[256];
        const std::vector<uint8_t> cube = testutil::ReferenceBlock(v, counts);
        MakeCurrent();
        // Puts the centred cube straight into the renderer's volume texture, bypassing the file
        // loader, with a default VolumeBox in place of the data set's own. It issues GL calls,
        // hence the MakeCurrent before it.
        ASSERT_TRUE(ShowStatus(renderer->Renderer().GetVolumeTexture().Upload(
            MakeTexelLayout(c.w, c.h, c.d), cube.data(), counts, VolumeBox(), name)));
        harness::Set(renderer->Renderer(), &RenderSettings::planes, 128);  // asks for the redraw
        const harness::Pixels centred = DrawOver(BLACK);

        int worst = 0;
        size_t lit = 0;
        for (size_t i = 0; i < tight.rgba.size(); ++i)
        {
            // The largest difference over the whole window and all channels, so a single stray
            // pixel is enough to fail the case.
            worst = std::max(worst, std::abs(int(tight.rgba[i]) - int(centred.rgba[i])));
            lit += centred.rgba[i] != 0;
        }
        EXPECT_LE(worst, c.tolerance);
        // Two black pictures would also be equal; this rules that out.
        EXPECT_GT(lit, 1000u) << "the data set is drawn at all";
    }
}
