/*
 * Checks that the table's lookup gives the same index as the plain search, for palettes, random
 * entries, ties and several threads at once. Helpers turn a palette into plain colours and those
 * into Lab, and make the colours to ask about. The shared check builds a table from the entries
 * and puts each colour to Nearest and Search in two passes, the first filling the table in and the
 * second finding it filled. Random engines have fixed seeds, so a failure comes back on the next
 * run.
 */
#include "core/nearest_table.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "core/palette.h"

namespace tessark {
namespace {

// Keeps the order, so an index the table answers is also the place in `colors`.
std::vector<Lab> LabsOf(const std::vector<RgbColor>& colors) {
  std::vector<Lab> labs;
  for (const RgbColor& c : colors) labs.push_back(LabOf(c));
  return labs;
}

// Copies the colours out, so the result outlives a temporary palette, which is what the tests
// pass.
std::vector<RgbColor> ColorsOf(const Palette& palette) {
  std::vector<RgbColor> colors;
  for (const CellColor& e : palette.entries()) colors.push_back(e.rgb);
  return colors;
}

// Cuts all three channels from the low 24 bits of one draw, so each colour moves the engine on by
// one.
RgbColor RandomColor(std::mt19937& random) {
  const auto v = static_cast<std::uint32_t>(random());
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16)};
}

// Colours where a wrong table would show, in every one of its fine boxes (4
// values a side): one corner (each in turn, so neighbouring boxes show
// adjacent values) and one colour at random; and every colour next to the
// sides of the coarse boxes (32 values a side).
std::vector<RgbColor> TellingColors() {
  std::vector<RgbColor> colors;
  std::mt19937 random(7);
  std::size_t turn = 0;
  for (int r = 0; r < 256; r += 4) {
    for (int g = 0; g < 256; g += 4) {
      for (int b = 0; b < 256; b += 4, ++turn) {
        // Adds 0 or 3, the ends of a fine box's side, by one bit of `turn`: turn 5 (binary 101) at
        // r = 0, g = 0, b = 20 gives (3, 0, 23).
        const auto corner = [&](int v, std::size_t bit) {
          return static_cast<std::uint8_t>(v + static_cast<int>(turn >> bit & 1) * 3);
        };
        colors.push_back({corner(r, 0), corner(g, 1), corner(b, 2)});
        const RgbColor any = RandomColor(random);
        // The remainder is at most 3 and the box starts at 252 at most, so the sum stays in the
        // box and in a byte.
        colors.push_back({static_cast<std::uint8_t>(r + any.red % 4),
                          static_cast<std::uint8_t>(g + any.green % 4),
                          static_cast<std::uint8_t>(b + any.blue % 4)});
      }
    }
  }
  // 0, 31, 32, 63 and so on to 255: 16 values, hence 4096 colours.
  std::vector<std::uint8_t> sides;
  for (int v = 0; v < 256; v += 32) {
    sides.push_back(static_cast<std::uint8_t>(v));
    sides.push_back(static_cast<std::uint8_t>(v + 31));
  }
  for (const std::uint8_t r : sides) {
    for (const std::uint8_t g : sides) {
      for (const std::uint8_t b : sides) colors.push_back({r, g, b});
    }
  }
  return colors;
}

