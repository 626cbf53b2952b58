// The undo and redo history of a transfer function: two bounded stacks of channel snapshots.
#include "TransferHistory.h"

#include <algorithm>
#include <utility>

// Snapshots move between two stacks. Record pushes the state before an edit, Undo and Redo each
// pop one stack and push the caller's current state onto the other. The history never stores which
// state is shown, so the caller must pass it in and then show what comes back. The overloads for
// channels alone wrap their input in a default classification and use the same stacks.
bool operator==(const TransferChannels& a, const TransferChannels& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

bool operator!=(const TransferChannels& a, const TransferChannels& b)
{
    return !(a == b);
}

bool operator==(const TransferState& a, const TransferState& b)
{
    return a.channels == b.channels && a.classification == b.classification;
}

bool operator!=(const TransferState& a, const TransferState& b)
{
    return !(a == b);
}

TransferHistory::TransferHistory(size_t limit_)
    : limit(std::max<size_t>(limit_, 1))
{
}

bool TransferHistory::Record(const TransferChannels& before, const TransferChannels& after)
{
    return Record(TransferState{before, Classification()}, TransferState{after, Classification()});
}

bool TransferHistory::Undo(const TransferChannels& current, TransferChannels* channels)
{
    // A local receives the snapshot, so *channels stays untouched when the stack is empty.
    TransferState state;
    if (!Undo(TransferState{current, Classification()}, &state))
        return false;
    *channels = std::move(state.channels);
    return true;
}

bool TransferHistory::Redo(const TransferChannels& current, TransferChannels* channels)
{
    TransferState state;
    if (!Redo(TransferState{current, Classification()}, &state))
        return false;
    *channels = std::move(state.channels);
    return true;
}

bool TransferHistory::Record(const TransferState& before, const TransferState& after)
{
    if (before == after)
        return false;
    undoStack.push_back(before);
    // With limit 2, a third recorded change drops the first.
    while (undoStack.size() > limit)
        undoStack.pop_front();
    // The undone states followed from the edit now replaced, so redoing them would discard the new
    // one.
    redoStack.clear();
    return true;
}

bool TransferHistory::Undo(const TransferState& current, TransferState* channels)
{
    if (undoStack.empty())
        return false;
    // Copied before *channels is overwritten, so both may be the same object.
    redoStack.push_back(current);
    *channels = std::move(undoStack.back());
    undoStack.pop_back();
    return true;
}

bool TransferHistory::Redo(const TransferState& current, TransferState* channels)
{
    if (redoStack.empty())
        return false;
    // The redo stack never holds more than the undo stack gave it, so the limit holds.
    undoStack.push_back(current);
    *channels = std::move(redoStack.back());
    // The back element was moved from and must go.
    redoStack.pop_back();
    return true;
}

void TransferHistory::Clear()
{
    undoStack.clear();
    redoStack.clear();
}
