#include "platform/FormatFloat.h"

#include <cmath>
#include <cstdio>

#include "platform/Exceptions.h"

namespace {

bool IsZeroRun(const UnicodeString& format) {
    if (format.IsEmpty()) return false;
    for (int i = 1; i <= format.Length(); ++i)
        if (format[i] != u'0') return false;
    return true;
}

}  // namespace

UnicodeString FormatFloat(const UnicodeString& format, double value) {
    if (!IsZeroRun(format)) throw EConvertError(u"Unsupported number format \"" + format + u"\"");
    const double rounded = std::round(value);  // half away from zero
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", std::fabs(rounded));
    UnicodeString text = UnicodeString::FromAscii(digits);
    if (text.Length() < format.Length()) text.Insert(UnicodeString(u'0', format.Length() - text.Length()), 1);
    if (rounded < 0) text.Insert(u"-", 1);
    return text;
}
