/*
 * Holds the conversions of the typed node values: each class turns its own stored value into every
 * requested type and takes every type in. File-local helpers truncate doubles to integers and map
 * the no-value marker of one numeric type onto the marker of another. Fixed-point text goes
 * through ParseFixFloatText, which first checks the characters, then builds a TFixFloat from one
 * of three text forms and hands it to out by Assign or AssignRescaled. The base
 * TryGetFixFloatAdopt works on the text from TryGetStr; the bool, integer and fixed-point classes
 * override it and skip that text step. Every Try getter outside the string class returns true.
 */
#include "foundation/NodeData.h"

#include <cmath>

#include "foundation/FloatEpsilon.h"
#include "foundation/NullValues.h"
#include "foundation/ValueText.h"
#include "platform/SysUtils.h"

namespace orvik::file {

namespace {

// Doubles to integers, truncated toward zero. NaN and a double outside the
// integer's range have no value in it and give the type's marker.
int32_t TruncToInt(double value) {
    // Both bounds are exclusive and lie one step past the int32 range, so a value that truncates
    // into range still fits: -2147483648.9 gives -2147483648, while 2147483648.0 gives NullInt.
    // Because the test is negated, NaN also fails it, since every comparison with NaN is false.
    // For example, 3.7 gives 3 and -3.7 gives -3.
    if (IsNullFloat(value) || !(value > -2147483649.0 && value < 2147483648.0)) return NullInt;
    return static_cast<int32_t>(value);
}

int64_t TruncToInt64(double value) {
    // The lower bound -2^63 is exactly representable and fits, so it is inclusive; 2^63 does not
    // fit, so the upper bound is exclusive. NaN fails both tests.
    if (IsNullFloat(value) || !(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return NullInt64;
    return static_cast<int64_t>(value);
}

// A double as a bool: false for zero, tiny values and NullFloat; NaN is true.
bool FloatToBool(double value) { return !(std::fabs(value) < kEpsilon); }

int32_t Int64ToInt(int64_t value) {
    // A value that is not the marker keeps only its low 32 bits, read as signed: 4294967301 (2^32
    // + 5) gives 5, and -1 stays -1.
    return IsNullInt64(value) ? NullInt : static_cast<int32_t>(static_cast<uint32_t>(value));
}
int64_t IntToInt64(int32_t value) { return IsNullInt(value) ? NullInt64 : value; }
double IntToFloat(int32_t value) { return IsNullInt(value) ? NullFloat : value; }
double Int64ToFloat(int64_t value) { return IsNullInt64(value) ? NullFloat : static_cast<double>(value); }

// A fixed-point value with the template's decimals and type code, set from an int.
TFixFloat FixFloatFromInt(const TFixFloat& pattern, int32_t value) {
    TFixFloat result(pattern);
    result.SetInt(value);
    return result;
}

// What the bool and integer classes do with adopt: out starts afresh at 0
// decimals, so that it receives the whole number.
void ResetForAdopt(TFixFloat& out, bool adopt) {
    if (adopt) out.Assign(TFixFloat());
}

// Writes a Try getter's result.
template <class T>
bool Give(T& out, const T& value) {
    // Serves the Try getters whose conversion has a result for every stored value, so they always
    // report success.
    out = value;
    return true;
}

// The locale's decimal separator is accepted next to '.', so text written with either one reads.
bool IsPoint(char16_t ch) { return ch == u'.' || ch == GetDecimalSeparator(); }
bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

// What the scan of ParseFixFloatText found: the position of the one point or
// ";" (0 when there is none) and the scaled value before a ";".
struct TFixFloatTextScan {
    int separatorAt = 0;
    int32_t scaled = NullInt;
};

// The character rules of ParseFixFloatText. A ";" after the first position
// ends the scaled value, which is converted there and then, so that a lone
// sign or too many digits raise before any later character is looked at.
bool ScanFixFloatText(const UnicodeString& text, TFixFloatTextScan& scan) {
    // Empty text fails here, so ParseFixFloatText returns false and leaves out unchanged.
    if (text.IsEmpty()) return false;
    // UnicodeString is indexed from 1. A sign is allowed only at position 1, so the digits after a
    // ";" never carry a sign and the decimals read from them are never negative.
    for (int i = 1; i <= text.Length(); ++i) {
        const char16_t ch = text[i];
        if (IsPoint(ch) || ch == u';') {
            // A second point or ";" fails the scan: "1.2.3" stops at position 4, and "1.5;2" stops
            // at the ";".
            if (scan.separatorAt != 0) return false;
            scan.separatorAt = i;
            // For "1234;2" this sets separatorAt to 5 and scaled to 1234. A ";" at position 1
            // leaves scaled at NullInt, so ";2" reads as no value with 2 decimals. "-;2" raises,
            // because StrToInt gets a lone "-".
            if (ch == u';' && i > 1) scan.scaled = StrToInt(text.SubString(1, i - 1).Trim());
        } else if (!IsDigit(ch) && !(i == 1 && (ch == u'+' || ch == u'-'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// --- the base ---

bool TNodeData::TryGetFixFloatAdopt(TFixFloat& out, bool adopt) const {
    // The string and double classes use this version. The double's value is formatted and then
    // parsed, so its decimals follow the digits shown in that text. A text holding any other
    // character, such as an exponent letter, gives false.
    UnicodeString text;
    if (!TryGetStr(text)) return false;
    return ParseFixFloatText(text, out, adopt);
}

UnicodeString TNodeData::GetText() const {
    UnicodeString text;
    return TryGetStr(text) ? text : UnicodeString();
}

bool TNodeData::ParseFixFloatText(const UnicodeString& text, TFixFloat& out, bool adopt) {
    TFixFloatTextScan scan;
    // Every StrToInt call runs before out is touched, so a raise also leaves out as it was.
    if (!ScanFixFloatText(text, scan)) return false;
    const int separatorAt = scan.separatorAt;
    TFixFloat result;
    if (separatorAt != 0 && text[separatorAt] == u';') {
        // The decimals are capped at 8: "5;12" gives 8 decimals with the scaled value 5.
        const int32_t decimals = StrToInt(text.SubString(separatorAt + 1, text.Length()));
        result = TFixFloat(static_cast<unsigned>(decimals < 8 ? decimals : 8), scan.scaled);
    } else if (separatorAt != 0) {
        // The decimals are the number of characters after the point: "12.34" (length 5, point at
        // 3) gives 2, ".5" gives 1 and "12." gives 0.
        const int decimals = text.Length() - separatorAt;
        result = TFixFloat(static_cast<unsigned>(decimals < 8 ? decimals : 8), NullInt);
        // The locale's separator reads as a point: such a number keeps its value.
        result.SetText(ToDotDecimal(text));
    } else {
        // With no separator the text is a whole number at 0 decimals: "-7" becomes raw -7. A lone
        // "+" or "-" passes the scan and raises here.
        result = TFixFloat(0, StrToInt(text));
    }
    if (adopt)
        out.Assign(result);
    else
        out.AssignRescaled(result);
    return true;
}

// --- string ---

UnicodeString TStrNodeData::GetStr(const UnicodeString& defaultValue) const {
    // Empty text counts as missing and gives the default.
    return Value.IsEmpty() ? defaultValue : Value;
}
bool TStrNodeData::GetBool(bool defaultValue) const { return TextToBoolDef(Value, defaultValue); }
int32_t TStrNodeData::GetInt(int32_t defaultValue) const { return TextToIntDef(Value, defaultValue, 0); }
int64_t TStrNodeData::GetInt64(int64_t defaultValue) const { return TextToInt64Def(Value, defaultValue, 0); }
double TStrNodeData::GetFloat(double defaultValue) const { return TextToFloatDef(Value, defaultValue, 0); }

TFixFloat TStrNodeData::GetFixFloat(const TFixFloat& defaultValue) const {
    TFixFloat result(defaultValue);
    // The result starts as a copy of the default, so the parse without adopt converts the text to
    // the default's decimals. If the text does not parse, the default itself is returned.
    return ParseFixFloatText(Value, result, false) ? result : defaultValue;
}

bool TStrNodeData::TryGetStr(UnicodeString& out) const {
    out = Value;
    return true;
}

bool TStrNodeData::TryGetBool(bool& out) const {
    if (!IsBoolText(Value, true)) return false;
    out = TextToBool(Value.Trim());
    return true;
}

bool TStrNodeData::TryGetInt(int32_t& out) const {
    if (!IsIntText(Value, 0)) return false;
    out = StrToInt(Value.Trim());
    return true;
}

bool TStrNodeData::TryGetInt64(int64_t& out) const {
    if (!IsIntText(Value, 0)) return false;
    out = StrToInt64(Value.Trim());
    return true;
}

bool TStrNodeData::TryGetFixFloat(TFixFloat& out) const {
    TFixFloat parsed;
    // The text is parsed with adopt into a fresh value, so out takes the decimals the text shows,
    // and out stays untouched when the parse fails.
    if (!ParseFixFloatText(Value, parsed, true)) return false;
    out.Assign(parsed);
    return true;
}

bool TStrNodeData::TryGetFloat(double& out) const {
    if (!IsFloatText(Value, 0)) return false;
    out = TextToFloatDef(Value, 0.0, 0);  // the check passed: this reads or raises
    return true;
}

void TStrNodeData::SetStr(const UnicodeString& text) { Value = text; }
void TStrNodeData::SetBool(bool value) { Value = BoolToText(value); }
void TStrNodeData::SetInt(int32_t value) { Value = IntToText(value); }
void TStrNodeData::SetInt64(int64_t value) { Value = Int64ToText(value); }
void TStrNodeData::SetFixFloat(const TFixFloat& value) { Value = value.ToText(); }
void TStrNodeData::SetFloat(double value) { Value = FloatToTextTrim(value, -1, false); }

// --- bool ---

UnicodeString TBoolNodeData::GetStr(const UnicodeString&) const { return BoolToText(Value); }
bool TBoolNodeData::GetBool(bool) const { return Value; }
int32_t TBoolNodeData::GetInt(int32_t) const { return Value ? 1 : 0; }
int64_t TBoolNodeData::GetInt64(int64_t) const { return Value ? 1 : 0; }
TFixFloat TBoolNodeData::GetFixFloat(const TFixFloat& defaultValue) const {
    return FixFloatFromInt(defaultValue, Value ? 1 : 0);
}
double TBoolNodeData::GetFloat(double) const { return Value ? 1.0 : 0.0; }

bool TBoolNodeData::TryGetStr(UnicodeString& out) const { return Give(out, GetStr({})); }
bool TBoolNodeData::TryGetBool(bool& out) const { return Give(out, Value); }
bool TBoolNodeData::TryGetInt(int32_t& out) const { return Give(out, GetInt(0)); }
bool TBoolNodeData::TryGetInt64(int64_t& out) const { return Give(out, GetInt64(0)); }
bool TBoolNodeData::TryGetFixFloat(TFixFloat& out) const {
    out.SetInt(Value ? 1 : 0);
    return true;
}
bool TBoolNodeData::TryGetFloat(double& out) const { return Give(out, GetFloat(0)); }

bool TBoolNodeData::TryGetFixFloatAdopt(TFixFloat& out, bool adopt) const {
    ResetForAdopt(out, adopt);
    return TryGetFixFloat(out);
}

void TBoolNodeData::SetStr(const UnicodeString& text) { Value = TextToBool(text); }
void TBoolNodeData::SetBool(bool value) { Value = value; }
void TBoolNodeData::SetInt(int32_t value) { Value = value != 0; }
void TBoolNodeData::SetInt64(int64_t value) { Value = value != 0; }
void TBoolNodeData::SetFixFloat(const TFixFloat& value) { Value = value.Value != 0; }
void TBoolNodeData::SetFloat(double value) { Value = FloatToBool(value); }

// --- 32-bit integer ---

UnicodeString TIntNodeData::GetStr(const UnicodeString&) const { return IntToText(Value); }
// The no-value marker reads as false even though it is nonzero.
bool TIntNodeData::GetBool(bool) const { return !IsNullInt(Value) && Value != 0; }
int32_t TIntNodeData::GetInt(int32_t) const { return Value; }
int64_t TIntNodeData::GetInt64(int64_t) const { return IntToInt64(Value); }
TFixFloat TIntNodeData::GetFixFloat(const TFixFloat& defaultValue) const {
    return FixFloatFromInt(defaultValue, Value);
}
double TIntNodeData::GetFloat(double) const { return IntToFloat(Value); }

bool TIntNodeData::TryGetStr(UnicodeString& out) const { return Give(out, GetStr({})); }
bool TIntNodeData::TryGetBool(bool& out) const { return Give(out, GetBool(false)); }
bool TIntNodeData::TryGetInt(int32_t& out) const { return Give(out, Value); }
bool TIntNodeData::TryGetInt64(int64_t& out) const { return Give(out, GetInt64(0)); }
bool TIntNodeData::TryGetFixFloat(TFixFloat& out) const {
    out.SetInt(Value);
    return true;
}
bool TIntNodeData::TryGetFloat(double& out) const { return Give(out, GetFloat(0)); }

bool TIntNodeData::TryGetFixFloatAdopt(TFixFloat& out, bool adopt) const {
    ResetForAdopt(out, adopt);
    return TryGetFixFloat(out);
}

// Text that is not an integer stores the no-value marker; the Int64 and double SetStr do the same
// with their own markers.
void TIntNodeData::SetStr(const UnicodeString& text) { Value = TextToIntDef(text, NullInt, 0); }
void TIntNodeData::SetBool(bool value) { Value = value ? 1 : 0; }
void TIntNodeData::SetInt(int32_t value) { Value = value; }
// Only the low 32 bits are kept: 2^32 + 5 stores 5.
void TIntNodeData::SetInt64(int64_t value) { Value = Int64ToInt(value); }
void TIntNodeData::SetFixFloat(const TFixFloat& value) { Value = value.IntegerPart(); }
void TIntNodeData::SetFloat(double value) { Value = TruncToInt(value); }

// --- 64-bit integer ---

UnicodeString TInt64NodeData::GetStr(const UnicodeString&) const { return Int64ToText(Value); }
bool TInt64NodeData::GetBool(bool) const { return !IsNullInt64(Value) && Value != 0; }
int32_t TInt64NodeData::GetInt(int32_t) const { return Int64ToInt(Value); }
int64_t TInt64NodeData::GetInt64(int64_t) const { return Value; }
TFixFloat TInt64NodeData::GetFixFloat(const TFixFloat& defaultValue) const {
    // The value is cut to its low 32 bits before it reaches the fixed-point value.
    return FixFloatFromInt(defaultValue, Int64ToInt(Value));
}
double TInt64NodeData::GetFloat(double) const { return Int64ToFloat(Value); }

bool TInt64NodeData::TryGetStr(UnicodeString& out) const { return Give(out, GetStr({})); }
bool TInt64NodeData::TryGetBool(bool& out) const { return Give(out, GetBool(false)); }
bool TInt64NodeData::TryGetInt(int32_t& out) const { return Give(out, GetInt(0)); }
bool TInt64NodeData::TryGetInt64(int64_t& out) const { return Give(out, Value); }
bool TInt64NodeData::TryGetFixFloat(TFixFloat& out) const {
    out.SetInt(Int64ToInt(Value));
    return true;
}
bool TInt64NodeData::TryGetFloat(double& out) const { return Give(out, GetFloat(0)); }

bool TInt64NodeData::TryGetFixFloatAdopt(TFixFloat& out, bool adopt) const {
    ResetForAdopt(out, adopt);
    return TryGetFixFloat(out);
}

void TInt64NodeData::SetStr(const UnicodeString& text) { Value = TextToInt64Def(text, NullInt64, 0); }
void TInt64NodeData::SetBool(bool value) { Value = value ? 1 : 0; }
void TInt64NodeData::SetInt(int32_t value) { Value = IntToInt64(value); }
void TInt64NodeData::SetInt64(int64_t value) { Value = value; }
// IntToInt64 turns a no-value integer part into NullInt64 rather than a number.
void TInt64NodeData::SetFixFloat(const TFixFloat& value) { Value = IntToInt64(value.IntegerPart()); }
void TInt64NodeData::SetFloat(double value) { Value = TruncToInt64(value); }

// --- fixed-point ---

UnicodeString TFixFloatNodeData::GetStr(const UnicodeString&) const { return Value.ToText(); }
// This tests the raw scaled value: 0.01 at 2 decimals has raw 1 and reads as true.
bool TFixFloatNodeData::GetBool(bool) const { return Value.Value != 0; }
int32_t TFixFloatNodeData::GetInt(int32_t) const { return Value.IntegerPart(); }
int64_t TFixFloatNodeData::GetInt64(int64_t) const { return IntToInt64(Value.IntegerPart()); }
TFixFloat TFixFloatNodeData::GetFixFloat(const TFixFloat&) const { return Value; }
double TFixFloatNodeData::GetFloat(double) const { return Value.ToDouble(); }

bool TFixFloatNodeData::TryGetStr(UnicodeString& out) const { return Give(out, GetStr({})); }
bool TFixFloatNodeData::TryGetBool(bool& out) const { return Give(out, GetBool(false)); }
bool TFixFloatNodeData::TryGetInt(int32_t& out) const { return Give(out, GetInt(0)); }
bool TFixFloatNodeData::TryGetInt64(int64_t& out) const { return Give(out, GetInt64(0)); }
bool TFixFloatNodeData::TryGetFixFloat(TFixFloat& out) const {
    out.Assign(Value);
    return true;
}
bool TFixFloatNodeData::TryGetFloat(double& out) const { return Give(out, GetFloat(0)); }

bool TFixFloatNodeData::TryGetFixFloatAdopt(TFixFloat& out, bool adopt) const {
    // The stored value is handed over directly, without the text round trip of the base version.
    if (adopt)
        out.Assign(Value);
    else
        out.AssignRescaled(Value);
    return true;
}

// Writes the ";" form that ParseFixFloatText reads back: 12.34 at 2 decimals gives "1234;2", which
// parses to scaled 1234 with 2 decimals.
UnicodeString TFixFloatNodeData::GetText() const { return IntToText(Value.Value) + u";" + IntToStr(Value.Decimals); }

// The text is trimmed because the scan rejects spaces: " 12.5" would fail at position 1. A lone
// sign still raises EConvertError from here.
void TFixFloatNodeData::SetStr(const UnicodeString& text) { ParseFixFloatText(text.Trim(), Value, true); }
void TFixFloatNodeData::SetBool(bool value) { Value.SetInt(value ? 1 : 0); }
void TFixFloatNodeData::SetInt(int32_t value) { Value.SetInt(value); }
// Values beyond 32 bits are cut to their low 32 bits first.
void TFixFloatNodeData::SetInt64(int64_t value) { Value.SetInt(Int64ToInt(value)); }
void TFixFloatNodeData::SetFixFloat(const TFixFloat& value) { Value.Assign(value); }
void TFixFloatNodeData::SetFloat(double value) { Value.SetDouble(value); }

// --- double ---

UnicodeString TFloatNodeData::GetStr(const UnicodeString&) const { return FloatToTextTrim(Value, -1, false); }
bool TFloatNodeData::GetBool(bool) const { return FloatToBool(Value); }
// The value is truncated toward zero; NaN, the marker and values outside the int32 range give
// NullInt.
int32_t TFloatNodeData::GetInt(int32_t) const { return TruncToInt(Value); }
int64_t TFloatNodeData::GetInt64(int64_t) const { return TruncToInt64(Value); }
TFixFloat TFloatNodeData::GetFixFloat(const TFixFloat& defaultValue) const {
    // The result keeps the default's decimals, and SetDouble converts the double to them.
    TFixFloat result(defaultValue);
    result.SetDouble(Value);
    return result;
}
double TFloatNodeData::GetFloat(double) const { return Value; }

bool TFloatNodeData::TryGetStr(UnicodeString& out) const { return Give(out, GetStr({})); }
bool TFloatNodeData::TryGetBool(bool& out) const { return Give(out, GetBool(false)); }
bool TFloatNodeData::TryGetInt(int32_t& out) const { return Give(out, GetInt(0)); }
bool TFloatNodeData::TryGetInt64(int64_t& out) const { return Give(out, GetInt64(0)); }
// This converts with SetDouble at out's own decimals, while TryGetFixFloatAdopt, which this class
// does not override, parses the formatted text instead.
bool TFloatNodeData::TryGetFixFloat(TFixFloat& out) const {
    out.SetDouble(Value);
    return true;
}
bool TFloatNodeData::TryGetFloat(double& out) const { return Give(out, Value); }

// Text that is not a number stores NullFloat.
void TFloatNodeData::SetStr(const UnicodeString& text) { Value = TextToFloatDef(text, NullFloat, 0); }
void TFloatNodeData::SetBool(bool value) { Value = value ? 1.0 : 0.0; }
void TFloatNodeData::SetInt(int32_t value) { Value = IntToFloat(value); }
void TFloatNodeData::SetInt64(int64_t value) { Value = Int64ToFloat(value); }
void TFloatNodeData::SetFixFloat(const TFixFloat& value) { Value = value.ToDouble(); }
void TFloatNodeData::SetFloat(double value) { Value = value; }

}  // namespace orvik::file
