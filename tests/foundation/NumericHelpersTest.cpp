/*
 * Tests integer and floating powers, linear interpolation and line-break escaping. IntPower wraps
 * on 32-bit overflow, while IntPowerChecked throws a runtime_error reading overflow. Both
 * interpolators return a null marker when the two x values coincide. The line-break helpers map
 * every break to an escaped n, double backslashes, and stop at the first NUL.
 */
#include "foundation/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "foundation/LineBreaks.h"
#include "foundation/NullValues.h"

using namespace orvik;

TEST(PowerInt, Cases) {
    // Zero to the power zero is 1, and zero to a negative power is 0, not infinity. INT32_MIN,
    // whose negation does not fit in int32, still gives 0 for base 2 and 1 for bases 1 and -1.
    EXPECT_EQ(PowerInt(0.0, 0), 1.0);
    EXPECT_EQ(PowerInt(0.0, -2), 0.0);
    EXPECT_EQ(PowerInt(2.0, -2), 0.25);
    EXPECT_EQ(PowerInt(2.0, 10), 1024.0);
    EXPECT_EQ(PowerInt(-3.0, 3), -27.0);
    EXPECT_EQ(PowerInt(5.0, 0), 1.0);
    EXPECT_EQ(PowerInt(HUGE_VAL, -1), 0.0);
    EXPECT_EQ(PowerInt(2.0, INT32_MIN), 0.0);
    EXPECT_EQ(PowerInt(1.0, INT32_MIN), 1.0);
    EXPECT_EQ(PowerInt(-1.0, INT32_MIN), 1.0);  // an even exponent
}

TEST(IntPower, WrapsAround) {
    EXPECT_EQ(IntPower(10, 0), 1);
    EXPECT_EQ(IntPower(10, 8), 100000000);
    // A negative exponent gives 0 and 2^32 wraps to 0. 3^21 = 10460353203 keeps only its low 32
    // bits.
    EXPECT_EQ(IntPower(2, -1), 0);
    EXPECT_EQ(IntPower(2, 32), 0);
    EXPECT_EQ(IntPower(-2, 3), -8);
    EXPECT_EQ(IntPower(3, 21), static_cast<int32_t>(10460353203ull & 0xFFFFFFFFull));
}

TEST(IntPowerChecked, ThrowsExactlyOutsideTheRange) {
    EXPECT_EQ(IntPowerChecked(7, 1), 7);
    EXPECT_EQ(IntPowerChecked(2, 30), 1073741824);
    // -2^31 is exactly INT32_MIN and is accepted, while 2^31 is one past INT32_MAX and throws.
    // 46340^2 fits, but 46341^2 = 2147488281 and 1291^3 = 2151685171 do not.
    EXPECT_EQ(IntPowerChecked(-2, 31), INT32_MIN);
    EXPECT_EQ(IntPowerChecked(0, -5), 0);
    EXPECT_EQ(IntPowerChecked(46340, 2), 2147395600);
    EXPECT_EQ(IntPowerChecked(1, INT32_MAX), 1);
    EXPECT_EQ(IntPowerChecked(-1, INT32_MAX), -1);
    // Each pair lies just outside the int32 range; a normal return counts as a failure.
    for (auto [base, exponent] : {std::pair{2, 31}, {46341, 2}, {-2, 32}, {10, 10}, {1291, 3}}) {
        try {
            IntPowerChecked(base, exponent);
            ADD_FAILURE() << base << "^" << exponent;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "overflow");
        }
    }
}

