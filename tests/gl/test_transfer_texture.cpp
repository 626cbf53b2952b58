// The transfer-function texture: the four channels uploaded interleaved, a failed build keeping
// the previous texture, texture-unit binding and deletion.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CoreTestUtil.h"
#include "Harness.h"
#include "TransferFunctionTexture.h"

namespace
{

using testutil::P;
using Channel = std::vector<PlotPoint>;

// Counts as a usable channel because its first point lies at position 0 and its last at 255. The
// failing channels further down each break one of the rules for points, two of them these end
// positions.
const Channel RAMP = {P(0, 0.0f), P(255, 1.0f)};
// Lies outside the 0 to 1 range a texel can come back with, so an entry that glGetTexImage left
// unwritten fails the comparison instead of passing by chance.
const float SENTINEL = -7.0f;

float Expected(const Channel& points, int i)
{
    return testutil::ExpectedSample(points, i);
}

}  // namespace

// ---------------------------------------------------------------------------
// The GL texture
// ---------------------------------------------------------------------------

namespace
{

// Reads level 0 back as 256 RGBA floats. The texture must not be wider than 256 texels, since
// glGetTexImage writes the whole level whatever the buffer's size. The active unit's 1D binding is
// 0 afterwards, not what it was before.
std::vector<float> ReadTexture(uint32_t name)
{
    std::vector<float> texels(256 * 4, SENTINEL);
    glBindTexture(GL_TEXTURE_1D, name);
    glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_1D, 0);
    return texels;
}

// The driver keeps RGBA at its own precision (8 bits here).
void ExpectTexture(uint32_t name, const Channel channels[4])
{
    const std::vector<float> texels = ReadTexture(name);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c)
        {
            // The stored format holds values from 0 to 1, so the expected sample is clamped the
            // same way before the comparison.
            const float expected = std::fmin(std::fmax(Expected(channels[c], i), 0.0f), 1.0f);
            // The four channels of an entry lie side by side: channel 2 of entry 10 is float 4 *
            // 10 + 2 = 42. The tolerance is half an 8-bit step, about 0.00196, plus a little for
            // float rounding. A failed ASSERT leaves this helper but not the test that called it.
            ASSERT_NEAR(texels[4 * i + c], expected, 0.5f / 255.0f + 1e-6f)
                << "entry " << i << " channel " << c;
        }
}

// Like ReadTexture, this binds on the active unit and leaves 0 there. Callers that care about an
// existing 1D binding must query it first.
GLint TexParameter(uint32_t name, GLenum parameter)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_1D, name);
    glGetTexParameteriv(GL_TEXTURE_1D, parameter, &value);
    glBindTexture(GL_TEXTURE_1D, 0);
    return value;
}

}  // namespace

