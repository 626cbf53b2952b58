// The transfer function being edited: its edits, their history, its files and its notices.
#include "TransferDocument.h"

#include <algorithm>
#include <locale>

#include "FileAccess.h"
#include "PlotFile.h"
#include "SceneFile.h"
#include "TransferFile.h"

// Keeps one current state of channels and classification and turns edits into a changed state, a
// history record and a notice to the observers. An edit first ends any point drag, copies the
// state, changes it, commits the copy against the result and only then notifies, so observers see
// the new state and history together. Point drags and runs of widget changes notify at their steps
// but reach the history only at their end, from start values kept aside. A loaded file enters like
// any other replacement of the state.
TransferDocument::TransferDocument()
    : state{Scene::GreyRampChannels(), Classification()}
{
}

int TransferDocument::Subscribe(Observer observer)
{
    // The entry takes nextKey before the return raises it: the first observer gets key 1, and a
    // key given up is not handed to a later one.
    observers.emplace_back(nextKey, std::move(observer));
    return nextKey++;
}

void TransferDocument::Unsubscribe(int key)
{
    // remove_if keeps the others in their order, which is the order they are told in; an unknown
    // key removes nothing.
    observers.erase(std::remove_if(observers.begin(), observers.end(),
                                   [key](const auto& entry) { return entry.first == key; }),
                    observers.end());
}

void TransferDocument::Notify(const TransferChange& change)
{
    // By key, looked up anew for each: an observer told may unsubscribe itself or another.
    std::vector<int> keys;
    // The keys are fixed here, so an observer that subscribes during this notice is first told of
    // the next one.
    keys.reserve(observers.size());
    for (const auto& entry : observers)
        keys.push_back(entry.first);
    for (int key : keys)
    {
        auto found = std::find_if(observers.begin(), observers.end(),
                                  [key](const auto& entry) { return entry.first == key; });
        // Gone since the keys were taken: an observer told earlier in this loop unsubscribed it.
        if (found == observers.end())
            continue;
        // A copy: the observer may unsubscribe itself while it runs.
        const Observer observer = found->second;
        observer(change);
    }
}

void TransferDocument::Resend()
{
    TransferChange change;
    change.resend = true;
    Notify(change);
}

const std::vector<PlotPoint>& TransferDocument::Curve(int curve) const
{
    switch (curve)
    {
        case RED_CURVE: return state.channels.red;
        case GREEN_CURVE: return state.channels.green;
        case BLUE_CURVE: return state.channels.blue;
        case GRADIENT_CURVE: return state.classification.gradient;
        default: return state.channels.alpha;
    }
}

std::vector<PlotPoint>& TransferDocument::MutableCurve(int curve)
{
    // Casting the const away is allowed because this method is not const, so state is not either;
    // the switch then exists only in Curve.
    return const_cast<std::vector<PlotPoint>&>(Curve(curve));
}

TransferChange TransferDocument::PointChange(int curve) const
{
    TransferChange change;
    // An index out of range, such as 7, counts as channels, in step with Curve, which gives alpha
    // for it.
    change.channels = curve != GRADIENT_CURVE;
    change.classification = curve == GRADIENT_CURVE;
    change.deferred = deferUpdates;
    return change;
}

bool TransferDocument::Commit(const TransferState& before)
{
    return history.Record(before, state);
}

void TransferDocument::InsertPoint(int curve, size_t index, PlotPoint point)
{
    // Must come before the edit: a drag ended later would record the new point as part of its own
    // step.
    EndDrag();
    const TransferState before = state;
    std::vector<PlotPoint>& points = MutableCurve(curve);
    // An index past the end appends: 9 in a curve of 3 points inserts at 3.
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(std::min(index, points.size())),
                  point);
    TransferChange change = PointChange(curve);
    change.recorded = Commit(before);
    Notify(change);
}

void TransferDocument::RemovePoint(int curve, size_t index)
{
    EndDrag();
    std::vector<PlotPoint>& points = MutableCurve(curve);
    // A refused index leaves the curve alone without a notice, though a drag has already ended
    // above.
    if (index >= points.size())
        return;
    const TransferState before = state;
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(index));
    TransferChange change = PointChange(curve);
    change.recorded = Commit(before);
    Notify(change);
}

