// Scene files: exact round trips, the data set's path relative to the scene, defaults for
// missing keys and every refusal with its message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "RenderOptions.h"
#include "SceneFile.h"
#include "SliceGeometry.h"

namespace fs = std::filesystem;

namespace
{

// Takes scenes through WriteScene and ParseScene as text in memory and checks that nothing is
// lost, that defaults fill what is absent and that bad input is refused without touching the
// output. UnusualScene supplies values that are hard to keep, and ExpectSameScene compares two
// scenes field by field, with floats by their bits. The fixture gives a test a folder of its own,
// used for building paths and as a working folder; the scene and data files named in it are not
// created. The scene's path matters on both sides, because the data set is stored relative to it
// and resolved against it.
bool SameBits(float a, float b)
{
    // Stricter than ==: it tells -0.0 from 0.0, and a NaN equals itself when its bits do.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectSameChannel(const std::vector<PlotPoint>& a, const std::vector<PlotPoint>& b)
{
    // Fatal, because the loop indexes both channels by the first one's size. It returns from this
    // helper only, so the caller goes on with its other checks.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].dataValue, b[i].dataValue) << "point " << i;
        EXPECT_TRUE(SameBits(a[i].value, b[i].value)) << "point " << i;
    }
}

// Checks each field by hand, so a field added to Scene goes unnoticed until it is compared here
// and given an unusual value in UnusualScene. The camera's exact axes are not compared here; the
// test of the restored view covers them.
void ExpectSameScene(const Scene& a, const Scene& b)
{
    EXPECT_EQ(a.dataSet, b.dataSet);
    ExpectSameChannel(a.transfer.red, b.transfer.red);
    ExpectSameChannel(a.transfer.green, b.transfer.green);
    ExpectSameChannel(a.transfer.blue, b.transfer.blue);
    ExpectSameChannel(a.transfer.alpha, b.transfer.alpha);
    EXPECT_EQ(a.classification, b.classification);
    // The arrays pair up by position, so both must list the same members in the same order. The
    // index in a failure's message counts along this list.
    const float* floatsA[] = {&a.camera.eye.x,      &a.camera.eye.y,    &a.camera.eye.z,
                              &a.camera.target.x,   &a.camera.target.y, &a.camera.target.z,
                              &a.camera.up.x,       &a.camera.up.y,     &a.camera.up.z,
                              &a.camera.minDistance};
    const float* floatsB[] = {&b.camera.eye.x,      &b.camera.eye.y,    &b.camera.eye.z,
                              &b.camera.target.x,   &b.camera.target.y, &b.camera.target.z,
                              &b.camera.up.x,       &b.camera.up.y,     &b.camera.up.z,
                              &b.camera.minDistance};
    for (size_t i = 0; i < std::size(floatsA); ++i)
        EXPECT_TRUE(SameBits(*floatsA[i], *floatsB[i])) << "camera value " << i;
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_TRUE(SameBits(a.settings.crop.min[axis], b.settings.crop.min[axis]))
            << "crop axis " << axis;
        EXPECT_TRUE(SameBits(a.settings.crop.max[axis], b.settings.crop.max[axis]))
            << "crop axis " << axis;
    }
    const SceneSettings& s = a.settings;
    const SceneSettings& t = b.settings;
    EXPECT_EQ(s.planes, t.planes);
    EXPECT_EQ(s.useTexture, t.useTexture);
    EXPECT_EQ(s.highPrecision, t.highPrecision);
    EXPECT_EQ(s.preIntegration, t.preIntegration);
    EXPECT_EQ(s.jitter, t.jitter);
    EXPECT_EQ(s.opacityCorrection, t.opacityCorrection);
    EXPECT_EQ(s.fastInteraction, t.fastInteraction);
    EXPECT_EQ(s.drawPlanes, t.drawPlanes);
    EXPECT_EQ(s.drawOutline, t.drawOutline);
    EXPECT_EQ(s.drawFaces, t.drawFaces);
    EXPECT_EQ(s.light.followsView, t.light.followsView);
    EXPECT_EQ(s.smoothGradients, t.smoothGradients);
    EXPECT_EQ(s.shadows, t.shadows);
    EXPECT_EQ(s.softShadows, t.softShadows);
    EXPECT_EQ(s.shadowQuality, t.shadowQuality);
    // One check for four values, so a failure does not say which of them differs.
    EXPECT_TRUE(SameBits(s.light.ambient, t.light.ambient) &&
                SameBits(s.light.diffuse, t.light.diffuse) &&
                SameBits(s.light.specular, t.light.specular) &&
                SameBits(s.light.shininess, t.light.shininess));
    EXPECT_TRUE(SameBits(s.light.direction.x, t.light.direction.x));
    EXPECT_TRUE(SameBits(s.light.direction.y, t.light.direction.y));
    EXPECT_TRUE(SameBits(s.light.direction.z, t.light.direction.z));
    // As with the camera, both lists need the same order; "colour 3" in a message is planeColor.
    const Color* coloursA[] = {&s.background, &s.outline, &s.faces, &s.planeColor, &s.lightColor};
    const Color* coloursB[] = {&t.background, &t.outline, &t.faces, &t.planeColor, &t.lightColor};
    for (size_t i = 0; i < std::size(coloursA); ++i)
        EXPECT_TRUE(SameBits(coloursA[i]->r, coloursB[i]->r) &&
                    SameBits(coloursA[i]->g, coloursB[i]->g) &&
                    SameBits(coloursA[i]->b, coloursB[i]->b))
            << "colour " << i;
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
}

