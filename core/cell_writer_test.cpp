#include "core/cell_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/memory_raster.h"

namespace tessark {
namespace {

std::string Write(const Raster& picture, const PictureStyle& style) {
  StringSink sink;
  OutputBuffer out(sink, 64);
  WritePicture(RasterRows(picture), style, out);
  out.Flush();
  return sink.text;
}

PictureStyle Colored(ColorMode mode, ColorDepth depth, bool html = false) {
  PictureStyle style;
  style.line_end = LineEnd::kLf;
  style.color = true;
  style.html = html;
  style.mode = mode;
  style.depth = depth;
  return style;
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
    EXPECT_EQ(Write(Square(), Colored(c.mode, c.depth)), c.text);
  }
}

TEST(WriteCellRows, HalfBlocksOfAnOddRowCountEndOnTheTerminalsBackground) {
  MemoryRaster picture(1, 3, {0, 255, 0});
  picture.set_pixel(0, 1, {0, 0, 0});
  EXPECT_EQ(Write(picture, Colored(ColorMode::kBlocks, ColorDepth::k256)),
            "\x1b[38;5;46m\x1b[48;5;16m\xE2\x96\x80\x1b[0m\n\x1b[38;5;46m\xE2\x96\x80\x1b[0m\n");
}

TEST(WriteCellRows, HtmlSpansInEachMode) {
  PictureStyle chars = Colored(ColorMode::kChars, ColorDepth::k24Bit, true);
  chars.map = CharMap("<&");
  const MemoryRaster dark(2, 1, {10, 10, 10});
  EXPECT_NE(Write(dark, chars).find("<pre>\n<span style=\"color:#0a0a0a\">&lt;&lt;</span>\n</pre>"),
            std::string::npos);
  const std::string cells = Write(Square(), Colored(ColorMode::kCells, ColorDepth::k16, true));
  // Sixteen colours have no light red between red and white: white ink.
  EXPECT_NE(cells.find("<span style=\"color:#ffffff;background:#ff0000\">=</span>"
                       "<span style=\"color:#7f7f7f;background:#ffffff\"> </span>\n"),
            std::string::npos)
      << cells;
  const std::string blocks = Write(Square(), Colored(ColorMode::kBlocks, ColorDepth::k24Bit, true));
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
  const std::string text = Write(picture, style);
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
  void ReadRow(std::int32_t y, RgbColor* out) const override {
    if (y == 4) throw std::runtime_error("gone");
    for (int x = 0; x < 3; ++x) out[x] = {200, 0, 0};
  }
};

TEST(WriteCellRows, AColouredPictureThatFailsHalfwayStillEndsWithAReset) {
  StringSink sink;
  OutputBuffer out(sink, 16);  // small: lines go out in pieces
  EXPECT_THROW(WritePicture(FailingRows(), Colored(ColorMode::kCells, ColorDepth::k24Bit), out),
               std::runtime_error);
  ASSERT_GE(sink.text.size(), kAnsiReset.size());
  EXPECT_EQ(sink.text.substr(sink.text.size() - kAnsiReset.size()), kAnsiReset);
  EXPECT_NE(sink.text.find("\n"), std::string::npos);  // what came before went out
}

}  // namespace
}  // namespace tessark
