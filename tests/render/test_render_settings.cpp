// Settings handed to the renderer whole: each takes effect as its own setter gave it, a value
// equal to the one in effect changes nothing unless a control told it, and many changes slice
// the planes once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "RenderSettings.h"
#include "RendererCanvas.h"
#include "SettingsTable.h"

namespace
{

// The window is opened and its front buffer read back at this one size, so two pictures compared
// byte for byte have the same length.
constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;

class RenderSettingsTest : public ::testing::Test
{
protected:
    harness::CanvasFrame canvas;
    RendererCanvas* renderer = nullptr;

    void SetUp() override
    {
        canvas.Open("Render settings", WIDTH, HEIGHT);
        renderer = canvas.renderer;
        // With no time given to the crop's outline, a picture does not depend on how long ago the
        // crop was set. The last test raises the time again to see the outline come back.
        harness::Tune(renderer->Renderer(), [&](RendererTuning& t) { t.cropOutlineSeconds = 0.0; });
        // Every frame full: an interactive one after input would draw fewer planes.
        harness::Set(renderer->Renderer(), &RenderSettings::fastInteraction, false);
        ASSERT_TRUE(renderer->LoadDataSet("head.vt", std::string(HALCOSA_SOURCE_DIR) + "/DataSets/",
                                          nullptr));
    }

    void TearDown() override { canvas.Close(); }

    harness::Pixels Picture()
    {
        // The picture is read from the front buffer, so the frame has to be drawn and swapped
        // first, and the canvas's context has to be current for the read.
        renderer->Draw();
        harness::MakeCurrent(renderer);
        return harness::ReadFrontBuffer(WIDTH, HEIGHT);
    }
};

TEST_F(RenderSettingsTest, EachSettingTakesEffectAsItsSetterGivesIt)
{
    HalcosaRenderer& drawing = renderer->Renderer();
    // Each row edits a copy of the settings in effect and then checks what the renderer reports
    // back. The lambdas are stored as plain function pointers, so they cannot capture anything.
    const struct
    {
        const char* name;
        void (*change)(RenderSettings*);
        void (*expect)(const RenderSettings&);
    } rows[] = {
        {"planes clamped to 1..MAX_PLANES", [](RenderSettings* s) { s->planes = 0; },
         [](const RenderSettings& s) { EXPECT_EQ(s.planes, 1); }},
        {"planes", [](RenderSettings* s) { s->planes = 77; },
         [](const RenderSettings& s) { EXPECT_EQ(s.planes, 77); }},
        {"texture, jitter and shadows",
         [](RenderSettings* s)
         {
             s->useTexture = true;
             s->jitter = true;
             s->shadows = true;
             s->shadowQuality = ShadowQuality::Full;
         },
         [](const RenderSettings& s)
         {
             EXPECT_TRUE(s.useTexture);
             EXPECT_TRUE(s.jitter);
             EXPECT_TRUE(s.shadows);
             EXPECT_EQ(s.shadowQuality, ShadowQuality::Full);
         }},
        {"on demand, detached, cube faces",
         [](RenderSettings* s)
         {
             s->realTime = false;
             s->planesFollowCamera = false;
             s->drawFaces = true;
         },
         [](const RenderSettings& s)
         {
             EXPECT_FALSE(s.realTime);
             EXPECT_FALSE(s.planesFollowCamera);
             EXPECT_TRUE(s.drawFaces);
         }},
        {"colours without the cube's alphas",
         [](RenderSettings* s)
         {
             // The settings report the alpha they were given, here the 1 of a three-component
             // colour. The alpha the cube draws its faces with is its own and does not appear
             // here.
             s->faces = Color(1.0f, 0.0f, 0.0f);
             s->background = Color(0.25f, 0.5f, 0.75f);
         },
         [](const RenderSettings& s)
         {
             EXPECT_EQ(s.faces.r, 1.0f);
             EXPECT_EQ(s.faces.a, 1.0f);
             EXPECT_EQ(s.background.b, 0.75f);
         }},
        {"front to back through every plane",
         [](RenderSettings* s)
         {
             s->frontToBack = true;
             s->earlyTermination = false;
         },
         [](const RenderSettings& s)
         {
             EXPECT_TRUE(s.frontToBack);
             EXPECT_FALSE(s.earlyTermination);
         }},
    };
    // The rows build on each other, because each starts from the settings the last one left: the
    // 77 planes of the second row are still in effect when texture and shadows come on.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        RenderSettings settings = drawing.Settings();
        row.change(&settings);
        EXPECT_TRUE(drawing.SetSettings(settings).ok);
        row.expect(drawing.Settings());
        // Given again as they are now, they change nothing: no redraw is asked for.
        Picture();
        // A request left over from the change itself would make the check after the second
        // SetSettings meaningless, so the frame just drawn must have used it up.
        ASSERT_FALSE(drawing.Parts().framePolicy.State().changed);
        // Counted after the frame, so that the slicing the row's own change caused is not held
        // against the repeat.
        const unsigned builds = drawing.Figures().sliceBuilds;
        EXPECT_TRUE(drawing.SetSettings(drawing.Settings()).ok);
        EXPECT_FALSE(drawing.Parts().framePolicy.State().changed);
        EXPECT_EQ(drawing.Figures().sliceBuilds, builds);
    }
}

