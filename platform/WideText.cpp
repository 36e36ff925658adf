/*
 * Implements lstrcmpW on std::u16string_view, reducing compare's result to exactly -1, 0 or 1.
 */
#include "platform/WideText.h"

#include <string_view>

int lstrcmpW(const char16_t* a, const char16_t* b) {
    const std::u16string_view left(a ? a : u"");
    const std::u16string_view right(b ? b : u"");
    const int order = left.compare(right);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}
