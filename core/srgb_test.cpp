/*
 * Checks the two lookup conversions against each other, at known points and for order.
 */
#include "core/srgb.h"

#include <gtest/gtest.h>

namespace tessark {
namespace {

TEST(Srgb, EncodingTheDecodedValueGivesItBack) {
  for (unsigned v = 0; v < 256; ++v) {
    EXPECT_EQ(EncodedOf(LinearOf(static_cast<std::uint8_t>(v))), v) << v;
  }
}

TEST(Srgb, TheCurveKeepsItsEndsAndDarkensTheMiddle) {
  EXPECT_EQ(LinearOf(0), 0);
  EXPECT_EQ(LinearOf(255), kLinearMax);
  EXPECT_EQ(LinearOf(188), 32957);  // about half the light
  // The argument is 32767, just above the halfway point between 187 and 188, near 32761.
  EXPECT_EQ(EncodedOf(kLinearMax / 2), 188);
  EXPECT_EQ(EncodedOf(0), 0);
  EXPECT_EQ(EncodedOf(kLinearMax), 255);
  // Monotonic over every linear value.
  for (std::uint32_t l = 1; l <= kLinearMax; ++l) {
    // An assertion, so that a broken table stops at its first bad pair.
    ASSERT_LE(EncodedOf(static_cast<std::uint16_t>(l - 1)),
              EncodedOf(static_cast<std::uint16_t>(l)));
  }
}

}  // namespace
}  // namespace tessark