TEST_F(RenderSettingsTest, ManySettingsAtOnceGiveTheSettersPictureAndSliceOnce)
{
    HalcosaRenderer& drawing = renderer->Renderer();
    // Kept so that the second route can begin where the first did.
    const RenderSettings start = drawing.Settings();
    // One setter after another.
    harness::Set(drawing, &RenderSettings::useTexture, true);
    harness::Set(drawing, &RenderSettings::planes, 200);
    harness::Set(drawing, &RenderSettings::preIntegration, true);
    harness::Set(drawing, &RenderSettings::faces, Color(0.0f, 1.0f, 0.0f));
    harness::Set(drawing, &RenderSettings::drawFaces, true);
    CropRange crop;
    crop.max[0] = 0.6f;
    harness::Set(drawing, &RenderSettings::crop, crop);
    const harness::Pixels bySetters = Picture();
    // Read back from the renderer, so it holds what the setters really left in effect, including
    // fields no setter touched.
    const RenderSettings changed = drawing.Settings();

    // Going back to the start and drawing there puts the old slices in place before the builds are
    // counted. Without that frame the one build expected below could include work owed to the
    // return.
    ASSERT_TRUE(drawing.SetSettings(start).ok);
    Picture();
    // The same change as one value.
    const unsigned builds = drawing.Figures().sliceBuilds;
    ASSERT_TRUE(drawing.SetSettings(changed).ok);
    const harness::Pixels atOnce = Picture();
    // Plane count and crop change together here, yet the frame slices once for the final state.
    EXPECT_EQ(drawing.Figures().sliceBuilds, builds + 1);
    EXPECT_TRUE(drawing.Settings() == changed);
    EXPECT_EQ(atOnce.rgba, bySetters.rgba);
}

TEST_F(RenderSettingsTest, AToldSettingThatStaysAsksForARedrawUnlessItWouldDoNothing)
{
    HalcosaRenderer& drawing = renderer->Renderer();
    // On demand, a pass draws only if a redraw was asked for, so the flag checked below decides
    // whether a told setting is seen.
    harness::Set(drawing, &RenderSettings::realTime, false);
    const struct
    {
        const char* told;
        bool redraws;
    } rows[] = {
        {"planes", true},
        {"drawPlanes", true},
        {"background", true},
        {"lightDirection", true},
        {"shadowQuality", true},
        {"showCursor", true},
        {"crop", true},
        {"realTime", false},
        {"smoothGradients", false},
        {"planesFollowCamera", false},
        {"fastInteraction", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.told);
        Picture();
        ASSERT_FALSE(drawing.Parts().framePolicy.State().changed);
        const RenderSettings before = drawing.Settings();
        // The values are the ones in effect; only the second argument, the setting a control told,
        // can cause a redraw. For "planes" it does, for "realTime" it does not.
        EXPECT_TRUE(drawing.SetSettings(before, FindSetting(row.told)).ok);
        EXPECT_EQ(drawing.Parts().framePolicy.State().changed, row.redraws);
        EXPECT_TRUE(drawing.Settings() == before) << "told, nothing changes";
    }
    // The crop told again shows its box's outline again.
    harness::Tune(drawing, [](RendererTuning& t) { t.cropOutlineSeconds = 1000.0; });
    Picture();
    // The loop's crop row set this end with zero seconds. Telling the crop now moves it about 1000
    // seconds on, so a margin of 500 holds however long the test takes.
    const double shownUntil = drawing.Parts().framePolicy.State().outlineUntil;
    drawing.SetSettings(drawing.Settings(), FindSetting("crop"));
    EXPECT_GT(drawing.Parts().framePolicy.State().outlineUntil, shownUntil + 500.0);
}

}  // namespace
