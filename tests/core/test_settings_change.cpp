// What a change of settings makes the renderer redo, field by field, and which settings combine
// on a driver.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SettingsChange.h"
#include "SettingsTable.h"

namespace
{

// Turns a mask of work flags into words joined by "|", so that a failing comparison prints
// "redraw|reslice" instead of a bare number. A mask with none of the seven bits set reads "none".
std::string WorkText(unsigned work)
{
    // The position in this array is the bit number: names[2] stands for 1u << 2. A new or moved
    // work flag has to be entered here at its own bit, or the texts name the wrong work.
    static const char* const names[] = {"redraw", "reclip",  "reslice", "programs",
                                        "tables", "normals", "targets"};
    std::string text;
    // The bound equals the number of names above and has to grow with them, as a bit beyond it
    // leaves no trace in the text.
    for (int bit = 0; bit < 7; ++bit)
        if (work & (1u << bit))
            text += (text.empty() ? "" : "|") + std::string(names[bit]);
    // The first name gets no separator since the text is still empty then: bits 0 and 2 give
    // "redraw", then "redraw|reslice".
    return text.empty() ? "none" : text;
}

// Part of each expected mask in the two tables below except WORK_NONE, because a change that
// rebuilds something has to be drawn as well.
constexpr unsigned R = WORK_REDRAW;

}  // namespace

TEST(WorkForChange, EachFieldChangedFromTheDefaults)
{
    // Each row changes one field and leaves the rest at the defaults, so the mask belongs to that
    // field alone. The new value must differ from the default, otherwise nothing has changed and
    // the row tests nothing.
    const struct Row
    {
        const char* field;
        std::function<void(RenderSettings&)> change;
        unsigned work;
    } rows[] = {
        {"planes", [](RenderSettings& s) { s.planes = 128; }, R | WORK_RESLICE},
        {"useTexture", [](RenderSettings& s) { s.useTexture = true; }, R | WORK_RECLIP},
        {"highPrecision", [](RenderSettings& s) { s.highPrecision = false; }, R | WORK_TARGETS},
        {"preIntegration", [](RenderSettings& s) { s.preIntegration = true; },
         R | WORK_PROGRAMS | WORK_TABLES | WORK_RECLIP},
        {"jitter", [](RenderSettings& s) { s.jitter = !s.jitter; },
         R | WORK_PROGRAMS | WORK_RECLIP},
        {"opacityCorrection", [](RenderSettings& s) { s.opacityCorrection = true; },
         R | WORK_TABLES},
        {"fastInteraction", [](RenderSettings& s) { s.fastInteraction = false; }, WORK_NONE},
        {"realTime", [](RenderSettings& s) { s.realTime = false; }, WORK_NONE},
        {"planesFollowCamera", [](RenderSettings& s) { s.planesFollowCamera = false; },
         R | WORK_RESLICE},
        {"drawPlanes", [](RenderSettings& s) { s.drawPlanes = false; }, R},
        {"drawOutline", [](RenderSettings& s) { s.drawOutline = false; }, R},
        {"drawFaces", [](RenderSettings& s) { s.drawFaces = true; }, R},
        {"light.direction", [](RenderSettings& s) { s.light.direction = Vector3(1, 0, 0); }, R},
        {"light.followsView", [](RenderSettings& s) { s.light.followsView = true; }, R},
        {"light.specular", [](RenderSettings& s) { s.light.specular = 0.5f; }, R},
        {"smoothGradients", [](RenderSettings& s) { s.smoothGradients = true; },
         R | WORK_NORMALS},
        {"shadows", [](RenderSettings& s) { s.shadows = true; },
         R | WORK_RESLICE | WORK_PROGRAMS | WORK_TARGETS},
        {"softShadows", [](RenderSettings& s) { s.softShadows = true; }, R},
        {"shadowQuality", [](RenderSettings& s) { s.shadowQuality = ShadowQuality::Full; },
         R | WORK_TARGETS},
        {"background", [](RenderSettings& s) { s.background = Color(1, 1, 1); }, R},
        {"outline", [](RenderSettings& s) { s.outline = Color(1, 0, 0); }, R},
        {"faces", [](RenderSettings& s) { s.faces.a = 0.5f; }, R},
        {"planeColor", [](RenderSettings& s) { s.planeColor = Color(0, 1, 0); }, R},
        {"lightColor", [](RenderSettings& s) { s.lightColor = Color(1, 0, 0); }, R},
        {"crop", [](RenderSettings& s) { s.crop.max[2] = 0.5f; }, R | WORK_RECLIP},
        {"frontToBack", [](RenderSettings& s) { s.frontToBack = false; },
         R | WORK_PROGRAMS | WORK_TARGETS},
        {"earlyTermination", [](RenderSettings& s) { s.earlyTermination = false; }, R},
        {"emptySpaceSkipping", [](RenderSettings& s) { s.emptySpaceSkipping = false; },
         R | WORK_RECLIP},
        {"showOrientation", [](RenderSettings& s) { s.showOrientation = true; }, R},
        {"showScaleBar", [](RenderSettings& s) { s.showScaleBar = true; }, R},
        {"showCursor", [](RenderSettings& s) { s.showCursor = false; }, R},
    };
    const RenderSettings defaults;
    // Equal settings ask for no work at all, not even a redraw.
    EXPECT_EQ(WorkForChange(defaults, defaults), unsigned(WORK_NONE));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.field);
        // A fresh copy for each row, so that one row's change does not add its work to the next.
        RenderSettings changed = defaults;
        row.change(changed);
        EXPECT_EQ(WorkText(WorkForChange(defaults, changed)), WorkText(row.work));
        // Changing it back is the same work.
        EXPECT_EQ(WorkText(WorkForChange(changed, defaults)), WorkText(row.work));
    }
}

