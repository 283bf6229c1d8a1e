/*
 * Checks the text, pages and progress that WritePicture produces, by comparing bytes. Write chains
 * a picture through RasterRows, WritePicture and an OutputBuffer into a StringSink and returns the
 * collected string, which a test holds against a literal or against DialogProgramText, a separate
 * calculation of the plain text. Tests that watch the reads or the progress calls build the same
 * chain themselves, with a recording source or observer in it. Wherever the sink's text is
 * examined, Flush has to come first, as bytes may still wait in the buffer.
 */
#include "core/picture_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "testing/memory_raster.h"

namespace tessark {
namespace {

// The same seed gives the same picture on every platform, as the standard fixes the output of
// mt19937, so a failure can be repeated. Each draw has 32 bits, of which ColorFromColorref drops
// the top eight.
MemoryRaster RandomPicture(std::int32_t width, std::int32_t height, unsigned seed) {
  MemoryRaster picture(width, height);
  std::mt19937 random(seed);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const auto v = static_cast<std::uint32_t>(random());
      picture.set_pixel(x, y, ColorFromColorref(v));
    }
  }
  return picture;
}

// The dialog program's text, computed the slow way: the level of each pixel
// by its weighted sum, one division, the ramp, CR LF after every row.
std::string DialogProgramText(const Raster& picture) {
  static const char kRamp[] = "#M@HX$%+/;:=-,. ";
  std::string text;
  for (std::int32_t y = 0; y < picture.height(); ++y) {
    for (std::int32_t x = 0; x < picture.width(); ++x) {
      const RgbColor c = picture.pixel(x, y);
      // The weights add up to 100 and the ramp has 16 steps, hence 1600. White gives 25500 / 1600
      // = 15, the last character, so the index stays inside the ramp.
      text += kRamp[(30 * c.red + 59 * c.green + 11 * c.blue) / 1600];
    }
    text += "\r\n";
  }
  return text;
}

// The small default capacity makes a longer picture overflow the buffer many times: one row of 300
// pixels is already more than four times 64 bytes. The total is compared with the sink after the
// flush, so bytes lost or doubled between the two show up.
std::string Write(const Raster& picture, const PictureStyle& style, std::size_t capacity = 64) {
  StringSink sink;
  OutputBuffer out(sink, capacity);
  RasterRows rows(picture);
  WritePicture(rows, style, out);
  out.Flush();
  EXPECT_EQ(out.total(), sink.text.size());
  return sink.text;
}

TEST(WritePicture, DefaultBytesAreTheDialogProgramsBytes) {
  // The last four sizes have no pixels. Without columns each row still gives its CR LF, so 0x3 is
  // three line ends and -2x2 is two; without rows the text is empty.
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {17, 9}, {300, 3}, {0, 3},
                                                         {5, 0}, {-2, 2}, {4, -1}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const MemoryRaster picture = RandomPicture(w, h, static_cast<unsigned>(w * 31 + h));
    EXPECT_EQ(Write(picture, PictureStyle{}), DialogProgramText(picture));
  }
}

TEST(WritePicture, LfLineEnds) {
  MemoryRaster picture(2, 2, {255, 255, 255});
  picture.set_pixel(0, 0, {0, 0, 0});
  PictureStyle style;
  style.line_end = LineEnd::kLf;
  EXPECT_EQ(Write(picture, style), "# \n  \n");
}

// The reset before each line end forgets the colour, so the second row names white again although
// the first row ended in white. Pure red is 30 * 255 / 1600 = 4, the ramp's X.
TEST(WritePicture, ColorCodesOncePerRunOfOneColour) {
  MemoryRaster picture(3, 2, {255, 255, 255});
  picture.set_pixel(0, 0, {0, 0, 0});
  picture.set_pixel(1, 0, {0, 0, 0});
  picture.set_pixel(2, 1, {255, 0, 0});
  PictureStyle style;
  style.color = ColorStyle{};
  EXPECT_EQ(Write(picture, style),
            "\x1b[38;2;0;0;0m##\x1b[38;2;255;255;255m \x1b[0m\r\n"
            "\x1b[38;2;255;255;255m  \x1b[38;2;255;0;0mX\x1b[0m\r\n");
}

// The rows of a picture, with every read recorded: whole rows, or parts.
class RecordingRows final : public RowSource {
 public:
  explicit RecordingRows(const Raster& picture) : rows_(picture) {}
  std::int32_t width() const override { return rows_.width(); }
  std::int32_t height() const override { return rows_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    ++whole;
    rows_.ReadRow(y, out);
  }
  void ReadRowPart(std::int32_t y, std::int32_t x, std::int32_t count, RgbColor* out) override {
    parts.push_back({x, count});
    // Passed on as a part, not through ReadRow above, so that `whole` counts only the whole rows
    // the writer itself asks for.
    rows_.ReadRowPart(y, x, count, out);
  }

  int whole = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> parts;  // x, count

 private:
  RasterRows rows_;
};

