#include "core/char_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessark {
namespace {

RgbColor Grey(int g) {
  const auto v = static_cast<std::uint8_t>(g);
  return {v, v, v};
}

TEST(CharMap, StandardRampChoosesWhatTheDialogProgramChooses) {
  const CharMap map;
  for (int r = 0; r < 256; r += 5) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; b += 7) {
        const RgbColor c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                         static_cast<std::uint8_t>(b)};
        const int level = BrightnessLevel(c);
        ASSERT_EQ(map.CharOf(c), CharRamp[static_cast<std::size_t>(level)])
            << r << "," << g << "," << b;
        ASSERT_EQ(map.StepOf(c), static_cast<std::size_t>(level));
      }
    }
  }
}

struct RampCase {
  const char* ramp;
  bool invert;
  RgbColor color;
  std::size_t step;
  char character;
};

// Brightness b picks step b * steps / 256: the boundaries of a 2-, 3- and
// 16-step ramp, and their mirror images when inverted.
const RampCase kRampCases[] = {
    {"#.", false, Grey(0), 0, '#'},
    {"#.", false, Grey(127), 0, '#'},
    {"#.", false, Grey(128), 1, '.'},
    {"#.", false, Grey(255), 1, '.'},
    {"abc", false, Grey(85), 0, 'a'},
    {"abc", false, Grey(86), 1, 'b'},
    {"abc", false, Grey(170), 1, 'b'},
    {"abc", false, Grey(171), 2, 'c'},
    {"abc", true, Grey(0), 2, 'c'},
    {"abc", true, Grey(255), 0, 'a'},
    {"#M@HX$%+/;:=-,. ", true, Grey(0), 15, ' '},
    {"#M@HX$%+/;:=-,. ", true, Grey(255), 0, '#'},
    {"#M@HX$%+/;:=-,. ", true, Grey(128), 7, '+'},
    // Brightness is (30 r + 59 g + 11 b) / 100: pure green is 150.
    {"0123456789", false, {0, 255, 0}, 5, '5'},
};

TEST(CharMap, CustomAndInvertedRamps) {
  for (const RampCase& c : kRampCases) {
    SCOPED_TRACE(std::string(c.ramp) + (c.invert ? " inverted" : ""));
    const CharMap map(c.ramp, c.invert);
    EXPECT_EQ(map.StepOf(c.color), c.step);
    EXPECT_EQ(map.CharOf(c.color), c.character);
  }
}

TEST(CharMap, LongRampReachesItsLastCharacterOnlyForWhite) {
  std::string ramp;
  for (int i = 0; i < 300; ++i) ramp += static_cast<char>('!' + i % 90);
  const CharMap map(ramp);
  EXPECT_EQ(map.StepOf(Grey(0)), 0u);
  EXPECT_EQ(map.StepOf(Grey(255)), 255u * 300u / 256u);
  EXPECT_LT(map.StepOf(Grey(255)), map.steps());
}

// The first pixel where `out` and `expected` differ, in words.
std::string FirstMismatch(const std::string& out, const std::string& expected,
                          const std::vector<RgbColor>& row) {
  const auto i = static_cast<std::size_t>(
      std::mismatch(out.begin(), out.end(), expected.begin()).first - out.begin());
  return std::to_string(row[i].red) + "," + std::to_string(row[i].green) + "," +
         std::to_string(row[i].blue) + " gave " + out[i] + " for " + expected[i];
}

// The pixels in a BMP file's byte order, blue, green, red.
std::vector<std::uint8_t> BgrBytes(const std::vector<RgbColor>& row) {
  std::vector<std::uint8_t> bytes(3 * row.size());
  for (std::size_t i = 0; i < row.size(); ++i) {
    bytes[3 * i] = row[i].blue;
    bytes[3 * i + 1] = row[i].green;
    bytes[3 * i + 2] = row[i].red;
  }
  return bytes;
}

// MapRow and MapBgrRow take a faster path for ramps of sixteen steps on
// most machines; both must agree with CharOf for every colour there is, at
// every position of a row and for every row length.
TEST(CharMap, MapRowAgreesWithCharOfForEveryColour) {
  // Every colour for the standard ramp; every fifth blue level for the
  // other sixteen-step ramps, which differ only in the characters; the
  // other lengths take the table, so only the row lengths are tried there.
  struct MapCase {
    CharMap map;
    int blue_step;
  };
  for (const MapCase& c : {MapCase{CharMap(), 1}, MapCase{CharMap(kStandardRamp, true), 5},
                           MapCase{CharMap("0123456789abcdef"), 5}, MapCase{CharMap("abc"), 256},
                           MapCase{CharMap("0123456789abcdefg"), 256}}) {
    const CharMap& map = c.map;
    SCOPED_TRACE(map.ramp() + (map.inverted() ? " inverted" : ""));
    std::vector<RgbColor> row(65536);
    std::string out(row.size(), '?');
    std::string expected(row.size(), '?');
    for (int b = 0; b < 256; b += c.blue_step) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        row[i] = {static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i & 0xFF),
                  static_cast<std::uint8_t>(b)};
      }
      for (std::size_t i = 0; i < row.size(); ++i) expected[i] = map.CharOf(row[i]);
      map.MapRow(row.data(), row.size(), out.data());
      if (out != expected) FAIL() << "MapRow: " << FirstMismatch(out, expected, row);
      std::fill(out.begin(), out.end(), '?');
      map.MapBgrRow(BgrBytes(row).data(), row.size(), out.data());
      if (out != expected) FAIL() << "MapBgrRow: " << FirstMismatch(out, expected, row);
    }
    const std::vector<std::uint8_t> bgr = BgrBytes(row);
    for (std::size_t length = 0; length <= 40; ++length) {
      std::string part(length + 1, '!');
      std::string bgr_part(length + 1, '!');
      map.MapRow(row.data() + 7, length, part.data());
      map.MapBgrRow(bgr.data() + 3 * 7, length, bgr_part.data());
      for (std::size_t i = 0; i < length; ++i) {
        ASSERT_EQ(part[i], map.CharOf(row[7 + i])) << length;
        ASSERT_EQ(bgr_part[i], map.CharOf(row[7 + i])) << length;
      }
      ASSERT_EQ(part[length], '!') << "wrote past the end at length " << length;
      ASSERT_EQ(bgr_part[length], '!') << "wrote past the end at length " << length;
    }
  }
}

TEST(CharMap, MapRowMapsEveryPixel) {
  const CharMap map("ab", true);
  const std::vector<RgbColor> row = {Grey(0), Grey(255), Grey(200), Grey(10)};
  std::string out(row.size(), '?');
  map.MapRow(row.data(), row.size(), out.data());
  EXPECT_EQ(out, "baab");
}

TEST(CharMap, RefusesARampOfFewerThanTwoCharacters) {
  EXPECT_THROW(CharMap(""), std::invalid_argument);
  EXPECT_THROW(CharMap("#"), std::invalid_argument);
}

}  // namespace
}  // namespace tessark
