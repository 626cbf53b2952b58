// The transfer function being edited: channels, gradient curve, widgets, undo and files, with one
// change notice for every view of it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Classification.h"
#include "TransferFunction.h"
#include "TransferHistory.h"

// What one notice of a TransferDocument tells its observers.
struct TransferChange
{
    // The four channels, or the gradient curve and the widgets, may differ from the last notice.
    // A notice with both false only moved the history (the end of a point's drag).
    bool channels = false;
    bool classification = false;
    // A step of a drag (a point of the plot, a widget of the editor): more of the same drag
    // follows, and its end is a notice of its own.
    bool step = false;
    // A point edit made while updates are deferred (SetDeferUpdates): the views of the picture
    // wait for the next Resend; the views of the document itself draw it.
    bool deferred = false;
    // The history took a step: a change recorded, undone or redone.
    bool recorded = false;
    // Nothing changed (all the above false): Resend asks the views of the picture to take the
    // document as it is, deferred edits included.
    bool resend = false;
};

// The curves of a transfer function by index: the four channels, then the gradient curve.
enum TransferCurve
{
    RED_CURVE = 0,
    GREEN_CURVE = 1,
    BLUE_CURVE = 2,
    ALPHA_CURVE = 3,
    GRADIENT_CURVE = 4,
    CURVE_COUNT = 5
};

// The model of the transfer-function views: what they show is its state, what they edit they
// edit through it, and each change tells every observer once, in the order they subscribed.
// Every change the user makes is recorded in the history (TransferHistory): a point added or
// removed, a drag (from BeginDrag to EndDrag, once and only when it moved something), a widget
// edit (SetWidgets with final), SetState, Reset and loads; Undo and Redo step through it.
// Starts with the grey ramp (Scene::GreyRampChannels), a neutral classification and an empty
// history.
class TransferDocument
{
public:
    using Observer = std::function<void(const TransferChange&)>;

    TransferDocument();
    TransferDocument(const TransferDocument&) = delete;
    TransferDocument& operator=(const TransferDocument&) = delete;

    // Adds an observer, told of every change after the ones before it; returns its key for
    // Unsubscribe. An observer may unsubscribe (itself or another) while it is told.
    int Subscribe(Observer observer);
    void Unsubscribe(int key);
    // Tells every observer a resend notice: what "Refresh" asks of the views after deferred
    // edits.
    void Resend();

    const TransferChannels& GetChannels() const { return state.channels; }
    const Classification& GetClassification() const { return state.classification; }
    const TransferState& GetState() const { return state; }
    // A curve by TransferCurve index; the alpha channel for an index out of range.
    const std::vector<PlotPoint>& Curve(int curve) const;

    // While set, point edits (InsertPoint, RemovePoint, DragPoint) are notified as deferred.
    void SetDeferUpdates(bool defer) { deferUpdates = defer; }
    bool GetDeferUpdates() const { return deferUpdates; }

    // Point edits of one curve, each an undoable change. The index must be a valid place in the
    // curve (InsertPoint: 0..size, RemovePoint: 0..size - 1); the caller keeps the curve usable.
    void InsertPoint(int curve, size_t index, PlotPoint point);
    void RemovePoint(int curve, size_t index);
    // A drag of one point: BeginDrag ends a drag in progress and takes hold of the point (index
    // within the curve); DragPoint replaces it, a step notice each time; EndDrag records the
    // whole drag once, when it changed something, and lets go. Every other change ends a drag
    // in progress first, as EndDrag does.
    void BeginDrag(int curve, int index);
    void DragPoint(PlotPoint point);
    void EndDrag();
    // The dragged point's curve and index; -1 for both while there is no drag.
    int DraggedCurve() const { return dragging ? dragCurve : -1; }
    int DraggedPoint() const { return dragging ? dragPoint : -1; }

    // The widgets from the two-dimensional editor, notified at once; recorded when `final` (the
    // end of a drag, an added or deleted widget), from the widgets before the first of the calls
    // not final that led to it.
    void SetWidgets(std::vector<ClassWidget> widgets, bool final);
    // Replaces channels and classification (the curves usable, see IsUsableChannel) as a load
    // does: undoable, notified even when equal.
    void SetState(TransferState newState);
    // The channels alone, the classification staying.
    void SetChannels(TransferChannels channels);
    // The grey ramp and a neutral classification, as SetState.
    void Reset();

    // Undo and redo of the recorded changes; false (and nothing done) when there is nothing to
    // undo or redo. Each ends a drag in progress first.
    bool Undo();
    bool Redo();
    bool CanUndo() const { return history.CanUndo(); }
    bool CanRedo() const { return history.CanRedo(); }
    const TransferHistory& GetHistory() const { return history; }

    // Reads the file at `path` (ReadTransferFunctionFile: a ".htf" file whole, any other as a
    // ".plot" file with a neutral classification) and takes it as SetState. False with the
    // user's message in *message, the document untouched, when it cannot be read.
    bool Load(const std::string& path, std::string* message);
    // Writes the file whole or not at all (WriteFileAtomically): a ".htf" name (any case) gets
    // channels, gradient curve and widgets, any other a ".plot" file of the four channels.
    // False with the user's message in *message; an existing file then stays as it was.
    bool Save(const std::string& path, std::string* message) const;

private:
    void Notify(const TransferChange& change);
    // A notice of the curve's kind for a point edit.
    TransferChange PointChange(int curve) const;
    // Records the change from `before` to the state now; true when it was one.
    bool Commit(const TransferState& before);
    bool Restore(bool undo);
    std::vector<PlotPoint>& MutableCurve(int curve);

    TransferState state;
    TransferHistory history;
    std::vector<std::pair<int, Observer>> observers;
    int nextKey = 1;
    bool deferUpdates = false;
    // The point drag under way and the state at its start.
    bool dragging = false;
    int dragCurve = -1;
    int dragPoint = -1;
    TransferState dragStart;
    // The widgets before the first of a run of SetWidgets calls not yet final.
    std::vector<ClassWidget> widgetsStart;
    bool widgetsChanging = false;
};
