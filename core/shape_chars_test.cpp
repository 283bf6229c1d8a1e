#include "core/shape_chars.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/glyph_shapes.h"
#include "core/picture_writer.h"
#include "testing/memory_raster.h"
#include "testing/written_text.h"

namespace tessark {
namespace {

// The ink of a character over a part of its 2 x 4 blocks.
float InkOf(char c, bool (*part)(int block)) {
  float sum = 0;
  for (int i = 0; i < 8; ++i) {
    if (part(i)) sum += kGlyphShapes[c - 0x20][static_cast<std::size_t>(i)];
  }
  return sum;
}

bool Left(int i) { return i % 2 == 0; }
bool Right(int i) { return i % 2 == 1; }
bool Top(int i) { return i < 4; }
bool Bottom(int i) { return i >= 4; }

// One cell alone, its 8 pixels' ink row by row.
char ChooseOne(const std::vector<float>& ink, int passes = kShapePasses) {
  return ChooseShapes(ink, 1, 1, ShapePaper::kWhite, passes)[0];
}

TEST(ChooseShapes, EachCellOfAFixtureGetsACharacterOfItsShape) {
  EXPECT_EQ(ChooseOne({0, 0, 0, 0, 0, 0, 0, 0}), ' ');  // a flat light cell
  const char full = ChooseOne({1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_GT(InkOf(full, [](int) { return true; }), 8 * 0.2f) << full;  // a dense one
  // Edges within one cell, by the first match alone (the passes weigh a
  // cell's neighbours, which a cell alone has not): the brackets and the T.
  struct Edge {
    const char* what;
    std::vector<float> ink;
    char expected;
    bool (*dark)(int);
    bool (*light)(int);
  };
  const Edge edges[] = {
      {"dark on the left", {1, 0, 1, 0, 1, 0, 1, 0}, '[', Left, Right},
      {"dark on the right", {0, 1, 0, 1, 0, 1, 0, 1}, ']', Right, Left},
      {"dark above", {1, 1, 1, 1, 0, 0, 0, 0}, 'T', Top, Bottom},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.what);
    const char c = ChooseOne(e.ink, 0);
    EXPECT_EQ(c, e.expected);
    EXPECT_GT(InkOf(c, e.dark), InkOf(c, e.light)) << c;
  }
}

TEST(ChooseShapes, AGradientGoesFromBlankToDense) {
  // 12 cells from no ink to full: the ink of their characters rises.
  const int columns = 12;
  std::vector<float> ink;
  for (int c = 0; c < columns; ++c) {
    for (int i = 0; i < 8; ++i) ink.push_back(static_cast<float>(c) / (columns - 1));
  }
  const std::vector<char> text = ChooseShapes(ink, columns, 1);
  ASSERT_EQ(text.size(), static_cast<std::size_t>(columns));
  EXPECT_EQ(text.front(), ' ');
  const auto all = [](int) { return true; };
  float first_half = 0, second_half = 0;
  for (int c = 0; c < columns; ++c) (c < columns / 2 ? first_half : second_half) += InkOf(text[static_cast<std::size_t>(c)], all);
  EXPECT_GT(second_half, 2 * first_half) << std::string(text.begin(), text.end());
  EXPECT_GT(InkOf(text.back(), all), InkOf(text[columns / 2], all));
}

TEST(ChooseShapes, ThePassesDrawAnEdgeBetweenCells) {
  // An edge that falls between the cells' own blocks is drawn by the passes
  // at least as well: they change only characters that lower the blurred
  // error, so the characters they give are printable and differ from the
  // first match only where it helps.
  const int columns = 6, lines = 3;
  std::vector<float> ink;
  for (int cy = 0; cy < lines; ++cy) {
    for (int cx = 0; cx < columns; ++cx) {
      for (int i = 0; i < 8; ++i) {
        const int x = cx * 2 + i % 2, y = cy * 4 + i / 2;
        ink.push_back(x + y > 9 ? 1.0f : 0.0f);  // a diagonal edge
      }
    }
  }
  const std::vector<char> first = ChooseShapes(ink, columns, lines, ShapePaper::kWhite, 0);
  const std::vector<char> passed = ChooseShapes(ink, columns, lines);
  for (char c : passed) EXPECT_TRUE(c >= 0x20 && c <= 0x7E);
  EXPECT_EQ(first.front(), ' ');
  EXPECT_EQ(passed.front(), ' ');
  EXPECT_NE(passed.back(), ' ');
}

// A field of `ground` ink, `columns` x `lines` cells, with its middle cell
// of `patch` ink.
std::vector<float> Patch(int columns, int lines, float ground, float patch) {
  std::vector<float> ink;
  for (int c = 0; c < columns * lines; ++c) {
    for (int i = 0; i < 8; ++i) ink.push_back(c == columns * lines / 2 ? patch : ground);
  }
  return ink;
}

TEST(ChooseShapes, APatchStandsOutFromItsGroundMoreThanAFieldOfItsInk) {
  // Local contrast raised: a patch darker than its ground gets more ink than
  // a field of the patch's own ink, a lighter one less; the field itself
  // keeps its ink. On either paper.
  const auto all = [](int) { return true; };
  const int columns = 5, lines = 3, middle = columns * lines / 2;
  for (const ShapePaper paper : {ShapePaper::kWhite, ShapePaper::kBlack}) {
    SCOPED_TRACE(paper == ShapePaper::kWhite ? "white paper" : "black paper");
    const auto middle_ink = [&](float ground) {
      return InkOf(ChooseShapes(Patch(columns, lines, ground, 0.5f), columns, lines, paper)[middle],
                   all);
    };
    const float field = middle_ink(0.5f), darker = middle_ink(0.2f), lighter = middle_ink(0.8f);
    EXPECT_GT(darker, field);
    EXPECT_LT(lighter, field);
  }
}

TEST(ChooseShapes, TheBlurWeighsTheLightOfEachPaper) {
  // A grey ramp across 24 cells: on white paper an anti-aliased stroke
  // takes away more light than its coverage, on black it gives less, so
  // the same ink asks for other characters on the two.
  const int columns = 24;
  std::vector<float> ink;
  for (int c = 0; c < columns; ++c) {
    for (int i = 0; i < 8; ++i) ink.push_back(static_cast<float>(c * 8 + i) / (columns * 8));
  }
  EXPECT_NE(ChooseShapes(ink, columns, 1, ShapePaper::kWhite),
            ChooseShapes(ink, columns, 1, ShapePaper::kBlack));
}

std::string Write(const MemoryRaster& picture, bool invert, bool color = false) {
  PictureStyle style;
  style.line_end = LineEnd::kLf;
  style.shape = true;
  style.map = CharMap(kStandardRamp, invert);
  if (color) style.color = ColorStyle{ColorMode::kChars, ColorDepth::k256};
  return WrittenText(picture, style);
}

TEST(WriteShapeRows, TwoByFourPixelsACellInEitherPolarity) {
  MemoryRaster white(4, 4, {255, 255, 255});
  EXPECT_EQ(Write(white, false), "  \n");
  const std::string dark_terminal = Write(white, true);
  ASSERT_EQ(dark_terminal.size(), 3u);
  EXPECT_NE(dark_terminal[0], ' ');  // white is full ink on a dark terminal
  // Coloured characters: each cell in its mean colour, one code a run.
  MemoryRaster red(4, 5, {200, 0, 0});
  EXPECT_EQ(Write(red, true, true).rfind("\x1b[38;5;160m", 0), 0u) << Write(red, true, true);
  EXPECT_NE(Write(red, true, true).find("\x1b[0m\n"), std::string::npos);
}

TEST(WriteShapeRows, RefusesMoreCellsThanItHolds) {
  const MemoryRaster large(2050, 4100);  // 1025 x 1025 cells
  PictureStyle style;
  style.shape = true;
  StringSink sink;
  OutputBuffer out(sink, 64);
  RasterRows rows(large);
  EXPECT_THROW(WriteShapeRows(rows, style, out, WriteObservers{}), std::length_error);
  out.Flush();
  EXPECT_TRUE(sink.text.empty());
}

}  // namespace
}  // namespace tessark
