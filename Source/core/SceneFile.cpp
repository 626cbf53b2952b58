// The scene file: writing a scene as JSON and reading it back with every field checked.
#include "SceneFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Lighting.h"
#include "RenderOptions.h"
#include "SceneReader.h"
#include "SettingsTable.h"
#include "SliceGeometry.h"

namespace
{

namespace fs = std::filesystem;

// The order matches the pointer list in Channel(), since ReadTransfer and WriteScene use one index
// for both; reordering one alone would swap curves between channels.
const char* const CHANNEL_KEYS[4] = {"red", "green", "blue", "alpha"};

// Maps 0 to 3 onto red, green, blue and alpha so that reading and writing can loop over the
// channels. The index is not checked, so callers stay within 0 to 3.
std::vector<PlotPoint>& Channel(TransferChannels& channels, int index)
{
    std::vector<PlotPoint>* all[4] = {&channels.red, &channels.green, &channels.blue,
                                      &channels.alpha};
    return *all[index];
}

// The cast lets one list of members serve both overloads; nothing is written through it, and the
// result is const again.
const std::vector<PlotPoint>& Channel(const TransferChannels& channels, int index)
{
    return Channel(const_cast<TransferChannels&>(channels), index);
}

// The absolute, lexically normal form of a path; the path itself when the working folder
// cannot be had.
fs::path Absolute(const fs::path& path)
{
    // The overload taking an error_code reports a failure instead of throwing, which ParseScene
    // relies on through SceneFolder.
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // Dots are folded as text, without touching the disk: "/a/b/../c" becomes "/a/c" whether or
    // not it exists, and symbolic links are not followed.
    return (error ? path : absolute).lexically_normal();
}

// Shared by StoredDataPath and ParseScene, so a relative path is resolved against the same folder
// it was made relative to.
fs::path SceneFolder(const std::string& scenePath)
{
    return Absolute(fs::path(scenePath)).parent_path();
}

// The data set's path as stored: relative to the scene's folder when it lies within it.
std::string StoredDataPath(const std::string& dataSet, const std::string& scenePath)
{
    const fs::path data = Absolute(fs::path(dataSet));
    const fs::path folder = SceneFolder(scenePath);
    // Empty when no relative form exists, for example between two Windows drives; the path is then
    // stored absolute.
    const fs::path relative = data.lexically_relative(folder);
    // With the scene in /work/scenes, /work/scenes/ct/head.raw gives ct/head.raw and counts as
    // inside, while /work/head.raw gives ../head.raw and does not. The first path element is
    // compared, not the first characters, so a file named "..x" in the folder still counts as
    // inside.
    const bool inside = !relative.empty() && *relative.begin() != ".." && relative.is_relative();
    // Forward slashes on every platform, so a relative path written on Windows can be read
    // elsewhere.
    return (inside ? relative : data).generic_string();
}

// Each float widens to double without loss and is printed with enough digits to give that double
// back, so narrowing it on reading restores the same float.
Json Triple(float a, float b, float c)
{
    return Json::array({a, b, c});
}

Json ColorJson(const Color& color)
{
    return Triple(color.r, color.g, color.b);
}

// One curve's points at section[name], into *curve when present and good.
void ReadCurve(SceneReader& reader, const Json& section, const char* name,
               std::vector<PlotPoint>* curve)
{
    {
        const std::string key = std::string("transferFunction.") + name;
        const Json* value = SceneReader::Find(section, name);
        if (!reader.Ok() || !value)
            return;
        // Points gather here and are swapped in after the whole curve has passed, so a bad curve
        // leaves *curve as it was.
        std::vector<PlotPoint> points;
        bool good = value->is_array();
        if (good)
            for (const Json& point : *value)
            {
                long long dataValue = 0;
                float output = 0.0f;
                // The array and size tests must come first: indexing a const JSON array past its
                // end is undefined.
                if (!point.is_array() || point.size() != 2 ||
                    !SceneReader::Integer(point[0], 0, 255, &dataValue) ||
                    !SceneReader::Float(point[1], &output))
                {
                    good = false;
                    break;
                }
                // The file holds [data value, value] but PlotPoint takes the value first. The cast
                // loses nothing, as Integer has limited the number to 0 to 255.
                points.push_back(PlotPoint{output, static_cast<uint8_t>(dataValue)});
            }
        // The loop judges points one at a time; IsUsableChannel judges the list as a whole,
        // including an empty one, and runs only when every point was readable.
        if (!good || !IsUsableChannel(points))
            reader.Fail(key, "a list of [data value, value] points, data values whole numbers "
                             "from 0 to 255 starting at 0, ending at 255 and never decreasing, "
                             "values finite");
        else
            curve->swap(points);
    }
}

// Each curve is stored as soon as it passes, so a later mistake can leave channels partly
// replaced. That does no harm in ParseScene, which passes members of a local Scene and drops it on
// failure.
void ReadTransfer(SceneReader& reader, const Json& section, TransferChannels* channels,
                  Classification* classification)
{
    for (int c = 0; c < 4; ++c)
        ReadCurve(reader, section, CHANNEL_KEYS[c], &Channel(*channels, c));
    ReadCurve(reader, section, "gradient", &classification->gradient);
    const Json* widgets = SceneReader::Find(section, "widgets");
    if (!reader.Ok() || !widgets)
        return;
    // Writes *out before testing the range, so a refused number still lands in the widget; that
    // widget is never added to the list.
    const auto within = [](const Json& value, float low, float high, float* out)
    { return SceneReader::Float(value, out) && *out >= low && *out <= high; };
    std::vector<ClassWidget> read;
    // An empty array stays good and replaces the widgets with none; a missing key returned above
    // and keeps them.
    bool good = widgets->is_array();
    if (good)
        for (const Json& item : *widgets)
        {
            ClassWidget w;
            const Json* value = item.is_object() ? SceneReader::Find(item, "value") : nullptr;
            const Json* gradient = item.is_object() ? SceneReader::Find(item, "gradient") : nullptr;
            const Json* colour = item.is_object() ? SceneReader::Find(item, "colour") : nullptr;
            const Json* opacity = item.is_object() ? SceneReader::Find(item, "opacity") : nullptr;
            const Json* softness = item.is_object() ? SceneReader::Find(item, "softness") : nullptr;
            // The order of these tests matters. Presence and size come before indexing, and each
            // minimum is read before it serves as the lower limit of its maximum: [40, 30] fails
            // because 30 is below 40, while [40, 40] passes.
            good = value && gradient && colour && opacity && softness && value->is_array() &&
                   value->size() == 2 && gradient->is_array() && gradient->size() == 2 &&
                   colour->is_array() && colour->size() == 3 &&
                   within((*value)[0], 0.0f, 255.0f, &w.valueMin) &&
                   within((*value)[1], w.valueMin, 255.0f, &w.valueMax) &&
                   within((*gradient)[0], 0.0f, 255.0f, &w.gradientMin) &&
                   within((*gradient)[1], w.gradientMin, 255.0f, &w.gradientMax) &&
                   within((*colour)[0], 0.0f, 1.0f, &w.red) &&
                   within((*colour)[1], 0.0f, 1.0f, &w.green) &&
                   within((*colour)[2], 0.0f, 1.0f, &w.blue) &&
                   within(*opacity, 0.0f, 1.0f, &w.opacity) &&
                   within(*softness, 0.0f, 1.0f, &w.softness);
            if (!good)
                break;
            read.push_back(w);
        }
    if (!good)
        reader.Fail("transferFunction.widgets",
                    "a list of widgets, each with \"value\" and \"gradient\" ranges [min, max] "
                    "within 0 to 255, a \"colour\" [red, green, blue] and an \"opacity\" and "
                    "\"softness\" within 0 to 1");
    else
        classification->widgets.swap(read);
}

// Fills a copy in stages: the vectors and distance, then a trial LookAt camera, then the optional
// axes. *camera is assigned at the very end, so any failure leaves it whole.
void ReadCamera(SceneReader& reader, const Json& section, SceneCamera* camera)
{
    SceneCamera read = *camera;
    // The arrays start from the current camera because Vector leaves its output alone when the key
    // is missing; a file with just "eye" keeps the other two.
    float eye[3] = {read.eye.x, read.eye.y, read.eye.z};
    float target[3] = {read.target.x, read.target.y, read.target.z};
    float up[3] = {read.up.x, read.up.y, read.up.z};
    reader.Vector(section, "eye", "camera.eye", eye);
    reader.Vector(section, "target", "camera.target", target);
    reader.Vector(section, "up", "camera.up", up);
    read.eye = Point3(eye[0], eye[1], eye[2]);
    read.target = Point3(target[0], target[1], target[2]);
    read.up = Vector3(up[0], up[1], up[2]);
    float right[3] = {0.0f, 0.0f, 0.0f}, forward[3] = {0.0f, 0.0f, 0.0f};
    // Both axes must be present to count. One alone is ignored, and the camera is then rebuilt by
    // LookAt.
    const bool axesGiven = SceneReader::Find(section, "right") != nullptr &&
                           SceneReader::Find(section, "forward") != nullptr;
    // Must be false before the trial RestoreCamera below, so that it takes the LookAt route and
    // tests eye, target and up. It turns true only after the stored axes pass.
    read.exactAxes = false;
    if (axesGiven)
    {
        reader.Vector(section, "right", "camera.right", right);
        reader.Vector(section, "forward", "camera.forward", forward);
    }
    if (const Json* value = SceneReader::Find(section, "minDistance"); reader.Ok() && value)
    {
        if (!SceneReader::Float(*value, &read.minDistance) || read.minDistance < 0.0f)
            reader.Fail("camera.minDistance", "a number not below 0");
    }
    if (!reader.Ok())
        return;
    // What LookAt needs: a line of sight, and an up that is not along it; checked as LookAt
    // computes, so that no axis of the restored camera is NaN.
    const Camera restored = RestoreCamera(read);
    const Vector3 axes[3] = {restored.GetForward(), restored.GetRight(), restored.GetUp()};
    bool finite = true;
    for (const Vector3& axis : axes)
        finite = finite && std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z);
    const Vector3 sight = read.target - read.eye;
    // Written as a negated comparison so that NaN is refused too. The finite test catches
    // overflow: an eye and target 1e20 apart are valid floats, but the square, 1e40, exceeds the
    // float range. This test precedes the axes test so that the message names the distance first.
    if (!(LengthSquared(sight) > 0.0f) || !std::isfinite(LengthSquared(sight)))
        reader.Fail("camera", "an eye apart from the target");
    else if (!finite)
        reader.Fail("camera.up", "a direction not along the line of sight");
    if (!reader.Ok())
        return;
    if (axesGiven)
    {
        // Axes that are not those of a camera looking at the target would turn or skew the
        // picture: refused, not repaired.
        const Vector3 r(right[0], right[1], right[2]), f(forward[0], forward[1], forward[2]);
        const Vector3 u = read.up;
        const auto near = [](float value, float expected)
        { return std::fabs(value - expected) <= 0.001f; };
        // Three unit lengths, three right angles, and forward along the line of sight. The cosine
        // may be off by 0.001, which is an angle of about 2.5 degrees. Here up must have length 1,
        // because RestoreAxes receives it as stored; without axes its length is not tested.
        if (!near(Length(r), 1.0f) || !near(Length(u), 1.0f) || !near(Length(f), 1.0f) ||
            !near(Dot(r, u), 0.0f) || !near(Dot(r, f), 0.0f) || !near(Dot(u, f), 0.0f) ||
            !near(Dot(f, Normalize(sight)), 1.0f))
        {
            reader.Fail("camera.right", "the axes of a camera looking at its target");
            return;
        }
        read.right = r;
        read.forward = f;
        read.exactAxes = true;
    }
    *camera = read;
}

