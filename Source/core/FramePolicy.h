// The frame decision of the canvas: from input times, settings, load state and the crop
// outline's timer, what the next pass draws and when the next decision is due. No GL.
#pragma once

#include <limits>

// What one pass of the frame loop draws.
enum class FrameKind
{
    Nothing,      // the picture on screen is still right (None is a macro of X11)
    Quick,        // the outline (and faces) only, while the view moves without fast interaction
    Interactive,  // a level-of-detail frame: fewer planes, if fewer fit the frame budget
    Full          // every plane
};

// Everything the decision depends on. Times are seconds on one clock that never goes
// backwards (the canvas's); negative times mean "never".
struct FrameState
{
    // Frames only when something changed ("Real Time" off); else every pass draws.
    bool onDemand = false;
    // Fewer planes while the user interacts, then one full frame.
    bool fastInteraction = true;
    // Something asked for a redraw since the last full or interactive frame.
    bool changed = true;
    // The last frame was interactive: a full-quality one is still owed.
    bool refinePending = false;
    // The last input that counts for the level of detail; negative before any.
    double lastInput = -1.0;
    // The left button is held on the canvas.
    bool buttonDown = false;
    // Seconds of quick frames still owed after a key or wheel step (fast interaction off).
    float settleTime = 0.0f;
    // The last frame drew the crop box's outline, which shows until outlineUntil.
    bool outlineShown = false;
    double outlineUntil = -1.0;
    // A data set load runs: the loop does not pass, only repaints come through.
    bool loading = false;
};

struct FrameDecision
{
    FrameKind kind = FrameKind::Nothing;
    // When the next decision can differ without new input (now: at the next pass; infinity:
    // only an event can change it).
    double nextDue = std::numeric_limits<double>::infinity();
};

// The user interacts: fast interaction is on and the last input is less than
// DetailControl::REFINE_DELAY old.
bool IsInteracting(const FrameState& state, double now);

// The pass of the frame loop at time now.
// Real time: every pass draws, interactive while the user interacts, else full.
// On demand with fast interaction: a change draws (interactive while the user interacts); once
// interaction is over a pending refinement draws a full frame; otherwise nothing.
// On demand without fast interaction: a change draws quick frames while the button is held or
// settle time is left, else a full frame; otherwise nothing.
// An outline whose time is over counts as a change (one more frame, without it).
FrameDecision DecideFrame(const FrameState& state, double now);

// A paint event of the canvas (a window over it has gone): whether it draws the full frame
// again. Only when no pass of the loop is due to draw: on demand with nothing changed and no
// refinement owed, or while a load runs (the loop does not pass then), in any mode.
bool PaintRedraws(const FrameState& state);

// The frame state and how it follows events: one place for the flags that decide frames.
class FramePolicy
{
public:
    // How long quick frames go on after a key or wheel step, in seconds.
    static constexpr float SETTLE_SECONDS = 0.5f;

    const FrameState& State() const { return state; }

    void SetOnDemand(bool value) { state.onDemand = value; }
    // A pending refinement is dropped; a change is noted for it, so the canvas still gets its
    // full frame.
    void SetFastInteraction(bool value);
    // Anything that changes the picture.
    void NoteChange() { state.changed = true; }
    // Input that counts for the level of detail at time now (a drag step, a transfer-function
    // or crop change); it changes the picture. settle > 0 also owes that many seconds of quick
    // frames (keys and wheel steps).
    void NoteInput(double now, float settle = 0.0f);
    // The button pressed or released: without fast interaction the quick frames start or end.
    void SetButtonDown(bool down);
    void SetLoading(bool value) { state.loading = value; }
    // The crop box's outline shows until the given time.
    void ShowOutlineUntil(double until) { state.outlineUntil = until; }

    // The pass at time now (see DecideFrame); an outline whose time is over is noted as a
    // change, as it stays until a frame without it is drawn.
    FrameDecision Decide(double now);
    bool PaintRedraws() const { return ::PaintRedraws(state); }

    // A quick frame was drawn in a pass that took frameTime seconds: the settle time shrinks.
    void QuickFrameDrawn(float frameTime);
    // A frame of every plane (interactive false) or of fewer was drawn, with or without the
    // outline.
    void FrameDrawn(bool interactive, bool outlineShown);

private:
    FrameState state;
};
