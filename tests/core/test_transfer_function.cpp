// Transfer-function sampling: channels into the 256-entry table, strides, and unusable channels
// refused without a write.
#include <gtest/gtest.h>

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
