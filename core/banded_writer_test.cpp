#include "core/banded_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/memory_raster.h"
#include "testing/test_rows.h"

namespace tessark {
namespace {

PictureStyle Style(bool color, bool html, ColorMode mode, ColorDepth depth) {
  PictureStyle style;
  if (color) style.color = ColorStyle{mode, depth};
  style.html = html;
  style.title = "t<&>";
  return style;
}

std::string OneWriter(RowSource& rows, const PictureStyle& style) {
  StringSink sink;
  OutputBuffer out(sink);
  WritePicture(rows, style, out);
  out.Flush();
  return sink.text;
}

std::string InBands(RowSource& rows, const PictureStyle& style, unsigned threads,
                    std::size_t band_pixels, std::vector<std::int32_t>* progress = nullptr) {
  StringSink sink;
  OutputBuffer out(sink, 256);  // small, so that bands go out in many writes
  BandedOptions options;
  options.threads = threads;
  options.band_pixels = band_pixels;
  if (progress != nullptr)
    options.progress = [progress](std::int32_t done) { progress->push_back(done); };
  WritePictureInBands(rows, style, out, options);
  out.Flush();
  return sink.text;
}

// The bytes of the one writer in every form, whatever the threads, the band
// size and the shape: odd widths, one row, an odd number of rows in the
// half-block mode, more threads than bands.
TEST(BandedWriter, GivesTheOneWritersBytes) {
  const struct {
    const char* name;
    PictureStyle style;
  } styles[] = {
      {"plain", Style(false, false, ColorMode::kChars, ColorDepth::k24Bit)},
      {"html", Style(false, true, ColorMode::kChars, ColorDepth::k24Bit)},
      {"chars 24-bit", Style(true, false, ColorMode::kChars, ColorDepth::k24Bit)},
      {"cells 256", Style(true, false, ColorMode::kCells, ColorDepth::k256)},
      {"blocks 16", Style(true, false, ColorMode::kBlocks, ColorDepth::k16)},
      {"html blocks", Style(true, true, ColorMode::kBlocks, ColorDepth::k24Bit)},
      {"html cells", Style(true, true, ColorMode::kCells, ColorDepth::k256)},
  };
  const struct {
    std::int32_t width, height;
  } shapes[] = {{1, 1}, {37, 1}, {5, 9}, {33, 17}, {0, 3}};
  for (const auto& s : styles) {
    for (const auto& shape : shapes) {
      const MemoryRaster raster = VariedPicture(shape.width, shape.height);
      RasterRows one_reader(raster);
      const std::string expected = OneWriter(one_reader, s.style);
      for (Layout layout : {Layout::kBgrTopDown, Layout::kBgrBottomUp, Layout::kStoredRgb}) {
        TestRows rows(raster, layout);
        for (unsigned threads : {1u, 3u, 8u}) {
          for (std::size_t band_pixels : {std::size_t{1}, std::size_t{40}, std::size_t{1} << 15}) {
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(shape.width) + "x" +
                         std::to_string(shape.height) + " layout " +
                         std::to_string(static_cast<int>(layout)) + " threads " +
                         std::to_string(threads) + " band " + std::to_string(band_pixels));
            EXPECT_EQ(InBands(rows, s.style, threads, band_pixels), expected);
          }
        }
      }
    }
  }
}

// A picture of one band is made where it is written, whatever the threads
// allowed: a thread of its own would cost more than the band. Several bands
// are made on the helpers, the calling thread writing them.
TEST(BandedWriter, MakesOneBandOnTheCallingThread) {
  const MemoryRaster raster = VariedPicture(8, 8);
  const PictureStyle style = Style(true, false, ColorMode::kBlocks, ColorDepth::k24Bit);
  const struct {
    std::size_t band_pixels;
    bool elsewhere;
  } cases[] = {{std::size_t{1} << 15, false}, {16, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.band_pixels);
    TestRows rows(raster, Layout::kBgrTopDown);
    EXPECT_EQ(InBands(rows, style, 6, c.band_pixels), OneWriter(rows, style));
    EXPECT_GT(rows.reads.load(), 0);
    EXPECT_EQ(rows.stored_read_elsewhere.load(), c.elsewhere);
  }
}

TEST(BandedWriter, TellsProgressInOrderUpToEveryRow) {
  const MemoryRaster raster = VariedPicture(10, 25);
  TestRows rows(raster, Layout::kBgrTopDown);
  std::vector<std::int32_t> progress;
  InBands(rows, Style(true, false, ColorMode::kBlocks, ColorDepth::k24Bit), 4, 30, &progress);
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 25);
}

