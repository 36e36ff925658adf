#include "foundation/NullValues.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace orvik;

TEST(NullValues, MarkersAreExactValues) {
    EXPECT_TRUE(IsNullInt(-2147483640));
    EXPECT_FALSE(IsNullInt(std::numeric_limits<int32_t>::min()));
    EXPECT_TRUE(IsNullInt64(-9223372036854775800LL));
    EXPECT_FALSE(IsNullInt64(std::numeric_limits<int64_t>::min()));
    EXPECT_EQ(std::bit_cast<uint64_t>(NullFloat), 0x003CC359E067A349ULL);
    EXPECT_TRUE(IsNullFloat(1.6e-307));
    // The next double above the marker already fails, so the float null test is an exact compare
    // with no tolerance.
    EXPECT_FALSE(IsNullFloat(std::nextafter(NullFloat, 1.0)));
    EXPECT_FALSE(IsNullFloat(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(IsZeroFloat(-0.0));
    EXPECT_EQ(ZeroFloat(), 0.0);
}

TEST(NullValues, ToDotDecimalChangesOnlyTheFirstSeparator) {
    detail::SetDecimalSeparatorForTest(u',');
    EXPECT_EQ(ToDotDecimal(u"1,5,3"), u"1.5,3");
    EXPECT_EQ(ToDotDecimal(u"1.5"), u"1.5");
    detail::SetDecimalSeparatorForTest(u'.');
    EXPECT_EQ(ToDotDecimal(u"1,5"), u"1,5");
    EXPECT_EQ(ToDotDecimal(u""), u"");
}

TEST(NullValues, SeparatorFallsBackToDotWithoutALocale) {
    setenv("LC_ALL", "xx_NOT.A-LOCALE", 1);
    InitDecimalSeparator();
    EXPECT_EQ(GetDecimalSeparator(), u'.');
    unsetenv("LC_ALL");
    // Runs InitDecimalSeparator again once LC_ALL is removed, so later tests do not run with the
    // separator read under the bogus locale.
    InitDecimalSeparator();
}
