/*
 * Checks the weighted sum and the sixteen-step level against a fixed table, then the level against
 * the two-division formula over a grid of colours and against g / 16 for the 256 greys.
 */
#include "core/brightness.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tessark {
namespace {

// The sum is kept beside the level so that boundary colours can be told exactly: {0, 4, 124} gives
// 59 * 4 + 11 * 124 = 1600, the first sum of level 1.
struct LevelCase {
  RgbColor color;
  int sum;
  int level;
  char character;
};

// The brightness table: primaries, greys, and both sides of every boundary
// that matters (level 0/1 at sum 1600, 14/15 at 24000).
const LevelCase kLevels[] = {
    {{0, 0, 0}, 0, 0, '#'},
    {{0, 0, 255}, 2805, 1, 'M'},
    {{255, 0, 0}, 7650, 4, 'X'},
    {{255, 0, 255}, 10455, 6, '%'},
    {{0, 255, 0}, 15045, 9, ';'},
    {{0, 255, 255}, 17850, 11, '='},
    {{255, 255, 0}, 22695, 14, '.'},
    {{255, 255, 255}, 25500, 15, ' '},
    {{15, 15, 15}, 1500, 0, '#'},
    {{16, 16, 16}, 1600, 1, 'M'},
    {{127, 127, 127}, 12700, 7, '+'},
    {{128, 128, 128}, 12800, 8, '/'},
    {{239, 239, 239}, 23900, 14, '.'},
    {{240, 240, 240}, 24000, 15, ' '},
    {{0, 1, 140}, 1599, 0, '#'},
    {{0, 4, 124}, 1600, 1, 'M'},
    {{209, 255, 244}, 23999, 14, '.'},
    {{205, 255, 255}, 24000, 15, ' '},
};

TEST(BrightnessLevel, MatchesTheTable) {
  for (const LevelCase& c : kLevels) {
    // Widened to int, since a stream would print 8-bit channels as characters.
    SCOPED_TRACE(testing::Message()
                 << int{c.color.red} << "," << int{c.color.green} << "," << int{c.color.blue});
    EXPECT_EQ(WeightedSum(c.color), static_cast<unsigned>(c.sum));
    EXPECT_EQ(BrightnessLevel(c.color), c.level);
    EXPECT_EQ(CharRamp[static_cast<std::size_t>(c.level)], c.character);
  }
}

TEST(BrightnessLevel, EqualsTwoTruncatingDivisionsForEveryColour) {
  // The steps of 3 and 5 both divide 255, so red and blue still reach 0 and 255.
  for (int r = 0; r < 256; r += 3) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; b += 5) {
        const RgbColor c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                         static_cast<std::uint8_t>(b)};
        const int expected = (30 * r + 59 * g + 11 * b) / 100 / 16;
        ASSERT_EQ(BrightnessLevel(c), expected) << r << "," << g << "," << b;
      }
    }
  }
}

// The weights add up to 100, so a grey g has the sum 100 * g, and dividing by 1600 leaves g / 16:
// 127 gives 7, 128 gives 8.
TEST(BrightnessLevel, GreyMapsToItsTopFourBits) {
  for (int g = 0; g < 256; ++g) {
    const auto v = static_cast<std::uint8_t>(g);
    EXPECT_EQ(BrightnessLevel({v, v, v}), g / 16) << g;
  }
}

}  // namespace
}  // namespace tessark