// A scene unlike the defaults in every field, with values that need all their digits.
Scene UnusualScene(const std::string& dataSet)
{
    Scene scene;
    scene.dataSet = dataSet;
    // Two equal points at 40 are allowed and must both survive. A channel has to start at data
    // value 0 and end at 255, as the refusals below show.
    scene.transfer.red = {{0.1f, 0}, {0.7f, 40}, {0.7f, 40}, {1.0f / 3.0f, 255}};
    // A value above 1 is kept as it is: the file format does not clamp the channel's values.
    scene.transfer.green = {{0.0f, 0}, {2.5f, 255}};
    // The negative zero at the end equals 0.0 under ==, so only the comparison by bits can see its
    // sign lost.
    scene.transfer.blue = {{1e-30f, 0}, {0.123456789f, 128}, {-0.0f, 255}};
    scene.classification.gradient = {{0.0f, 0}, {0.0f, 20}, {1.0f / 3.0f, 21}, {1.0f, 255}};
    ClassWidget widget;
    // Equal bounds make a range of no width, the narrowest accepted; a minimum above the maximum
    // is refused.
    widget.valueMin = 10.5f;
    widget.valueMax = 10.5f;
    widget.gradientMin = 1.0f / 7.0f;
    widget.red = 0.25f;
    widget.softness = 0.3f;
    // The default widget follows the unusual one, so the number and the order of the widgets are
    // tested too.
    scene.classification.widgets = {widget, ClassWidget()};
    scene.transfer.alpha = {{0.0f, 0}, {0.0f, 99}, {0.0039215689f, 100}, {0.9f, 255}};
    Camera camera = StartCamera();
    // Odd angles and zoom give eye and axes without short decimal forms.
    TurnCamera(&camera, 37.3, -81.9, 1.7);
    scene.camera = SceneCameraOf(camera);
    // Minimum and maximum are equal on this axis. That is still a valid crop, since only a minimum
    // above its maximum is refused.
    scene.settings.crop.min[0] = 0.1f;
    scene.settings.crop.max[0] = 0.1f;
    scene.settings.crop.min[2] = 1.0f / 7.0f;
    // Just below 1, so writing too few digits would turn it into 1.
    scene.settings.crop.max[1] = 0.9999999f;
    SceneSettings& s = scene.settings;
    // The highest count accepted; one more is refused on writing, as a later test shows.
    s.planes = MAX_PLANES;
    s.useTexture = true;
    s.highPrecision = false;
    s.preIntegration = true;
    // The opposite of the default, whatever that is, so a key that is not read shows in the
    // comparison.
    s.jitter = !RenderSettings().jitter;
    s.opacityCorrection = true;
    s.fastInteraction = false;
    s.drawPlanes = false;
    s.drawOutline = false;
    s.drawFaces = true;
    // Normalised because the reader refuses a light direction whose length is not 1.
    s.light.direction = Normalize(Vector3(0.3f, -0.2f, 0.7f));
    s.light.followsView = true;
    s.smoothGradients = true;
    s.shadows = true;
    s.softShadows = true;
    s.shadowQuality = ShadowQuality::Full;
    s.light.ambient = 0.0f;
    s.light.diffuse = 1.0f / 3.0f;
    // The upper end of the range: 4.5 is refused below.
    s.light.specular = 4.0f;
    s.light.shininess = 200.5f;
    s.background = Color(0.1f, 0.2f, 0.3f);
    s.outline = Color(1.0f, 0.0f, 0.5f);
    s.faces = Color(0.01f, 0.99f, 0.333f);
    s.planeColor = Color(0.0f, 0.0f, 0.0f);
    s.lightColor = Color(0.9f, 0.8f, 0.7f);
    scene.width = 1023;
    // The smallest side a scene's image may have, next to an odd width.
    scene.height = MIN_IMAGE_SIDE;
    return scene;
}

