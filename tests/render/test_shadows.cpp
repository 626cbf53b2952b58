// Shadows read back: a phantom with an opaque cube in front of a plate. Lit from the side, the
// plate darkens where the cube's shadow falls and nowhere else; lit from the eye, the shadow
// lies behind the cube and the picture is the unshadowed one.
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
const int SIDE = 64;
const int CUBE_X0 = 36;  // the cube's voxels along x (the view's right), y and depth
const int CUBE_X1 = 52;
const int CUBE_Y0 = 24;
const int CUBE_Y1 = 40;

// A 64^3 block: a plate of 128 over the whole block at depths 40..50 and a cube of 255 at depths
// 10..22, depth 0 nearest the viewer at the end frontHigh says.
std::string CubeAndPlate(bool frontHigh)
{
    std::string raw(static_cast<size_t>(SIDE) * SIDE * SIDE, '\0');
    for (int z = 0; z < SIDE; ++z)
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x)
            {
                const int depth = frontHigh ? SIDE - 1 - z : z;
                uint8_t v = 0;
                if (depth >= 40 && depth < 50)
                    v = 128;
                if (depth >= 10 && depth < 22 && x >= CUBE_X0 && x < CUBE_X1 && y >= CUBE_Y0 &&
                    y < CUBE_Y1)
                    v = 255;
                raw[x + static_cast<size_t>(SIDE) * (y + static_cast<size_t>(SIDE) * z)] =
                    static_cast<char>(v);
            }
    return raw;
}

// The plate green, the cube red inside, both opaque from their first sample: what shows is each
// surface's first sample, so a light from the eye shades exactly what the unshadowed frame does.
const char* const PLOT = "r 3\n0 0\n128 0.1\n255 1\n"
                         "g 3\n0 0\n128 0.9\n255 0.1\n"
                         "b 2\n0 0\n255 0.1\n"
                         "a 4\n0 0\n90 0\n100 1\n255 1\n";

struct Box
{
    int left = WIDTH, top = HEIGHT, right = -1, bottom = -1;
};

// Where the cube shows on the screen: its corners (cube coordinates, the block fills the cube)
// through the matrices the frame was drawn with. y = 0 is the top row.
Box CubeOnScreen(bool frontHigh)
{
    GLdouble modelView[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    Box b;
    for (int c = 0; c < 8; ++c)
    {
        const double depth = c & 4 ? 22.0 : 10.0;
        const double p[4] = {2.0 * (c & 1 ? CUBE_X1 : CUBE_X0) / SIDE - 1.0,
                             2.0 * (c & 2 ? CUBE_Y1 : CUBE_Y0) / SIDE - 1.0,
                             2.0 * (frontHigh ? SIDE - depth : depth) / SIDE - 1.0, 1.0};
        double eye[4], clip[4];
        for (int r = 0; r < 4; ++r)
            eye[r] = modelView[r] * p[0] + modelView[4 + r] * p[1] + modelView[8 + r] * p[2] +
                     modelView[12 + r] * p[3];
        for (int r = 0; r < 4; ++r)
            clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] +
                      projection[8 + r] * eye[2] + projection[12 + r] * eye[3];
        const int x = static_cast<int>(viewport[0] + (clip[0] / clip[3] + 1.0) * 0.5 * viewport[2]);
        const int y = viewport[3] - 1 -
                      static_cast<int>(viewport[1] + (clip[1] / clip[3] + 1.0) * 0.5 * viewport[3]);
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
    }
    return b;
}

// Mean green over a rectangle.
double MeanGreen(const harness::Pixels& p, int x0, int y0, int x1, int y1)
{
    double sum = 0.0;
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, p.width); ++x, ++n)
            sum += p.At(x, y)[1];
    return n > 0 ? sum / n : 0.0;
}

// Pixels where some channel differs by more than `levels`.
int DifferentPixels(const harness::Pixels& a, const harness::Pixels& b, int levels)
{
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c])) > levels)
                {
                    ++count;
                    break;
                }
    return count;
}

// The light is parallel, the lines of sight of the perspective view are not: on the cube's
// silhouette the light from the eye grazes the side walls that the eye sees, and the front's edge
// shadows them. The rest of the picture is the unshadowed one within 2 levels.
const int SILHOUETTE_PIXELS = WIDTH * HEIGHT / 200;

}  // namespace

class Shadows : public ::testing::Test
{
protected:
    harness::CanvasFrame canvas;
    RendererCanvas* renderer = nullptr;
    std::string dir;
    bool frontHigh = true;

