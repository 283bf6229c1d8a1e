// The orientation tag read from EXIF blocks of both byte orders, and
// damaged blocks, which give 1 (as stored) rather than a refusal.
#include "input/exif_orientation.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessark {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A block with one directory of `entries` (tag, type, count, value).
Bytes Exif(bool big, std::vector<std::array<std::uint32_t, 4>> entries, bool jpeg_prefix = false) {
  Bytes b;
  auto u16 = [&](std::uint32_t v) {
    if (big) {
      b.push_back(static_cast<std::uint8_t>(v >> 8)), b.push_back(static_cast<std::uint8_t>(v));
    } else {
      b.push_back(static_cast<std::uint8_t>(v)), b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  };
  auto u32 = [&](std::uint32_t v) { big ? (u16(v >> 16), u16(v)) : (u16(v), u16(v >> 16)); };
  if (jpeg_prefix) b = {'E', 'x', 'i', 'f', 0, 0};
  b.push_back(big ? 'M' : 'I');
  b.push_back(big ? 'M' : 'I');
  u16(42);
  u32(8);
  u16(static_cast<std::uint32_t>(entries.size()));
  for (const auto& [tag, type, count, value] : entries) {
    u16(tag), u16(type), u32(count), u16(value), u16(0);
  }
  u32(0);
  return b;
}

TEST(ExifOrientation, ReadsTheTag) {
  const struct {
    const char* name;
    Bytes exif;
    int orientation;
  } cases[] = {
      {"little-endian", Exif(false, {{0x0112, 3, 1, 6}}), 6},
      {"big-endian", Exif(true, {{0x0112, 3, 1, 8}}), 8},
      {"after another tag", Exif(false, {{0x010F, 2, 4, 0}, {0x0112, 3, 1, 3}}), 3},
      {"with JPEG's prefix", Exif(true, {{0x0112, 3, 1, 5}}, true), 5},
      {"absent", Exif(false, {{0x010F, 2, 4, 0}}), 1},
      {"out of range", Exif(false, {{0x0112, 3, 1, 9}}), 1},
      {"zero", Exif(false, {{0x0112, 3, 1, 0}}), 1},
      {"wrong type", Exif(false, {{0x0112, 4, 1, 6}}), 1},
      {"no count", Exif(false, {{0x0112, 3, 0, 6}}), 1},
      {"empty", Bytes{}, 1},
      {"not TIFF-structured", Bytes{'X', 'X', 42, 0, 8, 0, 0, 0, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExifOrientation(c.exif), c.orientation) << c.name;
  }
}

TEST(ExifOrientation, CutOrLyingBlocksGiveOne) {
  const Bytes good = Exif(false, {{0x0112, 3, 1, 6}});
  for (std::size_t n = 0; n < good.size() - 4; ++n) {
    EXPECT_EQ(ExifOrientation(std::span(good.data(), n)), n >= 22 ? 6 : 1) << n;
  }
  Bytes far = good;
  far[4] = 0xF0;  // the directory past the end
  EXPECT_EQ(ExifOrientation(far), 1);
  Bytes many = Exif(false, {{0x010F, 2, 4, 0}});
  many[8] = 0xFF;  // more entries than there are bytes
  EXPECT_EQ(ExifOrientation(many), 1);
}

}  // namespace
}  // namespace tessark
