// The undo and redo history of a transfer function: snapshots of the four channels.
#pragma once

#include <cstddef>
#include <deque>

#include "TransferFunction.h"

bool operator==(const TransferChannels& a, const TransferChannels& b);
bool operator!=(const TransferChannels& a, const TransferChannels& b);

// Two stacks of whole-channel snapshots. Each change the user makes is recorded once, with the
// channels it started from; Undo hands them back and keeps the channels it replaces for Redo.
// The undo stack keeps the newest `limit` changes, the oldest going first; a new change empties
// the redo stack.
class TransferHistory
{
public:
    static constexpr size_t DEFAULT_LIMIT = 200;

    // limit 0 counts as 1: at least the last change can be undone.
    explicit TransferHistory(size_t limit = DEFAULT_LIMIT);

    // Records the change from `before` to `after`; true when it was recorded, false when the
    // two are equal (a click that moved nothing, a Reset of the default), which leaves the
    // history as it was.
    bool Record(const TransferChannels& before, const TransferChannels& after);

    // Steps back: true and *channels replaced by the channels before the latest change, which
    // moves to the redo stack with `current` (the channels shown now); false and *channels
    // untouched when there is nothing to undo.
    bool Undo(const TransferChannels& current, TransferChannels* channels);
    // The reverse of Undo, for the change undone last.
    bool Redo(const TransferChannels& current, TransferChannels* channels);

    bool CanUndo() const { return !undoStack.empty(); }
    bool CanRedo() const { return !redoStack.empty(); }
    size_t UndoDepth() const { return undoStack.size(); }
    size_t RedoDepth() const { return redoStack.size(); }
    size_t Limit() const { return limit; }
    void Clear();

private:
    size_t limit;
    std::deque<TransferChannels> undoStack;
    std::deque<TransferChannels> redoStack;
};