void ReadCrop(SceneReader& reader, const Json& section, CropRange* crop)
{
    CropRange read = *crop;
    const char* names[2] = {"min", "max"};
    // Pointers into the copy, so the loop can fill either bound while *crop stays untouched until
    // the end.
    float* bounds[2] = {read.min, read.max};
    for (int b = 0; b < 2; ++b)
    {
        const Json* value = SceneReader::Find(section, names[b]);
        if (!reader.Ok() || !value)
            continue;
        float v[3];
        // Floats comes first and stops the condition on failure, so v is read only once all three
        // numbers are set.
        if (!SceneReader::Floats(*value, v, 3) || !(v[0] >= 0.0f && v[0] <= 1.0f) ||
            !(v[1] >= 0.0f && v[1] <= 1.0f) || !(v[2] >= 0.0f && v[2] <= 1.0f))
            reader.Fail(std::string("crop.") + names[b], "[x, y, z], each a number from 0 to 1");
        else
            std::copy(v, v + 3, bounds[b]);
    }
    if (!reader.Ok())
        return;
    // Compared after both bounds are read, because a file may give just one: a lone "min" is held
    // against the maximum already in the settings. Equal bounds are accepted.
    for (int axis = 0; axis < 3; ++axis)
        if (read.min[axis] > read.max[axis])
        {
            reader.Fail("crop", "each minimum not above its maximum");
            return;
        }
    *crop = read;
}

