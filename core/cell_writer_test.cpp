#include "core/cell_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/dither.h"
#include "core/html.h"
#include "core/picture_writer.h"
#include "testing/memory_raster.h"
#include "testing/written_text.h"

namespace tessark {
namespace {

PictureStyle Colored(ColorMode mode, ColorDepth depth, bool html = false) {
  PictureStyle style;
  style.line_end = LineEnd::kLf;
  style.color = ColorStyle{mode, depth};
  style.html = html;
  return style;
}

// The codes are written by hand: every value of every depth, and every
// channel value of a page's colour, as printf writes them.
TEST(AnsiColorCode, EveryValueAsPrintfWritesIt) {
  for (unsigned v = 0; v < 256; ++v) {
    const auto b = static_cast<std::uint8_t>(v);
    char expected[32];
    std::snprintf(expected, sizeof expected, "\x1b[38;2;%u;%u;%um", v, 255 - v, v / 2);
    EXPECT_EQ(AnsiColorCode(
                  {{b, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v / 2)}, 0},
                  ColorDepth::k24Bit),
              expected);
    std::snprintf(expected, sizeof expected, "\x1b[48;5;%um", v);
    EXPECT_EQ(AnsiColorCode({{0, 0, 0}, b}, ColorDepth::k256, true), expected);
    std::snprintf(expected, sizeof expected, "#%02x%02x%02x", v, 255 - v, v / 2);
    EXPECT_EQ(HtmlColor({b, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v / 2)}),
              expected);
  }
  for (std::uint8_t i = 0; i < 16; ++i) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "\x1b[%um", (i < 8 ? 40u : 100u) + i % 8u);
    EXPECT_EQ(AnsiColorCode({{0, 0, 0}, i}, ColorDepth::k16, true), expected);
  }
}

TEST(AnsiColorCode, InTheCodesOfEachDepth) {
  const CellColor red{{255, 0, 0}, 9};
  EXPECT_EQ(AnsiColorCode(red, ColorDepth::k24Bit), "\x1b[38;2;255;0;0m");
  EXPECT_EQ(AnsiColorCode(red, ColorDepth::k24Bit, true), "\x1b[48;2;255;0;0m");
  EXPECT_EQ(AnsiColorCode({{255, 0, 0}, 196}, ColorDepth::k256), "\x1b[38;5;196m");
  EXPECT_EQ(AnsiColorCode({{255, 0, 0}, 196}, ColorDepth::k256, true), "\x1b[48;5;196m");
  EXPECT_EQ(AnsiColorCode(red, ColorDepth::k16), "\x1b[91m");
  EXPECT_EQ(AnsiColorCode(red, ColorDepth::k16, true), "\x1b[101m");
  EXPECT_EQ(AnsiColorCode({{205, 0, 0}, 1}, ColorDepth::k16), "\x1b[31m");
  EXPECT_EQ(AnsiColorCode({{205, 0, 0}, 1}, ColorDepth::k16, true), "\x1b[41m");
}

// Red and white over blue and grey 200.
MemoryRaster Square() {
  MemoryRaster picture(2, 2);
  picture.set_pixel(0, 0, {255, 0, 0});
  picture.set_pixel(1, 0, {255, 255, 255});
  picture.set_pixel(0, 1, {0, 0, 255});
  picture.set_pixel(1, 1, {200, 200, 200});
  return picture;
}

struct LookCase {
  ColorMode mode;
  ColorDepth depth;
  const char* text;
};

TEST(WriteCellRows, EachModeInEachDepth) {
  const LookCase cases[] = {
      // Coloured characters: red is brightness 76, "X"; blue 28, "M".
      {ColorMode::kChars, ColorDepth::k256,
       "\x1b[38;5;196mX\x1b[38;5;231m \x1b[0m\n\x1b[38;5;21mM\x1b[38;5;251m-\x1b[0m\n"},
      {ColorMode::kChars, ColorDepth::k16,
       "\x1b[91mX\x1b[97m \x1b[0m\n\x1b[34mM\x1b[37m-\x1b[0m\n"},
      // Coloured cells: dark cells get ink halfway to white and the ramp read
      // the other way (red: step 4 of 16 becomes step 11, "="), light ones
      // ink halfway to black.
      {ColorMode::kCells, ColorDepth::k24Bit,
       "\x1b[38;2;255;127;127m\x1b[48;2;255;0;0m=\x1b[38;2;127;127;127m\x1b[48;2;255;255;255m "
       "\x1b[0m\n"
       "\x1b[38;2;127;127;255m\x1b[48;2;0;0;255m.\x1b[38;2;100;100;100m\x1b[48;2;200;200;200m-"
       "\x1b[0m\n"},
      // Half blocks: one line of two pixel rows.
      {ColorMode::kBlocks, ColorDepth::k24Bit,
       "\x1b[38;2;255;0;0m\x1b[48;2;0;0;255m\xE2\x96\x80"
       "\x1b[38;2;255;255;255m\x1b[48;2;200;200;200m\xE2\x96\x80\x1b[0m\n"},
  };
  for (const LookCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.mode) << "/" << static_cast<int>(c.depth));
    EXPECT_EQ(WrittenText(Square(), Colored(c.mode, c.depth)), c.text);
  }
}

