#pragma once
// What a part of the editor that can fail gives back when it produces a
// value: the value, or the refusal that says why there is none. Each part
// returns its own outcome, so that no refusal is shared between parts and
// every caller decides at the call what becomes of a failure: passed on,
// replaced by a reason of its own, or dropped. A part that produces nothing
// returns a TPdfRefusal itself (Kind None: success).

#include <optional>
#include <utility>
#include <variant>

#include "pdf/PdfRefusal.h"

template <typename T>
class TPdfResult {
public:
    // Success, with its value.
    TPdfResult(T value) : Outcome(std::in_place_index<0>, std::move(value)) {}
    // Failure, for the reason that refusal gives (its Kind is not None).
    TPdfResult(TPdfRefusal refusal) : Outcome(std::in_place_index<1>, std::move(refusal)) {}

    // True on success.
    explicit operator bool() const { return Outcome.index() == 0; }
    // The value; only on success.
    T& operator*() & { return std::get<0>(Outcome); }
    const T& operator*() const& { return std::get<0>(Outcome); }
    T&& operator*() && { return std::get<0>(std::move(Outcome)); }
    T* operator->() { return &std::get<0>(Outcome); }
    const T* operator->() const { return &std::get<0>(Outcome); }
    // Why it failed; Kind None on success.
    const TPdfRefusal& Refusal() const {
        static const TPdfRefusal kNone;
        return Outcome.index() == 1 ? std::get<1>(Outcome) : kNone;
    }
    // The value, or nothing: the refusal dropped, for a read whose failure
    // the caller passes over.
    std::optional<T> ValueOrNothing() && {
        if (Outcome.index() == 1) return std::nullopt;
        return std::get<0>(std::move(Outcome));
    }

private:
    std::variant<T, TPdfRefusal> Outcome;
};
