/*
 * Parsing of integer text into a 32-bit value that may hold NullInt, the mark for no value; the
 * base class's text form is always empty.
 */
#include "foundation/BasicDataObject.h"

#include "foundation/NullValues.h"
#include "foundation/ValueText.h"

namespace orvik {

UnicodeString TBasicDataObject::ToText() const { return {}; }

bool TBasicNumeric::FromText(const UnicodeString& text) {
    const UnicodeString trimmed = text.Trim();
    if (trimmed.IsEmpty()) {
        Value = NullInt;
        return true;
    }
    // NullInt is also the failure default, so a text whose number equals NullInt makes FromText
    // report failure.
    Value = TextToIntDef(trimmed, NullInt, 0);
    return !IsNullInt(Value);
}

int TBasicNumeric::Sign() const { return Value == 0 ? 0 : (Value > 0 ? 1 : -1); }

void TBasicNumeric::SetNull() { Value = NullInt; }

bool TBasicNumeric::IsNull() const { return IsNullInt(Value); }

}  // namespace orvik