// The rows of the "rendering" section.
bool InRendering(const SettingRow& row)
{
    // ReadSettings and WriteScene share this test, so they agree on the keys. Crop has its own
    // section, and a row without a key must be dropped because ReadSetting builds a string from
    // the key.
    return row.sceneKey != nullptr && row.type != SettingType::Crop;
}

// Dispatches on the row's type. The type given to SettingField in each case has to be that of the
// field the row describes, and SettingJson must write the same form that is read here.
void ReadSetting(SceneReader& reader, const Json& section, const SettingRow& row,
                 RenderSettings* read)
{
    const std::string key = std::string("rendering.") + row.sceneKey;
    switch (row.type)
    {
        case SettingType::Switch:
            reader.Bool(section, row.sceneKey, key, &SettingField<bool>(row, *read));
            return;
        case SettingType::Count:
            reader.Int(section, row.sceneKey, key, static_cast<long long>(row.low),
                       static_cast<long long>(row.high), &SettingField<int>(row, *read));
            return;
        case SettingType::Strength:
            // The limits are narrowed to float just as the value is, so a setting exactly on its
            // limit passes: 0.1 as a float is slightly above 0.1 as a double and would otherwise
            // exceed an upper limit of 0.1.
            reader.FloatIn(section, row.sceneKey, key, static_cast<float>(row.low),
                           static_cast<float>(row.high), &SettingField<float>(row, *read));
            return;
        case SettingType::Colour:
            reader.Colour(section, row.sceneKey, key, &SettingField<Color>(row, *read));
            return;
        case SettingType::Quality:
            if (const Json* value = SceneReader::Find(section, row.sceneKey); reader.Ok() && value)
            {
                // The words are matched exactly, so "Full" is refused.
                if (!value->is_string() || (*value != "half" && *value != "full"))
                    reader.Fail(key, "\"half\" or \"full\"");
                else
                    SettingField<ShadowQuality>(row, *read) =
                        *value == "full" ? ShadowQuality::Full : ShadowQuality::Half;
            }
            return;
        case SettingType::Direction:
            if (const Json* value = SceneReader::Find(section, row.sceneKey); reader.Ok() && value)
            {
                float v[3];
                const bool numbers = SceneReader::Floats(*value, v, 3);
                const double length =
                    std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
                if (!numbers || !(std::fabs(length - 1.0) <= 0.001))
                    reader.Fail(key, "[x, y, z] of length 1");
                else
                    SettingField<Vector3>(row, *read) = Vector3(v[0], v[1], v[2]);
            }
            return;
        // InRendering keeps Crop rows out, and a Resolution row reads nothing.
        case SettingType::Crop:
        case SettingType::Resolution: return;
    }
}

