// The frame decision of the canvas: which frame the next pass draws, and when.
#include "FramePolicy.h"

#include <algorithm>

#include "Interaction.h"

namespace
{

// Reaching outlineUntil itself counts as expired, so a pass run exactly at the nextDue that
// DecideFrame gives for the outline draws the frame without it.
bool OutlineExpired(const FrameState& state, double now)
{
    return state.outlineShown && now >= state.outlineUntil;
}

}  // namespace

bool IsInteracting(const FrameState& state, double now)
{
    return state.fastInteraction && state.lastInput >= 0.0 &&
           now - state.lastInput < DetailControl::REFINE_DELAY;
}

FrameDecision DecideFrame(const FrameState& state, double now)
{
    const bool interactive = IsInteracting(state, now);
    const FrameKind drawn = interactive ? FrameKind::Interactive : FrameKind::Full;
    const bool changed = state.changed || OutlineExpired(state, now);
    constexpr double never = std::numeric_limits<double>::infinity();
    if (!state.onDemand)
        return FrameDecision{drawn, now};
    if (state.fastInteraction)
    {
        if (changed)
            return FrameDecision{drawn, now};
        // An interactive frame has cleared changed but still owes detail: wait until the delay
        // since the last input runs out, then draw every plane.
        if (state.refinePending)
            return interactive ? FrameDecision{FrameKind::Nothing,
                                               state.lastInput + DetailControl::REFINE_DELAY}
                               : FrameDecision{FrameKind::Full, now};
    }
    else if (changed)
    {
        // Quick frames leave changed set, since only FrameDrawn clears it, so a full frame follows
        // once the button is up and settleTime reaches 0.
        if (state.buttonDown || state.settleTime > 0.0f)
            return FrameDecision{FrameKind::Quick, now};
        return FrameDecision{FrameKind::Full, now};
    }
    return FrameDecision{FrameKind::Nothing, state.outlineShown ? state.outlineUntil : never};
}

bool PaintRedraws(const FrameState& state)
{
    return state.loading || (state.onDemand && !state.changed && !state.refinePending);
}

void FramePolicy::SetFastInteraction(bool value)
{
    state.fastInteraction = value;
    // Without fast interaction DecideFrame ignores refinePending, so the debt must move to changed
    // or the reduced picture would stay.
    if (state.refinePending)
        state.changed = true;
    state.refinePending = false;
}

void FramePolicy::NoteInput(double now, float settle)
{
    state.lastInput = now;
    state.changed = true;
    // A settle of 0 keeps the time still owed from an earlier key or wheel step.
    if (settle > 0.0f)
        state.settleTime = settle;
}

void FramePolicy::SetButtonDown(bool down)
{
    state.buttonDown = down;
    // Only the quick frames of a held button need a new frame; a press moves nothing.
    if (!state.fastInteraction)
        state.changed = true;
}

FrameDecision FramePolicy::Decide(double now)
{
    // DecideFrame only reads the state; storing the change here lets PaintRedraws see it too.
    if (OutlineExpired(state, now))
        state.changed = true;
    return DecideFrame(state, now);
}

void FramePolicy::QuickFrameDrawn(float frameTime)
{
    // With 0.1 s left, a 0.25 s frame gives 0, not a negative time.
    state.settleTime = std::max(0.0f, state.settleTime - frameTime);
}

void FramePolicy::FrameDrawn(bool interactive, bool outlineShown)
{
    state.changed = false;
    state.refinePending = interactive;
    state.outlineShown = outlineShown;
}