// Gives each test a fresh folder under the system's temporary one and removes it afterwards.
class SceneFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name keeps folders apart when tests of this fixture run at the same time in
        // separate processes.
        root = fs::temp_directory_path() /
               ("scene-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was broken off may have left the folder behind, and its contents must not
        // reach this one.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    // gtest calls this after a failed assertion in the test body as well, so the folder goes
    // either way.
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
};

}  // namespace

TEST_F(SceneFileTest, RoundTripIsExact)
{
    // Neither this file nor the data set exists: writing and parsing work on the text and use the
    // path only to relate the two.
    const std::string scenePath = (root / "view.scene").string();
    const Scene scene = UnusualScene((root / "data" / "head.mhd").string());
    std::string text, error;
    ASSERT_TRUE(WriteScene(scene, scenePath, &text, &error)) << error;
    EXPECT_NE(text.find("\"format\": \"halcosa-scene\""), std::string::npos) << text;
    // The data set lies below the scene's folder, so it is stored relative to it.
    EXPECT_NE(text.find("\"dataSet\": \"data/head.mhd\""), std::string::npos) << text;

    Scene read;
    ASSERT_TRUE(ParseScene(text, scenePath, &read, &error)) << error;
    ExpectSameScene(scene, read);
    std::string again;
    // Writing the scene just read must give the same text, which also covers what ExpectSameScene
    // leaves out, such as the camera's axes.
    ASSERT_TRUE(WriteScene(read, scenePath, &again, &error)) << error;
    EXPECT_EQ(text, again);
}

TEST_F(SceneFileTest, RestoredCameraDrawsTheSameView)
{
    Camera camera = StartCamera();
    TurnCamera(&camera, 123.0, 71.0, 0.37);
    // The first check goes through the scene's camera without any text, so a loss here lies in the
    // conversion and not in the file.
    const Camera restored = RestoreCamera(SceneCameraOf(camera));
    const Matrix4 a = camera.GetViewMatrix(), b = restored.GetViewMatrix();
    // Exact equality, since a last-digit change in the matrix would already make a slightly
    // different view.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.m[i], b.m[i]) << "entry " << i;
    // The minimum distance is no part of the view matrix, so it needs a check of its own.
    EXPECT_EQ(restored.GetMinDistance(), 1.0f);
    // Also through the file's text: the axes are stored, not recomputed.
    Scene scene;
    scene.dataSet = "/data/head.vt";
    scene.camera = SceneCameraOf(camera);
    std::string text, error;
    ASSERT_TRUE(WriteScene(scene, "/data/view.hscene", &text, &error)) << error;
    Scene read;
    ASSERT_TRUE(ParseScene(text, "/data/view.hscene", &read, &error)) << error;
    // The same comparison after a trip through the text, which adds the formatting and parsing of
    // the numbers.
    const Matrix4 c = RestoreCamera(read.camera).GetViewMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.m[i], c.m[i]) << "entry " << i << " read back";
    // Without the axes (an older scene), LookAt rebuilds them from up.
    read.camera.exactAxes = false;
    const Matrix4 d = RestoreCamera(read.camera).GetViewMatrix();
    // Rebuilding the axes repeats the arithmetic from rounded values, so the entries are close but
    // need not be equal.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], d.m[i], 1e-6f) << "entry " << i << " rebuilt";
}

