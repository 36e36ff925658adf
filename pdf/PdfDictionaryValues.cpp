#include "pdf/PdfDictionaryValues.h"

#include "pdf/PdfSyntax.h"

namespace PdfDictionaryValues {

UnicodeString ValueOf(const UnicodeString& dictionary, const UnicodeString& key) {
    const int at = TPdfSyntax::FindKey(dictionary, key);
    if (at == 0) return {};
    const int start = TPdfSyntax::ValueAfterKey(dictionary, at);
    const int end = TPdfSyntax::SkipValue(dictionary, start);
    if (end == 0) return {};
    return dictionary.SubString(start, end - start);
}

bool IntegerDigits(const UnicodeString& dictionary, const UnicodeString& key, int& position, int& width) {
    const int at = TPdfSyntax::FindKey(dictionary, key);
    if (at == 0) return false;
    const int start = TPdfSyntax::ValueAfterKey(dictionary, at);
    const int end = TPdfSyntax::SkipValue(dictionary, start);
    if (end == 0 || end - start > 18) return false;
    for (int p = start; p < end; ++p)
        if (dictionary[p] < u'0' || dictionary[p] > u'9') return false;
    position = start;
    width = end - start;
    return true;
}

bool IntegerValue(const UnicodeString& dictionary, const UnicodeString& key, int64_t& value) {
    int position = 0;
    int width = 0;
    if (!IntegerDigits(dictionary, key, position, width)) return false;
    value = 0;
    for (int p = position; p < position + width; ++p) value = value * 10 + (dictionary[p] - u'0');
    return true;
}

}  // namespace PdfDictionaryValues