TEST(TransferFunctionTexture, BuildUploadsTheFourChannelsInterleaved)
{
    harness::GLWindow::Get();
    // The helpers and the later binding query act on the active unit, so it is fixed before any of
    // them runs.
    glActiveTexture(GL_TEXTURE0);
    TransferFunctionTexture texture;
    EXPECT_EQ(texture.GetTextureName(), 0u);
    EXPECT_EQ(texture.GetBoundUnit(), -1);

    // The four curves differ, so swapped channels or a planar layout would show up. The third has
    // two points at position 100, a jump from 0.8 down to 0.1. The fourth is level up to 64 and
    // from 192 on, and passes 0.5 at entry 128, halfway between them.
    const Channel channels[4] = {
        RAMP,
        {P(0, 1.0f), P(255, 0.0f)},
        {P(0, 0.2f), P(100, 0.8f), P(100, 0.1f), P(255, 0.4f)},
        {P(0, 0.0f), P(64, 0.0f), P(192, 1.0f), P(255, 1.0f)},
    };
    ASSERT_TRUE(texture.Build(channels[0], channels[1], channels[2], channels[3]));
    ASSERT_NE(texture.GetTextureName(), 0u);
    EXPECT_TRUE(glIsTexture(texture.GetTextureName()));
    EXPECT_EQ(texture.GetBoundUnit(), -1);
    ExpectTexture(texture.GetTextureName(), channels);

    GLint width = 0;
    glBindTexture(GL_TEXTURE_1D, texture.GetTextureName());
    glGetTexLevelParameteriv(GL_TEXTURE_1D, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_1D, 0);
    EXPECT_EQ(width, 256);
    // Nearest filtering makes a lookup return one table entry unchanged, with no blending of
    // neighbours.
    EXPECT_EQ(TexParameter(texture.GetTextureName(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(texture.GetTextureName(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParameter(texture.GetTextureName(), GL_TEXTURE_WRAP_S), GL_CLAMP);

    // The 1D binding of the active unit is left at 0.
    GLint binding = -1;
    // The helpers above left the binding at 0, so that is the state this second Build finds and
    // has to leave behind.
    ASSERT_TRUE(texture.Build(channels[0], channels[1], channels[2], channels[3]));
    glGetIntegerv(GL_TEXTURE_BINDING_1D, &binding);
    EXPECT_EQ(binding, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(TransferFunctionTexture, FailedBuildKeepsThePreviousTexture)
{
    harness::GLWindow::Get();
    TransferFunctionTexture texture;
    // In order: the first point is not at 0, the last is not at 255, there are no points, and the
    // positions run backwards from 200 to 100.
    const Channel bad[] = {
        {P(1, 0.0f), P(255, 1.0f)},
        {P(0, 0.0f), P(254, 1.0f)},
        {},
        {P(0, 0.0f), P(200, 0.5f), P(100, 0.5f), P(255, 1.0f)},
    };

    // Before any texture exists, a failure creates none.
    EXPECT_FALSE(texture.Build(bad[0], RAMP, RAMP, RAMP));
    EXPECT_EQ(texture.GetTextureName(), 0u);

    // Unlike the first failing call above, this one leaves a texture behind, and its name and
    // texels are what the failures below must preserve.
    const Channel good[4] = {RAMP, {P(0, 0.25f), P(255, 0.25f)}, {P(0, 1.0f), P(255, 0.0f)}, RAMP};
    ASSERT_TRUE(texture.Build(good[0], good[1], good[2], good[3]));
    const uint32_t name = texture.GetTextureName();

    // Whichever of the four channels is unusable.
    for (int position = 0; position < 4; ++position)
        for (const Channel& channel : bad)
        {
            SCOPED_TRACE(testing::Message() << "bad channel at position " << position);
            // Starts again from four good channels, so the one replaced is the sole reason for the
            // failure. Four positions times four bad channels give 16 failing builds.
            Channel args[4] = {good[0], good[1], good[2], good[3]};
            args[position] = channel;
            EXPECT_FALSE(texture.Build(args[0], args[1], args[2], args[3]));
            EXPECT_EQ(texture.GetTextureName(), name);
        }
    EXPECT_TRUE(glIsTexture(name));
    // The texels are read back once, after all 16 failures. An unchanged name alone would not show
    // that the contents survived, since a Build can write into the existing texture.
    ExpectTexture(name, good);
}

TEST(TransferFunctionTexture, BindAndUnbindRecordTheUnit)
{
    harness::GLWindow::Get();
    TransferFunctionTexture texture;
    ASSERT_TRUE(texture.Build(RAMP, RAMP, RAMP, RAMP));
    const GLint name = static_cast<GLint>(texture.GetTextureName());
    // GL reports the 1D binding of the active unit, so the lambda switches to the unit asked for
    // and then back. Without the switch back, the activeUnit checks would see the lambda's unit
    // instead of the one Bind or Unbind left.
    auto bindingOn = [](int unit)
    {
        GLint active = 0, binding = -1;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_1D, &binding);
        glActiveTexture(static_cast<GLenum>(active));
        return binding;
    };
    auto activeUnit = []
    {
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        return active - GL_TEXTURE0;
    };
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // The test binds on units 0 and 1, so it needs at least two.
    ASSERT_GE(units, 2);

    glActiveTexture(GL_TEXTURE0);
    // Units run from 0 to units - 1, so these are the nearest invalid values on either side. Both
    // calls must leave the recorded unit and the active unit as they were.
    texture.Bind(-1);
    texture.Bind(units);
    EXPECT_EQ(texture.GetBoundUnit(), -1);
    EXPECT_EQ(activeUnit(), 0);

    // A successful Bind also leaves its unit active, here moving it from 0 to 1.
    texture.Bind(1);
    EXPECT_EQ(texture.GetBoundUnit(), 1);
    EXPECT_EQ(activeUnit(), 1);
    EXPECT_EQ(bindingOn(1), name);

    // A second bind is ignored until unbound.
    glActiveTexture(GL_TEXTURE0);
    texture.Bind(0);
    EXPECT_EQ(texture.GetBoundUnit(), 1);
    EXPECT_EQ(bindingOn(0), 0);
    EXPECT_EQ(activeUnit(), 0);

    // The active unit is 0 at this point, so Unbind has to switch to the recorded unit 1 before it
    // can clear the binding there.
    texture.Unbind();
    EXPECT_EQ(texture.GetBoundUnit(), -1);
    EXPECT_EQ(bindingOn(1), 0);
    EXPECT_EQ(activeUnit(), 1);  // left at the unit it was bound to
    texture.Unbind();
    EXPECT_EQ(activeUnit(), 1);

    // After an Unbind the object accepts a new unit, so the refusal of a second bind lasts only
    // while it is bound.
    texture.Bind(0);
    EXPECT_EQ(texture.GetBoundUnit(), 0);
    EXPECT_EQ(bindingOn(0), name);
    texture.Unbind();
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(TransferFunctionTexture, RebuildReplacesAndDestructorDeletesTheTexture)
{
    harness::GLWindow::Get();
    // Declared outside the block so that the number is still there to query once the object is
    // destroyed.
    uint32_t name = 0;
    {
        TransferFunctionTexture texture;
        ASSERT_TRUE(texture.Build(RAMP, RAMP, RAMP, RAMP));
        // A constant 0.5 differs from the ramp almost everywhere, so the read back shows whether
        // the second Build's table replaced the first.
        const Channel flat = {P(0, 0.5f), P(255, 0.5f)};
        ASSERT_TRUE(texture.Build(flat, flat, flat, flat));
        name = texture.GetTextureName();
        const Channel channels[4] = {flat, flat, flat, flat};
        ExpectTexture(name, channels);
    }
    EXPECT_FALSE(glIsTexture(name));
}

// A drag step asks for a new table many times a second: each Build, each new opacity exponent
// and each pre-integrated table is written into the textures already made, under the same names,
// and the texture shows the newest table (also after the exponent changed in between).
TEST(TransferFunctionTexture, RebuildsWriteInPlaceUnderTheSameNames)
{
    harness::GLWindow::Get();
    TransferFunctionTexture texture;
    // Switched on before the first Build, so that this Build makes both textures and their names
    // can serve as the baseline for the later steps.
    texture.SetPreIntegration(true);
    ASSERT_TRUE(texture.Build(RAMP, RAMP, RAMP, RAMP));
    const uint32_t name = texture.GetTextureName();
    const uint32_t preIntegratedName = texture.GetPreIntegratedName();
    ASSERT_NE(name, 0u);
    ASSERT_NE(preIntegratedName, 0u);
    const Channel flat = {P(0, 0.25f), P(255, 0.75f)};
    const Channel steps[] = {flat, RAMP, flat};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // The exponent goes 1, 2, 1 over the three steps and is set before the Build of the same
        // step, so each Build runs with the exponent of its own step.
        texture.SetOpacityExponent(i == 1 ? 2.0f : 1.0f);
        ASSERT_TRUE(texture.Build(steps[i], steps[i], steps[i], steps[i]));
        EXPECT_EQ(texture.GetTextureName(), name);
        EXPECT_EQ(texture.GetPreIntegratedName(), preIntegratedName);
        // Expected knows nothing of the opacity exponent, so the full table is compared only in
        // the steps where the exponent is 1.
        if (i != 1)
        {
            const Channel channels[4] = {steps[i], steps[i], steps[i], steps[i]};
            ExpectTexture(name, channels);
        }
        // The pre-integrated entry of a slab that stays at one data value: the table's colour
        // there, as the in-place upload must leave it.
        std::vector<float> table(256 * 256 * 4, SENTINEL);
        glBindTexture(GL_TEXTURE_2D, preIntegratedName);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, table.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        const float red = Expected(steps[i], 128);
        // Row 128, column 128 is the entry whose two ends share the data value 128; its red is
        // float 4 * (128 * 256 + 128) = 131584. Red is compared in the step with exponent 2 as
        // well, since the exponent concerns opacity. The tolerance is two 8-bit steps.
        EXPECT_NEAR(table[4 * (128 * 256 + 128)], red, 2.0f / 255.0f);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