TEST_F(SceneFileTest, DataSetPathFollowsTheSceneWhenMovedTogether)
{
    // "a2/sibling.vt" begins with the letters of the scene's folder "a" but does not lie in it, so
    // folders have to be compared as whole names. The row with "." and ".." shows that the path is
    // tidied first: "a/./sub/../ct.mha" is stored as "ct.mha".
    const struct
    {
        const char* data;    // relative to root
        const char* stored;  // as written; empty for absolute
    } rows[] = {
        {"a/head.vt", "head.vt"},        {"a/sub/deeper/ct.nii", "sub/deeper/ct.nii"},
        {"a/./sub/../ct.mha", "ct.mha"}, {"b/elsewhere.vt", ""},
        {"a2/sibling.vt", ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.data);
        Scene scene;
        scene.dataSet = (root / row.data).string();
        std::string text, error;
        ASSERT_TRUE(WriteScene(scene, (root / "a" / "s.scene").string(), &text, &error)) << error;
        // A data set outside the scene's folder is stored by its full path, in normal form.
        const std::string expected =
            *row.stored ? std::string(row.stored) : (root / row.data).lexically_normal().string();
        EXPECT_NE(text.find("\"dataSet\": \"" + expected + "\""), std::string::npos) << text;

        // The folder "a" moved, with the scene and everything below it, to "moved".
        Scene read;
        // Nothing is moved on disk: reading the same text under another scene path is enough to
        // stand for the move.
        ASSERT_TRUE(ParseScene(text, (root / "moved" / "s.scene").string(), &read, &error))
            << error;
        // A relative path follows the scene to "moved", while a full path still names the old
        // place.
        const fs::path resolved =
            *row.stored ? root / "moved" / row.stored : (root / row.data).lexically_normal();
        EXPECT_EQ(read.dataSet, resolved.string());
    }
}

TEST_F(SceneFileTest, RelativeScenePathCountsFromTheWorkingFolder)
{
    // The working folder belongs to the whole process, so it has to be put back for the tests that
    // follow.
    const fs::path before = fs::current_path();
    fs::current_path(root);
    Scene scene;
    scene.dataSet = "data/x.vt";
    std::string text, error;
    Scene read;
    // The results are kept in variables and asserted later, because a fatal assertion here would
    // leave the test before the working folder is restored.
    const bool written = WriteScene(scene, "s.scene", &text, &error);
    // Parsing is tried only if writing succeeded, so the error reported below is that of the first
    // step that failed.
    const bool parsed = written && ParseScene(text, "s.scene", &read, &error);
    // Has to come before the fixture removes root, which would otherwise still be the working
    // folder.
    fs::current_path(before);
    ASSERT_TRUE(parsed) << error;
    EXPECT_NE(text.find("\"dataSet\": \"data/x.vt\""), std::string::npos) << text;
    // Reading gives a full path even though both the scene and the data set were named relatively.
    EXPECT_EQ(read.dataSet, (root / "data" / "x.vt").string());
}