// The last line of an odd number of rows has no lower pixel: its lower half
// is the look's paper, white, or black for light ink (--invert), never the
// terminal's own background.
TEST(WriteCellRows, HalfBlocksOfAnOddRowCountEndOnThePaper) {
  MemoryRaster picture(1, 3, {0, 255, 0});
  picture.set_pixel(0, 1, {0, 0, 0});
  struct Case {
    ColorDepth depth;
    bool invert;
    bool html;
    std::string last_line;
  };
  const Case cases[] = {
      {ColorDepth::k256, false, false, "\x1b[38;5;46m\x1b[48;5;231m\xE2\x96\x80\x1b[0m\n"},
      {ColorDepth::k256, true, false, "\x1b[38;5;46m\x1b[48;5;16m\xE2\x96\x80\x1b[0m\n"},
      {ColorDepth::k16, false, false, "\x1b[92m\x1b[107m\xE2\x96\x80\x1b[0m\n"},
      {ColorDepth::k16, true, false, "\x1b[92m\x1b[40m\xE2\x96\x80\x1b[0m\n"},
      {ColorDepth::k24Bit, false, true,
       "<span style=\"color:#00ff00;background:#ffffff\">\xE2\x96\x80</span>\n</pre>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.depth) << " invert " << c.invert);
    PictureStyle style = Colored(ColorMode::kBlocks, c.depth, c.html);
    style.map = CharMap(kStandardRamp, c.invert);
    const std::string text = WrittenText(picture, style);
    EXPECT_NE(text.find(c.last_line), std::string::npos) << text;
  }
  // The first line, two pixels, as before.
  EXPECT_EQ(WrittenText(picture, Colored(ColorMode::kBlocks, ColorDepth::k256))
                .rfind("\x1b[38;5;46m\x1b[48;5;16m\xE2\x96\x80\x1b[0m\n\x1b[38;5;46m", 0),
            0u);
}

TEST(WriteCellRows, HtmlSpansInEachMode) {
  PictureStyle chars = Colored(ColorMode::kChars, ColorDepth::k24Bit, true);
  chars.map = CharMap("<&");
  const MemoryRaster dark(2, 1, {10, 10, 10});
  EXPECT_NE(
      WrittenText(dark, chars).find("<pre>\n<span style=\"color:#0a0a0a\">&lt;&lt;</span>\n</pre>"),
      std::string::npos);
  const std::string cells =
      WrittenText(Square(), Colored(ColorMode::kCells, ColorDepth::k16, true));
  // Sixteen colours have no light red between red and white: white ink.
  EXPECT_NE(cells.find("<span style=\"color:#ffffff;background:#ff0000\">=</span>"
                       "<span style=\"color:#7f7f7f;background:#ffffff\"> </span>\n"),
            std::string::npos)
      << cells;
  const std::string blocks =
      WrittenText(Square(), Colored(ColorMode::kBlocks, ColorDepth::k24Bit, true));
  EXPECT_NE(
      blocks.find("<pre>\n<span style=\"color:#ff0000;background:#0000ff\">\xE2\x96\x80</span>"
                  "<span style=\"color:#ffffff;background:#c8c8c8\">\xE2\x96\x80</span>\n"),
      std::string::npos)
      << blocks;
  EXPECT_EQ(blocks.find('\x1b'), std::string::npos);
}

TEST(WriteCellRows, DitheringWithoutColourWritesOnlyTheRamp) {
  MemoryRaster picture(8, 4, {128, 128, 128});
  PictureStyle style;
  style.dither = true;
  style.map = CharMap("#.");
  const std::string text = WrittenText(picture, style);
  EXPECT_EQ(text.size(), 4u * 10u);
  // About half of each kind, not all one as without dithering.
  const auto dark = std::count(text.begin(), text.end(), '#');
  EXPECT_GE(dark, 12);
  EXPECT_LE(dark, 20);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

// Rows that fail at row `fail`, as a file that goes away would.
class FailingRows final : public RowSource {
 public:
  std::int32_t width() const override { return 3; }
  std::int32_t height() const override { return 10; }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    if (y == 4) throw std::runtime_error("gone");
    for (int x = 0; x < 3; ++x) out[x] = {200, 0, 0};
  }
};

TEST(WriteCellRows, AColouredPictureThatFailsHalfwayStillEndsWithAReset) {
  StringSink sink;
  OutputBuffer out(sink, 16);  // small: lines go out in pieces
  FailingRows rows;
  EXPECT_THROW(WritePicture(rows, Colored(ColorMode::kCells, ColorDepth::k24Bit), out),
               std::runtime_error);
  ASSERT_GE(sink.text.size(), kAnsiReset.size());
  EXPECT_EQ(sink.text.substr(sink.text.size() - kAnsiReset.size()), kAnsiReset);
  EXPECT_NE(sink.text.find("\n"), std::string::npos);  // what came before went out
}

// A picture of runs of a few colours, of lengths 1 to 12, so that runs of
// one colour start, end and go on at every kind of place.
MemoryRaster RunsPicture(std::int32_t width, std::int32_t height, unsigned seed) {
  const RgbColor colours[] = {{200, 30, 30}, {255, 255, 255}, {0, 0, 0}, {40, 90, 200}};
  std::mt19937 random(seed);
  MemoryRaster picture(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    RgbColor c = colours[0];
    for (std::int32_t x = 0, left = 0; x < width; ++x, --left) {
      if (left == 0) c = colours[random() % 4], left = 1 + static_cast<std::int32_t>(random() % 12);
      picture.set_pixel(x, y, c);
    }
  }
  return picture;
}

// Counts the pixels on each ramp step that the writer tells of.
class StepTally final : public StepObserver {
 public:
  void StepsWritten(const std::uint32_t* steps, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) {
      if (steps[i] >= counts.size()) counts.resize(steps[i] + 1);
      ++counts[steps[i]];
    }
  }
  std::vector<std::uint64_t> counts;
};

