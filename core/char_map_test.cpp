#include "core/char_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/dither.h"
#include "platform/cpu_features.h"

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

// A ramp longer than 256 characters gives black its first character and
// white its last, and nothing else either of them (white once stopped a step
// or more short of the last, where --dither gave it the last).
TEST(CharMap, LongRampReachesItsLastCharacterOnlyForWhite) {
  for (const std::size_t length : {257u, 300u, 511u, 512u, 1000u, 4096u}) {
    SCOPED_TRACE(length);
    std::string ramp;
    for (std::size_t i = 0; i < length; ++i) ramp += static_cast<char>('!' + i % 90);
    const CharMap map(ramp);
    EXPECT_EQ(map.StepOf(Grey(0)), 0u);
    EXPECT_GT(map.StepOf(Grey(1)), 0u);
    EXPECT_EQ(map.StepOf(Grey(255)), length - 1);
    EXPECT_LT(map.StepOf(Grey(254)), length - 1);
    for (int b = 1; b < 256; ++b) EXPECT_GT(map.StepOf(Grey(b)), map.StepOf(Grey(b - 1)));
    // --dither gives black and white the same steps.
    StepDither dither(length, 2);
    const RgbColor ends[] = {Grey(0), Grey(255)};
    std::uint32_t steps[2] = {};
    dither.Row(ends, steps);
    EXPECT_EQ(steps[0], map.StepOf(Grey(0)));
    EXPECT_EQ(steps[1], map.StepOf(Grey(255)));
    const CharMap inverted(ramp, true);
    EXPECT_EQ(inverted.StepOf(Grey(0)), length - 1);
    EXPECT_EQ(inverted.StepOf(Grey(255)), 0u);
  }
}

// Every ramp of at most 256 characters maps every brightness as it always
// has, to step b * steps / 256.
TEST(CharMap, RampsOfUpTo256CharactersMapAsTheyAlwaysHave) {
  for (std::size_t length = 2; length <= 256; ++length) {
    std::string ramp;
    for (std::size_t i = 0; i < length; ++i) ramp += static_cast<char>('!' + i % 90);
    for (const bool invert : {false, true}) {
      const CharMap map(ramp, invert);
      for (std::size_t b = 0; b < 256; ++b) {
        const std::size_t step = b * length / 256;
        ASSERT_EQ(map.StepOf(Grey(static_cast<int>(b))), invert ? length - 1 - step : step)
            << length << " characters, brightness " << b << (invert ? ", inverted" : "");
      }
    }
  }
}

// The standard ramp's sixteen steps are the dialog program's: every one of
// the 256 brightnesses against the table it has always had, written out.
TEST(CharMap, TheStandardRampMapsEveryBrightnessAsTheDialogProgramDoes) {
  const std::string_view kTable =
      "################MMMMMMMMMMMMMMMM@@@@@@@@@@@@@@@@HHHHHHHHHHHHHHHH"
      "XXXXXXXXXXXXXXXX$$$$$$$$$$$$$$$$%%%%%%%%%%%%%%%%++++++++++++++++"
      "////////////////;;;;;;;;;;;;;;;;::::::::::::::::================"
      "----------------,,,,,,,,,,,,,,,,................                ";
  ASSERT_EQ(kTable.size(), 256u);
  const CharMap map;
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(map.CharOf(Grey(b)), kTable[static_cast<std::size_t>(b)]) << b;
    EXPECT_EQ(map.StepOf(Grey(b)), static_cast<std::size_t>(b / 16)) << b;
  }
}

// The character the rule gives a colour: step Brightness(c) * steps / 256
// of the ramp, mirrored when inverted (for the standard ramp that is
// CharRamp[BrightnessLevel(c)], as the first test checks).
char RuleChar(const CharMap& map, RgbColor c) {
  const std::size_t steps = map.steps();
  const std::size_t step =
      steps <= 256 ? Brightness(c) * steps / 256 : Brightness(c) * (steps - 1) / 255;
  return map.ramp()[map.inverted() ? steps - 1 - step : step];
}