void ReadSettings(SceneReader& reader, const Json& section, RenderSettings* settings)
{
    // Starts from the current settings, so missing keys keep their values, and so does the crop
    // that ParseScene has already read into the same object.
    RenderSettings read = *settings;
    for (const SettingRow& row : SettingsTable())
        if (InRendering(row))
            ReadSetting(reader, section, row, &read);
    if (reader.Ok())
        *settings = read;
}

// The counterpart of ReadSetting: a new setting type needs a case in both, or WriteScene's
// read-back and the written value will disagree.
Json SettingJson(const SettingRow& row, const RenderSettings& settings)
{
    switch (row.type)
    {
        case SettingType::Switch: return SettingField<bool>(row, settings);
        case SettingType::Count: return SettingField<int>(row, settings);
        case SettingType::Strength: return SettingField<float>(row, settings);
        case SettingType::Colour: return ColorJson(SettingField<Color>(row, settings));
        case SettingType::Quality:
            return SettingField<ShadowQuality>(row, settings) == ShadowQuality::Full ? "full"
                                                                                     : "half";
        case SettingType::Direction:
        {
            const Vector3& v = SettingField<Vector3>(row, settings);
            return Triple(v.x, v.y, v.z);
        }
        case SettingType::Crop:
        case SettingType::Resolution: break;
    }
    return Json();
}

}  // namespace

// Takes the camera's own axes along with eye and target, so RestoreCamera can put them back
// directly instead of recomputing them.
SceneCamera SceneCameraOf(const Camera& camera)
{
    SceneCamera scene;
    scene.eye = camera.GetPosition();
    scene.target = camera.GetTarget();
    scene.up = camera.GetUp();
    scene.minDistance = camera.GetMinDistance();
    scene.right = camera.GetRight();
    scene.forward = camera.GetForward();
    scene.exactAxes = true;
    return scene;
}

