#include "core/fixed_rows_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/memory_raster.h"

namespace tessark {
namespace {

// A picture of varied colours, so that every ramp step turns up.
MemoryRaster Picture(std::int32_t width, std::int32_t height) {
  MemoryRaster raster(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      raster.set_pixel(
          x, y,
          {static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(x * 5 + y * 53),
           static_cast<std::uint8_t>(x ^ y)});
    }
  }
  return raster;
}

// Rows as colours, or stored as a file stores them: blue-green-red (top-down
// or bottom-up), or red-green-blue, which only ConvertStoredRow can read.
enum class Layout { kPixels, kBgrTopDown, kBgrBottomUp, kStoredRgb };

// The rows of a raster, readable from any thread, as colours or stored in
// rows padded to 4 bytes.
class TestRows final : public RowSource {
 public:
  TestRows(const MemoryRaster& raster, Layout layout) : raster_(raster), layout_(layout) {
    const auto w = static_cast<std::size_t>(raster.width());
    stride_ = (3 * w + 3) / 4 * 4;
    stored_.resize(stride_ * static_cast<std::size_t>(raster.height()));
    for (std::int32_t y = 0; y < raster.height(); ++y) {
      std::uint8_t* row = stored_.data() + stride_ * StoredIndex(y);
      for (std::size_t x = 0; x < w; ++x) {
        const RgbColor c = raster.pixel(static_cast<std::int32_t>(x), y);
        if (layout == Layout::kStoredRgb) {
          row[3 * x] = c.red, row[3 * x + 1] = c.green, row[3 * x + 2] = c.blue;
        } else {
          row[3 * x] = c.blue, row[3 * x + 1] = c.green, row[3 * x + 2] = c.red;
        }
      }
    }
  }
  std::int32_t width() const override { return raster_.width(); }
  std::int32_t height() const override { return raster_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) const override {
    reads.fetch_add(1);
    std::memcpy(static_cast<void*>(out), raster_.row(y),
                sizeof(RgbColor) * static_cast<std::size_t>(width()));
  }
  bool ConcurrentReads() const override { return true; }
  std::uint64_t StoredRowBytes() const override { return layout_ == Layout::kPixels ? 0 : stride_; }
  bool StoredAsBgr() const override { return layout_ != Layout::kStoredRgb; }
  void ConvertStoredRow(std::int32_t, const std::uint8_t* stored, RgbColor* out) const override {
    for (std::int32_t x = 0; x < width(); ++x, stored += 3)
      *out++ = {stored[0], stored[1], stored[2]};
  }
  StoredBlock ReadStoredRows(std::int32_t first, std::int32_t count,
                             std::uint8_t* out) const override {
    reads.fetch_add(1);
    const bool top_down = layout_ != Layout::kBgrBottomUp;
    const std::size_t lowest = StoredIndex(top_down ? first : first + count - 1);
    std::memcpy(out, stored_.data() + stride_ * lowest, stride_ * static_cast<std::size_t>(count));
    const auto stride = static_cast<std::int64_t>(stride_);
    if (top_down) return {out, stride};
    return {out + stride_ * static_cast<std::size_t>(count - 1), -stride};
  }

  mutable std::atomic<int> reads{0};

 private:
  std::size_t StoredIndex(std::int32_t y) const {
    return static_cast<std::size_t>(layout_ == Layout::kBgrBottomUp ? height() - 1 - y : y);
  }

