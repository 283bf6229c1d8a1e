#include "core/shade_light.h"

#include <gtest/gtest.h>

#include "core/srgb.h"

namespace tessark {
namespace {

TEST(LightOfShade, IsTheMeanLightOfTheDrawnPattern) {
  // The figures are those of bench/legibility.py, which draws the same
  // glyphs: the mean linear light of the cell drawn in the two colours.
  constexpr RgbColor kWhite{255, 255, 255}, kBlack{0, 0, 0}, kRed{255, 0, 0},
      kBlue{92, 92, 255};
  struct Case {
    int shade;
    RgbColor ink, paper;
    ShadeLight light;
  };
  const Case cases[] = {
      {0, kWhite, kBlack, {0.1132f, 0.1132f, 0.1132f}},
      {1, kWhite, kBlack, {0.2756f, 0.2756f, 0.2756f}},
      {2, kWhite, kBlack, {0.6661f, 0.6661f, 0.6661f}},
      // The other way round: not one less the above, for the blend is in
      // encoded values and the anti-aliased edges are lighter than linear.
      {0, kBlack, kWhite, {0.7658f, 0.7658f, 0.7658f}},
      {1, kBlack, kWhite, {0.3491f, 0.3491f, 0.3491f}},
      {2, kBlack, kWhite, {0.1634f, 0.1634f, 0.1634f}},
      {1, kRed, kBlue, {0.4331f, 0.0403f, 0.3491f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shade);
    const ShadeLight light = LightOfShade(c.shade, c.ink, c.paper);
    // The terminal rounds each blend to a whole encoded value; the measure
    // does not.
    EXPECT_NEAR(light.red, c.light.red, 0.002);
    EXPECT_NEAR(light.green, c.light.green, 0.002);
    EXPECT_NEAR(light.blue, c.light.blue, 0.002);
  }
}

TEST(InkOfShade, IsTheFontsNotTheNamedShare) {
  // DejaVu Sans Mono's shades as scripts/measure_glyphs.py measured them:
  // the light shade inks less than the quarter it is named for.
  EXPECT_NEAR(InkOfShade(0), 0.170, 0.001);
  EXPECT_NEAR(InkOfShade(1), 0.463, 0.001);
  EXPECT_NEAR(InkOfShade(2), 0.756, 0.001);
}

TEST(LightOfShade, OfOneColourIsThatColour) {
  for (int shade = 0; shade < 3; ++shade) {
    const ShadeLight light = LightOfShade(shade, {128, 40, 200}, {128, 40, 200});
    EXPECT_FLOAT_EQ(light.red, LinearOf(128) / static_cast<float>(kLinearMax));
    EXPECT_FLOAT_EQ(light.green, LinearOf(40) / static_cast<float>(kLinearMax));
    EXPECT_FLOAT_EQ(light.blue, LinearOf(200) / static_cast<float>(kLinearMax));
  }
}

}  // namespace
}  // namespace tessark
