// Passes the transfer-function plot's change notice to the 3D view, then to what follows the
// 3D view's table (the slice views' colours).
#pragma once

#include <functional>
#include <utility>

#include "TransferPlotChangeListner.h"

class TransferNoticeRelay final : public TransferPlotChangeListner
{
public:
    // first hears every notice as the plot gives it; after is called once first has taken a
    // change of the channels. Neither is owned; both outlive the plot's use of this.
    void Relay(TransferPlotChangeListner* first_, std::function<void()> after_)
    {
        first = first_;
        after = std::move(after_);
    }

    void OnTransferPlotChanged(const TransferChannels& channels) override
    {
        if (first)
            first->OnTransferPlotChanged(channels);
        if (after)
            after();
    }
    void OnClassificationChanged(const Classification& classification) override
    {
        if (first)
            first->OnClassificationChanged(classification);
    }

private:
    TransferPlotChangeListner* first = nullptr;
    std::function<void()> after;
};
