// Each EXIF orientation turns a 3 x 2 picture upright.
#include "input/oriented_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/memory_raster.h"

namespace tessark {
namespace {

// Pixels a b c over d e f, told apart by their red channel.
class Letters final : public RowSource {
 public:
  std::int32_t width() const override { return 3; }
  std::int32_t height() const override { return 2; }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    for (std::int32_t x = 0; x < 3; ++x)
      out[x] = {static_cast<std::uint8_t>('a' + y * 3 + x), 0, 0};
  }
};

std::string Shown(int orientation) {
  const std::unique_ptr<RowSource> rows = OrientRows(std::make_unique<Letters>(), orientation);
  std::string text;
  std::vector<RgbColor> row(static_cast<std::size_t>(rows->width()));
  for (std::int32_t y = 0; y < rows->height(); ++y) {
    rows->ReadRow(y, row.data());
    for (const RgbColor& c : row) text += static_cast<char>(c.red);
    text += '/';
  }
  return text;
}

TEST(OrientRows, EachOrientation) {
  EXPECT_EQ(Shown(1), "abc/def/");
  EXPECT_EQ(Shown(2), "cba/fed/");
  EXPECT_EQ(Shown(3), "fed/cba/");
  EXPECT_EQ(Shown(4), "def/abc/");
  EXPECT_EQ(Shown(5), "ad/be/cf/");
  EXPECT_EQ(Shown(6), "da/eb/fc/");
  EXPECT_EQ(Shown(7), "fc/eb/da/");
  EXPECT_EQ(Shown(8), "cf/be/ad/");
  EXPECT_EQ(Shown(0), "abc/def/");
  EXPECT_EQ(Shown(9), "abc/def/");
}

}  // namespace
}  // namespace tessark
