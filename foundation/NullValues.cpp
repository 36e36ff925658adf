/*
 * Keeps the process-wide decimal separator, filled from the user locale during static
 * initialisation, and turns the first such separator in a number text back into '.'; tests can
 * replace the separator directly.
 */
#include "foundation/NullValues.h"

#include "platform/SysUtils.h"

namespace orvik {

namespace {

char16_t DecimalSeparator = u'.';

// Runs during static initialisation, before anything reads the separator.
const bool kDecimalSeparatorInitialised = [] {
    InitDecimalSeparator();
    return true;
}();

}  // namespace

void InitDecimalSeparator() {
    DecimalSeparator = u'.';
    DecimalSeparator = UserLocaleDecimalSeparator();
}

char16_t GetDecimalSeparator() { return DecimalSeparator; }

UnicodeString ToDotDecimal(UnicodeString text) {
    // Pos is 1-based and answers 0 when the character is absent, so only a found separator is
    // overwritten.
    if (DecimalSeparator == u'.') return text;
    const int at = text.Pos(DecimalSeparator);
    if (at > 0) text[at] = u'.';
    return text;
}

namespace detail {
void SetDecimalSeparatorForTest(char16_t separator) { DecimalSeparator = separator; }
}  // namespace detail

}  // namespace orvik
