/*
 * Converts between the run-time library's day count and calendar parts by way of days since 1970,
 * counting in whole 400-year eras of the proleptic Gregorian calendar so that negative years work
 * the same way. Formatting scans the pattern for runs of one letter and replaces each run with a
 * zero-padded field.
 */
#include "platform/DateTime.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int64_t kMillisecondsPerDay = 86400000;
// Days from 1899-12-30 to 1970-01-01.
constexpr int64_t kUnixEpochDay = 25569;
// About two million years either way: beyond it, and for NaN, there is no date.
constexpr double kLargestDay = 1e9;

struct TDateParts {
    int64_t year;
    int month, day, hour, minute, second, millisecond;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so that a leap day falls at the end of the counted year;
    // January and February belong to the year before.
    y -= m <= 2;
    // Floor division for negative years, so that era -1 covers the years -400 to -1.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, TDateParts& parts) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    parts.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    parts.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    parts.year = yoe + era * 400 + (parts.month <= 2);
}

// The date of the whole days, the time of the fraction (taken without sign).
TDateParts Decode(TDateTime value) {
    int64_t day = static_cast<int64_t>(std::trunc(value));
    // The fraction is taken without sign: -1.25 gives day -1 at 06:00, which is how EncodeDateTime
    // writes a time on a day before 1899-12-30.
    int64_t time = std::llround(std::fabs(value - std::trunc(value)) * kMillisecondsPerDay);
    // Rounding can reach a whole day: 0.9999999999 rounds to 86400000 ms, which becomes 00:00 of
    // the next day, moving away from zero for negative values.
    if (time >= kMillisecondsPerDay) {
        time -= kMillisecondsPerDay;
        day += value < 0 ? -1 : 1;
    }
    TDateParts parts{};
    CivilFromDays(day - kUnixEpochDay, parts);
    parts.hour = static_cast<int>(time / 3600000);
    parts.minute = static_cast<int>(time / 60000 % 60);
    parts.second = static_cast<int>(time / 1000 % 60);
    parts.millisecond = static_cast<int>(time % 1000);
    return parts;
}

UnicodeString Number(int64_t value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", digits, static_cast<long long>(value));
    return UnicodeString::FromAscii(text);
}

char16_t Lower(char16_t ch) { return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch; }

// Length of the run of the same letter starting at i.
int RunLength(const UnicodeString& format, int i) {
    // The format is indexed from 1, so the bound i + n <= Length keeps each read inside the text.
    int n = 1;
    while (i + n <= format.Length() && Lower(format[i + n]) == Lower(format[i])) ++n;
    return n;
}

}  // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const double days = static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDay);
    const double time = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMillisecondsPerDay;
    // Subtracts the time on negative days so that Decode, which reads the fraction without sign,
    // gets it back: 1899-12-29 12:00 is -1.5.
    return days + (days < 0 ? -time : time);
}

UnicodeString FormatDateTime(const UnicodeString& format, TDateTime value) {
    // The test is negated so that NaN, which fails every comparison, also gives the empty text.
    if (!(std::fabs(value) < kLargestDay)) return {};
    const TDateParts parts = Decode(value);
    UnicodeString text;
    bool afterHour = false;
    for (int i = 1; i <= format.Length();) {
        const char16_t ch = Lower(format[i]);
        const int run = RunLength(format, i);
        switch (ch) {
            case u'y': text += run <= 2 ? Number(parts.year % 100, 2) : Number(parts.year, 4); break;
            case u'm':
                // afterHour lasts from an h run to the next letter field; separators and quoted
                // text leave through continue below without clearing it, so "hh:mm" still gives
                // minutes.
                text += Number(afterHour ? parts.minute : parts.month, run >= 2 ? 2 : 1);
                afterHour = false;
                break;
            case u'd': text += Number(parts.day, run >= 2 ? 2 : 1); break;
            case u'h': text += Number(parts.hour, run >= 2 ? 2 : 1); break;
            case u'n': text += Number(parts.minute, run >= 2 ? 2 : 1); break;
            case u's': text += Number(parts.second, run >= 2 ? 2 : 1); break;
            case u'z': text += Number(parts.millisecond, run >= 3 ? 3 : 1); break;
            case u'"':
            case u'\'': {
                int j = i + 1;
                while (j <= format.Length() && format[j] != format[i]) text += format[j++];
                // Skips the closing quote; an unclosed quote copies the rest of the pattern.
                i = j + 1;
                continue;
            }
            default:
                text += format[i];
                i += 1;
                continue;
        }
        if (ch == u'h')
            afterHour = true;
        else if (ch != u'm')
            afterHour = false;
        i += run;
    }
    return text;
}
