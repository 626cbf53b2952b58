// The classification beyond the data value: neutrality, the widgets' opacity, the
// two-dimensional table, the gradient magnitudes that index it and the editor's widget drags.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ClassWidgetEdit.h"
#include "Classification.h"
#include "GradientMagnitude.h"

namespace
{

// A one-dimensional table: colour (v/255, 0, 1 - v/255), opacity `alpha`.
std::vector<float> FlatTable(float alpha)
{
    // Each entry is four floats, red, green, blue and opacity, so entry v starts at 4 * v. Red and
    // blue both depend on v, which lets a test tell from a result's colour which value it came
    // from.
    std::vector<float> table(4 * TRANSFER_TABLE_SIZE);
    for (int v = 0; v < TRANSFER_TABLE_SIZE; ++v)
    {
        table[4 * v] = v / 255.0f;
        table[4 * v + 1] = 0.0f;
        table[4 * v + 2] = 1.0f - v / 255.0f;
        table[4 * v + 3] = alpha;
    }
    return table;
}

// The two-dimensional table holds one row of TRANSFER_TABLE_SIZE entries for each magnitude, with
// the value running fastest. The pointer leads into the caller's vector, so building into that
// vector again changes what it reads.
const float* Entry(const std::vector<float>& table2d, int value, int magnitude)
{
    return table2d.data() + 4 * (magnitude * TRANSFER_TABLE_SIZE + value);
}

// The colour is fixed to yellow; a test that needs another overwrites the channels afterwards, as
// the blue widget below does.
ClassWidget Widget(float v0, float v1, float g0, float g1, float opacity, float softness)
{
    ClassWidget w;
    w.valueMin = v0;
    w.valueMax = v1;
    w.gradientMin = g0;
    w.gradientMax = g1;
    w.red = 1.0f;
    w.green = 1.0f;
    w.blue = 0.0f;
    w.opacity = opacity;
    w.softness = softness;
    return w;
}

}  // namespace

TEST(Classification, NeutralOnlyWithoutWidgetsAndAGradientCurveOfOne)
{
    // A curve with more points than it needs is still neutral if it is 1 throughout, so the number
    // of points must not decide.
    Classification threeOnes;
    threeOnes.gradient = {{1.0f, 0}, {1.0f, 40}, {1.0f, 255}};
    Classification dip;
    dip.gradient = {{1.0f, 0}, {0.9f, 40}, {1.0f, 255}};
    Classification withWidget;
    withWidget.widgets.push_back(ClassWidget());
    // Both opacities are 1 here, so the first point at 10 instead of 0 is what makes this curve
    // count as not neutral.
    Classification unusable;
    unusable.gradient = {{1.0f, 10}, {1.0f, 255}};
    const struct
    {
        const char* name;
        // The rows refer to the objects above, which must outlive them. The temporary of the
        // "default" row lives as long as the array, because brace initialisation binds it straight
        // to this member.
        const Classification& classification;
        bool neutral;
    } rows[] = {
        {"default", Classification(), true},
        {"three points of 1", threeOnes, true},
        {"a dip to 0.9", dip, false},
        {"a widget", withWidget, false},
        {"a curve not starting at 0", unusable, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsNeutral(row.classification), row.neutral);
    }
}

