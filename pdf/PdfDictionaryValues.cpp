/*
 * Each function builds a TPdfDictionaryKeys over the dictionary for a single lookup, so every call
 * walks the whole text again; the result, empty string or false, is whatever that lookup gives.
 */
#include "pdf/PdfDictionaryValues.h"

#include "pdf/PdfDictionaryKeys.h"

namespace PdfDictionaryValues {

UnicodeString ValueOf(const UnicodeString& dictionary, const UnicodeString& key) {
    return TPdfDictionaryKeys(dictionary).ValueOf(key.str());
}

bool IntegerDigits(const UnicodeString& dictionary, const UnicodeString& key, int& position, int& width) {
    return TPdfDictionaryKeys(dictionary).IntegerDigits(key.str(), position, width);
}

bool IntegerValue(const UnicodeString& dictionary, const UnicodeString& key, int64_t& value) {
    return TPdfDictionaryKeys(dictionary).IntegerValue(key.str(), value);
}

}  // namespace PdfDictionaryValues