    void SetUp() override
    {
        dir = harness::TempDir() + "/";
        canvas.Open("Shadows", WIDTH, HEIGHT);
        renderer = canvas.renderer;
        renderer->Renderer().SetFrameTime(1.0f / 30.0f);
        harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
        harness::Tune(renderer->Renderer(), [&](RendererTuning& t) { t.cropOutlineSeconds = 0.0; });
        harness::Set(renderer->Renderer(), &RenderSettings::drawOutline, false);
        frontHigh = renderer->Renderer().Parts().camera.GetViewDirection().z < 0.0f;
        harness::WriteFile(dir + "cube.raw", CubeAndPlate(frontHigh));
        harness::WriteFile(dir + "cube.vt", "1\n64 64 64 1\nRAW cube.raw\n");
        ASSERT_TRUE(renderer->LoadDataSet("cube.vt", dir, nullptr));
        harness::WriteFile(dir + "cube.plot", PLOT);
        harness::ModalRecorder boxes;
        LoadTransferFunction(canvas.panel->GetPlot()->GetDocument(), (dir + "cube.plot").c_str());
        ASSERT_TRUE(boxes.Records().empty());
        harness::Set(renderer->Renderer(), &RenderSettings::useTexture, true);
        harness::Set(renderer->Renderer(), &RenderSettings::planes, 256);
        ASSERT_TRUE(renderer->Renderer().Capabilities().framebuffers);
    }

    void TearDown() override { canvas.Close(); }

    // The light in the view's axes: x to the right, z towards the viewer.
    harness::Pixels Draw(bool shadows, const Vector3& light)
    {
        LightSettings settings = renderer->Renderer().Settings().light;
        settings.direction = light;
        settings.followsView = true;
        harness::Change(renderer->Renderer(), [&](RenderSettings& s) { s.light = settings; });
        harness::Set(renderer->Renderer(), &RenderSettings::shadows, shadows);
        renderer->Draw();
        EXPECT_EQ(renderer->Renderer().Figures().shadowed, shadows);
        harness::MakeCurrent(renderer);
        cube = CubeOnScreen(frontHigh);
        return harness::ReadFrontBuffer(WIDTH, HEIGHT);
    }
    // Where the last frame showed the cube.
    Box cube;

    void SaveOnFailure(const std::string& name, const harness::Pixels& plain,
                       const harness::Pixels& shadowed)
    {
        if (!::testing::Test::HasFailure())
            return;
        const std::string base = std::string(HALCOSA_BINARY_DIR) + "/shadows_" + name;
        plain.SavePng(base + "_plain.png");
        shadowed.SavePng(base + "_shadowed.png");
    }
};

// The settings that change how the slices are drawn; each keeps the shadow where it belongs.
struct Setting
{
    const char* name;
    bool preIntegration, highPrecision, opacityCorrection, soft, full;
};
const Setting SETTINGS[] = {
    {"plain", false, true, false, false, false},
    {"pre-integrated", true, true, false, false, false},
    {"in the window's 8 bits", false, false, false, false, false},
    {"opacity correction, full-size light buffer", false, true, true, false, true},
    {"soft shadows", false, true, false, true, false},
};

class ShadowSettings : public Shadows
{
protected:
    void Apply(const Setting& s)
    {
        harness::Set(renderer->Renderer(), &RenderSettings::preIntegration, s.preIntegration);
        harness::Set(renderer->Renderer(), &RenderSettings::highPrecision, s.highPrecision);
        harness::Set(renderer->Renderer(), &RenderSettings::opacityCorrection, s.opacityCorrection);
        harness::Set(renderer->Renderer(), &RenderSettings::softShadows, s.soft);
        harness::Set(renderer->Renderer(), &RenderSettings::shadowQuality,
                     s.full ? ShadowQuality::Full : ShadowQuality::Half);
    }
};