// Rows cut into pieces of 8 or 16 pixels give the bytes of rows read whole,
// in every look: colour runs and spans go on across the cuts.
TEST(WriteCellRows, TheTextDoesNotDependOnWhereRowsAreCut) {
  std::vector<PictureStyle> styles;
  for (ColorMode mode : {ColorMode::kChars, ColorMode::kCells, ColorMode::kBlocks}) {
    for (ColorDepth depth : {ColorDepth::k24Bit, ColorDepth::k256, ColorDepth::k16}) {
      for (bool html : {false, true}) styles.push_back(Colored(mode, depth, html));
    }
  }
  PictureStyle dithered;
  dithered.dither = true;
  styles.push_back(dithered);
  PictureStyle dithered_colour = Colored(ColorMode::kCells, ColorDepth::k16);
  dithered_colour.dither = true;
  styles.push_back(dithered_colour);

  for (auto [width, height] : {std::pair{1, 1}, {1, 3}, {7, 2}, {8, 3}, {9, 1}, {23, 3}, {41, 2}}) {
    const MemoryRaster picture = RunsPicture(width, height, static_cast<unsigned>(width * height));
    for (std::size_t i = 0; i < styles.size(); ++i) {
      RasterRows rows(picture);
      StringSink whole_sink;
      OutputBuffer whole(whole_sink);
      StepTally whole_steps;
      WritePicture(rows, styles[i], whole, {nullptr, &whole_steps});
      whole.Flush();
      std::uint64_t told = 0;
      for (const std::uint64_t n : whole_steps.counts) told += n;
      EXPECT_EQ(told, static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height))
          << "style " << i;
      for (std::int32_t piece : {8, 16}) {
        StringSink sink;
        OutputBuffer out(sink);
        StepTally steps;
        WritePicture(rows, styles[i], out, {nullptr, &steps}, piece);
        out.Flush();
        EXPECT_TRUE(sink.text == whole_sink.text)
            << "style " << i << ", " << width << " x " << height << ", pieces of " << piece;
        EXPECT_EQ(steps.counts, whole_steps.counts) << "style " << i;
      }
    }
  }
}

