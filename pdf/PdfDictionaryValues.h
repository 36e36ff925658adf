#pragma once
// Reading the direct values of a dictionary's own keys as text or numbers:
// what a stream dictionary's /Type, /N, /First, /Filter or /DecodeParms hold.

#include <cstdint>

#include "platform/UnicodeString.h"

namespace PdfDictionaryValues {

// The text of key's value among the dictionary's own keys; empty when the key
// is absent, its value is not complete or the dictionary is not well formed.
UnicodeString ValueOf(const UnicodeString& dictionary, const UnicodeString& key);
// The value of key as a non-negative integer written directly (at most 18
// digits); false when absent or anything else (a reference, a real number).
bool IntegerValue(const UnicodeString& dictionary, const UnicodeString& key, int64_t& value);
// Where the digits of key's direct integer value start (1-based) and how many
// there are; false when the value is not such an integer.
bool IntegerDigits(const UnicodeString& dictionary, const UnicodeString& key, int& position, int& width);

}  // namespace PdfDictionaryValues