TEST_F(ShadowSettings, TheCubesShadowFallsOnThePlateFromASideLight)
{
    // From the right and towards the viewer at 45 degrees: the shadow falls to the left of the
    // cube, on the cube's rows, shifted by 18 to 30 voxels (the plate lies 18 to 40 voxels behind
    // the cube), clear of the cube itself.
    const Vector3 side(1.0f, 0.0f, 1.0f);
    for (const Setting& s : SETTINGS)
    {
        SCOPED_TRACE(s.name);
        Apply(s);
        const harness::Pixels plain = Draw(false, side);
        const harness::Pixels shadowed = Draw(true, side);
        ASSERT_GT(cube.right - cube.left, 20) << "the cube is in the view";
        const int w = cube.right - cube.left;
        const int h = cube.bottom - cube.top;
        // The middle of where the shadow falls, and what should not change: the plate above
        // and below the cube's rows, and right of the cube.
        const int sx0 = cube.left - 5 * w / 4, sx1 = cube.left - w / 2;
        const int sy0 = cube.top + h / 4, sy1 = cube.bottom - h / 4;
        const double before = MeanGreen(plain, sx0, sy0, sx1, sy1);
        const double after = MeanGreen(shadowed, sx0, sy0, sx1, sy1);
        EXPECT_GT(before, 60.0) << "the plate shows";
        EXPECT_LT(after, 0.5 * before) << "the shadow darkens the plate";
        // The slices lie at another angle than without shadows, which moves the slicing's
        // stripes on the plate's slanted surface: elsewhere the mean stays within 4 levels.
        const struct
        {
            const char* where;
            int x0, y0, x1, y1;
        } unchanged[] = {
            {"above the cube", 0, 0, WIDTH, cube.top - h / 2},
            {"below the cube", 0, cube.bottom + h / 2, WIDTH, HEIGHT},
            {"right of the cube", cube.right + 4, 0, WIDTH, HEIGHT},
        };
        for (const auto& u : unchanged)
            EXPECT_NEAR(MeanGreen(shadowed, u.x0, u.y0, u.x1, u.y1),
                        MeanGreen(plain, u.x0, u.y0, u.x1, u.y1), 4.0)
                << u.where;
        SaveOnFailure("side", plain, shadowed);
    }
}

TEST_F(ShadowSettings, ALightFromTheEyeHidesTheShadowBehindTheCube)
{
    // The light along the view: each surface's first sample meets no opacity on the light's
    // way, so the picture is the unshadowed one. Soft shadows blur the light buffer sideways,
    // which darkens a rim around the cube: left out here.
    const Vector3 eye(0.0f, 0.0f, 1.0f);
    for (const Setting& s : SETTINGS)
    {
        if (s.soft)
            continue;
        SCOPED_TRACE(s.name);
        Apply(s);
        const harness::Pixels plain = Draw(false, eye);
        const harness::Pixels shadowed = Draw(true, eye);
        EXPECT_LE(DifferentPixels(plain, shadowed, 2), SILHOUETTE_PIXELS);
        SaveOnFailure("eye", plain, shadowed);
    }
}

// A light from behind the volume turns the compositing order round (back to front along the
// slices); the opaque plate stops it, which darkens nothing the eye sees (the faces it sees are
// turned away from that light) and brightens nothing.
TEST_F(Shadows, ALightFromBehindCompositesBackToFront)
{
    const Vector3 behind(0.0f, 0.0f, -1.0f);
    const harness::Pixels plain = Draw(false, behind);
    const harness::Pixels shadowed = Draw(true, behind);
    EXPECT_FALSE(renderer->Renderer().Figures().frontToBack);
    EXPECT_LE(DifferentPixels(plain, shadowed, 2), SILHOUETTE_PIXELS);
    SaveOnFailure("behind", plain, shadowed);
}

// Images and frames while moving draw the shadows as the view does; cropped away, the cube
// casts none.
TEST_F(Shadows, ImagesCropAndInteractiveFramesKeepTheShadows)
{
    const Vector3 side(1.0f, 0.0f, 1.0f);
    const harness::Pixels shadowed = Draw(true, side);
    std::vector<uint8_t> rgb;
    wxString error;
    ASSERT_TRUE(renderer->DrawImage(WIDTH, HEIGHT, 1.0f, &rgb, &error)) << error;
    EXPECT_TRUE(renderer->Renderer().Figures().shadowed);
    int largest = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(int(rgb[3 * (y * WIDTH + x) + c]) -
                                                     int(shadowed.At(x, y)[c])));
    EXPECT_LE(largest, 1) << "the saved image is the view";

    // Cropping the cube away (its x range) lights the plate as without shadows.
    CropRange crop;
    crop.max[0] = 0.5f;
    harness::Set(renderer->Renderer(), &RenderSettings::crop, crop);
    const harness::Pixels croppedPlain = Draw(false, side);
    const harness::Pixels croppedShadowed = Draw(true, side);
    EXPECT_NEAR(MeanGreen(croppedShadowed, 0, 0, WIDTH, HEIGHT),
                MeanGreen(croppedPlain, 0, 0, WIDTH, HEIGHT), 1.0);
    harness::Set(renderer->Renderer(), &RenderSettings::crop, CropRange());

    // A frame while moving slices fewer planes, halfway as well.
    harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, true);
    harness::Tune(renderer->Renderer(), [&](RendererTuning& t) { t.frameBudget = 1e-4; });
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'D';
    key.SetEventObject(renderer);
    renderer->GetEventHandler()->ProcessEvent(key);
    renderer->Draw();
    EXPECT_TRUE(renderer->Renderer().Figures().shadowed);
    EXPECT_LT(renderer->Renderer().Figures().planes, 256);
}
