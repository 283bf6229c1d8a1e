// Rows for the tests of the writers that read a picture from several
// threads: a picture of varied colours, and a source that serves it as
// colours and as stored rows in the layouts a file has.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testing/memory_raster.h"
#include "core/row_source.h"
#include "core/stored_rows.h"

namespace tessark {

// A picture of varied colours, so that every ramp step turns up.
inline MemoryRaster VariedPicture(std::int32_t width, std::int32_t height) {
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

// Rows as colours only, or also stored as a file stores them: blue-green-red
// (top-down or bottom-up), or red-green-blue, which is not AsBgr and so is
// read through ConvertRow only.
enum class Layout { kPixels, kBgrTopDown, kBgrBottomUp, kStoredRgb };

// The rows of a raster, as colours by ReadRow (one thread at a time) and,
// but in Layout::kPixels, as stored rows padded to 4 bytes, which any thread
// may read; reading row `fail_at`, alone or among stored rows, throws
// std::runtime_error "unreadable row". Row `refuse_at` reads, but its
// colours are refused (std::runtime_error "row N refused", by ReadRow and
// ConvertRow), as a BMP pixel of an unfit palette entry is. Stored rows above row `slow_above`
// take a few milliseconds to read, so that the bands below them are made
// first. `reads` counts the calls of either kind.
class TestRows final : public RowSource, private StoredRows {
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
  void ReadRow(std::int32_t y, RgbColor* out) override {
    reads.fetch_add(1);
    if (y == fail_at) throw std::runtime_error("unreadable row");
    Refuse(y);
    std::memcpy(static_cast<void*>(out), raster_.row(y),
                sizeof(RgbColor) * static_cast<std::size_t>(width()));
  }
  const StoredRows* stored_rows() const override {
    return layout_ == Layout::kPixels ? nullptr : this;
  }

  // Counted from const reads of stored rows too, on any thread; those alone
  // in stored_reads.
  mutable std::atomic<int> reads{0};
  mutable std::atomic<int> stored_reads{0};
  // Whether stored rows were read on a thread other than the one that made
  // these rows.
  mutable std::atomic<bool> stored_read_elsewhere{false};
  std::int32_t fail_at = -1;
  std::int32_t refuse_at = -1;
  std::int32_t slow_above = 0;

 private:
  std::uint64_t RowBytes() const override { return stride_; }
  bool AsBgr() const override { return layout_ != Layout::kStoredRgb; }
  void ConvertRow(std::int32_t y, const std::uint8_t* stored, RgbColor* out) const override {
    Refuse(y);
    const bool bgr = layout_ != Layout::kStoredRgb;
    for (std::int32_t x = 0; x < width(); ++x, stored += 3) {
      *out++ = bgr ? RgbColor{stored[2], stored[1], stored[0]}
                   : RgbColor{stored[0], stored[1], stored[2]};
    }
  }
  Block ReadRows(std::int32_t first, std::int32_t count, std::uint8_t* out) const override {
    reads.fetch_add(1);
    stored_reads.fetch_add(1);
    if (std::this_thread::get_id() != made_on_) stored_read_elsewhere.store(true);
    if (first < slow_above) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (fail_at >= first && fail_at < first + count) throw std::runtime_error("unreadable row");
    const bool top_down = layout_ != Layout::kBgrBottomUp;
    const std::size_t lowest = StoredIndex(top_down ? first : first + count - 1);
    std::memcpy(out, stored_.data() + stride_ * lowest, stride_ * static_cast<std::size_t>(count));
    const auto stride = static_cast<std::int64_t>(stride_);
    if (top_down) return {out, stride};
    return {out + stride_ * static_cast<std::size_t>(count - 1), -stride};
  }

  void Refuse(std::int32_t y) const {
    if (y == refuse_at) throw std::runtime_error("row " + std::to_string(y) + " refused");
  }

  std::size_t StoredIndex(std::int32_t y) const {
    return static_cast<std::size_t>(layout_ == Layout::kBgrBottomUp ? height() - 1 - y : y);
  }

  const MemoryRaster& raster_;
  Layout layout_;
  std::size_t stride_ = 0;
  std::vector<std::uint8_t> stored_;
  const std::thread::id made_on_ = std::this_thread::get_id();
};

}  // namespace tessark
