/*
 * Arithmetic, conversion and parsing for metre and depth fixed-point values, built on TFixFloat.
 * Sums and differences go through Combined. Combined returns the object unchanged when either side
 * is null; otherwise it builds a new value from ScaledSum. Sums of two lengths, Distance and
 * Middle are formed in 64 bits, so adding two 32-bit counts cannot overflow before the result is
 * narrowed.
 */
#include "foundation/Meter.h"

#include "foundation/FixedPointScaling.h"
#include "foundation/ProgrammingError.h"
#include "platform/SysUtils.h"

namespace orvik {

namespace {

bool IsNullOperand(const TMeter& value) { return value.IsNull(); }
bool IsNullOperand(int32_t value) { return IsNullInt(value); }
bool IsNullOperand(double value) { return IsNullFloat(value); }

// A sum or difference as a new value of the object's class (with that class's
// type code); a null object or operand gives a copy of the object.
template <class TResult, class TOperand>
TResult Combined(const TResult& self, const TOperand& operand, bool subtract) {
    // TResult(int32_t) takes the class's default type code, so a TDepth sum comes back with the
    // depth code whatever the operand is. An int32_t or double operand goes to
    // TFixFloat::ScaledSum; a TMeter operand goes to the overload below.
    if (self.IsNull() || IsNullOperand(operand)) return self;
    return TResult(self.ScaledSum(operand, subtract));
}

}  // namespace

// --- TMeter ---

TMeter::TMeter(int32_t scaledValue, uint32_t typeCode) : TFixFloat(kDecimals, scaledValue, typeCode) {}

TMeter::TMeter(double metres, uint32_t typeCode) : TFixFloat(kDecimals, metres, typeCode) {}

// One millimetre is 100 units of five decimals: 150000 (1.5 m) gives 1500. The integer division
// cuts toward zero.
int32_t TMeter::ToMillimetres() const { return IsNull() ? NullInt : Value / 100; }

void TMeter::SetMillimetres(int32_t millimetres) {
    // The product is formed in 64 bits, so a large count does not overflow before ToScaledValue
    // sees it. A null count gives null.
    Value = IsNullInt(millimetres) ? NullInt : ToScaledValue(int64_t{millimetres} * 100);
}

TMeter& TMeter::operator=(double metres) {
    SetDouble(metres);
    return *this;
}

TMeter& TMeter::operator=(const UnicodeString& text) {
    FromText(text);
    return *this;
}

// Only the type code and value are copied and Decimals stays five, which is why another precision
// is refused rather than rescaled.
void TMeter::Assign(const TFixFloat& source) {
    if (source.Decimals != kDecimals)
        throw EProgrammingError("a metre or depth value takes only a value of five decimals");
    TypeCode = source.TypeCode;
    Value = source.Value;
}

int32_t TMeter::ScaledSum(const TMeter& other, bool subtract) const {
    // A null other gives null here, though Combined returns early for that case before this is
    // reached.
    if (other.IsNull()) return NullInt;
    return ToScaledValue(subtract ? int64_t{Value} - other.Value : int64_t{Value} + other.Value);
}

TMeter TMeter::operator+(const TMeter& other) const { return Combined(*this, other, false); }

TMeter TMeter::operator-(const TMeter& other) const { return Combined(*this, other, true); }

TMeter TMeter::operator+(int32_t metres) const { return Combined(*this, metres, false); }

TMeter TMeter::operator-(int32_t metres) const { return Combined(*this, metres, true); }

TMeter TMeter::operator+(double metres) const { return Combined(*this, metres, false); }

TMeter TMeter::operator-(double metres) const { return Combined(*this, metres, true); }

TMeter TMeter::Parse(const UnicodeString& text, const TMeter& defaultMeter, int mode) {
    // The result keeps the type code the parse returned, not necessarily the metre code.
    const TFixFloat parsed = TFixFloat::Parse(text, defaultMeter, mode);
    return TMeter(parsed.Value, parsed.TypeCode);
}

TMeter TMeter::Parse(const UnicodeString& text, int32_t defaultScaledValue, int mode) {
    return Parse(text, TMeter(defaultScaledValue), mode);
}

TMeter TMeter::Distance(const TMeter& a, const TMeter& b) {
    if (a.IsNull() || b.IsNull()) return TMeter();
    // The result is b minus a, so it is negative when b lies before a: a = 1.0 m (100000) and b =
    // 2.5 m (250000) give 150000, which is 1.5 m.
    return TMeter(ToScaledValue(int64_t{b.Value} - a.Value));
}

// --- TDepth ---

TDepth::TDepth(int32_t scaledValue) : TMeter(scaledValue, kTypeCode) {}

TDepth::TDepth(double metres) : TMeter(metres, kTypeCode) {}

TDepth::TDepth(const UnicodeString& text) : TMeter(NullInt, kTypeCode) { FromText(text); }

UnicodeString TDepth::ToText() const {
    if (IsNull()) return {};
    const int32_t integerPart = IntegerPart();
    // The sign comes from Value, and the integer part is printed as its magnitude. The magnitude
    // is taken in 64 bits, so the least int32_t negates without overflow. A depth between 0 and -1
    // therefore still shows its minus.
    UnicodeString text = Value < 0 ? u"-" : u"";
    text += IntToStr(integerPart < 0 ? -int64_t{integerPart} : integerPart);
    // Dividing the five-decimal fraction by 1000 keeps two digits and cuts the rest: 34567 gives
    // 34. A result under 10 gets a leading zero, so 5 prints as .05.
    const int32_t hundredths = FractionPart() / 1000;
    return text + (hundredths < 10 ? u".0" : u".") + IntToStr(hundredths);
}

TDepth& TDepth::operator=(double metres) {
    SetDouble(metres);
    return *this;
}

TDepth TDepth::operator+(const TMeter& other) const { return Combined(*this, other, false); }

TDepth TDepth::operator-(const TMeter& other) const { return Combined(*this, other, true); }

TDepth TDepth::operator+(int32_t metres) const { return Combined(*this, metres, false); }

TDepth TDepth::operator-(int32_t metres) const { return Combined(*this, metres, true); }

TDepth TDepth::operator+(double metres) const { return Combined(*this, metres, false); }

TDepth TDepth::operator-(double metres) const { return Combined(*this, metres, true); }

TDepth TDepth::Middle(const TDepth& a, const TDepth& b) {
    if (a.IsNull() || b.IsNull()) return TDepth();
    // The 64-bit sum cannot overflow. Halving cuts toward zero, so scaled values 1 and 2 give 1.
    return TDepth(static_cast<int32_t>((int64_t{a.Value} + b.Value) / 2));
}

TDepth TDepth::FromMetres(int32_t metres) {
    TDepth depth;
    depth.SetInt(metres);
    return depth;
}

TDepth TDepth::Parse(const UnicodeString& text, const TDepth& defaultDepth, int mode) {
    const TFixFloat parsed = TFixFloat::Parse(text, defaultDepth, mode);
    // The depth is constructed with the depth code, then given the code the parse returned.
    TDepth depth(parsed.Value);
    depth.TypeCode = parsed.TypeCode;
    return depth;
}

TDepth TDepth::Parse(const UnicodeString& text, int32_t defaultScaledValue, int mode) {
    return Parse(text, TDepth(defaultScaledValue), mode);
}

}  // namespace orvik
