// The undo and redo history of transfer functions: order, depth, the limit and what a new change
// does to redo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreTestUtil.h"
#include "TransferHistory.h"

namespace
{

using testutil::P;

// The n-th state of a sequence of edits: the alpha channel's middle point at a value of its own,
// every state different from every other.
TransferChannels State(int n)
{
    // Inserting at begin() + 1 needs a ramp with at least one point. The middle point's data value
    // stays within 1 to 254 and wraps for large n: State(0) and State(254) both land on 1, and the
    // values 0 and 0.254 tell them apart.
    const std::vector<PlotPoint> ramp = testutil::Ramp();
    TransferChannels channels{ramp, ramp, ramp, ramp};
    channels.alpha.insert(channels.alpha.begin() + 1,
                          P(1 + n % 254, static_cast<float>(n) / 1000.0f));
    return channels;
}

}  // namespace

TEST(TransferHistory, UndoAndRedoWalkBackAndForthThroughEveryChange)
{
    TransferHistory history;
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    const int changes = 5;
    for (int n = 1; n <= changes; ++n)
        ASSERT_TRUE(history.Record(State(n - 1), State(n)));

    TransferChannels shown = State(changes);
    // A state outside the 0 to 5 recorded here, so an undo or redo that fails to write its output,
    // or writes it when refused, shows up in the comparison.
    const TransferChannels untouched = State(999);
    for (int n = changes - 1; n >= 0; --n)
    {
        SCOPED_TRACE("undo to state " + std::to_string(n));
        TransferChannels out = untouched;
        ASSERT_TRUE(history.Undo(shown, &out));
        EXPECT_TRUE(out == State(n));
        // The state just returned becomes the current one for the next step, as in a caller whose
        // display follows the history.
        shown = out;
    }
    TransferChannels out = untouched;
    EXPECT_FALSE(history.Undo(shown, &out));
    EXPECT_TRUE(out == untouched) << "a refused undo leaves its output alone";

    for (int n = 1; n <= changes; ++n)
    {
        SCOPED_TRACE("redo to state " + std::to_string(n));
        ASSERT_TRUE(history.Redo(shown, &out));
        EXPECT_TRUE(out == State(n));
        shown = out;
    }
    out = untouched;
    EXPECT_FALSE(history.Redo(shown, &out));
    EXPECT_TRUE(out == untouched);
    // Five undos and five redos, plus one refused call at either end, leave the depth where the
    // recording put it.
    EXPECT_EQ(history.UndoDepth(), 5u);
}

TEST(TransferHistory, NewChangeClearsRedoAndAnUnchangedOneIsNotRecorded)
{
    TransferHistory history;
    ASSERT_TRUE(history.Record(State(0), State(1)));
    ASSERT_TRUE(history.Record(State(1), State(2)));
    TransferChannels out;
    // One change is now left to undo (0 to 1) and one to redo (1 to 2), which is the position the
    // refused Record below must preserve.
    ASSERT_TRUE(history.Undo(State(2), &out));
    EXPECT_TRUE(history.CanRedo());

    // Nothing changed (a click on a point without a move): redo survives.
    EXPECT_FALSE(history.Record(State(1), State(1)));
    EXPECT_TRUE(history.CanRedo());
    EXPECT_EQ(history.UndoDepth(), 1u);

    ASSERT_TRUE(history.Record(State(1), State(7)));
    EXPECT_FALSE(history.CanRedo());
    // The chain is now 0, 1, 7. Undo from 7 has to give 1, since state 2 went away with the redo
    // step.
    ASSERT_TRUE(history.Undo(State(7), &out));
    EXPECT_TRUE(out == State(1));
    ASSERT_TRUE(history.Undo(State(1), &out));
    EXPECT_TRUE(out == State(0));
    EXPECT_FALSE(history.CanUndo());
}

TEST(TransferHistory, KeepsTheNewestChangesUpToItsLimit)
{
    // With 250 changes and 200 kept, the 50 oldest go and the last undo ends at State(50). A limit
    // of 0 still keeps one change.
    const struct
    {
        size_t limit;
        int changes;
        size_t kept;
    } cases[] = {
        {TransferHistory::DEFAULT_LIMIT, 150, 150},
        {TransferHistory::DEFAULT_LIMIT, 250, 200},
        {100, 100, 100},
        {100, 101, 100},
        {0, 3, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + ", " + std::to_string(c.changes) +
                     " changes");
        TransferHistory history(c.limit);
        for (int n = 1; n <= c.changes; ++n)
            ASSERT_TRUE(history.Record(State(n - 1), State(n)));
        ASSERT_EQ(history.UndoDepth(), c.kept);

        // Every kept step comes back in order; the oldest changes are gone.
        TransferChannels shown = State(c.changes);
        // For 101 changes at limit 100, step 1 gives State(100) and step 100 gives State(1);
        // State(0) can no longer be reached.
        for (size_t step = 1; step <= c.kept; ++step)
        {
            TransferChannels out;
            ASSERT_TRUE(history.Undo(shown, &out)) << "step " << step;
            ASSERT_TRUE(out == State(c.changes - static_cast<int>(step))) << "step " << step;
            shown = out;
        }
        EXPECT_FALSE(history.CanUndo());
        // And all the way forward again, without growing past the limit.
        for (size_t step = 1; step <= c.kept; ++step)
            ASSERT_TRUE(history.Redo(shown, &shown));
        // The redo loop passes one object as both input and output, so Redo has to read the
        // current state before it overwrites it.
        EXPECT_TRUE(shown == State(c.changes));
        EXPECT_EQ(history.UndoDepth(), c.kept);
        EXPECT_FALSE(history.CanRedo());
    }
}

TEST(TransferHistory, ChannelsCompareEveryChannelAndEveryPoint)
{
    const TransferChannels base = State(3);
    // Two separately built states are equal, so the comparison goes by content and not by address.
    EXPECT_TRUE(base == State(3));
    TransferChannels changed = base;
    changed.blue.back().value = 0.5f;
    EXPECT_TRUE(changed != base);
    changed = base;
    changed.red.push_back(P(255, 1.0f));
    EXPECT_TRUE(changed != base);
    changed = base;
    // The middle point's data value goes from 4 to 5 while sizes and values stay equal, so
    // dataValue must take part in the comparison. Starting from base again keeps this the sole
    // difference.
    changed.alpha[1].dataValue ^= 1;
    EXPECT_TRUE(changed != base);
}
