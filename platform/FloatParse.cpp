#include "platform/FloatParse.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "platform/Exceptions.h"

namespace {

bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

// Copies the text into plain ASCII with "." as the separator, checking its
// form on the way; false when it is no number.
bool ToPlainNumber(const UnicodeString& text, char16_t separator, std::string& plain) {
    const int n = text.Length();
    int i = 1;
    if (i <= n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') plain += '-';
        ++i;
    }
    int digits = 0;
    for (; i <= n && IsDigit(text[i]); ++i, ++digits) plain += static_cast<char>(text[i]);
    if (i <= n && text[i] == separator) {
        plain += '.';
        for (++i; i <= n && IsDigit(text[i]); ++i, ++digits) plain += static_cast<char>(text[i]);
    }
    if (digits == 0) return false;
    if (i <= n && (text[i] == u'e' || text[i] == u'E')) {
        plain += 'e';
        ++i;
        if (i <= n && (text[i] == u'+' || text[i] == u'-')) plain += static_cast<char>(text[i++]);
        int exponentDigits = 0;
        for (; i <= n && IsDigit(text[i]); ++i, ++exponentDigits) plain += static_cast<char>(text[i]);
        if (exponentDigits == 0) return false;
    }
    return i > n;
}

// Whether a plain number that from_chars found out of range is tiny (its
// decimal exponent negative) rather than huge.
bool IsBelowOne(const std::string& plain) {
    const size_t e = plain.find('e');
    const std::string mantissa = plain.substr(0, e);
    long long exponent = 0;
    if (e != std::string::npos) {
        size_t from = e + 1;
        if (plain[from] == '+') ++from;
        const auto parsed = std::from_chars(plain.data() + from, plain.data() + plain.size(), exponent);
        if (parsed.ec == std::errc::result_out_of_range) return plain[from] == '-';
    }
    // The power of ten of the leading nonzero digit.
    const size_t point = mantissa.find('.');
    const size_t firstNonZero = mantissa.find_first_not_of("-0.");
    if (firstNonZero == std::string::npos) return true;
    const long long integerEnd = static_cast<long long>(point == std::string::npos ? mantissa.size() : point);
    long long power = integerEnd - static_cast<long long>(firstNonZero) - 1;
    if (point != std::string::npos && firstNonZero > point) power = integerEnd - static_cast<long long>(firstNonZero);
    // power is bounded by the text's length; the exponent may be any long long.
    return exponent < -power;
}

}  // namespace

bool TryStrToFloat(const UnicodeString& text, double& value, const TFormatSettings& settings) {
    std::string plain;
    if (!ToPlainNumber(text, settings.DecimalSeparator, plain)) return false;
    double result = 0.0;
    const auto parsed = std::from_chars(plain.data(), plain.data() + plain.size(), result);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Too large is an error; too small reads as zero.
        if (!IsBelowOne(plain)) return false;
        result = plain[0] == '-' ? -0.0 : 0.0;
    } else if (parsed.ec != std::errc() || parsed.ptr != plain.data() + plain.size() || std::isinf(result)) {
        return false;
    }
    value = result;
    return true;
}

double StrToFloat(const UnicodeString& text, const TFormatSettings& settings) {
    double value = 0.0;
    if (!TryStrToFloat(text, value, settings))
        throw EConvertError(u"'" + text + u"' is not a valid floating point value");
    return value;
}