// Uses the stored axes when exactAxes is set and derives them with LookAt otherwise. ReadCamera
// also calls this to try out a camera before accepting it.
Camera RestoreCamera(const SceneCamera& scene)
{
    Camera camera;
    if (scene.exactAxes)
        camera.RestoreAxes(scene.eye, scene.target, scene.right, scene.up, scene.forward);
    else
        camera.LookAt(scene.eye, scene.target, scene.up);
    camera.SetMinDistance(scene.minDistance);
    return camera;
}

void CopySceneSettings(const RenderSettings& from, RenderSettings* to)
{
    // Tests the key alone rather than InRendering, so the crop is copied too.
    for (const SettingRow& row : SettingsTable())
        if (row.sceneKey)
            CopySetting(row, from, to);
}

TransferChannels Scene::GreyRampChannels()
{
    // PlotPoint takes the value first: 0.0 at data value 0, then 1.0 at data value 255. All four
    // channels, alpha included, get a copy of this ramp.
    const std::vector<PlotPoint> ramp = {PlotPoint{0.0f, 0}, PlotPoint{1.0f, 255}};
    return TransferChannels{ramp, ramp, ramp, ramp};
}

// Builds the JSON, then reads its own text back through ParseScene; *text is set only when that
// succeeds, so a caller never receives a half-finished or refused scene.
bool WriteScene(const Scene& scene, const std::string& scenePath, std::string* text,
                std::string* error)
{
    Json transfer = Json::object();
    for (int c = 0; c < 4; ++c)
    {
        Json points = Json::array();
        // Data value first, the reverse of PlotPoint's member order, as ReadCurve expects.
        for (const PlotPoint& point : Channel(scene.transfer, c))
            points.push_back(Json::array({static_cast<int>(point.dataValue), point.value}));
        transfer[CHANNEL_KEYS[c]] = points;
    }
    // Any difference from the default writes both keys, even if only the widgets changed. With
    // neither key, ReadTransfer leaves the defaults in place.
    if (scene.classification != Classification())
    {
        Json gradient = Json::array();
        for (const PlotPoint& point : scene.classification.gradient)
            gradient.push_back(Json::array({static_cast<int>(point.dataValue), point.value}));
        transfer["gradient"] = gradient;
        Json widgets = Json::array();
        // The JSON library turns a braced list of pairs that each start with a text into an
        // object; the number pairs are built with Json::array to remain lists.
        for (const ClassWidget& w : scene.classification.widgets)
            widgets.push_back({{"value", Json::array({w.valueMin, w.valueMax})},
                               {"gradient", Json::array({w.gradientMin, w.gradientMax})},
                               {"colour", Json::array({w.red, w.green, w.blue})},
                               {"opacity", w.opacity},
                               {"softness", w.softness}});
        transfer["widgets"] = widgets;
    }
    const SceneCamera& camera = scene.camera;
    const CropRange& crop = scene.settings.crop;
    Json rendering = Json::object();
    for (const SettingRow& row : SettingsTable())
        if (InRendering(row))
            rendering[row.sceneKey] = SettingJson(row, scene.settings);
    Json root = {
        {"format", SCENE_FORMAT},
        {"version", SCENE_VERSION},
        {"dataSet", scene.dataSet.empty() ? "" : StoredDataPath(scene.dataSet, scenePath)},
        {"transferFunction", transfer},
        {"camera",
         {{"eye", Triple(camera.eye.x, camera.eye.y, camera.eye.z)},
          {"target", Triple(camera.target.x, camera.target.y, camera.target.z)},
          {"up", Triple(camera.up.x, camera.up.y, camera.up.z)},
          {"minDistance", camera.minDistance}}},
        {"crop",
         {{"min", Triple(crop.min[0], crop.min[1], crop.min[2])},
          {"max", Triple(crop.max[0], crop.max[1], crop.max[2])}}},
        {"rendering", rendering},
        {"image", {{"width", scene.width}, {"height", scene.height}}},
    };
    // Added only for exact axes, as the presence of both keys is what makes ReadCamera restore
    // them and set exactAxes again.
    if (camera.exactAxes)
    {
        root["camera"]["right"] = Triple(camera.right.x, camera.right.y, camera.right.z);
        root["camera"]["forward"] = Triple(camera.forward.x, camera.forward.y, camera.forward.z);
    }
    // NaN and infinity are written as null, which the check below refuses.
    std::string written = root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    // Reading back applies one set of rules to both directions: a crop with minimum 0.8 and
    // maximum 0.2, for instance, is refused here with ParseScene's own message.
    Scene check;
    // ParseScene writes through its error pointer without testing it, while this function's caller
    // may pass null, hence a local message.
    std::string message;
    if (!ParseScene(written, scenePath, &check, &message))
    {
        if (error)
            *error = message;
        return false;
    }
    *text = std::move(written);
    return true;
}

