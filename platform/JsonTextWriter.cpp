/*
 * Builds indented JSON text token by token in text_. Each value passes through BeginValue and each
 * name through WritePropertyName; both check the token against the innermost open level and add
 * the comma and line break it needs. StartContainer pushes a level and EndContainer pops it. All
 * output goes through Append or NewLine, which call CheckRoomFor first, so text_ never passes
 * maxLength_. QuotedString and DoubleText depend on no writer state.
 */
#include "platform/JsonTextWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/JsonExceptions.h"

namespace {

// Also the decimal exponent from which DoubleText switches to the exponent form.
constexpr int kSignificantDigits = 15;

// The largest double's significant digits and exponent, cut rather than
// rounded: rounded, 1.79769313486232E308 lies beyond the range of doubles,
// and a reader refuses it or makes it infinite.
constexpr std::string_view kLargestDigits = "179769313486231";
constexpr int kLargestExponent = 308;

[[noreturn]] void Refuse(const std::string& why) { throw EJsonWriterException(UnicodeString::FromUtf8(why)); }

char16_t HexDigit(unsigned value) { return static_cast<char16_t>(value < 10 ? u'0' + value : u'a' + value - 10); }

std::u16string UnicodeEscape(char16_t ch) {
    return {u'\\', u'u', HexDigit(ch >> 12), HexDigit((ch >> 8) & 0xF), HexDigit((ch >> 4) & 0xF), HexDigit(ch & 0xF)};
}

// The digits and decimal exponent of a finite, non-zero magnitude rounded to
// 15 significant digits (cut near the largest double), trailing zeros
// dropped: 0.5 gives "5" and -1.
void SignificantDigits(double magnitude, std::string& digits, int& exponent) {
    char buffer[64];
    // Precision 14 after the point: 0.5 prints as "5.00000000000000e-01".
    std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, magnitude);
    const std::string text(buffer);
    const size_t e = text.find('e');
    // The first digit and the fourteen after the point; stoi reads "-01" as -1.
    digits = text.substr(0, 1) + text.substr(2, e - 2);
    exponent = std::stoi(text.substr(e + 1));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Same exponent, so the digit strings compare as the numbers do.
    if (exponent == kLargestExponent && digits > kLargestDigits) digits = kLargestDigits;
}

std::string FixedForm(const std::string& digits, int exponent) {
    // Digits "125" with exponent -3 give two zeros: "0.00125".
    if (exponent < 0) return "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    const size_t whole = static_cast<size_t>(exponent) + 1;
    // Digits "5" with exponent 2 give "500"; digits "12345" with exponent 1 give "12.345".
    if (digits.size() <= whole) return digits + std::string(whole - digits.size(), '0');
    return digits.substr(0, whole) + "." + digits.substr(whole);
}

std::string ExponentForm(const std::string& digits, int exponent) {
    std::string text = digits.substr(0, 1);
    // A single digit takes no point: "1E15".
    if (digits.size() > 1) text += "." + digits.substr(1);
    return text + "E" + std::to_string(exponent);
}

}  // namespace

// An unpaired surrogate (a file name's byte that is not UTF-8) is written as
// its \u escape, which the reader takes back; UTF-8 could not carry it.
UnicodeString TJsonTextWriter::QuotedString(const UnicodeString& value) {
    const std::u16string& text = value.str();
    std::u16string out = u"\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        // A high surrogate followed by a low one is a whole character and is kept as it stands.
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out += ch;
            out += text[++i];
            continue;
        }
        if (ch >= 0xD800 && ch <= 0xDFFF) {
            out += UnicodeEscape(ch);
            continue;
        }
        switch (ch) {
            case u'"': out += u"\\\""; break;
            case u'\\': out += u"\\\\"; break;
            case u'\b': out += u"\\b"; break;
            case u'\t': out += u"\\t"; break;
            case u'\n': out += u"\\n"; break;
            case u'\f': out += u"\\f"; break;
            case u'\r': out += u"\\r"; break;
            case u'\x85':
            case u'\x2028':
            // Written as escapes, unlike the other characters from U+0020 up.
            case u'\x2029': out += UnicodeEscape(ch); break;
            default: out += ch < 0x20 ? UnicodeEscape(ch) : std::u16string(1, ch);
        }
    }
    out += u'"';
    return UnicodeString(std::move(out));
}

