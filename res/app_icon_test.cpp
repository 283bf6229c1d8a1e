#include "res/app_icon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace tessark {
namespace {

unsigned Read16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<unsigned>(b.at(at) | (b.at(at + 1) << 8));
}
unsigned Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return Read16(b, at) | (Read16(b, at + 2) << 16);
}

TEST(AppIcon, FileHoldsTwoSixteenColourImagesOfTheExpectedSizes) {
  const auto file = MakeAppIconFile();
  ASSERT_GE(file.size(), 6u + 2 * 16);
  EXPECT_EQ(Read16(file, 0), 0u);
  EXPECT_EQ(Read16(file, 2), 1u);  // an icon, not a cursor
  ASSERT_EQ(Read16(file, 4), 2u);

  struct Expected {
    unsigned size, bytes;
  };
  const Expected expected[] = {{32, 744}, {16, 296}};
  std::size_t end = 6 + 2 * 16;
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::size_t entry = 6 + 16 * i;
    EXPECT_EQ(file[entry], expected[i].size);
    EXPECT_EQ(file[entry + 1], expected[i].size);
    EXPECT_EQ(file[entry + 2], 16u);         // colours
    EXPECT_EQ(Read16(file, entry + 4), 1u);  // planes
    EXPECT_EQ(Read16(file, entry + 6), 4u);  // bits per pixel
    EXPECT_EQ(Read32(file, entry + 8), expected[i].bytes);
    const std::size_t offset = Read32(file, entry + 12);
    EXPECT_EQ(offset, end);
    end = offset + Read32(file, entry + 8);

    // The image: an info header of doubled height, then the standard VGA
    // palette as blue, green, red and a zero: black, the dark colours, light
    // grey, dark grey, the bright colours, white.
    EXPECT_EQ(Read32(file, offset), 40u);
    EXPECT_EQ(Read32(file, offset + 4), expected[i].size);
    EXPECT_EQ(Read32(file, offset + 8), expected[i].size * 2);
    EXPECT_EQ(Read16(file, offset + 12), 1u);
    EXPECT_EQ(Read16(file, offset + 14), 4u);
    EXPECT_EQ(Read32(file, offset + 16), 0u);  // uncompressed
    const unsigned vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                              0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                              0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (std::size_t c = 0; c < 16; ++c) {
      EXPECT_EQ(Read32(file, offset + 40 + 4 * c), vga[c]) << "colour " << c;
    }
  }
  EXPECT_EQ(end, file.size());
}

// The mask is the only transparency: the page is opaque, the corners
// around it are not, and transparent pixels carry colour 0.
TEST(AppIcon, MaskLeavesTheSheetOpaqueAndTheMarginsClear) {
  for (int size : {32, 16}) {
    SCOPED_TRACE(size);
    const IconImage image = DrawAppIcon(size);
    ASSERT_EQ(image.colour.size(), static_cast<std::size_t>(size * size));
    auto at = [&](int x, int y) { return static_cast<std::size_t>(y * size + x); };
    EXPECT_TRUE(image.transparent[at(0, 0)]);
    EXPECT_TRUE(image.transparent[at(size - 1, 0)]);  // the folded corner
    EXPECT_TRUE(image.transparent[at(0, size - 1)]);
    EXPECT_FALSE(image.transparent[at(size / 2, size / 2)]);
    for (std::size_t i = 0; i < image.colour.size(); ++i) {
      ASSERT_LT(image.colour[i], 16);
    }
  }
}

TEST(AppIcon, CheckedInFileIsTheDrawingsOutput) {
  const char* root = std::getenv("TESSARK_SOURCE_DIR");
  if (root == nullptr) GTEST_SKIP() << "TESSARK_SOURCE_DIR is not set";
  std::ifstream in(std::string(root) + "/res/tessark.ico", std::ios::binary);
  ASSERT_TRUE(in) << "cannot open res/tessark.ico";
  const std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  EXPECT_EQ(stored, MakeAppIconFile())
      << "run tessark_make_icon res/tessark.ico after changing the drawing";
}

}  // namespace
}  // namespace tessark
