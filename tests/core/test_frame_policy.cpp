// The frame decision: which frame a pass of the loop draws and when the next one is due, from
// the settings, the input times, the load and the crop outline's timer; and how events move
// the state it decides on.
#include <gtest/gtest.h>

#include <limits>

#include "FramePolicy.h"
#include "Interaction.h"

namespace
{

constexpr double NEVER = std::numeric_limits<double>::infinity();
constexpr double DELAY = DetailControl::REFINE_DELAY;

// A state with nothing changed and no input, in the given mode.
FrameState Quiet(bool onDemand, bool fastInteraction)
{
    FrameState state;
    state.onDemand = onDemand;
    state.fastInteraction = fastInteraction;
    state.changed = false;
    return state;
}

const char* Name(FrameKind kind)
{
    switch (kind)
    {
        case FrameKind::Nothing: return "none";
        case FrameKind::Quick: return "quick";
        case FrameKind::Interactive: return "interactive";
        case FrameKind::Full: return "full";
    }
    return "?";
}

}  // namespace

TEST(DecideFrame, TableOfStatesAndTimes)
{
    const double now = 10.0;
    const struct Row
    {
        const char* what;
        FrameState state;
        FrameKind kind;
        double nextDue;
        bool paintRedraws;
    } rows[] = {
        // Real time: every pass draws; interactive only within the delay after input.
        {"real time, quiet", Quiet(false, true), FrameKind::Full, now, false},
        {"real time, input just now",
         []
         {
             FrameState s = Quiet(false, true);
             s.lastInput = 10.0 - DELAY / 2;
             return s;
         }(),
         FrameKind::Interactive, now, false},
        {"real time, input past the delay",
         []
         {
             FrameState s = Quiet(false, true);
             s.lastInput = 9.75;
             return s;
         }(),
         FrameKind::Full, now, false},
        {"real time, input just now, fast interaction off",
         []
         {
             FrameState s = Quiet(false, false);
             s.lastInput = 10.0;
             s.settleTime = 0.5f;
             s.buttonDown = true;
             return s;
         }(),
         FrameKind::Full, now, false},
        {"real time, loading",
         []
         {
             FrameState s = Quiet(false, true);
             s.loading = true;
             return s;
         }(),
         FrameKind::Full, now, true},
        // On demand with fast interaction.
        {"on demand, quiet", Quiet(true, true), FrameKind::Nothing, NEVER, true},
        {"on demand, changed",
         []
         {
             FrameState s = Quiet(true, true);
             s.changed = true;
             return s;
         }(),
         FrameKind::Full, now, false},
        {"on demand, changed by input",
         []
         {
             FrameState s = Quiet(true, true);
             s.changed = true;
             s.lastInput = 9.95;
             return s;
         }(),
         FrameKind::Interactive, now, false},
        {"on demand, refinement owed while interacting",
         []
         {
             FrameState s = Quiet(true, true);
             s.refinePending = true;
             s.lastInput = 9.95;
             return s;
         }(),
         FrameKind::Nothing, 9.95 + DELAY, false},
        {"on demand, refinement owed after interaction",
         []
         {
             FrameState s = Quiet(true, true);
             s.refinePending = true;
             s.lastInput = 9.0;
             return s;
         }(),
         FrameKind::Full, now, false},
        {"on demand, quiet, held button",
         []
         {
             FrameState s = Quiet(true, true);
             s.buttonDown = true;
             s.settleTime = 0.5f;
             return s;
         }(),
         FrameKind::Nothing, NEVER, true},
        {"on demand, loading, changed",
         []
         {
             FrameState s = Quiet(true, true);
             s.changed = true;
             s.loading = true;
             return s;
         }(),
         FrameKind::Full, now, true},
        // On demand without fast interaction: quick frames while the view moves.
        {"slow, quiet", Quiet(true, false), FrameKind::Nothing, NEVER, true},
        {"slow, changed",
         []
         {
             FrameState s = Quiet(true, false);
             s.changed = true;
             return s;
         }(),
         FrameKind::Full, now, false},
        {"slow, changed, button held",
         []
         {
             FrameState s = Quiet(true, false);
             s.changed = true;
             s.buttonDown = true;
             return s;
         }(),
         FrameKind::Quick, now, false},
        {"slow, changed, settling",
         []
         {
             FrameState s = Quiet(true, false);
             s.changed = true;
             s.settleTime = 0.1f;
             s.lastInput = 10.0;
             return s;
         }(),
         FrameKind::Quick, now, false},
        {"slow, settling but nothing changed",
         []
         {
             FrameState s = Quiet(true, false);
             s.settleTime = 0.1f;
             return s;
         }(),
         FrameKind::Nothing, NEVER, true},
        // The crop outline: one more frame, without it, once its time is over.
        {"on demand, outline showing",
         []
         {
             FrameState s = Quiet(true, true);
             s.outlineShown = true;
             s.outlineUntil = 11.0;
             return s;
         }(),
         FrameKind::Nothing, 11.0, true},
        {"on demand, outline over",
         []
         {
             FrameState s = Quiet(true, true);
             s.outlineShown = true;
             s.outlineUntil = 10.0;
             return s;
         }(),
         FrameKind::Full, now, true},
        {"slow, outline over",
         []
         {
             FrameState s = Quiet(true, false);
             s.outlineShown = true;
             s.outlineUntil = 9.0;
             return s;
         }(),
         FrameKind::Full, now, true},
        {"on demand, outline over but not shown",
         []
         {
             FrameState s = Quiet(true, true);
             s.outlineUntil = 9.0;
             return s;
         }(),
         FrameKind::Nothing, NEVER, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const FrameDecision decision = DecideFrame(row.state, now);
        EXPECT_STREQ(Name(decision.kind), Name(row.kind));
        EXPECT_EQ(decision.nextDue, row.nextDue);
        EXPECT_EQ(PaintRedraws(row.state), row.paintRedraws);
    }
}

// A drag on demand with fast interaction: interactive frames, nothing while the user pauses
// within the delay, one full frame after it, then nothing.
TEST(FramePolicy, DragOnDemandEndsInOneFullFrame)
{
    FramePolicy policy;
    policy.SetOnDemand(true);
    policy.FrameDrawn(false, false);
    EXPECT_EQ(policy.Decide(1.0).kind, FrameKind::Nothing);

    policy.SetButtonDown(true);
    EXPECT_EQ(policy.Decide(1.0).kind, FrameKind::Nothing) << "a press moves nothing";
    policy.NoteInput(1.0);
    EXPECT_EQ(policy.Decide(1.01).kind, FrameKind::Interactive);
    policy.FrameDrawn(true, false);
    const FrameDecision pause = policy.Decide(1.05);
    EXPECT_EQ(pause.kind, FrameKind::Nothing);
    EXPECT_EQ(pause.nextDue, 1.0 + DELAY);
    EXPECT_EQ(policy.Decide(1.25).kind, FrameKind::Full);
    policy.FrameDrawn(false, false);
    EXPECT_EQ(policy.Decide(2.0).kind, FrameKind::Nothing);
    EXPECT_TRUE(policy.PaintRedraws());
}

// Turning fast interaction off while a refinement is owed still gives the canvas its full frame.
TEST(FramePolicy, FastInteractionOffKeepsTheOwedFrame)
{
    FramePolicy policy;
    policy.SetOnDemand(true);
    policy.NoteInput(1.0);
    policy.FrameDrawn(true, false);
    policy.SetFastInteraction(false);
    EXPECT_FALSE(policy.State().refinePending);
    EXPECT_EQ(policy.Decide(1.01).kind, FrameKind::Full);
}

// Without fast interaction a key step owes half a second of quick frames, shrinking by each
// pass's time, then a full frame; the button's press and release each ask for a frame.
TEST(FramePolicy, KeyStepsSettleThroughQuickFrames)
{
    FramePolicy policy;
    policy.SetOnDemand(true);
    policy.SetFastInteraction(false);
    policy.FrameDrawn(false, false);
    policy.NoteInput(1.0, FramePolicy::SETTLE_SECONDS);
    EXPECT_EQ(policy.State().settleTime, 0.5f);
    const float frameTimes[] = {0.2f, 0.2f, 0.2f};
    const float left[] = {0.3f, 0.1f, 0.0f};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(policy.Decide(1.0).kind, FrameKind::Quick);
        policy.QuickFrameDrawn(frameTimes[i]);
        EXPECT_FLOAT_EQ(policy.State().settleTime, left[i]);
    }
    EXPECT_EQ(policy.Decide(1.0).kind, FrameKind::Full);
    policy.FrameDrawn(false, false);
    policy.SetButtonDown(true);
    EXPECT_EQ(policy.Decide(1.0).kind, FrameKind::Quick);
    policy.SetButtonDown(false);
    EXPECT_EQ(policy.Decide(1.0).kind, FrameKind::Full);
}

// An expired outline stays a change until a frame has been drawn without it, even through a
// pass that draws a quick frame.
TEST(FramePolicy, ExpiredOutlineIsAChangeUntilDrawnAway)
{
    FramePolicy policy;
    policy.SetOnDemand(true);
    policy.SetFastInteraction(false);
    policy.ShowOutlineUntil(2.0);
    policy.FrameDrawn(false, true);
    EXPECT_EQ(policy.Decide(1.5).kind, FrameKind::Nothing);
    policy.SetButtonDown(true);
    policy.FrameDrawn(false, true);
    EXPECT_EQ(policy.Decide(2.5).kind, FrameKind::Quick);
    EXPECT_TRUE(policy.State().changed);
    policy.SetButtonDown(false);
    EXPECT_EQ(policy.Decide(2.6).kind, FrameKind::Full);
    policy.FrameDrawn(false, false);
    EXPECT_EQ(policy.Decide(3.0).kind, FrameKind::Nothing);
}
