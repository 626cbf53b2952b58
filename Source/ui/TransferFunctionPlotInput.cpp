// The plot's mouse tools: Move, Add and Remove, the double-click and right-click that work
// whatever the tool, and the readout that follows the pointer.
#include "TransferFunctionPlot.h"

#include <wx/event.h>

#include "MathCommon.h"

void TransferFunctionPlot::OnLeftDown(wxMouseEvent& event)
{
    const int x = event.GetX() - MARGIN;
    const int y = event.GetY() - MARGIN;
    switch (pointMode)
    {
        case PointMode::Move: PickPoint(x, y); break;
        case PointMode::Add: AddPoint(x, y); break;
        case PointMode::Remove: RemovePoint(x, y); break;
        default: break;
    }
    ReadOutAt(x, y);
}

void TransferFunctionPlot::OnLeftDoubleClick(wxMouseEvent& event)
{
    // The presses of the double-click came first and did what the tool does; on empty space
    // they left nothing under the pointer, so that adding here never doubles the Add tool.
    const int x = event.GetX() - MARGIN;
    const int y = event.GetY() - MARGIN;
    if (HitTest(Clamp(x, 0, AREA_WIDTH), Clamp(y, 0, AREA_HEIGHT), *activeChannel) == -1)
        AddPoint(x, y);
    ReadOutAt(x, y);
}

void TransferFunctionPlot::OnRightDown(wxMouseEvent& event)
{
    EndDrag();
    const int x = event.GetX() - MARGIN;
    const int y = event.GetY() - MARGIN;
    RemovePoint(x, y);
    ReadOutAt(x, y);
}

void TransferFunctionPlot::ReadOutAt(int x, int y)
{
    // A place in a margin reads as the nearest one of the plot area, as the Add tool takes it:
    // the side margins give the end data values, not wrapped ones.
    x = Clamp(x, 0, AREA_WIDTH);
    y = Clamp(y, 0, AREA_HEIGHT);
    const std::vector<PlotPoint>& channel = *activeChannel;
    const bool dragged =
        dragging && selectedPoint >= 0 && selectedPoint < static_cast<int>(channel.size());
    readoutPoint = dragged ? selectedPoint : HitTest(x, y, channel);
    PlotPoint place;
    FromPlotArea(x, y, place);
    dataValueReadout = readoutPoint == -1 ? place.dataValue : channel[readoutPoint].dataValue;
    UpdateReadout();
}

void TransferFunctionPlot::UpdateReadout()
{
    const std::vector<PlotPoint>& channel = *activeChannel;
    if (readoutPoint >= static_cast<int>(channel.size()))
        readoutPoint = -1;
    const float before = valueReadout;
    if (readoutPoint == -1)
        valueReadout = ChannelValueAt(channel, dataValueReadout);
    else
    {
        dataValueReadout = channel[readoutPoint].dataValue;
        valueReadout = channel[readoutPoint].value;
    }
    if (valueReadout != before || dataValueReadout != shownDataValue)
        Refresh();
    shownDataValue = dataValueReadout;
}

void TransferFunctionPlot::PickPoint(int x, int y)
{
    EndDrag();
    selectedPoint = HitTest(x, y, *activeChannel);
    if (selectedPoint == -1)
        return;
    dragStart = GetState();
    dragging = true;
}

void TransferFunctionPlot::AddPoint(int x, int y)
{
    std::vector<PlotPoint>& channel = *activeChannel;
    if (channel.size() == static_cast<size_t>(MAX_PLOT_POINTS))
        return;
    // A press in a side margin would wrap to a data value out of order, one in the top or
    // bottom margin gives a value outside 0..1; hold it to the area, as the Move tool does.
    x = Clamp(x, 0, AREA_WIDTH);
    y = Clamp(y, 0, AREA_HEIGHT);
    auto position = channel.begin();
    for (; position != channel.end(); ++position)
    {
        const int px = DataValueToX(position->dataValue);
        if (px == x)
            return;
        if (px > x)
            break;
    }
    PlotPoint point;
    FromPlotArea(x, y, point);
    const TransferState before = GetState();
    channel.insert(position, point);
    Refresh();
    if (!deferUpdates)
        NotifyListener();
    Commit(before);
}

void TransferFunctionPlot::RemovePoint(int x, int y)
{
    std::vector<PlotPoint>& channel = *activeChannel;
    const int index = HitTest(x, y, channel);
    if (index <= 0 || index >= static_cast<int>(channel.size()) - 1)
        return;
    const TransferState before = GetState();
    channel.erase(channel.begin() + index);
    Refresh();
    if (!deferUpdates)
        NotifyListener();
    Commit(before);
}

void TransferFunctionPlot::OnMotion(wxMouseEvent& event)
{
    std::vector<PlotPoint>& channel = *activeChannel;
    int x = event.GetX() - MARGIN;
    int y = event.GetY() - MARGIN;
    if (selectedPoint == -1 || pointMode != PointMode::Move ||
        selectedPoint >= static_cast<int>(channel.size()))
    {
        ReadOutAt(x, y);
        return;
    }

    int lower = 0;
    int upper = AREA_WIDTH;
    const int last = static_cast<int>(channel.size()) - 1;
    if (selectedPoint == 0)
        x = 0;
    else
        lower = DataValueToX(channel[selectedPoint - 1].dataValue);
    if (selectedPoint == last)
        x = AREA_WIDTH;
    else
        upper = DataValueToX(channel[selectedPoint + 1].dataValue);
    x = Clamp(x, lower, upper);
    y = Clamp(y, 0, AREA_HEIGHT);

    PlotPoint& point = channel[selectedPoint];
    FromPlotArea(x, y, point);
    readoutPoint = selectedPoint;
    UpdateReadout();
    Refresh();
    if (!deferUpdates)
        NotifyListener();
}

void TransferFunctionPlot::OnLeftUp(wxMouseEvent&)
{
    EndDrag();
}

void TransferFunctionPlot::OnLeaveWindow(wxMouseEvent&)
{
    EndDrag();
}

void TransferFunctionPlot::OnMouseWheel(wxMouseEvent&)
{
    // Consumed: the wheel does nothing over the plot.
}
