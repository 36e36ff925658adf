#pragma once
// What a save came to, for the layers that hand a failure up to a person:
// whether the content reached its file, and if not, why: the system call
// that failed with the system's words for the error
// ("rename(\"a\", \"b\"): No space left on device"), or what was refused
// before saving, in words.

#include <utility>

#include "platform/UnicodeString.h"

struct TSaveOutcome {
    bool Saved = false;
    // Empty when Saved.
    UnicodeString Reason;

    static TSaveOutcome Success() { return {true, UnicodeString()}; }
    static TSaveOutcome Failure(UnicodeString reason) { return {false, std::move(reason)}; }
};
