// Every setting of the 3D view described once, and its remembered-settings text.
#include "SettingsTable.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "RenderWork.h"
#include "SettingsText.h"

namespace
{

// Keeps one row per setting and compares, copies, formats and parses settings through it, so the
// functions below branch on a row's type, not on which setting it is. MakeRows fills the rows
// once, SettingsTable hands them out, and SettingField turns a row and a RenderSettings into the
// field itself. FIELD makes that link: a lambda without captures, which converts to the plain
// function pointer in SettingRow::field. It returns void*, so the compiler cannot check the type:
// a row's SettingType must match the C++ type of its member, or the field is accessed as something
// else.
#define FIELD(member)                                                                              \
    [](RenderSettings& s) -> void* { return &s.member; }

using T = SettingType;

// The strengths' range (see ClampLight).
constexpr double STRENGTH = MAX_LIGHT_STRENGTH;

// The rows are filled by position, 17 values each in the order of SettingRow's members, with
// nullptr, 0 or -1 where a setting has no such thing. A member added in the middle of SettingRow
// therefore means a new value at the same place in each row, since a shifted 0 or nullptr may
// still compile.
std::vector<SettingRow> MakeRows()
{
    // Control ids other than 0 and the names must stay unique, because the searches below stop at
    // the first match. Grid cells are places, not a running count: no row takes cell 13, so it
    // stays empty between "Soft Shadows" (12) and "Light Follows View" (14). The work given here
    // is that of the setting alone; "lightDirection" has just WORK_REDRAW although it needs a new
    // slicing while shadows are on.
    return {
        // name, type, label, tooltip, control id, grid cell, settings key, scene key, option,
        // off option, usage order, usage, low, high, inverted, work, field
        {"planes", T::Count, "Planes", "Sets the number of slicing planes.", 6006, -1,
         "/View/Planes", "planes", "--planes", nullptr, 20,
         "  --planes N           slicing planes, 1 to 512 (default 256)\n", 1, MAX_PLANES, false,
         WORK_RESLICE, FIELD(planes)},
        {"useTexture", T::Switch, "Use Texture", "Enable/Diable display of the loaded data set.",
         6003, 3, "/View/UseTexture", "useTexture", nullptr, nullptr, 0, nullptr, 0, 1, false,
         WORK_RECLIP, FIELD(useTexture)},
        {"highPrecision", T::Switch, "High Precision",
         "Blends the planes in a more precise picture, so that many faint planes add up without "
         "bands or darkening (untick for a little more speed).",
         6018, 8, "/View/HighPrecision", "highPrecision", nullptr, nullptr, 0, nullptr, 0, 1, false,
         WORK_TARGETS, FIELD(highPrecision)},
        {"preIntegration", T::Switch, "Pre-Integration",
         "Colours each plane by the data values over the whole slab around it, which removes rings "
         "where the transfer function changes sharply (slower).",
         6067, 9, "/View/PreIntegration", "preIntegration", nullptr, nullptr, 0, nullptr, 0, 1,
         false, WORK_PROGRAMS | WORK_TABLES | WORK_RECLIP, FIELD(preIntegration)},
        {"jitter", T::Switch, "Jitter",
         "Shifts each pixel's samples by a small fixed amount along the view, which turns the "
         "rings "
         "of the planes into a fine grain.",
         6095, 10, "/View/Jitter", "jitter", "--jitter", "--no-jitter", 180,
         "  --jitter, --no-jitter shift each pixel's samples by a fixed small amount along\n"
         "                       the view, so that the planes' rings become fine grain, or\n"
         "                       not (default: not; a scene's own setting otherwise)\n",
         0, 1, false, WORK_PROGRAMS | WORK_RECLIP, FIELD(jitter)},
        {"opacityCorrection", T::Switch, "Opacity Correction",
         "Keeps the look of the volume the same at any number of planes by adjusting the opacities "
         "to the planes drawn.",
         6016, 6, "/View/OpacityCorrection", "opacityCorrection", nullptr, nullptr, 0, nullptr, 0,
         1, false, WORK_TABLES, FIELD(opacityCorrection)},
        {"fastInteraction", T::Switch, "Fast Interaction",
         "Draws fewer planes while you turn, zoom or edit the transfer function, and the full "
         "picture as soon as you stop.",
         6017, 7, "/View/FastInteraction", "fastInteraction", nullptr, nullptr, 0, nullptr, 0, 1,
         false, WORK_NONE, FIELD(fastInteraction)},
        {"drawPlanes", T::Switch, "Draw Planes", "Enable/Diable drawing the volume slicing planes.",
         6002, 2, "/View/DrawPlanes", "drawPlanes", nullptr, nullptr, 0, nullptr, 0, 1, false,
         WORK_REDRAW, FIELD(drawPlanes)},
        {"drawOutline", T::Switch, "Draw Outline",
         "Enable/Diable drawing the outline of the bonding cube.", 6001, 1, "/View/DrawOutline",
         "drawOutline", nullptr, "--no-outline", 190,
         "  --no-outline         leave out the outline box around the data set\n", 0, 1, false,
         WORK_REDRAW, FIELD(drawOutline)},
        {"drawFaces", T::Switch, "Draw Cube",
         "Enable/Diable drawing the faces of the bonding cube.", 6000, 0, "/View/DrawCube",
         "drawFaces", nullptr, nullptr, 0, nullptr, 0, 1, false, WORK_REDRAW, FIELD(drawFaces)},
        {"lightFollowsView", T::Switch, "Light Follows View",
         "Takes the light direction in the view's coordinates (x right, y up, z towards you), so "
         "that the side facing you stays lit as you turn.",
         6070, 14, "/Light/FollowsView", "lightFollowsView", "--light-follows-view", nullptr, 80,
         "  --light-follows-view the light turns with the view: the side facing the viewer\n"
         "                       is lit from whichever side the volume is seen\n",
         0, 1, false, WORK_REDRAW, FIELD(light.followsView)},
        {"smoothGradients", T::Switch, "Smooth Gradients",
         "Computes the surface directions over 3 x 3 x 3 samples, which calms the grain of noisy "
         "data but takes longer to switch and to load.",
         6071, 15, "/View/SmoothGradients", "smoothGradients", "--smooth-gradients", nullptr, 100,
         "  --smooth-gradients   surface directions over 3x3x3 samples, for noisy data\n", 0, 1,
         false, WORK_NORMALS, FIELD(smoothGradients)},
        {"shadows", T::Switch, "Shadows",
         "Lets the volume cast shadows from the light, which shows what lies in front of what "
         "(slower; not while the planes are detached from the camera, nor where the graphics "
         "driver "
         "has no offscreen buffers).",
         6090, 11, "/View/Shadows", "shadows", "--shadows", nullptr, 110,
         "  --shadows            shadows cast by the volume from the light (slower)\n", 0, 1, false,
         WORK_RESLICE | WORK_PROGRAMS | WORK_TARGETS, FIELD(shadows)},
        {"softShadows", T::Switch, "Soft Shadows",
         "Softens the shadows' edges and lets the light scatter forward a little (slower; needs "
         "Shadows).",
         6091, 12, "/View/SoftShadows", "softShadows", "--soft-shadows", nullptr, 120,
         "  --soft-shadows       with --shadows: soft edges and light scattered forward\n", 0, 1,
         false, WORK_REDRAW, FIELD(softShadows)},
        {"shadowQuality", T::Quality, "Shadow Quality:",
         "Sets the shadows' resolution to half or the full size of the view (full is sharper and "
         "slower; needs Shadows).",
         6092, -1, nullptr, "shadowQuality", "--shadow-quality", nullptr, 130,
         "  --shadow-quality Q   with --shadows: the shadows' resolution, half or full the\n"
         "                       image's larger side (default half)\n",
         0, 1, false, WORK_TARGETS, FIELD(shadowQuality)},
        {"ambient", T::Strength, "Ambient", "The grey added to every lit sample.", 6072, -1,
         "/Light/Ambient", "ambient", nullptr, nullptr, 0, nullptr, 0, STRENGTH, false, WORK_REDRAW,
         FIELD(light.ambient)},
        {"diffuse", T::Strength, "Diffuse",
         "How strongly the light colours the surfaces that face it.", 6073, -1, "/Light/Diffuse",
         "diffuse", nullptr, nullptr, 0, nullptr, 0, STRENGTH, false, WORK_REDRAW,
         FIELD(light.diffuse)},
        {"specular", T::Strength, "Specular",
         "The strength of the light's highlights on surfaces (0 for none).", 6074, -1,
         "/Light/Specular", "specular", "--specular", nullptr, 90,
         "  --specular S         strength of the light's highlights, 0 to 4 (default 0: none)\n", 0,
         STRENGTH, false, WORK_REDRAW, FIELD(light.specular)},
        {"shininess", T::Strength, "Shininess",
         "How small and sharp the highlights are: higher is shinier.", 6075, -1, "/Light/Shininess",
         "shininess", nullptr, nullptr, 0, nullptr, MIN_SHININESS, MAX_SHININESS, false,
         WORK_REDRAW, FIELD(light.shininess)},
        {"lightDirection", T::Direction, "Light Direction", nullptr, 0, -1, "/Light/Direction",
         "lightDirection", "--light", nullptr, 70,
         "  --light X,Y,Z        the light's direction, as in the settings box: in the\n"
         "                       volume's coordinates (default 0,0,1), or in the view's with\n"
         "                       --light-follows-view (x right, y up, z towards the viewer)\n",
         0, 0, false, WORK_REDRAW, FIELD(light.direction)},
        {"background", T::Colour, "Backgound Color   ",
         "Set the background color of the volume renderer.", 6008, 16, "/Colors/Background",
         "backgroundColor", "--background", nullptr, 60,
         "  --background R,G,B   background colour, 0 to 255 each (default 0,0,0)\n", 0, 0, false,
         WORK_REDRAW, FIELD(background)},
        {"outline", T::Colour, "Outline Color   ", "Set the color of the bounding cube outline.",
         6010, 18, "/Colors/Outline", "outlineColor", nullptr, nullptr, 0, nullptr, 0, 0, false,
         WORK_REDRAW, FIELD(outline)},
        {"faces", T::Colour, "Cube Color   ", "Set the color of the bounding cube faces.", 6009, 17,
         "/Colors/Cube", "facesColor", nullptr, nullptr, 0, nullptr, 0, 0, false, WORK_REDRAW,
         FIELD(faces)},
        {"planeColor", T::Colour, "Plane Color   ", "Set the color of the slicing planes.", 6011,
         19, "/Colors/Plane", "planeColor", nullptr, nullptr, 0, nullptr, 0, 0, false, WORK_REDRAW,
         FIELD(planeColor)},
        {"lightColor", T::Colour, "Light Color   ",
         "Set the color of the directional light used by the volume renderer.", 6012, 20,
         "/Colors/Light", "lightColor", nullptr, nullptr, 0, nullptr, 0, 0, false, WORK_REDRAW,
         FIELD(lightColor)},
        // Not in a scene file's "rendering" section.
        {"realTime", T::Switch, "Real-Time",
         "Disable to only render the volume data set when something changes.", 6005, 5,
         "/View/RealTime", nullptr, nullptr, nullptr, 0, nullptr, 0, 1, false, WORK_NONE,
         FIELD(realTime)},
        {"planesFollowCamera", T::Switch, "Detach Camera",
         "Detach/Attach slicing planes to the viewing direction of the camera.", 6004, 4,
         "/View/DetachCamera", nullptr, nullptr, nullptr, 0, nullptr, 0, 1, true, WORK_RESLICE,
         FIELD(planesFollowCamera)},
        // The scene's own "crop" section.
        {"crop", T::Crop, "Crop", nullptr, 0, -1, nullptr, "crop", nullptr, nullptr, 0, nullptr, 0,
         1, false, WORK_RECLIP, FIELD(crop)},
        {"frontToBack", T::Switch, nullptr, nullptr, 0, -1, nullptr, nullptr, nullptr, nullptr, 0,
         nullptr, 0, 1, false, WORK_PROGRAMS | WORK_TARGETS, FIELD(frontToBack)},
        {"earlyTermination", T::Switch, nullptr, nullptr, 0, -1, nullptr, nullptr, nullptr, nullptr,
         0, nullptr, 0, 1, false, WORK_REDRAW, FIELD(earlyTermination)},
        {"emptySpaceSkipping", T::Switch, nullptr, nullptr, 0, -1, nullptr, nullptr, nullptr,
         nullptr, 0, nullptr, 0, 1, false, WORK_RECLIP, FIELD(emptySpaceSkipping)},
        // The View menu's overlay items.
        {"showOrientation", T::Switch, nullptr, nullptr, 6037, -1, nullptr, nullptr,
         "--orientation", nullptr, 160,
         "  --orientation        draw the orientation marker (R/L, A/P, S/I) in the lower\n"
         "                       left corner, for image files (default: left out)\n",
         0, 1, false, WORK_REDRAW, FIELD(showOrientation)},
        {"showScaleBar", T::Switch, nullptr, nullptr, 6038, -1, nullptr, nullptr, "--scale-bar",
         nullptr, 170,
         "  --scale-bar          draw a scale bar in millimetres in the lower right corner\n"
         "                       (default: left out)\n",
         0, 1, false, WORK_REDRAW, FIELD(showScaleBar)},
        {"showCursor", T::Switch, nullptr, nullptr, 6115, -1, "/View/ShowCursor", nullptr, nullptr,
         nullptr, 0, nullptr, 0, 1, false, WORK_REDRAW, FIELD(showCursor)},
        // The view's size: the list's entries are its choices.
        {"resolution", T::Resolution, "Resolution: ",
         "Select the resolution of the volume renderer.", 6015, -1, "/View/Resolution", nullptr,
         nullptr, nullptr, 0, nullptr, 0, 3, false, WORK_NONE, nullptr},
    };
}

#undef FIELD

// Whole text, decimal, in [low, high]: "1", "-3"; as the settings file's integers read.
bool ParseWhole(const std::string& text, long low, long high, long* value)
{
    // The character check comes first because strtol would accept leading blanks and a plus sign,
    // which this form excludes. The length limit refuses overlong digit strings before they are
    // converted.
    if (text.empty() || text.size() > 12 ||
        text.find_first_not_of("0123456789-") != std::string::npos)
        return false;
    // strtol sets errno on overflow but does not clear it on success, so an earlier error would
    // otherwise look like a failure here.
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Comparing end with the text's full length catches what the character check lets through:
    // "1-2" stops at the second character, and "-" alone converts nothing and leaves end at the
    // start. ERANGE matters where long has 32 bits, since 12 digits do not fit there. *value is
    // written after all the checks, so a refusal leaves it alone.
    if (end != text.c_str() + text.size() || errno == ERANGE || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// The shortest of "%g" and "%.9g" that reads back as the same float.
std::string FormatFloat(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    // Six digits are tried first to keep the text short, and nine are enough to tell any two
    // floats apart. 0.1f gives "0.1", which reads back as the same float and is kept; a third
    // gives "0.333333", which does not, and becomes "0.333333343".
    if (std::strtof(text, nullptr) != value)
        std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

}  // namespace

// The rows live until the program ends and are never changed, so callers may keep the reference,
// or a pointer to a row, without owning it.
const std::vector<SettingRow>& SettingsTable()
{
    // Made at the first call, so that no other file's start-up code finds it unmade.
    static const std::vector<SettingRow> rows = MakeRows();
    return rows;
}

// Walks the rows in order and compares the text, not the pointers. The name must not be null, as
// strcmp reads it at once; a name that no row has gives null, which the caller has to check.
const SettingRow* FindSetting(const char* name)
{
    for (const SettingRow& row : SettingsTable())
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

// Finds the row behind a control of the settings box or a menu item, such as 6006 for "planes".
const SettingRow* FindSettingByControl(int controlId)
{
    // Zero marks a row without a control and is shared by several, "lightDirection" and "crop"
    // among them. Without the test for it, a search for 0 would return the first of these instead
    // of null.
    for (const SettingRow& row : SettingsTable())
        if (controlId != 0 && row.controlId == controlId)
            return &row;
    return nullptr;
}

// Two values are equal when SameSetting says so for each row. A field added to RenderSettings
// without a row would be left out, and two values differing just there would count as equal. The
// "resolution" row has no field and never makes a difference.
bool operator==(const RenderSettings& a, const RenderSettings& b)
{
    // The table has a row for every field (its test checks it).
    for (const SettingRow& row : SettingsTable())
        if (!SameSetting(row, a, b))
            return false;
    return true;
}

// Picks the C++ type from the row's type and compares the two fields as that type. Each case must
// name the same type as the matching case in CopySetting, since SettingField casts without a
// check.
bool SameSetting(const SettingRow& row, const RenderSettings& a, const RenderSettings& b)
{
    switch (row.type)
    {
        case T::Switch: return SettingField<bool>(row, a) == SettingField<bool>(row, b);
        case T::Count: return SettingField<int>(row, a) == SettingField<int>(row, b);
        // An exact comparison with no tolerance: the smallest change of a strength counts as a
        // change, and a NaN differs even from itself.
        case T::Strength: return SettingField<float>(row, a) == SettingField<float>(row, b);
        case T::Colour:
            return EqualColors(SettingField<Color>(row, a), SettingField<Color>(row, b));
        case T::Direction:
        {
            const Vector3& u = SettingField<Vector3>(row, a);
            const Vector3& v = SettingField<Vector3>(row, b);
            return u.x == v.x && u.y == v.y && u.z == v.z;
        }
        case T::Quality:
            return SettingField<ShadowQuality>(row, a) == SettingField<ShadowQuality>(row, b);
        case T::Crop:
            return EqualCrops(SettingField<CropRange>(row, a), SettingField<CropRange>(row, b));
        // This row's field pointer is null, so SettingField must not be called for it; with
        // nothing to compare, the two count as the same.
        case T::Resolution: return true;
    }
    return true;
}

// Copies one field and leaves the rest of *to as it was, so single settings can be carried over
// from one value to another. After it SameSetting holds for the row, except for a NaN.
void CopySetting(const SettingRow& row, const RenderSettings& from, RenderSettings* to)
{
    switch (row.type)
    {
        case T::Switch: SettingField<bool>(row, *to) = SettingField<bool>(row, from); break;
        case T::Count: SettingField<int>(row, *to) = SettingField<int>(row, from); break;
        case T::Strength: SettingField<float>(row, *to) = SettingField<float>(row, from); break;
        // The whole Color is assigned here, while the remembered text carries just red, green and
        // blue.
        case T::Colour: SettingField<Color>(row, *to) = SettingField<Color>(row, from); break;
        case T::Direction:
            SettingField<Vector3>(row, *to) = SettingField<Vector3>(row, from);
            break;
        case T::Quality:
            SettingField<ShadowQuality>(row, *to) = SettingField<ShadowQuality>(row, from);
            break;
        case T::Crop: SettingField<CropRange>(row, *to) = SettingField<CropRange>(row, from); break;
        // Nothing to copy: the field pointer is null and calling it would crash.
        case T::Resolution: break;
    }
}

// Comparing with inverted flips the value for an inverted row and passes it through for the
// others. "Detach Camera" holds planesFollowCamera: with the field true, true != true gives false
// and the box is unticked. The row must be a Switch, as the field is read as a bool.
bool SwitchShown(const SettingRow& row, const RenderSettings& settings)
{
    return SettingField<bool>(row, settings) != row.inverted;
}

// The same comparison undoes itself, so what is set here is what SwitchShown returns. Ticking
// "Detach Camera" stores true != true, which is false: the planes no longer follow the camera.
void SetSwitchShown(const SettingRow& row, bool shown, RenderSettings* settings)
{
    SettingField<bool>(row, *settings) = shown != row.inverted;
}

// Writes the form that ParseRemembered accepts for the same row, so a change to one of the two
// needs the matching change in the other, and texts already stored must still read.
std::string FormatRemembered(const SettingRow& row, const RenderSettings& settings)
{
    switch (row.type)
    {
        // Goes through SwitchShown, so an inverted row stores what its box shows: planes that
        // follow the camera are remembered as "0" under "/View/DetachCamera".
        case T::Switch: return SwitchShown(row, settings) ? "1" : "0";
        case T::Count: return std::to_string(SettingField<int>(row, settings));
        case T::Strength: return FormatFloat(SettingField<float>(row, settings));
        case T::Colour: return FormatColorText(SettingField<Color>(row, settings));
        case T::Direction: return FormatDirectionText(SettingField<Vector3>(row, settings));
        case T::Quality:
            return SettingField<ShadowQuality>(row, settings) == ShadowQuality::Full ? "full"
                                                                                     : "half";
        // These two have no text here and give an empty string, which ParseRemembered refuses in
        // turn. "resolution" does have a settings key, so code that walks the rows by key has to
        // treat it apart.
        case T::Crop:
        case T::Resolution: break;
    }
    return std::string();
}

// Each case checks the text before it writes to *settings, so a caller can go through many stored
// values and keep the present one wherever a text is refused.
bool ParseRemembered(const SettingRow& row, const std::string& text, RenderSettings* settings)
{
    long whole = 0;
    double number = 0.0;
    switch (row.type)
    {
        case T::Switch:
            // Just 0 and 1 are in range, so "2" and "true" are refused instead of counting as on.
            if (!ParseWhole(text, 0, 1, &whole))
                return false;
            SetSwitchShown(row, whole != 0, settings);
            return true;
        case T::Count:
            // A count outside the row's range is refused, not brought into it: "0" for "planes"
            // leaves the present number standing, since the lowest is 1. The range check also
            // keeps the later cast to int from losing anything.
            if (!ParseWhole(text, static_cast<long>(row.low), static_cast<long>(row.high), &whole))
                return false;
            SettingField<int>(row, *settings) = static_cast<int>(whole);
            return true;
        case T::Strength:
            if (!ParseDecimal(text, &number))
                return false;
            // The number is limited while still a double, so a huge one such as 1e300 becomes
            // row.high before the cast to float, which could not hold it. "-1" for "ambient"
            // becomes 0. ParseDecimal has already refused NaN, which fmax would otherwise quietly
            // turn into row.low.
            SettingField<float>(row, *settings) =
                static_cast<float>(std::fmin(std::fmax(number, row.low), row.high));
            return true;
        // The field itself is handed over as the target, which is sound because ParseColorText
        // writes to it after its last check; ParseDirectionText below does the same.
        case T::Colour: return ParseColorText(text, &SettingField<Color>(row, *settings));
        case T::Direction: return ParseDirectionText(text, &SettingField<Vector3>(row, *settings));
        case T::Quality:
            // The words must match exactly, in lower case. Testing both first keeps an unknown
            // word from falling into the half branch below.
            if (text != "half" && text != "full")
                return false;
            SettingField<ShadowQuality>(row, *settings) =
                text == "full" ? ShadowQuality::Full : ShadowQuality::Half;
            return true;
        case T::Crop:
        case T::Resolution: break;
    }
    // Reached for the two types without a remembered text, so any text for them is refused.
    return false;
}
