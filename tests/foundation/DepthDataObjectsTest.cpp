/*
 * Tests depth-keyed data objects. A new object has a null depth, a range object also has a null
 * end depth, and the data is empty text or 0. The expectations show that a depth stores
 * hundred-thousandths, so TDepth(200000) equals 2.0. Objects order and compare by depth, and a
 * null depth sorts below every depth, including another null.
 */
#include "foundation/DepthDataObjects.h"

#include <gtest/gtest.h>

#include "foundation/NullValues.h"

using namespace orvik;

namespace {

// Builds a T at the given depth, and sets an end depth only for range types; a missing end stays
// NullInt, which is the null depth.
template <class T>
T At(int32_t start, int32_t end = NullInt) {
    T object;
    object.Depth = TDepth(start);
    if constexpr (std::is_base_of_v<TBasicRangeDepthDataObject, T>) object.EndDepth = TDepth(end);
    return object;
}

}  // namespace

TEST(DepthDataObjects, NewObjects) {
    EXPECT_TRUE(TDepthTextObject().Depth.IsNull());
    EXPECT_EQ(TDepthTextObject().Depth.TypeCode, 0x11202u);
    EXPECT_EQ(TDepthTextObject().Data, u"");
    EXPECT_EQ(TDepthIntObject().Data, 0);
    EXPECT_TRUE(TBasicDepthDataObject().Depth.IsNull());
    const TRangeDepthTextObject range;
    EXPECT_TRUE(range.Depth.IsNull() && range.EndDepth.IsNull());
    EXPECT_EQ(range.Data, u"");
    EXPECT_EQ(TRangeDepthIntObject().Data, 0);
    EXPECT_TRUE(TBasicRangeDepthDataObject().EndDepth.IsNull());
}

// An int is compared with the stored count (two == 200000, not 2), while a double is compared with
// the depth in whole units after rounding to five decimals.
TEST(DepthDataObjects, OrderAndEquality) {
    const auto two = At<TDepthIntObject>(200000);
    const auto justBelow = At<TDepthTextObject>(200001);
    const auto none = At<TDepthIntObject>(NullInt);
    EXPECT_TRUE(two < justBelow);
    EXPECT_FALSE(justBelow < two);
    EXPECT_TRUE(none < two);
    EXPECT_TRUE(none < none);
    EXPECT_FALSE(two < none);
    EXPECT_TRUE(two == 2.0);
    EXPECT_TRUE(two == 2.000004);  // rounded to hundred-thousandths
    EXPECT_TRUE(two == 1.999995);  // half away from zero
    EXPECT_FALSE(two == 2.000006);
    EXPECT_TRUE(two == 200000);
    EXPECT_FALSE(two == 2);
    EXPECT_TRUE(two < 3);
    EXPECT_FALSE(two < 2);
    EXPECT_TRUE(two < 2.5);
    EXPECT_FALSE(two < NullFloat);
    EXPECT_FALSE(two < NullInt);
    EXPECT_TRUE(none < 1);
    EXPECT_TRUE(none < 1.0);
    EXPECT_TRUE(none == NullFloat);
    EXPECT_FALSE(two == NullFloat);
    EXPECT_TRUE(none == NullInt);
    EXPECT_FALSE(none == 1e12);  // a null depth matches no number, however large
    EXPECT_TRUE(none == At<TDepthTextObject>(NullInt));
    EXPECT_TRUE(two == At<TDepthTextObject>(200000));
}

// Equality needs both the start and the end to match, but < looks only at the start, so a and b
// are neither equal nor ordered, and (4, 9) sorts before (5, 1).
TEST(DepthDataObjects, Ranges) {
    const auto a = At<TRangeDepthIntObject>(100000, 200000);
    const auto b = At<TRangeDepthIntObject>(100000, 300000);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a == At<TRangeDepthIntObject>(100000, 200000));
    EXPECT_TRUE(At<TRangeDepthTextObject>(NullInt) < At<TRangeDepthTextObject>(5));
    EXPECT_TRUE(At<TRangeDepthTextObject>(4, 9) < At<TRangeDepthTextObject>(5, 1));
}
