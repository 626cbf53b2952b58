// The interface through which a transfer-function document's changes reach the renderer, and the
// link that passes them on.
#pragma once

#include "Classification.h"
#include "TransferDocument.h"
#include "TransferFunction.h"

// Told whenever the transfer function changes, with the four new channels (valid for the call
// only). Not deleted through this interface.
class TransferPlotChangeListner
{
public:
    virtual void OnTransferPlotChanged(const TransferChannels& channels) = 0;
    // Told before OnTransferPlotChanged whenever the link notifies, with the gradient curve and
    // widgets (valid for the call only); by default ignored.
    virtual void OnClassificationChanged(const Classification&) {}

protected:
    ~TransferPlotChangeListner() = default;
};

// Passes a document's changes on to one listener: the classification first, then the channels,
// for every change of either that is not deferred, and for every resend. The document must
// outlive the link.
class TransferListenerLink
{
public:
    explicit TransferListenerLink(TransferDocument& document_)
        : document(document_),
          subscription(document.Subscribe([this](const TransferChange& change)
                                          { OnDocumentChanged(change); }))
    {
    }
    ~TransferListenerLink() { document.Unsubscribe(subscription); }
    TransferListenerLink(const TransferListenerLink&) = delete;
    TransferListenerLink& operator=(const TransferListenerLink&) = delete;

    // Stores the listener (null allowed, not owned) and notifies it at once.
    void SetListener(TransferPlotChangeListner* newListener)
    {
        listener = newListener;
        Notify();
    }
    TransferPlotChangeListner* GetListener() const { return listener; }

private:
    void OnDocumentChanged(const TransferChange& change)
    {
        if (change.resend || (!change.deferred && (change.channels || change.classification)))
            Notify();
    }
    void Notify()
    {
        if (!listener)
            return;
        listener->OnClassificationChanged(document.GetClassification());
        listener->OnTransferPlotChanged(document.GetChannels());
    }

    TransferDocument& document;
    TransferPlotChangeListner* listener = nullptr;
    int subscription;
};