// General format: fixed notation for decimal exponents from -5 to 14, else
// one digit, the fraction and "E" with the exponent (1.6E-307, 1E15).
UnicodeString TJsonTextWriter::DoubleText(double value) {
    if (std::isnan(value)) return u"NaN";
    if (std::isinf(value)) return value > 0 ? u"Infinity" : u"-Infinity";
    // -0 also compares equal to 0 and gives "0".
    if (value == 0) return u"0";
    std::string digits;
    int exponent = 0;
    SignificantDigits(std::fabs(value), digits, exponent);
    std::string text =
        exponent >= -5 && exponent < kSignificantDigits ? FixedForm(digits, exponent) : ExponentForm(digits, exponent);
    return UnicodeString::FromAscii(value < 0 ? "-" + text : text);
}

void TJsonTextWriter::CheckRoomFor(size_t count) const {
    const size_t length = text_.str().size();
    // Testing count first keeps maxLength_ - count from wrapping below zero.
    if (count > maxLength_ || length > maxLength_ - count)
        Refuse("the JSON text would grow beyond " + std::to_string(maxLength_) + " characters");
}

void TJsonTextWriter::Append(std::u16string_view piece) {
    CheckRoomFor(piece.size());
    text_.str() += piece;
}

void TJsonTextWriter::NewLine() {
    // A negative indentation counts as none; the check covers CR LF and the spaces together.
    const size_t indent = levels_.size() * static_cast<size_t>(std::max(indentation_, 0));
    CheckRoomFor(2 + indent);
    text_.str() += u"\r\n";
    text_.str().append(indent, u' ');
}

void TJsonTextWriter::BeginValue(const char* what) {
    // Outside every container only one value may be written.
    if (levels_.empty()) {
        if (rootWritten_) Refuse(std::string("a second outermost ") + what);
        rootWritten_ = true;
        return;
    }
    TLevel& level = levels_.back();
    // The member name has already written the comma and the line break.
    if (level.IsObject) {
        if (!level.NamePending) Refuse(std::string(what) + " without a member name inside an object");
        level.NamePending = false;
        return;
    }
    // The indent uses levels_.size(), which includes this array, so an element sits one level
    // deeper than its bracket.
    if (level.HasItems) Append(u",");
    level.HasItems = true;
    NewLine();
}

void TJsonTextWriter::WritePropertyName(const UnicodeString& name) {
    if (levels_.empty() || !levels_.back().IsObject) Refuse("a member name outside an object");
    TLevel& level = levels_.back();
    if (level.NamePending) Refuse("a member name after a member name");
    if (level.HasItems) Append(u",");
    level.HasItems = true;
    level.NamePending = true;
    // The line break comes before the name, so the value follows ": " on the same line.
    NewLine();
    Append(QuotedString(name).str());
    Append(u": ");
}

void TJsonTextWriter::StartContainer(bool isObject, char16_t bracket) {
    BeginValue(isObject ? "an object" : "an array");
    Append(std::u16string_view(&bracket, 1));
    // BeginValue and the bracket come before the push, so a line break before the bracket is
    // indented at the outer level.
    levels_.push_back({isObject});
}

void TJsonTextWriter::EndContainer(bool isObject, char16_t bracket) {
    if (levels_.empty() || levels_.back().IsObject != isObject)
        Refuse(isObject ? "an unopened object end" : "an unopened array end");
    // A copy, because pop_back ends the element a reference would point to.
    const TLevel level = levels_.back();
    if (level.NamePending) Refuse("a member name without a value");
    levels_.pop_back();
    // After the pop the indent is the opening level; an empty container gets no break, giving
    // "{}".
    if (level.HasItems) NewLine();
    Append(std::u16string_view(&bracket, 1));
}

void TJsonTextWriter::WriteStartObject() { StartContainer(true, u'{'); }
void TJsonTextWriter::WriteEndObject() { EndContainer(true, u'}'); }
void TJsonTextWriter::WriteStartArray() { StartContainer(false, u'['); }
void TJsonTextWriter::WriteEndArray() { EndContainer(false, u']'); }

void TJsonTextWriter::WriteString(const UnicodeString& value) {
    BeginValue("a string");
    Append(QuotedString(value).str());
}

void TJsonTextWriter::WriteBoolean(bool value) {
    BeginValue("a boolean");
    Append(value ? u"true" : u"false");
}

void TJsonTextWriter::WriteInteger(int64_t value) {
    BeginValue("an integer");
    Append(UnicodeString::FromAscii(std::to_string(value)).str());
}

void TJsonTextWriter::WriteDouble(double value) {
    BeginValue("a number");
    Append(DoubleText(value).str());
}
