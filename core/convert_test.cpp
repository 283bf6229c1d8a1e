#include "core/convert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/html.h"
#include "core/picture_writer.h"
#include "testing/memory_raster.h"
#include "testing/test_rows.h"

namespace tessark {
namespace {

// One output in memory that takes bytes in order or at their offsets (from
// any thread, for ranges that do not overlap), sized up front.
class MemoryOutput final : public ByteSink, public OffsetSink {
 public:
  explicit MemoryOutput(std::size_t size) : text(size, '\0') {}
  void Put(const char* data, std::size_t size) override {
    ASSERT_LE(end + size, text.size());
    std::memcpy(text.data() + end, data, size);
    end += size;
  }
  void PutAt(const char* data, std::size_t size, std::uint64_t offset) override {
    ASSERT_LE(offset + size, text.size());
    std::memcpy(text.data() + offset, data, size);
    const std::lock_guard<std::mutex> lock(lock_);
    at_offsets = true;
  }
  std::string text;
  std::size_t end = 0;
  bool at_offsets = false;

 private:
  std::mutex lock_;
};

PictureStyle Style(std::optional<ColorStyle> color, bool html, bool dither) {
  PictureStyle style;
  style.color = color;
  style.html = html;
  style.dither = dither;
  style.title = "t";
  return style;
}

// What the one writer writes of the same rows, the look's steps applied.
std::string OneWriter(const MemoryRaster& raster, const PictureStyle& style,
                      const PictureLook& look) {
  TestRows picture(raster, Layout::kPixels);
  LookRows rows(picture, look);
  StringSink sink;
  OutputBuffer out(sink);
  WritePicture(rows.rows(), style, out);
  out.Flush();
  return sink.text;
}

// Whatever writer is picked, for every style, look, output and thread
// count, the bytes are the one writer's, and so is what is said of them.
TEST(ConvertPicture, EveryPathGivesTheOneWritersBytes) {
  const MemoryRaster raster = VariedPicture(37, 23);
  const std::vector<PictureStyle> styles = {
      Style(std::nullopt, false, false),
      Style(std::nullopt, false, true),
      Style(std::nullopt, true, false),
      Style(ColorStyle{ColorMode::kChars, ColorDepth::k256}, false, false),
      Style(ColorStyle{ColorMode::kBlocks, ColorDepth::k16}, true, false),
      Style(ColorStyle{ColorMode::kCells, ColorDepth::k24Bit}, false, true),
  };
  std::vector<PictureLook> looks(3);
  looks[1].size = PictureSize{11, 7};
  looks[2].tone.normalize = true;
  for (std::size_t s = 0; s < styles.size(); ++s) {
    for (std::size_t l = 0; l < looks.size(); ++l) {
      const std::string expected = OneWriter(raster, styles[s], looks[l]);
      for (Layout layout : {Layout::kPixels, Layout::kBgrBottomUp}) {
        for (bool offsets : {false, true}) {
          for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(testing::Message() << "style " << s << ", look " << l << ", offsets "
                                            << offsets << ", threads " << threads);
            TestRows picture(raster, layout);
            LookRows rows(picture, looks[l]);
            MemoryOutput sink(expected.size());
            TextOutput output = offsets ? TextOutput(sink, &sink, {}) : TextOutput(sink);
            ConvertOptions options;
            options.threads = threads;
            options.buffer_bytes = 64;  // small: the text goes out in many pieces
            const Converted done = ConvertPicture(rows, styles[s], output, options);
            EXPECT_TRUE(sink.text == expected);
            EXPECT_EQ(done.bytes, expected.size());
            EXPECT_EQ(done.size, (l == 1 ? PictureSize{11, 7} : PictureSize{37, 23}));
            // Only plain text of the picture's own pixels goes to offsets.
            EXPECT_EQ(sink.at_offsets, offsets && s == 0 && l != 1);
          }
        }
      }
    }
  }
}

// A row refused part-way down leaves on a stream what one thread leaves,
// on every path and run: every line above it passed on, whatever the
// buffer held (and the colour reset after ANSI lines), and the row's error.
// The picture has a few bands, those above the refused row read slowly, so
// that the bands race.
TEST(ConvertPicture, ARefusedRowLeavesEveryLineAboveItOnAStream) {
  const MemoryRaster raster = VariedPicture(64, 2048);  // four bands of 512 rows
  const std::vector<PictureStyle> styles = {
      Style(std::nullopt, false, false),
      Style(std::nullopt, true, false),
      Style(ColorStyle{ColorMode::kChars, ColorDepth::k256}, false, false),
      Style(ColorStyle{ColorMode::kBlocks, ColorDepth::k24Bit}, false, false),
      Style(ColorStyle{ColorMode::kCells, ColorDepth::k16}, true, false),
  };
  for (std::size_t s = 0; s < styles.size(); ++s) {
    const PictureStyle& style = styles[s];
    const std::string whole = OneWriter(raster, style, {});
    for (const std::int32_t refused : {1, 700, 1024}) {
      // The page's start, and the lines of the rows above the refused one.
      std::size_t above = style.html ? HtmlPageStart(style).size() : 0;
      for (std::int32_t line = 0; line < refused / PixelRowsPerLine(style.color); ++line) {
        above = whole.find('\n', above) + 1;
      }
      const bool ansi = style.color && !style.html;
      const std::string expected = whole.substr(0, above) + (ansi ? "\x1b[0m" : "");
      for (unsigned threads : {1u, 6u}) {
        for (int run = 0; run < 3; ++run) {
          SCOPED_TRACE(testing::Message() << "style " << s << ", row " << refused << ", threads "
                                          << threads << ", run " << run);
          TestRows picture(raster, Layout::kBgrBottomUp);
          picture.refuse_at = refused;
          picture.slow_above = refused;
          LookRows rows(picture, {});
          StringSink sink;
          TextOutput output(sink);
          ConvertOptions options;
          options.threads = threads;
          std::string error;
          try {
            ConvertPicture(rows, style, output, options);
          } catch (const std::runtime_error& e) {
            error = e.what();
          }
          EXPECT_EQ(error, "row " + std::to_string(refused) + " refused");
          EXPECT_TRUE(sink.text == expected)
              << sink.text.size() << " bytes, " << expected.size() << " expected";
        }
      }
    }
  }
}

class StepTotal final : public StepObserver {
 public:
  void StepsWritten(const std::uint32_t*, std::size_t count) override { total += count; }
  std::uint64_t total = 0;
};

// Whoever wants the steps gets the one writer, which alone tells them,
// though the output could take offsets and threads are to be had; and the
// space of a text larger than a buffer is set aside first.
TEST(ConvertPicture, StepsComeFromTheOneWriterAndSpaceIsSetAsideForOffsets) {
  const MemoryRaster raster = VariedPicture(20, 10);
  const std::string expected = OneWriter(raster, PictureStyle{}, {});
  for (bool steps : {false, true}) {
    TestRows picture(raster, Layout::kBgrTopDown);
    LookRows rows(picture, {});
    MemoryOutput sink(expected.size());
    std::vector<std::uint64_t> set_aside;
    TextOutput output(sink, &sink, [&set_aside](std::uint64_t size) {
      set_aside.push_back(size);
      return true;
    });
    ConvertOptions options;
    options.threads = 4;
    options.buffer_bytes = 100;
    StepTotal total;
    if (steps) options.observers.steps = &total;
    ConvertPicture(rows, PictureStyle{}, output, options);
    EXPECT_TRUE(sink.text == expected);
    EXPECT_EQ(sink.at_offsets, !steps);
    EXPECT_EQ(total.total, steps ? 200u : 0u);
    EXPECT_EQ(set_aside, steps ? std::vector<std::uint64_t>{}
                               : std::vector<std::uint64_t>{expected.size()});
  }
}

// A size asked for scales only where it differs from the picture's and has
// both sides.
TEST(LookRows, ScalesOnlyToAnotherSizeWithBothSides) {
  const MemoryRaster raster = VariedPicture(8, 4);
  struct Case {
    std::optional<PictureSize> size;
    bool scaled;
  };
  const Case cases[] = {{std::nullopt, false}, {PictureSize{8, 4}, false},
                        {PictureSize{0, 4}, false}, {PictureSize{3, 2}, true}};
  for (const Case& c : cases) {
    TestRows picture(raster, Layout::kPixels);
    PictureLook look;
    look.size = c.size;
    LookRows rows(picture, look);
    EXPECT_EQ(rows.scaled(), c.scaled);
    EXPECT_EQ(rows.rows().width(), c.scaled ? 3 : 8);
  }
}


// A picture's rows, also stored as red-green-blue triples top-down, with
// one row that fails: unreadable, by ReadRow and in any block of stored
// rows that holds it (a block's error names the block, a row's the row),
// or, `unfit`, read but refused as it is turned into colours (as a BMP row
// of a palette entry out of range).
class FailingRows final : public RowSource, private StoredRows {
 public:
  FailingRows(const MemoryRaster& raster, std::int32_t fail_at, bool unfit)
      : raster_(raster), fail_at_(fail_at), unfit_(unfit) {}
  std::int32_t width() const override { return raster_.width(); }
  std::int32_t height() const override { return raster_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    if (y == fail_at_) Fail(y, 1);
    std::memcpy(static_cast<void*>(out), raster_.row(y), Bytes());
  }
  const StoredRows* stored_rows() const override { return this; }

