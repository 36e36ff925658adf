#pragma once
// The run-time library's date-time value and its format-string formatter.

#include <cstdint>

#include "platform/UnicodeString.h"

// Days since 1899-12-30 00:00; the fraction is the time of day.
using TDateTime = double;

TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);

// Formats a date-time by a plain pattern: yyyy (year, four digits), yy (two
// digits), m and mm (month), d and dd (day), h and hh (hour, 24-hour clock),
// n and nn (minute; m and mm right after an hour also mean minutes), s and ss
// (second), z and zzz (millisecond), "/" and ":" as the date and time
// separators, text in double or single quotes and any other character copied.
// Letters are not case-sensitive. A time rounds to the nearest millisecond.
// NaN, the infinities and days beyond 1e9 either way give the empty text.
UnicodeString FormatDateTime(const UnicodeString& format, TDateTime value);