// The same field can cost more once shadows are on: a new light direction is a plain redraw from
// the defaults, but here it also asks for a reslice. The baseline is therefore a shadowed setup,
// and both sides of the comparison start from it.
TEST(WorkForChange, ShadowedFramesSliceAlongTheLight)
{
    RenderSettings shadowed;
    // Set here because the "texture off" row needs something to switch off. That row expects
    // reslicing and new programs on top of the reclip that the texture switch costs without
    // shadows.
    shadowed.useTexture = true;
    shadowed.shadows = true;
    const struct Row
    {
        const char* what;
        std::function<void(RenderSettings&)> change;
        unsigned work;
    } rows[] = {
        {"light direction", [](RenderSettings& s) { s.light.direction = Vector3(0, 1, 0); },
         R | WORK_RESLICE},
        {"light follows the view", [](RenderSettings& s) { s.light.followsView = true; },
         R | WORK_RESLICE},
        // The colour is a uniform: the slicing stays.
        {"light colour", [](RenderSettings& s) { s.lightColor = Color(0, 0, 1); }, R},
        {"detach camera", [](RenderSettings& s) { s.planesFollowCamera = false; },
         R | WORK_RESLICE | WORK_PROGRAMS},
        {"texture off", [](RenderSettings& s) { s.useTexture = false; },
         R | WORK_RECLIP | WORK_RESLICE | WORK_PROGRAMS},
        {"two at once", [](RenderSettings& s) { s.planes = 64; s.smoothGradients = true; },
         R | WORK_RESLICE | WORK_NORMALS},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        RenderSettings changed = shadowed;
        row.change(changed);
        EXPECT_EQ(WorkText(WorkForChange(shadowed, changed)), WorkText(row.work));
    }
}

TEST(AvailableFeatures, DriverDetachedCameraAndClassification)
{
    // The rows are filled by position: first the situation, then the features expected to be
    // available, then whether a reason is given. A member added in between shifts the values after
    // it in each row.
    const struct Row
    {
        const char* what;
        bool highPrecisionCap, framebuffers, followCamera, shadowsTicked, classified;
        bool highPrecision, shadows, softShadows, preIntegration;
        // True where an explanation is expected. "no framebuffers" explains shadows and high
        // precision; "shadows unticked" explains nothing, since shadows could still be ticked.
        bool shadowsWhy, preIntegrationWhy, highPrecisionWhy;
    } rows[] = {
        {"everything", true, true, true, true, false, true, true, true, true, false, false, false},
        {"shadows unticked", true, true, true, false, false, true, true, false, true, false, false,
         false},
        {"planes detached", true, true, false, true, false, true, false, false, true, true, false,
         false},
        {"no framebuffers", false, false, true, true, false, false, false, false, true, true,
         false, true},
        {"classified", true, true, true, false, true, true, true, false, false, false, true,
         false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Fields not set from the row keep their defaults, so the outcome depends on the five
        // inputs alone.
        RenderSettings settings;
        settings.planesFollowCamera = row.followCamera;
        settings.shadows = row.shadowsTicked;
        RendererCapabilities caps;
        caps.highPrecision = row.highPrecisionCap;
        caps.framebuffers = row.framebuffers;
        const FeatureAvailability a = AvailableFeatures(settings, caps, row.classified);
        EXPECT_EQ(a.highPrecision, row.highPrecision);
        EXPECT_EQ(a.shadows, row.shadows);
        EXPECT_EQ(a.softShadows, row.softShadows);
        // Quality shares the expectation of soft shadows: both need shadows to be available and
        // ticked. In "shadows unticked" shadows are available, yet these two are not.
        EXPECT_EQ(a.shadowQuality, row.softShadows);
        EXPECT_EQ(a.preIntegration, row.preIntegration);
        // Checks that there is a reason, not its wording, so the texts can be rephrased freely.
        EXPECT_EQ(!a.shadowsWhy.empty(), row.shadowsWhy);
        EXPECT_EQ(!a.preIntegrationWhy.empty(), row.preIntegrationWhy);
        EXPECT_EQ(!a.highPrecisionWhy.empty(), row.highPrecisionWhy);
    }
}

TEST(WorkForChange, EveryRowButThePacingOnesAsksForWork)
{
    // Only "Real-Time" and "Fast Interaction" change how frames are paced rather than drawn; a
    // new row without work would leave its change unseen.
    RenderSettings settings;
    for (const SettingRow& row : SettingsTable())
    {
        // Without a field there is no address to compare below.
        if (!row.field)
            continue;
        SCOPED_TRACE(row.name);
        const void* field = row.field(settings);
        // Rows are recognised by the address of their field, not by name. This works because
        // row.field was given this same settings object.
        const bool pacing = field == &settings.realTime || field == &settings.fastInteraction;
        // Holds in both directions: a pacing row with work fails, and so does any other row
        // without it.
        EXPECT_EQ(row.work == WORK_NONE, pacing);
    }
}
