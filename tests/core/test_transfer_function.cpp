// Transfer-function sampling: channels into the 256-entry table, strides, unusable channels
// refused without a write, and opacity correction of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CoreTestUtil.h"
#include "TransferFunction.h"

namespace
{

using testutil::ExpectedSample;
using testutil::P;

using Channel = std::vector<PlotPoint>;

const Channel RAMP = {P(0, 0.0f), P(255, 1.0f)};

// Room for the 256 entries at the stride plus a guard beyond, all set to a sentinel.
const float SENTINEL = -7.0f;
std::vector<float> Buffer(int stride)
{
    return std::vector<float>(256 * stride + 16, SENTINEL);
}

}  // namespace

TEST(TransferFunctionSampling, RampConstantAndStepChannels)
{
    const float a = 0.1f, b = 0.9f, c = 0.2f, d = 0.6f;
    struct Case
    {
        const char* name;
        Channel points;
    } cases[] = {
        {"ramp", RAMP},
        {"constant", {P(0, 0.3f), P(255, 0.3f)}},
        {"step at 100", {P(0, a), P(100, b), P(100, c), P(255, d)}},
        {"several segments", {P(0, 1.0f), P(1, 0.0f), P(37, 0.5f), P(254, 0.25f), P(255, 0.75f)}},
        {"values outside 0..1 pass through", {P(0, -0.5f), P(255, 1.5f)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> buffer = Buffer(1);
        ASSERT_TRUE(SampleChannel(c.points, buffer.data(), 1));
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(buffer[i], ExpectedSample(c.points, i)) << "entry " << i;
        for (size_t i = 256; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], SENTINEL) << "written past the table at " << i;
    }

    // The written-out expectations, for the cases that the definition makes plain.
    std::vector<float> ramp = Buffer(1);
    SampleChannel(RAMP, ramp.data(), 1);
    EXPECT_EQ(ramp[0], 0.0f);
    EXPECT_FLOAT_EQ(ramp[128], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(ramp[254], 254.0f / 255.0f);
    EXPECT_EQ(ramp[255], 1.0f);

    std::vector<float> step = Buffer(1);
    SampleChannel({P(0, a), P(100, b), P(100, c), P(255, d)}, step.data(), 1);
    EXPECT_EQ(step[0], a);
    EXPECT_FLOAT_EQ(step[99], a + (b - a) * 99.0f / 100.0f);
    EXPECT_EQ(step[100], c);
    EXPECT_EQ(step[255], d);
    for (int i = 0; i < 256; ++i)
        EXPECT_NE(step[i], b) << "the value before a step occurs in no entry (" << i << ")";
}

TEST(TransferFunctionSampling, ValueAtADataValueIsTheTableEntry)
{
    const Channel usable[] = {
        RAMP,
        {P(0, 0.1f), P(100, 0.9f), P(100, 0.2f), P(255, 0.6f)},
        {P(0, 1.0f), P(1, 0.0f), P(37, 0.5f), P(254, 0.25f), P(255, 0.75f)},
        {P(0, 0.3f), P(0, 0.7f), P(255, 0.0f), P(255, 0.4f)},
    };
    for (const Channel& points : usable)
    {
        std::vector<float> buffer = Buffer(1);
        ASSERT_TRUE(SampleChannel(points, buffer.data(), 1));
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(ChannelValueAt(points, i), buffer[i]) << "entry " << i;
    }

    // Channels that cannot be sampled still give a value: the nearest end's outside the points.
    EXPECT_EQ(ChannelValueAt({}, 10), 0.0f);
    const Channel inner = {P(10, 0.25f), P(20, 0.75f)};
    EXPECT_EQ(ChannelValueAt(inner, 0), 0.25f);
    EXPECT_EQ(ChannelValueAt(inner, 15), 0.5f);
    EXPECT_EQ(ChannelValueAt(inner, 255), 0.75f);
}

TEST(TransferFunctionSampling, StrideWritesEveryStrideThFloatOnly)
{
    std::vector<float> buffer = Buffer(4);
    ASSERT_TRUE(SampleChannel(RAMP, buffer.data() + 2, 4));
    for (size_t i = 0; i < buffer.size(); ++i)
    {
        const bool sampled = i >= 2 && (i - 2) % 4 == 0 && (i - 2) / 4 < 256;
        if (sampled)
            EXPECT_EQ(buffer[i], ExpectedSample(RAMP, static_cast<int>((i - 2) / 4))) << i;
        else
            EXPECT_EQ(buffer[i], SENTINEL) << i;
    }
}

TEST(TransferFunctionSampling, UnusableChannelsAreRefusedWithoutWriting)
{
    struct Case
    {
        const char* name;
        Channel points;
    } cases[] = {
        {"empty", {}},
        {"single point at 0", {P(0, 0.5f)}},
        {"single point at 255", {P(255, 0.5f)}},
        {"first point at 1", {P(1, 0.0f), P(255, 1.0f)}},
        {"last point at 254", {P(0, 0.0f), P(254, 1.0f)}},
        {"positions decrease", {P(0, 0.0f), P(200, 0.5f), P(100, 0.5f), P(255, 1.0f)}},
        {"positions wrapped past 255", {P(0, 0.0f), P(255, 1.0f), P(0, 0.0f), P(255, 1.0f)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> buffer = Buffer(4);
        EXPECT_FALSE(SampleChannel(c.points, buffer.data(), 4));
        for (size_t i = 0; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], SENTINEL) << "written at " << i;
    }
}

// ---------------------------------------------------------------------------
// Opacity correction
// ---------------------------------------------------------------------------

TEST(OpacityCorrection, ExponentIsTheReferenceOverThePlanesDrawn)
{
    const struct
    {
        int meantFor, drawn;
        float exponent;
    } rows[] = {{256, 256, 1.0f},  {256, 512, 0.5f}, {256, 64, 4.0f},  {512, 64, 8.0f},
                {100, 100, 1.0f},  {256, 1, 256.0f}, {256, 0, 256.0f}, {0, 4, 0.25f},
                {256, -3, 256.0f}, {-1, -1, 1.0f}};
    for (const auto& row : rows)
        EXPECT_EQ(OpacityExponent(row.meantFor, row.drawn), row.exponent)
            << row.meantFor << " over " << row.drawn;
    EXPECT_EQ(OPACITY_REFERENCE_PLANES, 256);
}

TEST(OpacityCorrection, CorrectsOnlyTheAlphaColumnAndKeepsZeroAndOne)
{
    // Colour columns hold markers that must survive; alpha runs through 0..1 and beyond.
    float table[256 * 4];
    for (int i = 0; i < 256; ++i)
    {
        table[4 * i + 0] = 0.25f + i;
        table[4 * i + 1] = -3.0f;
        table[4 * i + 2] = 7.5f;
        table[4 * i + 3] = i / 255.0f;
    }
    table[4 * 10 + 3] = -0.5f;  // below 0: held to 0
    table[4 * 11 + 3] = 1.5f;   // above 1: held to 1
    table[4 * 12 + 3] = NAN;    // held to 0

    const float exponents[] = {0.125f, 0.5f, 2.0f, 4.0f, 256.0f};
    for (const float e : exponents)
    {
        SCOPED_TRACE(testing::Message() << "exponent " << e);
        float corrected[256 * 4];
        std::copy(table, table + 256 * 4, corrected);
        CorrectOpacity(corrected, e);
        for (int i = 0; i < 256; ++i)
        {
            EXPECT_EQ(corrected[4 * i + 0], table[4 * i + 0]) << i;
            EXPECT_EQ(corrected[4 * i + 1], table[4 * i + 1]) << i;
            EXPECT_EQ(corrected[4 * i + 2], table[4 * i + 2]) << i;
            const float a = std::min(std::max(table[4 * i + 3], 0.0f), 1.0f);
            const double expected = i == 12 ? 0.0 : 1.0 - std::pow(1.0 - a, double(e));
            EXPECT_NEAR(corrected[4 * i + 3], expected, 2e-7) << "entry " << i;
        }
        // Transparent stays exactly transparent (the alpha test and the skipping rely on it),
        // opaque stays opaque.
        EXPECT_EQ(corrected[3], 0.0f);
        EXPECT_EQ(corrected[4 * 10 + 3], 0.0f);
        EXPECT_EQ(corrected[4 * 12 + 3], 0.0f);
        EXPECT_EQ(corrected[4 * 255 + 3], 1.0f);
        EXPECT_EQ(corrected[4 * 11 + 3], 1.0f);
        // A tiny opacity keeps its precision: 1 - (1 - a)^e is about e * a.
        float tiny[256 * 4] = {};
        tiny[3] = 1e-6f;
        CorrectOpacity(tiny, e);
        EXPECT_NEAR(tiny[3], e * 1e-6f, e * 1e-6f * 1e-3f);
    }

    // An exponent of exactly 1 (correction off at the user's own count) leaves every value,
    // out-of-range ones included; so do exponents that are no exponents.
    for (const float e : {1.0f, 0.0f, -2.0f, NAN, INFINITY})
    {
        float same[256 * 4];
        std::copy(table, table + 256 * 4, same);
        CorrectOpacity(same, e);
        for (int i = 0; i < 256 * 4; ++i)
        {
            if (std::isnan(table[i]))
                continue;
            ASSERT_EQ(same[i], table[i]) << "exponent " << e << ", float " << i;
        }
        EXPECT_TRUE(std::isnan(same[4 * 12 + 3]));
    }
}

// What the correction is for: n planes of the corrected opacity let through as much light as
// the reference count of planes of the original one, for any n.
TEST(OpacityCorrection, AnyPlaneCountComposesToTheReferenceOpacity)
{
    for (const float alpha : {0.004f, 0.024f, 0.22f, 0.4f, 0.9f})
        for (const int planes : {16, 64, 100, 256, 512})
        {
            float table[256 * 4] = {};
            table[3] = alpha;
            CorrectOpacity(table, OpacityExponent(OPACITY_REFERENCE_PLANES, planes));
            const double through = std::pow(1.0 - table[3], planes);
            const double reference = std::pow(1.0 - alpha, OPACITY_REFERENCE_PLANES);
            EXPECT_NEAR(through, reference, 1e-4)
                << "alpha " << alpha << " at " << planes << " planes";
        }
}

namespace
{

// A table of random colours and opacities, some entries transparent and one fully opaque.
std::vector<float> RandomTable(unsigned seed)
{
    std::vector<float> table(256 * 4);
    unsigned state = seed;
    const auto next = [&state]
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 256; ++i)
    {
        for (int c = 0; c < 3; ++c)
            table[4 * i + c] = next();
        const float a = next();
        table[4 * i + 3] = a < 0.3f ? 0.0f : a * a * 0.5f;
    }
    table[4 * 200 + 3] = 1.0f;
    return table;
}

}  // namespace

TEST(PreIntegration, EqualFrontAndBackGiveTheCorrectedTable)
{
    const std::vector<float> table = RandomTable(7);
    std::vector<float> pre(4 * PRE_INTEGRATED_TABLE_SIZE);
    for (const float exponent : {1.0f, 0.5f, 4.0f, 0.125f})
    {
        BuildPreIntegratedTable(table.data(), exponent, pre.data());
        std::vector<float> corrected(table);
        CorrectOpacity(corrected.data(), exponent);
        for (int v = 0; v < 256; ++v)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(pre[4 * (v * 256 + v) + c], corrected[4 * v + c], 2e-6f)
                    << "value " << v << " channel " << c << " exponent " << exponent;
    }
}

// What pre-integration is for: a slab whose sides lie on either side of a narrow opaque band of
// values picks the band up (plain sampling of its two sides sees nothing), in the band's
// colour; a slab over transparent values stays exactly transparent; front and back may swap.
TEST(PreIntegration, SlabsAcrossANarrowBandShowItAndEmptySlabsStayEmpty)
{
    std::vector<float> table(256 * 4, 0.0f);
    for (int v = 0; v < 256; ++v)
        table[4 * v + 2] = 1.0f;  // blue everywhere, transparent
    table[4 * 128 + 0] = 1.0f;    // the band: red, nearly opaque
    table[4 * 128 + 2] = 0.0f;
    table[4 * 128 + 3] = 0.9f;
    std::vector<float> pre(4 * PRE_INTEGRATED_TABLE_SIZE);
    BuildPreIntegratedTable(table.data(), 1.0f, pre.data());
    const auto entry = [&pre](int front, int back) { return &pre[4 * (back * 256 + front)]; };

    struct
    {
        int front, back;
        bool shows;
    } const rows[] = {{100, 200, true}, {200, 100, true},  {127, 129, true}, {128, 128, true},
                      {0, 127, false},  {129, 255, false}, {0, 0, false},    {255, 129, false}};
    for (const auto& row : rows)
    {
        const float* e = entry(row.front, row.back);
        if (!row.shows)
        {
            EXPECT_EQ(e[3], 0.0f) << row.front << " to " << row.back;
            EXPECT_FLOAT_EQ(e[2], 1.0f) << "the plain mean colour " << row.front;
            continue;
        }
        // One of n entries has the band's extinction: 1 - exp(-(-log 0.1) / n).
        const int n = std::abs(row.back - row.front) + 1;
        EXPECT_NEAR(e[3], 1.0 - std::pow(0.1, 1.0 / n), 1e-6) << row.front << " to " << row.back;
        EXPECT_FLOAT_EQ(e[0], 1.0f) << "the band's colour";
        EXPECT_FLOAT_EQ(e[2], 0.0f);
    }
    // Thicker slabs are more opaque, as opacity correction makes a single value.
    std::vector<float> thick(4 * PRE_INTEGRATED_TABLE_SIZE);
    BuildPreIntegratedTable(table.data(), 4.0f, thick.data());
    EXPECT_NEAR(thick[4 * (200 * 256 + 100) + 3], 1.0 - std::pow(0.1, 4.0 / 101), 1e-6);
}

TEST(PreIntegration, UnusableExponentsCountAsOneAndOpacitiesAreHeld)
{
    std::vector<float> table = RandomTable(3);
    table[4 * 10 + 3] = std::nanf("");
    table[4 * 11 + 3] = -0.5f;
    table[4 * 12 + 3] = 7.0f;
    std::vector<float> reference(4 * PRE_INTEGRATED_TABLE_SIZE);
    std::vector<float> pre(4 * PRE_INTEGRATED_TABLE_SIZE);
    BuildPreIntegratedTable(table.data(), 1.0f, reference.data());
    for (const float exponent : {0.0f, -2.0f, std::nanf(""), INFINITY})
    {
        BuildPreIntegratedTable(table.data(), exponent, pre.data());
        EXPECT_EQ(pre, reference) << "exponent " << exponent;
    }
    const auto alpha = [&reference](int front, int back)
    { return reference[4 * (back * 256 + front) + 3]; };
    EXPECT_EQ(alpha(10, 10), 0.0f);
    EXPECT_EQ(alpha(11, 11), 0.0f);
    EXPECT_NEAR(alpha(12, 12), 1.0f, 1e-6f);
    for (float value : reference)
        ASSERT_TRUE(std::isfinite(value) && value >= 0.0f && value <= 1.0f) << value;
}