TEST_F(SceneFileTest, MissingKeysTakeDefaultsAndUnknownKeysAreIgnored)
{
    // Unknown keys stand at the top level and inside the camera, one of them with nested values,
    // and the camera and rendering groups are present but incomplete.
    const std::string text = R"({"format": "halcosa-scene", "version": 1, "dataSet": "/d/x.vt",
        "comment": [1, {"deep": null}], "camera": {"eye": [0, 0, 3], "later": true},
        "rendering": {"planes": 12}})";
    Scene read, expected;
    std::string error;
    ASSERT_TRUE(ParseScene(text, "/s/v.scene", &read, &error)) << error;
    // The expected scene is the default one with just the given keys changed, so each key absent
    // from the text is compared with its default, the jitter below excepted.
    expected.dataSet = "/d/x.vt";
    expected.camera.eye = Point3(0.0f, 0.0f, 3.0f);
    expected.settings.planes = 12;
    // A scene without the key was written before the planes could be jittered.
    expected.settings.jitter = false;
    ExpectSameScene(expected, read);
}

TEST_F(SceneFileTest, RefusesBadInputWithItsMessage)
{
    // Deliberately unfinished: a row adds one more member and the closing brace, so the part it
    // adds is what gets refused.
    const std::string head = R"({"format": "halcosa-scene", "version": 1, "dataSet": "x.vt", )";
    // A channel in the text is a list of [data value, value] pairs, the reverse of the order in
    // UnusualScene. The rows refuse one that ends at 254, steps back from 128 to 64, has a
    // fraction as data value, is empty, or holds 1e39, which is beyond a float. The huge count of
    // planes is 2^64 - 1, which would turn into -1 if it were narrowed to int before the range
    // check.
    const struct
    {
        // A std::string, since most rows are put together from head at run time.
        std::string text;
        // Part of the message, usually the full name of the key, so a row also shows that the
        // right key is blamed.
        const char* message;
    } rows[] = {
        {"", "not valid JSON"},
        {"{\"format\": \"halcosa-scene\",", "not valid JSON"},
        {"[1, 2]", "does not hold a JSON object"},
        {R"({"version": 1, "dataSet": "x"})", "no scene file"},
        {R"({"format": "other", "version": 1})", "no scene file"},
        {R"({"format": "halcosa-scene", "dataSet": "x"})", "\"version\" is missing"},
        {R"({"format": "halcosa-scene", "version": 1.5})", "\"version\" is missing"},
        {R"({"format": "halcosa-scene", "version": "1"})", "\"version\" is missing"},
        {R"({"format": "halcosa-scene", "version": 2, "dataSet": "x"})",
         "has version 2, which this program cannot read (it reads version 1)"},
        {R"({"format": "halcosa-scene", "version": 1})", "\"dataSet\": expected"},
        {R"({"format": "halcosa-scene", "version": 1, "dataSet": ""})", "\"dataSet\": expected"},
        {R"({"format": "halcosa-scene", "version": 1, "dataSet": 3})", "\"dataSet\": expected"},
        {head + R"("camera": [1]})", "\"camera\": expected an object"},
        {head + R"("transferFunction": {"red": [[0, 0], [254, 1]]}})",
         "\"transferFunction.red\": expected"},
        {head + R"("transferFunction": {"alpha": [[0, 0], [300, 1], [255, 1]]}})",
         "\"transferFunction.alpha\": expected"},
        {head + R"("transferFunction": {"blue": [[0, 0], [128, 1], [64, 1], [255, 1]]}})",
         "\"transferFunction.blue\": expected"},
        {head + R"("transferFunction": {"green": [[0, 0], [255, 1e39]]}})",
         "\"transferFunction.green\": expected"},
        {head + R"("transferFunction": {"green": [[0.5, 0], [255, 1]]}})",
         "\"transferFunction.green\": expected"},
        {head + R"("transferFunction": {"green": []}})", "\"transferFunction.green\": expected"},
        {head + R"("transferFunction": {"gradient": [[0, 1], [200, 1]]}})",
         "\"transferFunction.gradient\": expected"},
        {head + R"("transferFunction": {"widgets": {}}})",
         "\"transferFunction.widgets\": expected"},
        {head + R"("transferFunction": {"widgets": [{"value": [20, 10], "gradient": [0, 255],
           "colour": [1, 1, 1], "opacity": 1, "softness": 0}]}})",
         "\"transferFunction.widgets\": expected"},
        {head + R"("transferFunction": {"widgets": [{"value": [0, 10], "gradient": [0, 255],
           "colour": [1, 1, 1], "opacity": 1.5, "softness": 0}]}})",
         "\"transferFunction.widgets\": expected"},
        {head + R"("camera": {"eye": [0, 0]}})", "\"camera.eye\": expected"},
        {head + R"("camera": {"right": [0, 1, 0], "forward": [0, -0.196, -0.981]}})",
         "\"camera.right\": expected the axes of a camera looking at its target"},
        {head + R"("camera": {"right": [1, 0, 0], "forward": [0, 0, -1]}})",
         "\"camera.right\": expected the axes of a camera looking at its target"},
        {head + R"("camera": {"right": [1, 0], "forward": [0, 0, -1]}})",
         "\"camera.right\": expected"},
        {head + R"("camera": {"target": [0, null, 0]}})", "\"camera.target\": expected"},
        {head + R"("camera": {"eye": [1, 2, 3], "target": [1, 2, 3]}})",
         "\"camera\": expected an eye apart from the target"},
        {head + R"("camera": {"eye": [0, 5, 0], "up": [0, 1, 0]}})",
         "\"camera.up\": expected a direction not along the line of sight"},
        {head + R"("camera": {"up": [0, 0, 0]}})", "\"camera.up\": expected"},
        {head + R"("camera": {"minDistance": -1}})", "\"camera.minDistance\": expected"},
        {head + R"("crop": {"min": [0, 0, -0.1]}})", "\"crop.min\": expected"},
        {head + R"("rendering": {"shadowQuality": "quarter"}})",
         "\"rendering.shadowQuality\": expected \"half\" or \"full\""},
        {head + R"("rendering": {"shadows": 1}})", "\"rendering.shadows\": expected"},
        {head + R"("crop": {"max": [1, 1.5, 1]}})", "\"crop.max\": expected"},
        {head + R"("crop": {"min": [0.6, 0, 0], "max": [0.5, 1, 1]}})",
         "\"crop\": expected each minimum not above its maximum"},
        {head + R"("rendering": {"planes": 0}})", "\"rendering.planes\": expected a whole number "
                                                  "from 1 to 512"},
        {head + R"("rendering": {"planes": 18446744073709551615}})", "\"rendering.planes\""},
        {head + R"("rendering": {"planes": 2.5}})", "\"rendering.planes\""},
        {head + R"("rendering": {"useTexture": 1}})", "\"rendering.useTexture\": expected true"},
        {head + R"("rendering": {"drawFaces": "yes"}})", "\"rendering.drawFaces\""},
        {head + R"("rendering": {"specular": 4.5}})",
         "\"rendering.specular\": expected a number from 0 to 4"},
        {head + R"("rendering": {"shininess": 0.5}})", "\"rendering.shininess\""},
        {head + R"("rendering": {"lightFollowsView": 1}})", "\"rendering.lightFollowsView\""},
        {head + R"("rendering": {"lightDirection": [0, 0, 2]}})",
         "\"rendering.lightDirection\": expected [x, y, z] of length 1"},
        {head + R"("rendering": {"backgroundColor": [0, 0, 1.01]}})",
         "\"rendering.backgroundColor\": expected [red, green, blue]"},
        {head + R"("rendering": {"lightColor": [0, 0]}})", "\"rendering.lightColor\""},
        {head + R"("image": {"width": 15}})",
         "\"image.width\": expected a whole number from 16 to 65536"},
        {head + R"("image": {"height": 65537}})", "\"image.height\""},
        {head + R"("image": 640})", "\"image\": expected an object"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        // Filled with unusual values beforehand, so that a reader which stores some keys before it
        // meets the bad one is caught.
        Scene read = UnusualScene("/keep/me.vt");
        std::string error;
        EXPECT_FALSE(ParseScene(row.text, "/s/v.scene", &read, &error));
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
        // Compared with a second copy built the same way, because the first may have been changed.
        ExpectSameScene(UnusualScene("/keep/me.vt"), read);
    }
}