TEST(Interpolate, DoublesAndIntegers) {
    EXPECT_EQ(Interpolate(0, 0, 10, 100, 2.5), 25.0);
    EXPECT_EQ(Interpolate(0, 0, 10, 100, 20), 200.0);
    // The two x values are equal, so no line exists and the double marker is returned.
    EXPECT_EQ(Interpolate(1, 0, 1, 100, 2), NullFloat);
    EXPECT_EQ(InterpolateInt(0, 0, 10, 100, 3), 30);
    EXPECT_EQ(InterpolateInt(0, 0, 3, 10, 1), 3);
    EXPECT_EQ(InterpolateInt(0, 0, 3, -10, 1), -3);
    EXPECT_EQ(InterpolateInt(4, 1, 4, 9, 4), NullInt);
    // Differences beyond 32 bits stay exact; a result beyond them has no value.
    EXPECT_EQ(InterpolateInt(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0), 0);
    // At x 2 the line through (0,0) and (1,INT32_MAX) reaches twice INT32_MAX, so NullInt comes
    // back instead of a wrapped value.
    EXPECT_EQ(InterpolateInt(0, 0, 1, INT32_MAX, 2), NullInt);
}

TEST(LineBreaks, EscapeAndUnescape) {
    struct Case {
        const char16_t* text;
        const char16_t* escaped;
    } cases[] = {
        {u"one\r\ntwo", u"one\\ntwo"}, {u"a\rb", u"a\\nb"}, {u"a\nb", u"a\\nb"},      {u"a\n\rb", u"a\\n\\nb"},
        {u"a\\b", u"a\\\\b"},          {u"", u""},          {u"\r\n\r\n", u"\\n\\n"},
    };
    // CR LF, a lone CR and a lone LF each become one escaped n, while LF followed by CR counts as
    // two breaks.
    for (const Case& c : cases) EXPECT_EQ(EscapeLineBreaks(c.text), c.escaped) << UnicodeString(c.text);
    EXPECT_EQ(UnescapeLineBreaks(u"one\\ntwo\\\\x"), u"one\r\ntwo\\x");
    // Only an escaped n and a doubled backslash are decoded; other escapes and a trailing lone
    // backslash stay as written.
    EXPECT_EQ(UnescapeLineBreaks(u"a\\tb"), u"a\\tb");
    EXPECT_EQ(UnescapeLineBreaks(u"end\\"), u"end\\");
    EXPECT_EQ(UnescapeLineBreaks(u"plain text"), u"plain text");
    // Round trip: every line break comes back as CR LF.
    for (const char16_t* text : {u"a\rb\nc\r\nd\\n\\", u"\\\\\r", u"x\n\n\r\r\ny"}) {
        UnicodeString expected;
        const UnicodeString source(text);
        // Builds the expectation with 1-based indices, mapping each CR, LF or CR LF to CR LF and
        // skipping an LF that follows a CR.
        for (int i = 1; i <= source.Length(); ++i) {
            if (source[i] == u'\n' && i > 1 && source[i - 1] == u'\r') continue;
            expected += source[i] == u'\r' || source[i] == u'\n' ? UnicodeString(u"\r\n") : UnicodeString(source[i]);
        }
        EXPECT_EQ(UnescapeLineBreaks(EscapeLineBreaks(source)), expected);
    }
}

TEST(LineBreaks, StopAtNulAndRemove) {
    const UnicodeString withNul(u"a\r\0b\n", 5);
    // The NUL ends the text, so the b and the LF behind it are dropped.
    EXPECT_EQ(EscapeLineBreaks(withNul), u"a\\n");
    EXPECT_EQ(UnescapeLineBreaks(UnicodeString(u"a\\n\0\\n", 6)), u"a\r\n");
    EXPECT_EQ(RemoveLineBreaks(u"one\r\ntwo"), u"onetwo");
    EXPECT_EQ(RemoveLineBreaks(u"plain"), u"plain");
    // The cut at the first NUL holds whether or not anything is dropped.
    const struct {
        const char* Name;
        UnicodeString Text;
    } cutAtNul[] = {
        {"breaks on both sides", withNul},
        {"no break at all", UnicodeString(u"a\0b", 3)},
        {"a break only behind", UnicodeString(u"a\0b\n", 4)},
        {"a break only before", UnicodeString(u"\na\0b", 4)},
    };
    // Each case keeps only the a before the NUL, whether the text has breaks before it, behind it,
    // or none.
    for (const auto& c : cutAtNul) EXPECT_EQ(RemoveLineBreaks(c.Text), u"a") << c.Name;
}