  const MemoryRaster& raster_;
  Layout layout_;
  std::size_t stride_ = 0;
  std::vector<std::uint8_t> stored_;
};

// The output in memory; bands land at their offsets from any thread.
class MemorySink final : public OffsetSink {
 public:
  explicit MemorySink(std::uint64_t size) : text(static_cast<std::size_t>(size), '\0') {}
  void PutAt(const char* data, std::size_t size, std::uint64_t offset) override {
    if (fail_at_call >= 0 && calls.fetch_add(1) == fail_at_call) throw std::runtime_error("full");
    ASSERT_LE(offset + size, text.size());
    std::memcpy(text.data() + offset, data, size);
  }
  std::string text;
  int fail_at_call = -1;
  std::atomic<int> calls{0};
};

// What the one-writer pipeline writes for the same picture.
std::string WrittenByWritePicture(const MemoryRaster& raster, const CharMap& map, LineEnd end) {
  StringSink sink;
  OutputBuffer out(sink);
  WritePicture(RasterRows(raster), PictureStyle{map, end, false, false, ""}, out);
  out.Flush();
  return sink.text;
}

struct Shape {
  std::int32_t width;
  std::int32_t height;
};

TEST(FixedRowsWriter, SameBytesAsTheOneWriterForAnyThreadCountBandAndLayout) {
  // Odd widths (rows padded in the file), one row, one column, more threads
  // than rows, and bands of one row up to the whole picture.
  const Shape shapes[] = {{1, 1}, {7, 1}, {1, 9}, {13, 5}, {101, 37}, {64, 3}};
  const CharMap maps[] = {CharMap(), CharMap("ab.", true)};
  for (const Shape& shape : shapes) {
    const MemoryRaster raster = Picture(shape.width, shape.height);
    for (const CharMap& map : maps) {
      for (LineEnd end : {LineEnd::kCrLf, LineEnd::kLf}) {
        const std::string expected = WrittenByWritePicture(raster, map, end);
        for (Layout layout :
             {Layout::kPixels, Layout::kBgrTopDown, Layout::kBgrBottomUp, Layout::kStoredRgb}) {
          const TestRows rows(raster, layout);
          ASSERT_EQ(FixedTextBytes(rows, end), expected.size());
          for (unsigned threads : {1u, 2u, 4u, 16u}) {
            for (std::size_t block : {std::size_t{1}, std::size_t{200}, std::size_t{1} << 20}) {
              SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height) +
                           ", layout " + std::to_string(static_cast<int>(layout)) + ", " +
                           std::to_string(threads) + " threads, block " + std::to_string(block));
              MemorySink sink(expected.size());
              WriteFixedRows(rows, map, end, sink, {threads, block, {}});
              ASSERT_EQ(sink.text, expected);
            }
          }
        }
      }
    }
  }
}

TEST(FixedRowsWriter, ReadsABandOfRowsInOneCallAndReportsProgressOnTheCallingThread) {
  const MemoryRaster raster = Picture(100, 50);
  const TestRows rows(raster, Layout::kBgrBottomUp);
  MemorySink sink(FixedTextBytes(rows, LineEnd::kCrLf));
  std::vector<std::int32_t> progress;
  const auto caller = std::this_thread::get_id();
  // 1200 bytes take 4 stored rows of 300 bytes: 13 bands, the last of 2.
  WriteFixedRows(rows, CharMap(), LineEnd::kCrLf, sink,
                 {4, 1200, [&](std::int32_t done) {
                    EXPECT_TRUE(std::this_thread::get_id() == caller);
                    progress.push_back(done);
                  }});
  EXPECT_EQ(rows.reads.load(), 13);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 50);
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
}

TEST(FixedRowsWriter, AFailureOfOneThreadStopsAllAndIsThrownOnce) {
  const MemoryRaster raster = Picture(40, 2000);
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    const TestRows rows(raster, Layout::kBgrTopDown);
    MemorySink sink(FixedTextBytes(rows, LineEnd::kCrLf));
    sink.fail_at_call = 3;
    EXPECT_THROW(WriteFixedRows(rows, CharMap(), LineEnd::kCrLf, sink, {threads, 120, {}}),
                 std::runtime_error);
    // Every thread stops before its next band: the 2000 bands (of one row)
    // are not all written.
    EXPECT_LT(sink.calls.load(), 2000);
    if (threads == 1) {
      EXPECT_EQ(sink.calls.load(), 4);
    }
  }
}

TEST(FixedRowsWriter, RowsThatOneThreadMustReadStayOnOneThread) {
  const MemoryRaster raster = Picture(9, 30);
  const RasterRows rows(raster);  // not readable from several threads
  MemorySink sink(FixedTextBytes(rows, LineEnd::kLf));
  WriteFixedRows(rows, CharMap(), LineEnd::kLf, sink, {8, 1, {}});
  EXPECT_EQ(sink.text, WrittenByWritePicture(raster, CharMap(), LineEnd::kLf));
}

}  // namespace
}  // namespace tessark
