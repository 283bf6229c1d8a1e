#include "core/fixed_rows_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testing/memory_raster.h"
#include "testing/test_rows.h"

namespace tessark {
namespace {

// The output in memory; bands land at their offsets from any thread.
class MemorySink final : public OffsetSink {
 public:
  explicit MemorySink(std::uint64_t size) : text(static_cast<std::size_t>(size), '\0') {}
  // With fail_at_call, that call throws, and each later one takes a
  // millisecond: what the other threads write before they see the failure
  // then stays far below the whole, however late the failing thread is
  // scheduled to unwind.
  void PutAt(const char* data, std::size_t size, std::uint64_t offset) override {
    if (fail_at_call >= 0) {
      const int call = calls.fetch_add(1);
      if (call == fail_at_call) throw std::runtime_error("full");
      if (call > fail_at_call) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_LE(offset + size, text.size());
    std::memcpy(text.data() + offset, data, size);
  }
  std::string text;
  int fail_at_call = -1;
  std::atomic<int> calls{0};
};

// What the one-writer pipeline writes for the same picture.
std::string WrittenByWritePicture(const MemoryRaster& raster, const CharMap& map,
                                        LineEnd end) {
  StringSink sink;
  OutputBuffer out(sink);
  PictureStyle style;
  style.map = map;
  style.line_end = end;
  RasterRows rows(raster);
  WritePicture(rows, style, out);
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
    const MemoryRaster raster = VariedPicture(shape.width, shape.height);
    for (const CharMap& map : maps) {
      for (LineEnd end : {LineEnd::kCrLf, LineEnd::kLf}) {
        const std::string expected = WrittenByWritePicture(raster, map, end);
        for (Layout layout :
             {Layout::kPixels, Layout::kBgrTopDown, Layout::kBgrBottomUp, Layout::kStoredRgb}) {
          TestRows rows(raster, layout);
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
  const MemoryRaster raster = VariedPicture(100, 50);
  TestRows rows(raster, Layout::kBgrBottomUp);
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
  const MemoryRaster raster = VariedPicture(40, 2000);
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    TestRows rows(raster, Layout::kBgrTopDown);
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

// Rows read by ReadRow only, each read noting whether it came on the thread
// that made the source.
class OneThreadRows final : public RowSource {
 public:
  explicit OneThreadRows(const MemoryRaster& raster) : rows_(raster) {}
  std::int32_t width() const override { return rows_.width(); }
  std::int32_t height() const override { return rows_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    if (std::this_thread::get_id() != owner_) other_threads.fetch_add(1);
    rows_.ReadRow(y, out);
  }
  std::atomic<int> other_threads{0};

 private:
  RasterRows rows_;
  std::thread::id owner_ = std::this_thread::get_id();
};

TEST(FixedRowsWriter, RowsWithoutStoredRowsAreReadOnTheCallingThreadOnly) {
  const MemoryRaster raster = VariedPicture(9, 30);
  OneThreadRows rows(raster);
  MemorySink sink(FixedTextBytes(rows, LineEnd::kLf));
  WriteFixedRows(rows, CharMap(), LineEnd::kLf, sink, {8, 1, {}});
  EXPECT_EQ(sink.text, WrittenByWritePicture(raster, CharMap(), LineEnd::kLf));
  EXPECT_EQ(rows.other_threads.load(), 0);
}

}  // namespace
}  // namespace tessark