TEST(Classification, WidgetOpacityFallsLinearlyOverItsSoftEdge)
{
    // Values 100..200 (half-width 50), magnitudes 0..100 (half-height 50).
    const ClassWidget hard = Widget(100, 200, 0, 100, 0.8f, 0.0f);
    // Softness is a share of the half-size: 0.4 * 50 = 20. Value 110 is 10 of 20 into the band,
    // giving 0.5 * 0.8 = 0.4. With magnitude 10 half way as well, the two factors multiply: 0.5 *
    // 0.5 * 0.8 = 0.2.
    const ClassWidget soft = Widget(100, 200, 0, 100, 0.8f, 0.4f);  // 20 each side
    // With equal ends the half-width is 0 and so is the soft band, even at softness 0.5. The one
    // column must still get the full opacity, with no division by that 0. Magnitude 128 is well
    // inside the other axis's band of 63.75.
    const ClassWidget column = Widget(150, 150, 0, 255, 1.0f, 0.5f);
    const struct
    {
        const char* name;
        const ClassWidget& widget;
        float value, magnitude, opacity;
    } rows[] = {
        {"hard, centre", hard, 150, 50, 0.8f},
        {"hard, on the edge", hard, 100, 50, 0.8f},
        {"hard, outside", hard, 99, 50, 0.0f},
        {"soft, inside the soft band's inner end", soft, 120, 50, 0.8f},
        {"soft, half way through the band", soft, 110, 50, 0.4f},
        {"soft, on the edge", soft, 100, 50, 0.0f},
        {"soft, both axes half way", soft, 110, 10, 0.2f},
        {"no width, its column", column, 150, 128, 1.0f},
        {"no width, next column", column, 151, 128, 0.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(WidgetOpacityAt(row.widget, row.value, row.magnitude), row.opacity, 1e-5f);
    }
}

TEST(Classification, TableScalesOpacityByTheCurveAndCompositesWidgetsInOrder)
{
    const std::vector<float> table = FlatTable(0.5f);
    Classification c;
    c.gradient = {{0.0f, 0}, {1.0f, 100}, {1.0f, 255}};
    // The fill of -1 is neither a colour nor an opacity, so an entry the build failed to write
    // would show up.
    std::vector<float> out(4 * CLASSIFICATION_TABLE_SIZE, -1.0f);
    ASSERT_TRUE(BuildClassificationTable(table.data(), c, out.data()));
    // The curve scales the opacity and leaves the colour.
    EXPECT_FLOAT_EQ(Entry(out, 30, 0)[3], 0.0f);
    // Magnitude 50 is half way from 0 to 100 on the curve, so the factor is 0.5 and 0.5 * 0.5 =
    // 0.25. From 100 on the factor is 1 and the table's own 0.5 remains.
    EXPECT_FLOAT_EQ(Entry(out, 30, 50)[3], 0.25f);
    EXPECT_FLOAT_EQ(Entry(out, 30, 200)[3], 0.5f);
    EXPECT_FLOAT_EQ(Entry(out, 30, 50)[0], 30 / 255.0f);

    // A yellow widget of 0.5 over the entry of 0.5: opacity 0.75, colour weighted 2 : 1.
    c.widgets.push_back(Widget(0, 100, 150, 255, 0.5f, 0.0f));
    ASSERT_TRUE(BuildClassificationTable(table.data(), c, out.data()));
    // Value 51 has the table colour (0.2, 0, 0.8), and at magnitude 200 the curve is 1. The widget
    // leaves 1 - 0.5 of the table's 0.5, that is 0.25, and the sum is 0.75. Colours are stored
    // divided by that opacity, not multiplied by it: red is 0.55 / 0.75. Read these before the
    // next build, which overwrites the entry.
    const float* e = Entry(out, 51, 200);
    EXPECT_FLOAT_EQ(e[3], 0.75f);
    EXPECT_NEAR(e[0], (1.0f * 0.5f + 0.2f * 0.25f) / 0.75f, 1e-6f);
    EXPECT_NEAR(e[1], 0.5f / 0.75f, 1e-6f);
    EXPECT_NEAR(e[2], 0.8f * 0.25f / 0.75f, 1e-6f);
    EXPECT_FLOAT_EQ(Entry(out, 101, 200)[3], 0.5f) << "outside the widget";

    // An opaque widget after it covers it; the same two the other way round do not.
    ClassWidget blue = Widget(0, 100, 150, 255, 1.0f, 0.0f);
    blue.red = 0.0f;
    blue.green = 0.0f;
    blue.blue = 1.0f;
    c.widgets.push_back(blue);
    ASSERT_TRUE(BuildClassificationTable(table.data(), c, out.data()));
    EXPECT_FLOAT_EQ(Entry(out, 51, 200)[2], 1.0f);
    EXPECT_FLOAT_EQ(Entry(out, 51, 200)[3], 1.0f);
    // Now the opaque blue lies below and the half-opaque yellow above it, which leaves blue at
    // 0.5.
    std::swap(c.widgets[0], c.widgets[1]);
    ASSERT_TRUE(BuildClassificationTable(table.data(), c, out.data()));
    EXPECT_LT(Entry(out, 51, 200)[2], 1.0f);

    // What a brick shows: the highest opacity of each value over the magnitudes.
    float highest[TRANSFER_TABLE_SIZE];
    // Value 51 gets its 1 from the opaque widget, at magnitudes 150 to 255. Value 200 lies outside
    // both widgets, so its highest is the table's 0.5 where the curve has reached 1.
    HighestOpacityByValue(out.data(), highest);
    EXPECT_FLOAT_EQ(highest[51], 1.0f);
    EXPECT_FLOAT_EQ(highest[200], 0.5f);

    Classification broken;
    broken.gradient.clear();
    // A classification with no curve points is refused, and the caller's table must keep what it
    // held.
    std::vector<float> untouched(4 * CLASSIFICATION_TABLE_SIZE, -1.0f);
    EXPECT_FALSE(BuildClassificationTable(table.data(), broken, untouched.data()));
    EXPECT_EQ(untouched[0], -1.0f);
}

TEST(Classification, TransparentValuesStayTransparentWithoutWidgets)
{
    // Empty-space skipping relies on it: the curve only scales opacities down.
    std::vector<float> table = FlatTable(0.0f);
    // Value 77 is the one value with any opacity, so any other that shows up was made visible by
    // the build.
    table[4 * 77 + 3] = 0.3f;
    Classification c;
    // The curve climbs to 2, yet value 77 must not exceed its own 0.3: a factor above 1 counts as
    // 1.
    c.gradient = {{0.0f, 0}, {2.0f, 255}};
    std::vector<float> out(4 * CLASSIFICATION_TABLE_SIZE);
    ASSERT_TRUE(BuildClassificationTable(table.data(), c, out.data()));
    float highest[TRANSFER_TABLE_SIZE];
    HighestOpacityByValue(out.data(), highest);
    for (int v = 0; v < TRANSFER_TABLE_SIZE; ++v)
        EXPECT_FLOAT_EQ(highest[v], v == 77 ? 0.3f : 0.0f) << v;
}

TEST(GradientMagnitude, ByteSamplesGiveHalfTheCentralDifferences)
{
    // A ramp of 10 a sample along x: 10 grey levels inside, 5 at the clamped ends.
    const uint32_t w = 8, h = 3, d = 3;
    // The largest sample is 10 * 7 = 70, so the ramp fits a byte without wrapping.
    std::vector<uint8_t> samples(w * h * d);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(10 * (i % w));
    std::vector<uint16_t> fixed(samples.size());
    ByteSampleMagnitudes(samples.data(), w, h, d, 0, d, fixed.data());
    // Slice 1, row 1, x = 3: the neighbours along x differ by 20, half of which is 10, and those
    // along y and z are equal. At x = 0 the missing neighbour is the sample itself, so the
    // difference is 10 and its half 5.
    EXPECT_EQ(fixed[w * h + w + 3], FixedMagnitude(10.0f));
    EXPECT_EQ(fixed[w * h + w], FixedMagnitude(5.0f));
    EXPECT_EQ(FixedMagnitude(10.0f), 1280);
    // A run of slices lands packed from its first slice.
    std::vector<uint16_t> run(w * h);
    // The range is the first slice and the one past the last, so 1, 2 is slice 1 alone, written
    // from the start of `run`.
    ByteSampleMagnitudes(samples.data(), w, h, d, 1, 2, run.data());
    EXPECT_TRUE(std::equal(run.begin(), run.end(), fixed.begin() + w * h));
}

TEST(GradientMagnitude, RobustMaximumIgnoresOutliersAndCountsJointly)
{
    // 999 magnitudes of 10 grey levels and one of 200: 10 maps to 255.
    const uint64_t count = 1000;
    std::vector<uint16_t> fixed(count, FixedMagnitude(10.0f));
    std::vector<uint8_t> values(count, 40);
    fixed[7] = FixedMagnitude(200.0f);
    values[7] = 90;
    // This leaves 998 magnitudes of 10. Half the robust maximum maps to 127.5, which is rounded up
    // to byte 128.
    fixed[8] = FixedMagnitude(5.0f);
    GradientMagnitudes m;
    ASSERT_TRUE(FinishMagnitudes(fixed.data(), values.data(), count, &m));
    EXPECT_FLOAT_EQ(m.robustMaximum, 10.0f);
    EXPECT_EQ(m.bytes[0], 255);
    EXPECT_EQ(m.bytes[7], 255) << "held to the maximum";
    EXPECT_EQ(m.bytes[8], 128);
    // The bin holds the 998 tens and the outlier, which is held to 255. The joint counts, indexed
    // by magnitude * 256 + value, separate them again by their values 40 and 90.
    EXPECT_EQ(m.histogram[255], 999u);
    EXPECT_EQ(m.histogram[128], 1u);
    EXPECT_EQ(m.joint[255 * 256 + 40], 998u);
    EXPECT_EQ(m.joint[255 * 256 + 90], 1u);
    EXPECT_EQ(m.joint[128 * 256 + 40], 1u);

    // One value everywhere: no gradient, no division by 0.
    std::vector<uint16_t> flat(count, 0);
    ASSERT_TRUE(FinishMagnitudes(flat.data(), values.data(), count, &m));
    // The maximum stays above 0 even with no gradient at all, since magnitudes are divided by it.
    EXPECT_GT(m.robustMaximum, 0.0f);
    EXPECT_EQ(m.histogram[0], count);
}

// The editor's drag of a widget's parts, held inside 0..255 and WIDGET_MIN_SIZE apart.
TEST(ClassWidgetEdit, DragsMoveTheGrabbedPartsWithinTheLimits)
{
    ClassWidget start;
    start.valueMin = 100.0f;
    start.valueMax = 160.0f;
    start.gradientMin = 80.0f;
    start.gradientMax = 140.0f;
    struct Row
    {
        const char* what;
        // The grab is a set of bits, so a corner is two edges joined with |.
        int grab;
        float dv, dg;
        float valueMin, valueMax, gradientMin, gradientMax;
    };
    const float m = WIDGET_MIN_SIZE;
    // Moving the inside keeps the size: 60 wide ends at 195..255, not cut short. Moving an edge
    // leaves the opposite one alone and stops WIDGET_MIN_SIZE before it, as the left edge does at
    // 160 - m.
    const Row rows[] = {
        {"inside", GRAB_INSIDE, 10, -20, 110, 170, 60, 120},
        {"inside past the ends", GRAB_INSIDE, 500, -500, 195, 255, 0, 60},
        {"left edge past the right", GRAB_LEFT, 200, 0, 160 - m, 160, 80, 140},
        {"top-right corner", GRAB_TOP | GRAB_RIGHT, 30, 300, 100, 190, 80, 255},
        {"bottom edge past the top", GRAB_BOTTOM, 0, 100, 100, 160, 140 - m, 140},
        {"nothing", GRAB_NONE, 40, 40, 100, 160, 80, 140},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const ClassWidget w = DraggedWidget(start, row.grab, row.dv, row.dg);
        EXPECT_EQ(w.valueMin, row.valueMin);
        EXPECT_EQ(w.valueMax, row.valueMax);
        EXPECT_EQ(w.gradientMin, row.gradientMin);
        EXPECT_EQ(w.gradientMax, row.gradientMax);
    }
    // A new widget stays inside the range however near an end it is asked for.
    const ClassWidget corner = NewWidgetAt(250.0, -3.0);
    // Near an end the new widget is shifted, not trimmed, so it keeps its full WIDGET_NEW_SIZE.
    EXPECT_EQ(corner.valueMax, 255.0f);
    EXPECT_EQ(corner.valueMax - corner.valueMin, WIDGET_NEW_SIZE);
    EXPECT_EQ(corner.gradientMin, 0.0f);
    // Clamping a widget that already keeps the limits must change nothing.
    EXPECT_EQ(ClampedWidget(corner), corner);
}
