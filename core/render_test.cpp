/*
 * Checks RenderCharPicture from the outside: the exact text for small pictures, its length, the
 * order in which pixels are read, and the failure for a text too large to hold. MemoryRaster
 * supplies pictures with chosen colours. RecordingRaster computes its colours from the position
 * and logs each read, so the tests can tell which pixels were asked for, and when none was.
 */
#include "core/render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/brightness.h"
#include "testing/memory_raster.h"
#include "platform/memory_exception.h"

namespace tessark {
namespace {

TEST(RenderCharPicture, GreyStepsOfSixteenGiveTheRampInOrder) {
  MemoryRaster r(16, 1);
  for (std::int32_t x = 0; x < 16; ++x) {
    // For a grey the weights cancel out and the step is v / 16. Adding 8 puts each value in the
    // middle of its step: x = 3 gives 56, and 56 / 16 = 3, the H.
    const auto v = static_cast<std::uint8_t>(x * 16 + 8);
    r.set_pixel(x, 0, {v, v, v});
  }
  EXPECT_EQ(RenderCharPicture(r), "#M@HX$%+/;:=-,. \r\n");
}

TEST(RenderCharPicture, TwoByTwoExample) {
  MemoryRaster r(2, 2);
  r.set_pixel(0, 0, {0, 0, 0});
  r.set_pixel(1, 0, {255, 255, 255});
  r.set_pixel(0, 1, {255, 0, 0});
  r.set_pixel(1, 1, {128, 128, 128});
  EXPECT_EQ(RenderCharPicture(r), std::string("# \r\nX/\r\n"));
}

struct ShapeCase {
  std::int32_t width;
  std::int32_t height;
  RgbColor fill;
  std::string expected;
};

TEST(RenderCharPicture, Shapes) {
  const ShapeCase cases[] = {
      {1, 1, {0, 0, 0}, "#\r\n"},
      {1, 1, {255, 255, 255}, " \r\n"},
      {5, 0, {}, ""},
      {5, -3, {}, ""},
      {0, 3, {}, "\r\n\r\n\r\n"},
      {-4, 3, {}, "\r\n\r\n\r\n"},
      {3, 2, {128, 128, 128}, "///\r\n///\r\n"},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(RenderCharPicture(MemoryRaster(c.width, c.height, c.fill)), c.expected);
  }
}

TEST(RenderCharPicture, LengthIsHeightTimesWidthPlusTwo) {
  for (std::int32_t w : {0, 1, 7, 64}) {
    for (std::int32_t h : {1, 2, 9}) {
      const std::string text = RenderCharPicture(MemoryRaster(w, h));
      // An ASSERT, because the next line needs at least two bytes: on an empty text size() - 2
      // would wrap and substr would throw.
      ASSERT_EQ(text.size(), static_cast<std::size_t>(h) * static_cast<std::size_t>(w + 2));
      EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
  }
}

// Only the top row is black, so a text built from the bottom up would end with it instead.
TEST(RenderCharPicture, TopRowComesFirst) {
  MemoryRaster r(4, 3, {255, 255, 255});
  for (std::int32_t x = 0; x < 4; ++x) r.set_pixel(x, 0, {0, 0, 0});
  EXPECT_EQ(RenderCharPicture(r), "####\r\n    \r\n    \r\n");
}

// Records every read, to check each pixel is asked for exactly once, in
// row order, left to right.
class RecordingRaster final : public Raster {
 public:
  RecordingRaster(std::int32_t w, std::int32_t h) : w_(w), h_(h) {}
  std::int32_t width() const override { return w_; }
  std::int32_t height() const override { return h_; }
  RgbColor pixel(std::int32_t x, std::int32_t y) const override {
    reads.push_back({x, y});
    // Within the 5 x 4 picture used below the sum stays under 256 and differs for each pixel, as
    // 11 * y is at most 33, less than one step of 37.
    const auto v = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
    return {v, v, v};
  }
  // Mutable because pixel() is const in Raster, yet has to log the read.
  mutable std::vector<std::pair<std::int32_t, std::int32_t>> reads;

 private:
  std::int32_t w_, h_;
};

TEST(RenderCharPicture, ReadsEveryPixelOnceInRowOrder) {
  RecordingRaster r(5, 4);
  const std::string text = RenderCharPicture(r);
  ASSERT_EQ(r.reads.size(), 20u);
  for (std::size_t i = 0; i < r.reads.size(); ++i) {
    EXPECT_EQ(r.reads[i].first, static_cast<std::int32_t>(i % 5));
    EXPECT_EQ(r.reads[i].second, static_cast<std::int32_t>(i / 5));
  }
  // Each character is the ramp entry of what was read at that place.
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 5; ++x) {
      const auto v = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
      // A line is 5 characters and CR LF, so row y starts at 7 * y. Pixel (2, 1) is 85, step 5,
      // and its character is text[9].
      EXPECT_EQ(text[static_cast<std::size_t>(y * 7 + x)], CharRamp[v / 16u]);
    }
  }
}

// A picture whose text has more bytes than a 32-bit size can count is
// memory running out, raised before any pixel is read, not a size that wraps
// and is then written past.
TEST(RenderCharPicture, TextTooLargeForTheProcessRunsOutOfMemory) {
  // With a 64-bit size the first case would fit, and the test would really render some four
  // billion pixels.
  if (sizeof(std::size_t) > 4) GTEST_SKIP() << "only a 32-bit process has sizes this small";
  struct Case {
    std::int32_t width, height;
  };
  // The first text needs 65538 * 65536 bytes, 131072 more than 2^32, so a wrapped size would look
  // like a modest 128 KiB. The second is 2^62 - 1 bytes, which a 64-bit product still holds.
  for (const Case c : {Case{65536, 65536}, Case{0x7FFFFFFF, 0x7FFFFFFF}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // This raster stores only its two sides, so a picture of any size costs nothing to set up.
    RecordingRaster r(c.width, c.height);
    EXPECT_THROW(RenderCharPicture(r), CMemoryException);
    EXPECT_TRUE(r.reads.empty());
  }
}

TEST(RenderCharPicture, EmptyPictureReadsNothing) {
  RecordingRaster r(0, 3);
  EXPECT_EQ(RenderCharPicture(r), "\r\n\r\n\r\n");
  EXPECT_TRUE(r.reads.empty());
}

}  // namespace
}  // namespace tessark