// Checks the file's identity first, then the data set, then the optional sections. Here error must
// not be null.
bool ParseScene(const std::string& text, const std::string& scenePath, Scene* scene,
                std::string* error)
{
    // No exceptions: a text that is no JSON gives a discarded value.
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded())
    {
        *error = "The scene file is not valid JSON.";
        return false;
    }
    if (!root.is_object())
    {
        *error = "The scene file does not hold a JSON object.";
        return false;
    }
    // Tested before the version, so an unrelated JSON file is reported as no scene file rather
    // than as one with a bad version.
    const Json* format = SceneReader::Find(root, "format");
    if (!format || !format->is_string() || format->get<std::string>() != SCENE_FORMAT)
    {
        *error = std::string("The file is no scene file: its \"format\" is not \"") + SCENE_FORMAT +
                 "\".";
        return false;
    }
    const Json* version = SceneReader::Find(root, "version");
    long long versionNumber = 0;
    // Integer accepts whole JSON numbers only: 0, 1.5, 1.0 and "1" all end here.
    if (!version || !SceneReader::Integer(*version, 1, 1000000000, &versionNumber))
    {
        *error = "The scene file's \"version\" is missing or not a whole number from 1 up.";
        return false;
    }
    // The message holds while SCENE_VERSION is 1, since lower numbers were refused above and any
    // other is higher. Raising the constant would bring older files here as well, and the wording
    // would have to change.
    if (versionNumber != SCENE_VERSION)
    {
        *error = "The scene file has version " + std::to_string(versionNumber) +
                 ", which this program cannot read (it reads version " +
                 std::to_string(SCENE_VERSION) + "); a newer program wrote it.";
        return false;
    }

    // Holds Scene's defaults, which the sections below overwrite key by key; this is how a missing
    // key or section keeps its default.
    Scene read;
    SceneReader reader(error);
    const Json* dataSet = SceneReader::Find(root, "dataSet");
    // A JSON text can carry a zero character through an escape, and system calls would cut the
    // path short there, so it is refused.
    if (!dataSet || !dataSet->is_string() || dataSet->get<std::string>().empty() ||
        dataSet->get<std::string>().find('\0') != std::string::npos)
        return reader.Fail("dataSet", "the data set's path, a non-empty text");
    const fs::path stored(dataSet->get<std::string>());
    // For a scene in /work/scenes, "ct/head.raw" becomes /work/scenes/ct/head.raw. Whether the
    // file exists is not checked.
    read.dataSet = stored.is_absolute()
                       ? stored.lexically_normal().string()
                       : (SceneFolder(scenePath) / stored).lexically_normal().string();

    // Section gives null for a missing member. No test of Ok is needed between sections: after a
    // first mistake the later reads change nothing and the first message stays.
    if (const Json* section = reader.Section(root, "transferFunction"))
        ReadTransfer(reader, *section, &read.transfer, &read.classification);
    if (const Json* section = reader.Section(root, "camera"))
        ReadCamera(reader, *section, &read.camera);
    if (const Json* section = reader.Section(root, "crop"))
        ReadCrop(reader, *section, &read.settings.crop);
    if (const Json* section = reader.Section(root, "rendering"))
        ReadSettings(reader, *section, &read.settings);
    if (const Json* section = reader.Section(root, "image"))
    {
        reader.Int(*section, "width", "image.width", MIN_IMAGE_SIDE, MAX_IMAGE_SIDE, &read.width);
        reader.Int(*section, "height", "image.height", MIN_IMAGE_SIDE, MAX_IMAGE_SIDE,
                   &read.height);
    }
    // The one test for all the sections above; *scene is assigned only past this point, so a
    // failed read leaves the caller's scene unchanged.
    if (!reader.Ok())
        return false;
    *scene = std::move(read);
    return true;
}
