// Interaction arithmetic: the time step of one input event and the level of detail of the
// frames drawn while the user moves the view or edits the transfer function.
#pragma once

#include "Camera.h"

// The time step that one key, wheel or drag event is scaled by, in seconds.
constexpr float MAX_INPUT_TIME_STEP = 1.0f / 30.0f;

// The time step of one input event: always MAX_INPUT_TIME_STEP, whatever the frame time. One
// event never moves the view by more than a thirtieth of a second's worth, and it moves it by
// the same amount at 5 and at 60 frames a second; min(frameTime, 1/30 s) would give fast
// frames smaller steps per event than slow ones.
constexpr float InputTimeStep()
{
    return MAX_INPUT_TIME_STEP;
}

// The view's navigation, each input moving the camera by one input step (InputTimeStep).
// A key: A and D turn about the up axis, W and S about the side axis, Z and X zoom in and out
// (key codes as the toolkit gives them, upper-case letters); false, the camera unchanged, for
// any other key.
bool NavigateByKey(int keyCode, Camera* camera);
// A wheel turn of rotation / delta notches zooms; false, unchanged, when delta is 0 (a wheel
// event without a delta carries no amount, and dividing by it would put the eye at infinity).
bool ZoomByWheel(int rotation, int delta, Camera* camera);
// A drag of the pointer from (fromX, fromY) to (x, y), window pixels with y down, turns the
// view by half a degree a pixel's step.
void TurnByDrag(int fromX, int fromY, int x, int y, Camera* camera);

// Chooses how many planes an interactive frame gets, from the measured times of the frames
// drawn before, and tells whether the user is still interacting. Times are seconds on any
// clock that does not go backwards; the control reads no clock itself.
class DetailControl
{
public:
    // Interaction ends this long after the last input; then one full-quality frame follows.
    static constexpr double REFINE_DELAY = 0.2;
    // Time an interactive frame aims at: a margin under the 33 ms of 30 frames a second.
    static constexpr double DEFAULT_BUDGET = 0.025;
    // Fewest planes of an interactive frame (unless the user's count is smaller).
    static constexpr int MIN_PLANES = 8;

    // The time one interactive frame may take; values that are not positive and finite are
    // ignored.
    void SetBudget(double seconds);
    double GetBudget() const { return budget; }

    // Input (a key, a drag step, a wheel step, a transfer-function edit) at time now.
    void NoteInput(double now);
    // Whether now is within REFINE_DELAY of the last input.
    bool IsInteractive(double now) const;

    // A frame of `planes` planes took `seconds`; frames of no planes, and times that are not
    // positive and finite, teach nothing and are ignored. The cost per plane is the
    // time divided by the planes, fixed costs included, averaged with the previous estimate:
    // choosing planes = budget / cost and measuring again settles where the frame takes the
    // budget, as long as the fixed costs alone stay under it.
    void RecordFrame(int planes, double seconds);
    // Seconds per plane as estimated so far; 0 before the first recorded frame.
    double GetSecondsPerPlane() const { return secondsPerPlane; }

    // Planes of an interactive frame for the user's count: as many as the budget allows at the
    // estimated cost, at least MIN_PLANES and at most userPlanes (userPlanes itself before any
    // frame was recorded). userPlanes below 1 counts as 1.
    int InteractivePlanes(int userPlanes) const;

private:
    double budget = DEFAULT_BUDGET;
    double secondsPerPlane = 0.0;
    double lastInput = 0.0;
    bool anyInput = false;
};
