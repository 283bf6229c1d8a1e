/*
 * Checks the split of a packed colour on worked values: in 0x001E140A the lowest byte, 0x0A, is
 * red 10, and 0x1E is blue 30.
 */
#include "core/raster.h"

#include <gtest/gtest.h>

namespace tessark {
namespace {

TEST(ColorFromColorref, SplitsLowByteFirstAndIgnoresTheTopByte) {
  EXPECT_EQ(ColorFromColorref(0x001E140A), (RgbColor{10, 20, 30}));
  EXPECT_EQ(ColorFromColorref(0x00FFFFFF), (RgbColor{255, 255, 255}));
  EXPECT_EQ(ColorFromColorref(0xFFFFFFFF), (RgbColor{255, 255, 255}));
  EXPECT_EQ(ColorFromColorref(0xAB000000), (RgbColor{0, 0, 0}));
}

}  // namespace
}  // namespace tessark
