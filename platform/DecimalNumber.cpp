#include "platform/DecimalNumber.h"

#include <charconv>
#include <cmath>
#include <system_error>

TDecimalNumber TDecimalNumber::FromDouble(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    // The form is [-]d[.ddd]e±xx.
    TDecimalNumber number;
    const char* p = text;
    if (*p == '-') {
        number.negative_ = true;
        ++p;
    }
    int exponent = 0;
    for (; p < result.ptr && *p != 'e'; ++p)
        if (*p != '.') number.digits_ += *p;
    if (p < result.ptr) std::from_chars(p + (p[1] == '+' ? 2 : 1), result.ptr, exponent);
    number.point_ = exponent + 1;
    number.Normalise();
    return number;
}

void TDecimalNumber::Normalise() {
    const size_t last = digits_.find_last_not_of('0');
    digits_.erase(last == std::string::npos ? 0 : last + 1);
    const size_t first = digits_.find_first_not_of('0');
    if (first == std::string::npos) {
        digits_.clear();
    } else {
        digits_.erase(0, first);
        point_ -= static_cast<int>(first);
    }
    if (digits_.empty()) {
        negative_ = false;
        point_ = 0;
    }
}

void TDecimalNumber::RoundToDecimals(int decimals, TRounding rounding) {
    // In 64 bits, as a caller's count may lie anywhere in the int range. A
    // unit this far above the leading digit rounds every double to zero or to
    // one unit beyond the double range alike, so the count can be bounded.
    constexpr long long kFarAbove = -100000;
    long long keep = static_cast<long long>(point_) + decimals;
    if (keep < kFarAbove) keep = kFarAbove;
    if (keep > static_cast<long long>(digits_.size())) return;
    RoundKeeping(static_cast<int>(keep), rounding);
}

void TDecimalNumber::RoundToSignificant(int count, TRounding rounding) { RoundKeeping(count, rounding); }

// Keeps the first `keep` digits of the digit string; a negative keep means
// the kept unit lies above the leading digit.
void TDecimalNumber::RoundKeeping(int keep, TRounding rounding) {
    const int length = static_cast<int>(digits_.size());
    if (digits_.empty() || keep >= length) return;
    const char firstDropped = keep >= 0 ? digits_[static_cast<size_t>(keep)] : '0';
    bool up = false;  // away from zero; the dropped part is never zero here
    switch (rounding) {
        case TRounding::HalfAwayFromZero: up = firstDropped >= '5'; break;
        case TRounding::Floor: up = negative_; break;
        case TRounding::Ceil: up = !negative_; break;
        case TRounding::TowardZero: up = false; break;
    }
    if (keep <= 0) {  // every digit goes; a round-up leaves one unit of the kept place
        digits_.clear();
        if (up) {
            digits_ = "1";
            point_ = point_ - keep + 1;
        }
        Normalise();
        return;
    }
    digits_.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits_[static_cast<size_t>(i)] == '9') digits_[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++digits_[static_cast<size_t>(i)];
        } else {
            digits_.insert(digits_.begin(), '1');
            ++point_;
        }
    }
    Normalise();
}

double TDecimalNumber::ToDouble() const {
    if (digits_.empty()) return 0.0;
    std::string text = negative_ ? "-0." : "0.";
    text += digits_;
    text += 'e';
    text += std::to_string(point_);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; too large is infinite, too small zero.
        value = point_ > 0 ? HUGE_VAL : 0.0;
        if (negative_) value = -value;
    }
    return value;
}

char TDecimalNumber::DigitAt(int power) const {
    // Digit i (0-based) stands at the power point_ - 1 - i.
    const int index = point_ - 1 - power;
    if (index < 0 || index >= static_cast<int>(digits_.size())) return '0';
    return digits_[static_cast<size_t>(index)];
}