void ExpectAgreesWithSearch(const std::vector<RgbColor>& entries,
                            const std::vector<RgbColor>& colors) {
  NearestTable table(LabsOf(entries));
  std::size_t wrong = 0;
  // The second time round, from the answers the table keeps.
  for (const char* time : {"first", "again"}) {
    for (const RgbColor& c : colors) {
      const std::size_t got = table.Nearest(c), wanted = table.Search(c);
      // Counts each mismatch of both passes but prints the first five alone, so that a broken
      // table does not flood the log.
      if (got != wanted && ++wrong <= 5) {
        ADD_FAILURE() << time << " " << int{c.red} << "," << int{c.green} << "," << int{c.blue}
                      << ": " << got << " where the search has " << wanted;
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(NearestTable, AgreesWithThePlainSearchForThePalettes) {
  const std::vector<RgbColor> colors = TellingColors();
  for (const ColorDepth depth : {ColorDepth::k16, ColorDepth::k256}) {
    SCOPED_TRACE(depth == ColorDepth::k16 ? "16 colours" : "256 colours");
    ExpectAgreesWithSearch(ColorsOf(Palette(depth)), colors);
  }
}

TEST(NearestTable, AgreesWithThePlainSearchForAnyEntries) {
  // Entries at random, some few and close together, one lone entry; and
  // colours at random.
  std::mt19937 random(11);
  std::vector<RgbColor> colors(1 << 16);
  for (RgbColor& c : colors) c = RandomColor(random);
  // From a lone entry, where a box's word alone gives the answer, to 254, the most the constructor
  // takes.
  for (const std::size_t count : {1u, 2u, 5u, 40u, 254u}) {
    SCOPED_TRACE(count);
    std::vector<RgbColor> entries(count);
    for (RgbColor& e : entries) e = RandomColor(random);
    ExpectAgreesWithSearch(entries, colors);
  }
  // One or two steps apart in a channel, so their distances differ very little and dropping an
  // entry wrongly would show.
  ExpectAgreesWithSearch({{100, 100, 100}, {101, 100, 100}, {100, 101, 100}, {100, 100, 102}},
                         colors);
}

// Every colour, some ten seconds: run with --gtest_also_run_disabled_tests
// after a change to the table.
TEST(NearestTable, DISABLED_AgreesWithThePlainSearchForThePalettesEverywhere) {
  std::vector<RgbColor> colors;
  for (std::uint32_t v = 0; v < (1u << 24); ++v) {
    colors.push_back({static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                      static_cast<std::uint8_t>(v)});
  }
  for (const ColorDepth depth : {ColorDepth::k16, ColorDepth::k256}) {
    SCOPED_TRACE(depth == ColorDepth::k16 ? "16 colours" : "256 colours");
    ExpectAgreesWithSearch(ColorsOf(Palette(depth)), colors);
  }
}

TEST(NearestTable, ATieGoesToTheFirstEntry) {
  // The same colour twice, and black and white between copies of grey.
  NearestTable twice(LabsOf({{10, 200, 30}, {10, 200, 30}}));
  // Entries 1 and 3 are equal, so neither is nearer by the margin and neither drops the other; the
  // search's strict comparison then keeps the earlier, and 3 must not come up.
  NearestTable greys(LabsOf({{0, 0, 0}, {128, 128, 128}, {255, 255, 255}, {128, 128, 128}}));
  for (int v = 0; v < 256; v += 5) {
    const auto u = static_cast<std::uint8_t>(v);
    EXPECT_EQ(twice.Nearest({u, u, u}), 0u);
    EXPECT_NE(greys.Nearest({u, u, u}), 3u);
  }
  // The loop's steps of 5 pass 128 by, so the exact match is asked for here.
  EXPECT_EQ(greys.Nearest({128, 128, 128}), 1u);
}

TEST(NearestTable, ThreadsFillingItInTogetherAgreeWithTheSearch) {
  NearestTable table(LabsOf(ColorsOf(Palette(ColorDepth::k256))));
  std::vector<RgbColor> colors;
  for (int v = 0; v < 256 * 256; ++v) {
    // The casts keep the low byte: v = 300 gives (44, 1, 52). Red and green alone make all 65536
    // colours distinct.
    colors.push_back({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                      static_cast<std::uint8_t>(v * 7)});
  }
  // Sized before the threads start and not resized after, so each thread's reference to its own
  // list stays good.
  std::vector<std::vector<std::size_t>> found(4);
  std::vector<std::thread> threads;
  for (auto& answers : found) {
    threads.emplace_back([&] {
      // All four go through the colours in the same order, which makes them likely to fill in the
      // same boxes together.
      for (const RgbColor& c : colors) answers.push_back(table.Nearest(c));
    });
  }
  // The lists may be read only once their threads have ended.
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const std::size_t wanted = table.Search(colors[i]);
    for (const auto& answers : found) ASSERT_EQ(answers[i], wanted) << i;
  }
}

TEST(NearestTable, RefusesNoEntriesOrTooMany) {
  EXPECT_THROW(NearestTable({}), std::invalid_argument);
  // One more than the 254 that the test of random entries uses.
  EXPECT_THROW(NearestTable(std::vector<Lab>(255)), std::invalid_argument);
}

}  // namespace
}  // namespace tessark
