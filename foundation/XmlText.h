#pragma once
// Helpers for reading XML-style text: entity decoding, blank collapsing and
// scanning aids over raw UTF-16 buffers.
//
// Routines on a raw buffer count positions from 0; routines on a
// UnicodeString count them from 1, as the string does.

#include <cstddef>

#include "platform/UnicodeString.h"

namespace orvik::file {

// The text with &amp; &lt; &gt; &apos; &quot; replaced by their characters
// (names in exact letter case; the character after the name is taken as the
// terminating ";" whatever it is). Inverse of EncodeEntities.
UnicodeString DecodeEntities(const UnicodeString& text);

// Whether rest (an entity name without its first letter) follows the letter
// behind the "&" at position, with at least one more character after it.
bool MatchEntityName(const UnicodeString& text, const UnicodeString& rest, int position);

// Returns replacement and moves position by length (of the "&" and the name),
// onto the character after the name.
UnicodeString ConsumeEntity(const UnicodeString& replacement, const UnicodeString& text, int& position, int length);

// Each run of SPACE and TAB reduced to its first character, then trimmed.
UnicodeString CollapseBlanks(const UnicodeString& text);

// Characters begin..end of the buffer, both included; empty when end < begin.
// A NUL inside the slice is an ordinary character.
UnicodeString SliceText(const char16_t* buffer, int begin, int end);

// The text content of an element: slice, collapse blanks, decode entities.
UnicodeString NormalizeText(const char16_t* buffer, int begin, int end);

// Compares at most n code units (unsigned), stopping at a terminating NUL:
// -1, 0 or 1.
int CompareWideN(const char16_t* a, const char16_t* b, size_t n);

// Moves position past SPACE and TAB, stopping on c (even a blank c) or at end.
// True when it stopped on c.
bool SkipBlanksTo(char16_t c, const char16_t* buffer, int& position, int end);

}  // namespace orvik::file