// A band that cannot be read stops every thread: the error comes out once,
// and what was written is the lines above the unreadable row (the rows of
// its band above it read one at a time) and the colour reset, none after.
TEST(BandedWriter, AFailedBandStopsTheWriterAfterWholeLines) {
  const MemoryRaster raster = VariedPicture(12, 40);
  TestRows rows(raster, Layout::kBgrTopDown);
  const PictureStyle style = Style(true, false, ColorMode::kChars, ColorDepth::k24Bit);
  const std::string whole = OneWriter(rows, style);
  rows.fail_at = 23;
  StringSink sink;
  OutputBuffer out(sink, 64);
  BandedOptions options;
  options.threads = 4;
  options.band_pixels = 24;  // bands of two rows
  EXPECT_THROW(WritePictureInBands(rows, style, out, options), std::runtime_error);
  out.Flush();
  std::size_t above = 0;
  for (int line = 0; line < 23; ++line) above = whole.find('\n', above) + 1;
  EXPECT_EQ(sink.text, whole.substr(0, above) + "\x1b[0m");
}

// What a writer leaves when the rows fail: the bytes that reached `out`,
// flushed after the failure, and the failure's words.
struct Failed {
  std::string text;
  std::string error;
};

template <typename Write>
Failed UntilFailure(Write write) {
  StringSink sink;
  OutputBuffer out(sink, 256);
  Failed failed;
  try {
    write(out);
  } catch (const std::exception& e) {
    failed.error = e.what();
  }
  out.Flush();
  failed.text = sink.text;
  return failed;
}

// A row refused part-way down (as a BMP pixel of an unfit palette entry is,
// only once its colours are asked for) leaves what the one writer leaves:
// every line above it (in the half-block mode, the lines above its line),
// the colour reset where the text is coloured, and the row's error; the
// same on every run. The bands above the refused row are read slowly, so
// that the refused band is made while the writer still waits for them.
TEST(BandedWriter, ARefusedRowLeavesTheOneWritersLinesAboveIt) {
  const struct {
    const char* name;
    PictureStyle style;
  } styles[] = {
      {"chars 24-bit", Style(true, false, ColorMode::kChars, ColorDepth::k24Bit)},
      {"blocks 16", Style(true, false, ColorMode::kBlocks, ColorDepth::k16)},
      {"html", Style(false, true, ColorMode::kChars, ColorDepth::k24Bit)},
      {"html cells", Style(true, true, ColorMode::kCells, ColorDepth::k256)},
  };
  const MemoryRaster raster = VariedPicture(12, 40);
  // Bands of four rows: the first row, one inside a band, one that starts
  // a band, the second row of a half-block line, the last row; the row's
  // colours refused, or the row unreadable, which fails its band's read.
  for (const std::int32_t refused : {0, 13, 24, 27, 39}) {
    for (const bool unreadable : {false, true}) {
      for (const auto& s : styles) {
        TestRows rows(raster, Layout::kBgrBottomUp);
        (unreadable ? rows.fail_at : rows.refuse_at) = refused;
        const Failed one =
            UntilFailure([&](OutputBuffer& out) { WritePicture(rows, s.style, out); });
        ASSERT_EQ(one.error,
                  unreadable ? "unreadable row" : "row " + std::to_string(refused) + " refused");
        rows.slow_above = refused;
        for (unsigned threads : {2u, 5u}) {
          for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(std::string(s.name) + " row " + std::to_string(refused) +
                         (unreadable ? " unreadable" : " refused") + " threads " +
                         std::to_string(threads) + " run " + std::to_string(run));
            BandedOptions options;
            options.threads = threads;
            options.band_pixels = 48;
            const Failed banded = UntilFailure(
                [&](OutputBuffer& out) { WritePictureInBands(rows, s.style, out, options); });
            EXPECT_EQ(banded.error, one.error);
            EXPECT_EQ(banded.text, one.text);
          }
        }
      }
    }
  }
}

// The writer's own failure (the output refused) stops the makers too.
TEST(BandedWriter, AFailedOutputStopsTheMakers) {
  class FullSink final : public ByteSink {
   public:
    void Put(const char*, std::size_t) override { throw std::runtime_error("disk full"); }
  };
  const MemoryRaster raster = VariedPicture(64, 300);
  TestRows rows(raster, Layout::kStoredRgb);
  FullSink sink;
  OutputBuffer out(sink, 16);
  BandedOptions options;
  options.threads = 3;
  options.band_pixels = 64;
  EXPECT_THROW(WritePictureInBands(rows, Style(true, true, ColorMode::kCells, ColorDepth::k256),
                                   out, options),
               std::runtime_error);
}

TEST(BandedWriter, TakesStoredRowsOnlyAndNothingDithered) {
  const MemoryRaster raster = VariedPicture(4, 4);
  TestRows stored(raster, Layout::kStoredRgb);
  TestRows colours_only(raster, Layout::kPixels);
  RasterRows one_reader(raster);
  PictureStyle style = Style(true, false, ColorMode::kChars, ColorDepth::k256);
  EXPECT_TRUE(CanWriteInBands(stored, style));
  EXPECT_FALSE(CanWriteInBands(colours_only, style));
  EXPECT_FALSE(CanWriteInBands(one_reader, style));
  style.dither = true;
  EXPECT_FALSE(CanWriteInBands(stored, style));
}

}  // namespace
}  // namespace tessark
