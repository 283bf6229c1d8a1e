#include "core/palette.h"

#include <gtest/gtest.h>

namespace tessark {
namespace {

TEST(Palette, EveryEntryIsItsOwnNearest) {
  for (const ColorDepth depth : {ColorDepth::k16, ColorDepth::k256}) {
    const Palette palette(depth);
    EXPECT_EQ(palette.entries().size(), depth == ColorDepth::k16 ? 16u : 240u);
    for (const CellColor& e : palette.entries()) {
      EXPECT_EQ(palette.Nearest(e.rgb), e) << int{e.index};
    }
  }
}

TEST(Palette, TwentyFourBitsShowEveryColourAsItIs) {
  const Palette palette(ColorDepth::k24Bit);
  EXPECT_TRUE(palette.entries().empty());
  EXPECT_EQ(palette.Nearest({1, 2, 3}).rgb, (RgbColor{1, 2, 3}));
}

TEST(Palette, TheNearestEntryIsTheOneThatLooksNearest) {
  const Palette basic(ColorDepth::k16);
  EXPECT_EQ(basic.Nearest({250, 10, 10}).index, 9);    // bright red
  EXPECT_EQ(basic.Nearest({180, 20, 20}).index, 1);    // red
  EXPECT_EQ(basic.Nearest({120, 120, 125}).index, 8);  // grey
  EXPECT_EQ(basic.Black().index, 0);
  EXPECT_EQ(basic.White().index, 15);
  // By RGB distance these are nearest black (104 against 116 from grey
  // 127; 85 against 137 from red 205); to the eye they are a dark grey and
  // a brown.
  EXPECT_EQ(basic.Nearest({60, 60, 60}).index, 8);
  EXPECT_EQ(basic.Nearest({70, 40, 20}).index, 1);
  const Palette cube(ColorDepth::k256);
  EXPECT_EQ(cube.Nearest({255, 135, 0}).index, 208);    // orange on the cube
  EXPECT_EQ(cube.Nearest({128, 128, 128}).index, 244);  // grey 128 of the greys
  EXPECT_EQ(cube.Black().index, 16);
  EXPECT_EQ(cube.White().index, 231);
}

}  // namespace
}  // namespace tessark