void TransferDocument::BeginDrag(int curve, int index)
{
    EndDrag();
    // Checked after the old drag has ended, so a bad index still lets go of the previous point.
    if (index < 0 || index >= static_cast<int>(Curve(curve).size()))
        return;
    dragging = true;
    dragCurve = curve;
    dragPoint = index;
    dragStart = state;
}

void TransferDocument::DragPoint(PlotPoint point)
{
    if (!dragging)
        return;
    // The index checked in BeginDrag still fits, since the other edits end the drag before they
    // touch a curve. Nothing is committed here, so fifty steps make one undo.
    MutableCurve(dragCurve)[static_cast<size_t>(dragPoint)] = point;
    TransferChange change = PointChange(dragCurve);
    change.step = true;
    Notify(change);
}

void TransferDocument::EndDrag()
{
    if (!dragging)
        return;
    // Cleared before the notice, so an observer that edits in reply does not end and record the
    // same drag again.
    dragging = false;
    // Neither content flag is set: the last step has already shown the point where it now lies.
    TransferChange change;
    change.recorded = Commit(dragStart);
    dragStart = TransferState();
    if (change.recorded)
        Notify(change);
}

void TransferDocument::SetWidgets(std::vector<ClassWidget> widgets, bool final)
{
    EndDrag();
    // Only the first call of a run saves the start. Widgets going from A to B and C, not final,
    // then to D, final, are recorded as A to D.
    if (!widgetsChanging)
        widgetsStart = state.classification.widgets;
    widgetsChanging = !final;
    // Only the widgets go back to their start; channels and gradient are the present ones, so a
    // point edit made during the run stays a step of its own.
    TransferState before = state;
    before.classification.widgets = widgetsStart;
    state.classification.widgets = std::move(widgets);
    TransferChange change;
    change.classification = true;
    change.step = !final;
    change.recorded = final && Commit(before);
    Notify(change);
}

void TransferDocument::SetState(TransferState newState)
{
    EndDrag();
    // Drops an unfinished widget run, so the next SetWidgets starts from the widgets set here.
    widgetsChanging = false;
    const TransferState before = state;
    state = std::move(newState);
    TransferChange change;
    change.channels = true;
    change.classification = true;
    change.recorded = Commit(before);
    Notify(change);
}

void TransferDocument::SetChannels(TransferChannels channels)
{
    SetState(TransferState{std::move(channels), state.classification});
}

void TransferDocument::Reset()
{
    // Unlike a load, a widget drag of the editor in progress goes on from where it began.
    EndDrag();
    const TransferState before = state;
    state = TransferState{Scene::GreyRampChannels(), Classification()};
    TransferChange change;
    change.channels = true;
    change.classification = true;
    change.recorded = Commit(before);
    Notify(change);
}

bool TransferDocument::Undo()
{
    return Restore(true);
}

bool TransferDocument::Redo()
{
    return Restore(false);
}

bool TransferDocument::Restore(bool undo)
{
    // Records a drag in progress first, so an undo during a drag takes back that drag.
    EndDrag();
    widgetsChanging = false;
    // A separate object, because the history is given the current state in the same call and state
    // must stay as it is when there is no step.
    TransferState restored;
    if (!(undo ? history.Undo(state, &restored) : history.Redo(state, &restored)))
        return false;
    state = std::move(restored);
    TransferChange change;
    change.channels = true;
    change.classification = true;
    change.recorded = true;
    Notify(change);
    return true;
}

bool TransferDocument::Load(const std::string& path, std::string* message)
{
    TransferState read;
    if (!ReadTransferFunctionFile(path, &read, message))
        return false;
    SetState(std::move(read));
    return true;
}

bool TransferDocument::Save(const std::string& path, std::string* message) const
{
    std::string reason;
    const FileWriteStatus status = WriteFileAtomically(
        path,
        [this, &path](std::ostream& out)
        {
            // The period as decimal separator whatever the program's locale.
            out.imbue(std::locale::classic());
            if (HasTransferFileExtension(path))
                WriteTransferFile(out, state);
            else
                WritePlotChannels(out, state.channels.red, state.channels.green,
                                  state.channels.blue, state.channels.alpha);
        },
        &reason);
    if (status == FileWriteStatus::Ok)
        return true;
    *message = FileWriteMessage(status, path, reason);
    return false;
}
