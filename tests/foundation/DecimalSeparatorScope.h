#pragma once
// Sets the process's DecimalSeparator for one test and restores it after.

#include "foundation/NullValues.h"

class DecimalSeparatorScope {
public:
    explicit DecimalSeparatorScope(char16_t separator) : saved_(orvik::GetDecimalSeparator()) {
        orvik::detail::SetDecimalSeparatorForTest(separator);
    }
    ~DecimalSeparatorScope() { orvik::detail::SetDecimalSeparatorForTest(saved_); }
    DecimalSeparatorScope(const DecimalSeparatorScope&) = delete;
    DecimalSeparatorScope& operator=(const DecimalSeparatorScope&) = delete;

private:
    char16_t saved_;
};
