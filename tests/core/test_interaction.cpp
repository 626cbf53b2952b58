// Interaction arithmetic: the fixed time step of input events and the level-of-detail control
// (when interaction ends, and how many planes an interactive frame gets from measured times).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Interaction.h"

TEST(InputTimeStep, IsAThirtiethOfASecondWhateverTheFrameRate)
{
    // A compile-time constant: no frame time can enter it.
    static_assert(InputTimeStep() == 1.0f / 30.0f, "one event is a thirtieth of a second's worth");
    EXPECT_EQ(InputTimeStep(), MAX_INPUT_TIME_STEP);
}

TEST(DetailControl, InteractionLastsTheRefineDelayAfterTheLastInput)
{
    DetailControl control;
    EXPECT_FALSE(control.IsInteractive(0.0)) << "no input yet";
    EXPECT_FALSE(control.IsInteractive(100.0)) << "no input yet";
    control.NoteInput(10.0);
    const struct
    {
        double now;
        bool interactive;
    } rows[] = {{10.0, true},
                {10.1, true},
                {10.0 + DetailControl::REFINE_DELAY * 0.99, true},
                {10.0 + DetailControl::REFINE_DELAY + 1e-6, false},
                {11.0, false}};
    for (const auto& row : rows)
        EXPECT_EQ(control.IsInteractive(row.now), row.interactive) << "at " << row.now;
    // Each input starts the delay again.
    control.NoteInput(10.15);
    EXPECT_TRUE(control.IsInteractive(10.3));
    EXPECT_FALSE(control.IsInteractive(10.15 + DetailControl::REFINE_DELAY + 1e-6));
    // The full frame must come within 0.3 s of the last input, its own time included.
    EXPECT_LE(DetailControl::REFINE_DELAY, 0.25);
}

TEST(DetailControl, PlanesFollowTheBudgetWithinTheUsersCountAndTheMinimum)
{
    DetailControl control;
    EXPECT_EQ(control.GetBudget(), DetailControl::DEFAULT_BUDGET);
    EXPECT_LT(DetailControl::DEFAULT_BUDGET, 1.0 / 30.0);
    // Nothing measured yet: nothing known to choose by.
    EXPECT_EQ(control.InteractivePlanes(512), 512);
    EXPECT_EQ(control.InteractivePlanes(0), 1);

    // 512 planes in 150 ms: 0.29 ms a plane, so 25 ms buy 85 of them.
    control.RecordFrame(512, 0.150);
    EXPECT_DOUBLE_EQ(control.GetSecondsPerPlane(), 0.150 / 512);
    const struct
    {
        int user;
        int planes;
    } rows[] = {{512, 85}, {256, 85}, {85, 85}, {60, 60}, {3, 3}, {1, 1}, {0, 1}, {-5, 1}};
    for (const auto& row : rows)
        EXPECT_EQ(control.InteractivePlanes(row.user), row.planes) << row.user << " planes";

    // Frames that teach nothing are ignored.
    for (const double seconds : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        control.RecordFrame(100, seconds);
    control.RecordFrame(0, 0.5);
    control.RecordFrame(-4, 0.5);
    EXPECT_DOUBLE_EQ(control.GetSecondsPerPlane(), 0.150 / 512);

    // A slow machine still gets the minimum, a fast one the user's whole count.
    control.RecordFrame(10, 10.0);
    control.RecordFrame(10, 10.0);
    EXPECT_EQ(control.InteractivePlanes(512), DetailControl::MIN_PLANES);
    EXPECT_EQ(control.InteractivePlanes(5), 5);
    DetailControl fast;
    fast.RecordFrame(512, 1e-9);
    EXPECT_EQ(fast.InteractivePlanes(512), 512);

    // The budget can be set; nonsense is ignored.
    DetailControl tight;
    tight.SetBudget(1e-6);
    tight.RecordFrame(100, 0.01);
    EXPECT_EQ(tight.InteractivePlanes(512), DetailControl::MIN_PLANES);
    for (const double seconds : {0.0, -1.0, std::nan("")})
        tight.SetBudget(seconds);
    EXPECT_EQ(tight.GetBudget(), 1e-6);
}

// Frames cost a fixed part plus a part per plane. Choosing from each measured frame, the
// interactive frames settle at the budget, from a full frame of any cost, as long as the fixed
// part alone fits the budget.
TEST(DetailControl, InteractiveFramesSettleAtTheBudget)
{
    const struct
    {
        const char* name;
        double fixed;     // seconds a frame costs without planes
        double perPlane;  // seconds each plane adds
    } machines[] = {
        {"the sample head here", 0.004, 0.00028},
        {"twice as slow", 0.008, 0.00056},
        {"mostly fixed cost", 0.018, 0.0001},
        {"fast", 0.001, 0.00002},
    };
    for (const auto& machine : machines)
    {
        SCOPED_TRACE(machine.name);
        DetailControl control;
        auto frameTime = [&](int planes) { return machine.fixed + machine.perPlane * planes; };
        control.RecordFrame(512, frameTime(512));
        int planes = 512;
        // About a second of dragging at 30 frames a second.
        for (int frame = 0; frame < 30; ++frame)
        {
            planes = control.InteractivePlanes(512);
            control.RecordFrame(planes, frameTime(planes));
        }
        const double settled = frameTime(planes);
        if (frameTime(512) <= control.GetBudget())
        {
            EXPECT_EQ(planes, 512);
            continue;
        }
        EXPECT_LE(settled, control.GetBudget() * 1.001) << planes << " planes";
        EXPECT_GE(settled, control.GetBudget() * 0.9) << planes << " planes";
        EXPECT_LT(planes, 512);
    }
}