// The first pixel where `out` and `expected` differ, in words.
std::string FirstMismatch(std::string_view out, std::string_view expected, const RgbColor* pixels) {
  const auto i = static_cast<std::size_t>(
      std::mismatch(out.begin(), out.end(), expected.begin()).first - out.begin());
  return std::to_string(pixels[i].red) + "," + std::to_string(pixels[i].green) + "," +
         std::to_string(pixels[i].blue) + " gave " + out[i] + " for " + expected[i];
}

// The pixels in a BMP file's byte order, blue, green, red.
std::vector<std::uint8_t> BgrBytes(const RgbColor* pixels, std::size_t count) {
  std::vector<std::uint8_t> bytes(3 * count);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[3 * i] = pixels[i].blue;
    bytes[3 * i + 1] = pixels[i].green;
    bytes[3 * i + 2] = pixels[i].red;
  }
  return bytes;
}

// A row in both byte orders, each in a buffer of exactly its size, so that
// a sanitizer sees a read past the row.
struct TestRow {
  TestRow(const RgbColor* pixels, std::size_t count)
      : rgb(pixels, pixels + count), bgr(BgrBytes(pixels, count)) {}
  std::vector<RgbColor> rgb;
  std::vector<std::uint8_t> bgr;
};

// Maps `row` both ways on `path` into a buffer a byte longer (to see a write
// past it), and says where either differs from `expected`.
::testing::AssertionResult MapsAsExpected(const CharMap& map, RowPath path, const TestRow& row,
                                          std::string_view expected) {
  for (const bool as_bgr : {false, true}) {
    std::string out(row.rgb.size() + 1, '!');
    if (as_bgr) {
      map.MapBgrRow(row.bgr.data(), row.rgb.size(), out.data(), path);
    } else {
      map.MapRow(row.rgb.data(), row.rgb.size(), out.data(), path);
    }
    const char* how = as_bgr ? "MapBgrRow" : "MapRow";
    if (out.back() != '!') return ::testing::AssertionFailure() << how << " wrote past the end";
    out.pop_back();
    if (out != expected) {
      return ::testing::AssertionFailure()
             << how << ": " << FirstMismatch(out, expected, row.rgb.data());
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(CharMap, RowPathsHereAreWhatTheProcessorHas) {
  std::vector<RowPath> expected{RowPath::kTable};
  if (HasSsse3()) expected.push_back(RowPath::kSsse3);
  if (HasSsse3() && HasAvx2()) expected.push_back(RowPath::kAvx2);
  EXPECT_EQ(RowPathsHere(), expected);
}

// MapRow and MapBgrRow take a faster path for ramps of sixteen steps on
// most machines; every path this machine has must agree with the rule for
// every colour there is, at every position of a row and for every row
// length, the rows of 32 and 16 pixels and the few left over.
TEST(CharMap, EveryPathAgreesWithTheRuleForEveryColour) {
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
    // A long row: every red and green level with one blue level.
    std::vector<RgbColor> row(65536);
    std::string expected(row.size(), '?');
    for (int b = 0; b < 256; b += c.blue_step) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        row[i] = {static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i & 0xFF),
                  static_cast<std::uint8_t>(b)};
        expected[i] = RuleChar(map, row[i]);
      }
      const TestRow both(row.data(), row.size());
      for (const RowPath path : RowPathsHere()) {
        ASSERT_TRUE(MapsAsExpected(map, path, both, expected))
            << RowPathName(path) << ", blue " << b;
      }
    }
    // Short rows, starting at a pixel whose bytes sit at no alignment.
    constexpr std::size_t kFirst = 7;
    for (const RowPath path : RowPathsHere()) {
      for (std::size_t length = 0; length <= 70; ++length) {
        ASSERT_TRUE(MapsAsExpected(map, path, TestRow(row.data() + kFirst, length),
                                   std::string_view(expected).substr(kFirst, length)))
            << RowPathName(path) << ", " << length << " pixels";
      }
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
