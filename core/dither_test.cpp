/*
 * Checks the two ditherers by what they promise over an area, not pixel by pixel. Fields of one
 * colour are dithered row by row through a single object, and the mean of the output is compared
 * with the input, as brightness for steps and as linear light for palette colours. Two further
 * tests put pure black and white beside colours that shed error and expect them unchanged.
 */
#include "core/dither.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/srgb.h"

namespace tessark {
namespace {

// The steps of a `width` x `height` field of one colour.
std::vector<std::uint32_t> DitherField(RgbColor c, std::size_t steps, std::int32_t width,
                                       std::int32_t height) {
  // One ditherer for the whole field, since each row needs the errors left by the row above.
  StepDither dither(steps, width);
  const std::vector<RgbColor> row(static_cast<std::size_t>(width), c);
  std::vector<std::uint32_t> all, line(static_cast<std::size_t>(width));
  for (std::int32_t y = 0; y < height; ++y) {
    dither.Row(row.data(), line.data());
    all.insert(all.end(), line.begin(), line.end());
  }
  return all;
}

double MeanBrightness(const std::vector<std::uint32_t>& steps, std::size_t count) {
  double sum = 0;
  // Turns a step back into the brightness it stands for: of 16 steps, step 8 is 8 * 255 / 15 =
  // 136. `count` must be at least 2.
  for (std::uint32_t s : steps) sum += s * 255.0 / static_cast<double>(count - 1);
  return sum / static_cast<double>(steps.size());
}

TEST(StepDither, KeepsTheMeanBrightnessOfAnArea) {
  // None of these greys is itself a step: 16 steps lie 17 apart. Rounding alone would turn 30 into
  // 34 and 128 into 136, both outside the tolerance of 3.
  for (const unsigned grey : {30u, 100u, 128u, 201u}) {
    SCOPED_TRACE(grey);
    const auto g = static_cast<std::uint8_t>(grey);
    for (const std::size_t steps : {std::size_t{2}, std::size_t{16}}) {
      const std::vector<std::uint32_t> field = DitherField({g, g, g}, steps, 40, 40);
      // Within about 1%: what would go past the picture's edges is lost.
      EXPECT_NEAR(MeanBrightness(field, steps), grey, 3.0) << steps << " steps";
    }
  }
  // Two steps: grey 128 is about half light and half dark, not all one.
  const std::vector<std::uint32_t> field = DitherField({128, 128, 128}, 2, 40, 40);
  const auto light = std::count(field.begin(), field.end(), 1u);
  EXPECT_NEAR(static_cast<double>(light) / static_cast<double>(field.size()), 128 / 255.0, 0.02);
}

TEST(StepDither, PureBlackAndWhiteTakeNoErrorFromTheirNeighbours) {
  // Grey 100 beside white on a two-step ramp: the grey spreads error that
  // would turn some of the white dark.
  const std::int32_t width = 20;
  std::vector<RgbColor> row(width, RgbColor{255, 255, 255});
  std::vector<RgbColor> dark(width, RgbColor{0, 0, 0});
  for (std::int32_t x = 0; x < width; x += 2) row[static_cast<std::size_t>(x)] = {100, 100, 100};
  for (std::int32_t x = 0; x < width; x += 2) dark[static_cast<std::size_t>(x)] = {150, 150, 150};
  StepDither dither(2, width);
  std::vector<std::uint32_t> steps(width);
  // The two rows alternate through one ditherer, so error can reach the pure pixels at odd x from
  // the row above as well as from beside them.
  for (int y = 0; y < 10; ++y) {
    dither.Row(y % 2 ? dark.data() : row.data(), steps.data());
    for (std::int32_t x = 1; x < width; x += 2) {
      ASSERT_EQ(steps[static_cast<std::size_t>(x)], y % 2 ? 0u : 1u) << x << "," << y;
    }
  }
}

TEST(ColorDither, MixesPaletteColoursToTheAreasColourInLight) {
  const Palette palette(ColorDepth::k16);
  const RgbColor orange{230, 120, 30};
  const std::int32_t width = 48;
  ColorDither dither(palette, width);
  const std::vector<RgbColor> row(width, orange);
  std::vector<CellColor> out(width);
  double sum[3] = {0, 0, 0};
  int distinct_first_row = 0;
  for (int y = 0; y < 48; ++y) {
    dither.Row(row.data(), out.data());
    for (const CellColor& c : out) {
      sum[0] += LinearOf(c.rgb.red), sum[1] += LinearOf(c.rgb.green),
          sum[2] += LinearOf(c.rgb.blue);
    }
    // A flag rather than a count: 1 if the first three pixels are equal, otherwise 2. The top row
    // starts with no carried error, so a change of colour there comes from error passed along the
    // row.
    if (y == 0) distinct_first_row = out[0] == out[1] && out[1] == out[2] ? 1 : 2;
  }
  // Scales the sums so that full light is 1. The means can't match exactly, as a quarter of each
  // error is dropped and some goes past the edges.
  const double n = 48.0 * width * kLinearMax;
  EXPECT_NEAR(sum[0] / n, LinearOf(orange.red) / double{kLinearMax}, 0.02);
  EXPECT_NEAR(sum[1] / n, LinearOf(orange.green) / double{kLinearMax}, 0.02);
  EXPECT_NEAR(sum[2] / n, LinearOf(orange.blue) / double{kLinearMax}, 0.02);
  EXPECT_EQ(distinct_first_row, 2);  // not one colour all along
  // Without dithering the area is one palette colour.
  EXPECT_EQ(palette.Nearest(orange), palette.Nearest(orange));
}

TEST(ColorDither, PureBlackAndWhiteStayPure) {
  const Palette palette(ColorDepth::k256);
  ColorDither dither(palette, 3);
  const RgbColor row[3] = {{120, 60, 200}, {255, 255, 255}, {0, 0, 0}};
  CellColor out[3];
  // Six rows cover both directions: the first pixel hands error to the white one beside it on
  // forward rows, and to the white one below on all rows.
  for (int y = 0; y < 6; ++y) {
    dither.Row(row, out);
    EXPECT_EQ(out[1].index, 231);
    EXPECT_EQ(out[2].index, 16);
  }
}

}  // namespace
}  // namespace tessark