// The same at the real size of a piece: one colour code for a run that goes
// on across the cut, one where the colour changes just before it.
TEST(WriteCellRows, AColourRunGoesOnAcrossTheEndOfAPiece) {
  const std::int32_t width = kRowPiecePixels + 5;
  const std::int32_t border = kRowPiecePixels - 3;
  const RgbColor red{255, 0, 0}, blue{0, 0, 255};
  MemoryRaster picture(width, 1, red);
  for (std::int32_t x = border; x < width; ++x) picture.set_pixel(x, 0, blue);
  const PictureStyle style = Colored(ColorMode::kChars, ColorDepth::k24Bit);
  const std::string text = WrittenText(picture, style);
  const std::string expected =
      AnsiColorCode({red, 0}, ColorDepth::k24Bit) +
      std::string(static_cast<std::size_t>(border), style.map.CharOf(red)) +
      AnsiColorCode({blue, 0}, ColorDepth::k24Bit) +
      std::string(static_cast<std::size_t>(width - border), style.map.CharOf(blue)) +
      std::string(kAnsiReset) + "\n";
  EXPECT_TRUE(text == expected) << "the row differs";
}

// A row as wide as one may be, whose pixels are never asked for.
class WideRows final : public RowSource {
 public:
  explicit WideRows(std::int32_t width) : width_(width) {}
  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return 2; }
  void ReadRow(std::int32_t, RgbColor* out) override {
    std::fill(out, out + width_, RgbColor{128, 128, 128});
  }

 private:
  std::int32_t width_;
};

// The error of a dithered row runs along the whole row: a row wider than
// kMaxDitherWidth is refused before anything is written, in every form.
TEST(WriteCellRows, DitheringRefusesRowsWiderThanItsBound) {
  for (bool color : {false, true}) {
    for (bool html : {false, true}) {
      PictureStyle style = Colored(ColorMode::kChars, ColorDepth::k16, html);
      if (!color) style.color.reset();
      style.dither = true;
      StringSink sink;
      OutputBuffer out(sink);
      WideRows too_wide(kMaxDitherWidth + 1);
      EXPECT_THROW(WritePicture(too_wide, style, out), std::length_error);
      out.Flush();
      EXPECT_EQ(sink.text, "");
      WideRows widest(kMaxDitherWidth);
      EXPECT_NO_THROW(WritePicture(widest, style, out));
    }
  }
}

// The steps told are the steps of the characters written: each pixel's own
// step undithered, and dithered as the rows go top to bottom where the style
// dithers, half blocks included, though they draw no ramp character.
TEST(WriteCellRows, TellsTheRampStepOfEveryPixelAsDitheringChoosesIt) {
  const MemoryRaster picture = RunsPicture(13, 5, 7);
  const CharMap map("#=-. ", /*invert=*/true);
  std::vector<PictureStyle> styles;
  for (ColorMode mode : {ColorMode::kChars, ColorMode::kCells, ColorMode::kBlocks}) {
    styles.push_back(Colored(mode, ColorDepth::k16));
  }
  styles.push_back(PictureStyle{});
  for (bool dither : {false, true}) {
    for (PictureStyle style : styles) {
      style.map = map;
      style.dither = dither;
      StepDither step_dither(map.steps(), picture.width());
      std::vector<std::uint64_t> expected(map.steps(), 0);
      std::vector<std::uint32_t> levels(static_cast<std::size_t>(picture.width()));
      for (std::int32_t y = 0; y < picture.height(); ++y) {
        step_dither.Row(picture.row(y), levels.data());
        for (std::int32_t x = 0; x < picture.width(); ++x) {
          const std::size_t step = dither ? map.StepOfLevel(levels[static_cast<std::size_t>(x)])
                                          : map.StepOf(picture.pixel(x, y));
          ++expected[step];
        }
      }
      StringSink sink;
      OutputBuffer out(sink);
      StepTally steps;
      RasterRows rows(picture);
      WritePicture(rows, style, out, {nullptr, &steps});
      steps.counts.resize(map.steps());
      EXPECT_EQ(steps.counts, expected)
          << "mode " << (style.color ? static_cast<int>(style.color->mode) : -1) << ", dither "
          << dither;
    }
  }
}

}  // namespace
}  // namespace tessark