  mutable std::atomic<int> stored_reads{0};

 private:
  std::size_t Bytes() const { return 3 * static_cast<std::size_t>(width()); }
  std::uint64_t RowBytes() const override { return Bytes(); }
  Block ReadRows(std::int32_t first, std::int32_t count, std::uint8_t* out) const override {
    stored_reads.fetch_add(1);
    if (!unfit_ && fail_at_ >= first && fail_at_ < first + count) Fail(first, count);
    std::memcpy(out, raster_.row(first), Bytes() * static_cast<std::size_t>(count));
    return {out, static_cast<std::int64_t>(Bytes())};
  }
  void ConvertRow(std::int32_t y, const std::uint8_t* stored, RgbColor* out) const override {
    if (unfit_ && y == fail_at_) Fail(y, 1);
    std::memcpy(static_cast<void*>(out), stored, Bytes());
  }
  [[noreturn]] void Fail(std::int32_t first, std::int32_t count) const {
    throw std::runtime_error((unfit_ ? "unfit row " : "unreadable rows ") + std::to_string(first) +
                             " + " + std::to_string(count));
  }

  const MemoryRaster& raster_;
  std::int32_t fail_at_;
  bool unfit_;
};

// A scaled picture whose source fails part-way, scaled on several threads
// from its stored rows, fails with one thread's error, having left one
// thread's text on the stream: that of every row before the one that
// fails, the failing source row anywhere in a band, at its seams, or in a
// row shared by two rows of cells.
TEST(ConvertPicture, AScaledPictureThatFailsLeavesWhatOneThreadLeaves) {
  // 1990 source rows to 20: 99.5 a row of cells, every other seam a shared
  // row; a band of cells takes two (the picture block over 180 KiB a row).
  const MemoryRaster raster = VariedPicture(600, 1990);
  PictureLook look;
  look.size = PictureSize{60, 20};
  const std::vector<PictureStyle> styles = {
      Style(std::nullopt, false, false),
      Style(ColorStyle{ColorMode::kBlocks, ColorDepth::k24Bit}, false, false)};
  for (const PictureStyle& style : styles) {
    for (bool unfit : {false, true}) {
      for (std::int32_t fail_at : {0, 5, 99, 199, 200, 398, 1000, 1100, 1492, 1989}) {
        std::string text[2];
        std::string error[2];
        for (int threaded : {0, 1}) {
          SCOPED_TRACE(testing::Message() << "colour " << style.color.has_value() << ", unfit "
                                          << unfit << ", row " << fail_at << ", threaded "
                                          << threaded);
          FailingRows picture(raster, fail_at, unfit);
          LookRows rows(picture, look);
          StringSink sink;
          TextOutput output(sink);
          ConvertOptions options;
          options.threads = threaded ? 4 : 1;
          options.buffer_bytes = 64;
          try {
            ConvertPicture(rows, style, output, options);
            ADD_FAILURE() << "no failure";
          } catch (const std::runtime_error& e) {
            error[threaded] = e.what();
          }
          text[threaded] = sink.text;
          EXPECT_EQ(picture.stored_reads.load() > 0, threaded == 1);
        }
        EXPECT_EQ(error[1], error[0]);
        EXPECT_TRUE(text[1] == text[0]) << text[1].size() << " bytes against " << text[0].size();
      }
    }
  }
}

}  // namespace
}  // namespace tessark
