// The outcome of an operation that can fail: whether it succeeded, and the user's text about it.
#pragma once

#include <string>
#include <utility>

// Xlib names its return codes Status, as a macro for int: within this program the name is this
// type, so the macro goes wherever this header comes after Xlib's.
#ifdef Status
#undef Status
#endif

// Whether an operation succeeded, and a message for the user. A failure may carry no message
// when there is nothing to tell (a load the user cancelled); a success may carry one when part
// of the work could not be done and the rest stands (a load whose gradient magnitudes did not
// fit). Whoever shows statuses shows every message, and only messages.
struct Status
{
    bool ok = true;
    std::string message;

    static Status Ok() { return Status(); }
    static Status Failed(std::string text = std::string())
    {
        Status status;
        status.ok = false;
        status.message = std::move(text);
        return status;
    }
    // Folds in the outcome of a later step: failed when either failed; the first message stays
    // (the later one is dropped when there already is one).
    void Add(const Status& later)
    {
        ok = ok && later.ok;
        if (message.empty())
            message = later.message;
    }
    explicit operator bool() const { return ok; }
};
