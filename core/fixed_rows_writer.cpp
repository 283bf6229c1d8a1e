#include "core/fixed_rows_writer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

#include "core/helper_threads.h"

namespace tessark {
namespace {

// The work shared by the threads: bands handed out in turn, and the first
// failure, which stops everyone.
class Bands {
 public:
  Bands(const RowSource& rows, const CharMap& map, LineEnd line_end, OffsetSink& sink,
        std::size_t block_bytes)
      : rows_(rows),
        map_(map),
        line_end_(LineEndBytes(line_end)),
        sink_(sink),
        width_(static_cast<std::size_t>(rows.width() > 0 ? rows.width() : 0)),
        height_(rows.height() > 0 ? rows.height() : 0),
        text_row_(width_ + line_end_.size()),
        stored_row_(rows.StoredRowBytes()),
        as_bgr_(stored_row_ != 0 && rows.StoredAsBgr()) {
    const std::uint64_t per_row =
        std::max<std::uint64_t>({stored_row_, 3 * std::uint64_t{width_}, text_row_});
    band_rows_ = static_cast<std::int32_t>(
        std::clamp<std::uint64_t>(block_bytes / per_row, 1, static_cast<std::uint64_t>(height_)));
    if (height_ == 0) band_rows_ = 1;
    bands_ = (height_ + band_rows_ - 1) / band_rows_;
    // A band is at least one row, which may be larger than the block (and,
    // on a 32-bit system, than memory can hold).
    const auto band_rows = static_cast<std::uint64_t>(band_rows_);
    const std::uint64_t text_bytes = band_rows * text_row_;
    const std::uint64_t stored_bytes = band_rows * stored_row_;
    if (text_bytes > SIZE_MAX || stored_bytes > SIZE_MAX) throw std::bad_alloc();
    text_bytes_ = static_cast<std::size_t>(text_bytes);
    stored_bytes_ = static_cast<std::size_t>(stored_bytes);
  }

  std::int32_t count() const { return bands_; }
  std::int32_t rows_done() const { return rows_done_.load(); }

  // What one thread converts with. Made by the calling thread before the
  // helpers start, so that a helper allocates nothing: its first allocation
  // would set up a heap of its own (an arena of 64 MiB of address space,
  // which a fresh process pays for in system calls while the other threads
  // wait on its memory map).
  struct Buffers {
    explicit Buffers(const Bands& bands)
        // Filled before they are read: no zero fill.
        : text(std::make_unique_for_overwrite<char[]>(bands.text_bytes_)),
          stored(bands.stored_row_ != 0
                     ? std::make_unique_for_overwrite<std::uint8_t[]>(bands.stored_bytes_)
                     : nullptr),
          pixels(bands.as_bgr_ ? 0 : bands.width_) {}
    std::unique_ptr<char[]> text;
    std::unique_ptr<std::uint8_t[]> stored;
    std::vector<RgbColor> pixels;
  };

  // Converts and writes bands until none is left or a thread failed; on the
  // calling thread, `progress` hears of every band.
  void Work(Buffers& buffers, const std::function<void(std::int32_t)>* progress) noexcept {
    try {
      char* const text = buffers.text.get();
      for (;;) {
        if (failed_.load()) return;
        const std::int32_t band = next_.fetch_add(1);
        if (band >= bands_) return;
        const std::int32_t first = band * band_rows_;
        const std::int32_t n = std::min(band_rows_, height_ - first);
        Convert(first, n, buffers.stored.get(), buffers.pixels.data(), text);
        sink_.PutAt(text, static_cast<std::size_t>(n) * text_row_,
                    static_cast<std::uint64_t>(first) * text_row_);
        const std::int32_t done = rows_done_.fetch_add(n) + n;
        if (progress != nullptr && *progress) (*progress)(done);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failure_lock_);
      if (!failure_) failure_ = std::current_exception();
      failed_.store(true);
    }
  }

  void RethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void Convert(std::int32_t first, std::int32_t n, std::uint8_t* stored, RgbColor* pixels,
               char* text) const {
    if (stored != nullptr) {
      const RowSource::StoredBlock block = rows_.ReadStoredRows(first, n, stored);
      const std::uint8_t* row = block.first_row;
      for (std::int32_t i = 0; i < n; ++i, row += block.stride, text += text_row_) {
        if (as_bgr_) {
          map_.MapBgrRow(row, width_, text);
        } else {
          rows_.ConvertStoredRow(first + i, row, pixels);
          map_.MapRow(pixels, width_, text);
        }
        std::memcpy(text + width_, line_end_.data(), line_end_.size());
      }
      return;
    }
    for (std::int32_t i = 0; i < n; ++i, text += text_row_) {
      if (width_ > 0) rows_.ReadRow(first + i, pixels);
      map_.MapRow(pixels, width_, text);
      std::memcpy(text + width_, line_end_.data(), line_end_.size());
    }
  }

  const RowSource& rows_;
  const CharMap& map_;
  std::string_view line_end_;
  OffsetSink& sink_;
  std::size_t width_;
  std::int32_t height_;
  std::size_t text_row_;
  std::uint64_t stored_row_;
  bool as_bgr_;
  std::int32_t band_rows_ = 1;
  std::int32_t bands_ = 0;
  std::size_t text_bytes_ = 0;    // of a band's text
  std::size_t stored_bytes_ = 0;  // of a band's stored rows
  std::atomic<std::int32_t> next_{0};
  std::atomic<std::int32_t> rows_done_{0};
  std::atomic<bool> failed_{false};
  std::mutex failure_lock_;
  std::exception_ptr failure_;
};

}  // namespace

std::uint64_t FixedTextBytes(const RowSource& rows, LineEnd line_end) {
  const std::uint64_t width = rows.width() > 0 ? static_cast<std::uint64_t>(rows.width()) : 0;
  const std::uint64_t height = rows.height() > 0 ? static_cast<std::uint64_t>(rows.height()) : 0;
  return height * (width + LineEndBytes(line_end).size());
}

void WriteFixedRows(const RowSource& rows, const CharMap& map, LineEnd line_end, OffsetSink& sink,
                    const FixedRowsOptions& options) {
  Bands bands(rows, map, line_end, sink, options.block_bytes);
  unsigned threads =
      std::clamp<unsigned>(options.threads, 1, static_cast<unsigned>(std::max(bands.count(), 1)));
  if (!rows.ReadableFromThreads()) threads = 1;
  std::vector<Bands::Buffers> buffers;
  buffers.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) buffers.emplace_back(bands);
  HelperThreads helpers(threads - 1, [&](unsigned i) { bands.Work(buffers[i + 1], nullptr); });
  bands.Work(buffers[0], &options.progress);
  helpers.Join();
  bands.RethrowFailure();
  // The helpers may have taken the last bands, or all of them.
  if (options.progress) options.progress(bands.rows_done());
}

}  // namespace tessark