// The writer refuses what the reader would, and names the key in the same way, so a scene that was
// saved can be opened.
TEST_F(SceneFileTest, WriteRefusesWhatCouldNotBeOpenedAgain)
{
    // The channel row drops alpha's last point, which leaves it ending at data value 100 instead
    // of 255. The camera row puts the eye on the target, which leaves no line of sight.
    const struct
    {
        const char* name;
        void (*spoil)(Scene*);
        const char* message;
    } rows[] = {
        {"no data set", [](Scene* s) { s->dataSet.clear(); }, "\"dataSet\""},
        {"NaN crop", [](Scene* s) { s->settings.crop.max[1] = std::nanf(""); }, "\"crop.max\""},
        {"too many planes", [](Scene* s) { s->settings.planes = MAX_PLANES + 1; },
         "\"rendering.planes\""},
        {"unusable channel", [](Scene* s) { s->transfer.alpha.pop_back(); },
         "\"transferFunction.alpha\""},
        {"eye on target", [](Scene* s) { s->camera.eye = s->camera.target; }, "\"camera\""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Valid until the row's single change, as the round trip of the same scene shows.
        Scene scene = UnusualScene("/d/x.vt");
        row.spoil(&scene);
        std::string text = "untouched", error;
        EXPECT_FALSE(WriteScene(scene, "/s/v.scene", &text, &error));
        // The text stays as it was on a refusal, so a caller cannot save half a scene by mistake.
        EXPECT_EQ(text, "untouched");
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
    }
}

TEST_F(SceneFileTest, SettingsAreWrittenUnderTheirKeysInTheOrderOlderProgramsWrote)
{
    Scene scene;
    scene.dataSet = (root / "x.vt").string();
    std::string text;
    // Called without an error text, which the writer accepts.
    ASSERT_TRUE(WriteScene(scene, (root / "v.hscene").string(), &text));
    // The keys in the order they must appear, group names among them. The quotes are part of the
    // search, so a key cannot be found inside a longer one.
    const char* const keys[] = {
        "\"crop\"",           "\"rendering\"",       "\"planes\"",         "\"useTexture\"",
        "\"highPrecision\"",  "\"preIntegration\"",  "\"jitter\"",         "\"opacityCorrection\"",
        "\"fastInteraction\"", "\"drawPlanes\"",     "\"drawOutline\"",    "\"drawFaces\"",
        "\"lightFollowsView\"", "\"smoothGradients\"", "\"shadows\"",      "\"softShadows\"",
        "\"shadowQuality\"",  "\"ambient\"",         "\"diffuse\"",        "\"specular\"",
        "\"shininess\"",      "\"lightDirection\"",  "\"backgroundColor\"", "\"outlineColor\"",
        "\"facesColor\"",     "\"planeColor\"",      "\"lightColor\"",     "\"image\""};
    size_t at = 0;
    for (const char* key : keys)
    {
        // The search starts at the key before, so a key that is present but stands too early is
        // not found and fails the test.
        const size_t found = text.find(key, at);
        // Fatal, because without a position the later keys could not be placed. The message gives
        // the offset searched from and the whole text.
        ASSERT_NE(found, std::string::npos) << key << " after " << at << " in\n" << text;
        at = found;
    }
    // Settings a scene does not hold stay out of it.
    for (const char* key : {"realTime", "planesFollowCamera", "showCursor", "frontToBack"})
        EXPECT_EQ(text.find(key), std::string::npos) << key;
}