// A row longer than a piece is read and written in pieces, with the same
// text as a row read whole: plain text, and a page whose ramp is escaped.
TEST(WritePicture, LongRowsGoInPiecesWithTheSameText) {
  const std::int32_t width = kRowPiecePixels + 21;
  // White starts three pixels before the cut, so its run covers the last 3 pixels of the first
  // piece and all 21 of the second.
  const std::int32_t border = kRowPiecePixels - 3;  // the colour changes near the piece's end
  MemoryRaster picture(width, 1, {0, 0, 0});
  for (std::int32_t x = border; x < width; ++x) picture.set_pixel(x, 0, {255, 255, 255});
  const std::vector<std::pair<std::int32_t, std::int32_t>> pieces = {{0, kRowPiecePixels},
                                                                     {kRowPiecePixels, 21}};
  {
    RecordingRows rows(picture);
    StringSink sink;
    OutputBuffer out(sink);
    WritePicture(rows, PictureStyle{}, out);
    out.Flush();
    // Even the first piece counts as a part: it starts at 0 but is shorter than the row.
    EXPECT_EQ(rows.whole, 0);
    EXPECT_EQ(rows.parts, pieces);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, over a million
    // characters each, on a failure.
    EXPECT_TRUE(sink.text == DialogProgramText(picture)) << "the text differs";
  }
  {
    PictureStyle style;
    style.html = true;
    // With two steps, black is < and white is &, so each pixel grows to four or five bytes once
    // escaped.
    style.map = CharMap("<&", false);
    RecordingRows rows(picture);
    StringSink sink;
    OutputBuffer out(sink);
    WritePicture(rows, style, out);
    out.Flush();
    EXPECT_EQ(rows.parts, pieces);
    std::string row;
    for (std::int32_t x = 0; x < width; ++x) row += x < border ? "&lt;" : "&amp;";
    // Finding the row as one unbroken string up to its line end shows that nothing was put in or
    // left out at the cut.
    EXPECT_NE(sink.text.find(row + "\r\n"), std::string::npos) << "the row differs";
  }
}

TEST(WritePicture, HtmlPageEscapesTheRampAndTheTitle) {
  MemoryRaster picture(3, 1, {255, 255, 255});
  picture.set_pixel(0, 0, {0, 0, 0});
  picture.set_pixel(1, 0, {128, 128, 128});
  PictureStyle style{CharMap("<&\"'>"), LineEnd::kLf, std::nullopt, true, "a<b>&\xff.bmp"};
  const std::string page = Write(picture, style);
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n", 0), 0u);
  // The byte FF cannot occur in UTF-8, which the page declares as its charset, so the title
  // carries U+FFFD, the bytes EF BF BD, in its place.
  EXPECT_NE(page.find("<title>a&lt;b&gt;&amp;\xEF\xBF\xBD.bmp</title>\n"), std::string::npos);
  // Brightness 0, 128 and 255 on a 5-step ramp: steps 0, 2 and 4.
  EXPECT_NE(page.find("<pre>\n&lt;&quot;&gt;\n</pre>\n</body>\n</html>\n"), std::string::npos)
      << page;
  EXPECT_NE(page.find("background: #fff"), std::string::npos);
}

TEST(WritePicture, HtmlInColourAndInverted) {
  MemoryRaster picture(2, 1, {0, 0, 255});
  PictureStyle style{CharMap(kStandardRamp, true), LineEnd::kCrLf, ColorStyle{}, true, "x"};
  const std::string page = Write(picture, style);
  // Blue is brightness 28, step 1, mirrored to step 14 when inverted.
  EXPECT_NE(page.find("<pre>\r\n<span style=\"color:#0000ff\">..</span>\r\n</pre>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("background: #000"), std::string::npos);
  // Colour in a page comes from the span alone; an escape character would mean that terminal codes
  // had leaked into it.
  EXPECT_EQ(page.find('\x1b'), std::string::npos);
}

class RecordingSteps final : public StepObserver {
 public:
  void StepsWritten(const std::uint32_t* steps, std::size_t count) override {
    // Appended, so the test holds however many pixels each call reports.
    told.insert(told.end(), steps, steps + count);
  }
  std::vector<std::uint32_t> told;
};

// Progress after every row, and each pixel's ramp step in the order written.
TEST(WritePicture, TellsProgressAndTheStepOfEveryPixel) {
  MemoryRaster picture(2, 3, {255, 255, 255});
  picture.set_pixel(0, 2, {0, 0, 0});
  picture.set_pixel(1, 0, {128, 128, 128});
  StringSink sink;
  OutputBuffer out(sink);
  std::vector<std::int32_t> progress;
  RecordingSteps steps;
  RasterRows rows(picture);
  WritePicture(rows, PictureStyle{}, out,
               {[&progress](std::int32_t done) { progress.push_back(done); }, &steps});
  // Progress is the count of rows finished, from 1 to the height, not a row index.
  EXPECT_EQ(progress, (std::vector<std::int32_t>{1, 2, 3}));
  // Row by row: white and mid grey (12800 / 1600 = 8), two whites, then black and white.
  EXPECT_EQ(steps.told, (std::vector<std::uint32_t>{15, 8, 15, 15, 0, 15}));
}

}  // namespace
}  // namespace tessark
