// The undo and redo history of a transfer function: snapshots of the four channels and the
// classification beyond the data value.
#pragma once

#include <cstddef>
#include <deque>

#include "Classification.h"
#include "TransferFunction.h"

bool operator==(const TransferChannels& a, const TransferChannels& b);
bool operator!=(const TransferChannels& a, const TransferChannels& b);

// Everything an edit of the transfer function can change: the four channels, the gradient
// curve and the widgets.
struct TransferState
{
    TransferChannels channels;
    Classification classification;
};

bool operator==(const TransferState& a, const TransferState& b);
bool operator!=(const TransferState& a, const TransferState& b);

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
    bool Record(const TransferState& before, const TransferState& after);
    // The channels alone, with the default classification on both sides.
    bool Record(const TransferChannels& before, const TransferChannels& after);

    // Steps back: true and *channels replaced by the channels before the latest change, which
    // moves to the redo stack with `current` (the channels shown now); false and *channels
    // untouched when there is nothing to undo.
    bool Undo(const TransferState& current, TransferState* state);
    // The reverse of Undo, for the change undone last.
    bool Redo(const TransferState& current, TransferState* state);
    // As above for the channels alone (the classification of the snapshot is dropped).
    bool Undo(const TransferChannels& current, TransferChannels* channels);
    bool Redo(const TransferChannels& current, TransferChannels* channels);

    bool CanUndo() const { return !undoStack.empty(); }
    bool CanRedo() const { return !redoStack.empty(); }
    size_t UndoDepth() const { return undoStack.size(); }
    size_t RedoDepth() const { return redoStack.size(); }
    size_t Limit() const { return limit; }
    void Clear();

private:
    size_t limit;
    std::deque<TransferState> undoStack;
    std::deque<TransferState> redoStack;
};
