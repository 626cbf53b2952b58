// The interface through which the transfer-function plot reports a changed transfer function.
#pragma once

#include "Classification.h"
#include "TransferFunction.h"

// Told whenever the transfer function of a plot changes, with the four new channels (valid for
// the call only). Not deleted through this interface.
class TransferPlotChangeListner
{
public:
    virtual void OnTransferPlotChanged(const TransferChannels& channels) = 0;
    // Told before OnTransferPlotChanged whenever the plot notifies, with its gradient curve and
    // widgets (valid for the call only); by default ignored.
    virtual void OnClassificationChanged(const Classification&) {}

protected:
    ~TransferPlotChangeListner() = default;
};
