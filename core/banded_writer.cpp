#include "core/banded_writer.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "core/helper_threads.h"
#include "core/html.h"

namespace tessark {
namespace {

// One band's rows, read and converted at once, as a source of the picture's
// size; only the band's own rows are ever asked of it.
class BandRows final : public RowSource {
 public:
  explicit BandRows(const RowSource& rows)
      : rows_(rows), width_(static_cast<std::size_t>(rows.width() > 0 ? rows.width() : 0)) {}

  std::int32_t width() const override { return rows_.width(); }
  std::int32_t height() const override { return rows_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) const override {
    std::memcpy(static_cast<void*>(out), Row(y), width_ * sizeof(RgbColor));
  }
  void ReadRowPart(std::int32_t y, std::int32_t x, std::int32_t count,
                   RgbColor* out) const override {
    std::memcpy(static_cast<void*>(out), Row(y) + x,
                static_cast<std::size_t>(count) * sizeof(RgbColor));
  }

  void Load(std::int32_t first, std::int32_t count) {
    first_ = first;
    pixels_.resize(static_cast<std::size_t>(count) * width_);
    if (width_ == 0) return;
    const std::uint64_t stored_row = rows_.StoredRowBytes();
    if (stored_row == 0) {
      for (std::int32_t i = 0; i < count; ++i) rows_.ReadRow(first + i, Row(first + i));
      return;
    }
    const std::uint64_t stored_bytes = stored_row * static_cast<std::uint64_t>(count);
    if (stored_bytes > SIZE_MAX) throw std::bad_alloc();
    stored_.resize(static_cast<std::size_t>(stored_bytes));
    const StoredBlock block = rows_.ReadStoredRows(first, count, stored_.data());
    const std::uint8_t* row = block.first_row;
    for (std::int32_t i = 0; i < count; ++i, row += block.stride) {
      rows_.ConvertStoredRow(first + i, row, Row(first + i));
    }
  }

 private:
  RgbColor* Row(std::int32_t y) {
    return pixels_.data() + static_cast<std::size_t>(y - first_) * width_;
  }
  const RgbColor* Row(std::int32_t y) const {
    return pixels_.data() + static_cast<std::size_t>(y - first_) * width_;
  }

  const RowSource& rows_;
  std::size_t width_;
  std::int32_t first_ = 0;
  std::vector<RgbColor> pixels_;
  std::vector<std::uint8_t> stored_;
};

// The bands, handed out in turn and put out in order. A band is made only
// while fewer bands than the ring has slots wait for the writer.
class Bands {
 public:
  Bands(const RowSource& rows, const PictureStyle& style, const BandedOptions& options,
        unsigned makers)
      : rows_(rows),
        style_(style),
        height_(rows.height() > 0 ? rows.height() : 0),
        slots_(makers + 2) {
    const std::size_t width = static_cast<std::size_t>(rows.width() > 0 ? rows.width() : 1);
    const auto per_line = static_cast<std::size_t>(PixelRowsPerLine(style.color));
    std::size_t band = std::max<std::size_t>(options.band_pixels / width, 1);
    band = std::min<std::size_t>(band, static_cast<std::size_t>(std::max(height_, 1)));
    band_rows_ = static_cast<std::int32_t>((band + per_line - 1) / per_line * per_line);
    bands_ = static_cast<std::int32_t>((std::int64_t{height_} + band_rows_ - 1) / band_rows_);
  }

  std::int32_t RowsUpTo(std::int32_t band) const {
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(height_, (std::int64_t{band} + 1) * band_rows_));
  }

  // Makes bands until none is left or a thread failed.
  void Make() noexcept {
    try {
      BandRows band_rows(rows_);
      for (;;) {
        std::int32_t band = 0;
        {
          std::unique_lock<std::mutex> lock(lock_);
          changed_.wait(
              lock, [this] { return failed_ || next_ >= bands_ || next_ < written_ + Ahead(); });
          if (failed_ || next_ >= bands_) return;
          band = next_++;
        }
        const std::int32_t first = band * band_rows_;
        const std::int32_t last = RowsUpTo(band);
        band_rows.Load(first, last - first);
        StringSink text;
        OutputBuffer out(text, kBandBufferBytes);
        WritePictureLines(band_rows, style_, first, last, out);
        out.Flush();
        {
          const std::lock_guard<std::mutex> lock(lock_);
          Slot& slot = slots_[static_cast<std::size_t>(band) % slots_.size()];
          slot.text = std::move(text.text);
          slot.band = band;
        }
        changed_.notify_all();
      }
    } catch (...) {
      Fail(std::current_exception());
    }
  }

  // Puts band after band out, in order, on the calling thread; stops at the
  // first failure, its own or a maker's.
  void Write(OutputBuffer& out, const BandedOptions& options) noexcept {
    try {
      std::string text;
      for (std::int32_t band = 0; band < bands_; ++band) {
        {
          std::unique_lock<std::mutex> lock(lock_);
          Slot& slot = slots_[static_cast<std::size_t>(band) % slots_.size()];
          changed_.wait(lock, [&] { return failed_ || slot.band == band; });
          if (failed_) return;
          text.swap(slot.text);
          slot.band = -1;
        }
        out.Append(text);
        text.clear();
        {
          const std::lock_guard<std::mutex> lock(lock_);
          written_ = band + 1;
        }
        changed_.notify_all();
        if (options.progress) options.progress(RowsUpTo(band));
      }
    } catch (...) {
      Fail(std::current_exception());
    }
  }

  void RethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  // A band's text is gathered in pieces of this size before it is kept.
  static constexpr std::size_t kBandBufferBytes = std::size_t{64} << 10;

  struct Slot {
    std::int32_t band = -1;  // whose text it holds; -1 when free
    std::string text;
  };

  std::int32_t Ahead() const { return static_cast<std::int32_t>(slots_.size()); }

  void Fail(std::exception_ptr error) noexcept {
    {
      const std::lock_guard<std::mutex> lock(lock_);
      if (!failure_) failure_ = std::move(error);
      failed_ = true;
    }
    changed_.notify_all();
  }

  const RowSource& rows_;
  const PictureStyle& style_;
  std::int32_t height_;
  std::int32_t band_rows_ = 1;
  std::int32_t bands_ = 0;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::int32_t next_ = 0;     // the next band to make
  std::int32_t written_ = 0;  // bands put out so far
  bool failed_ = false;
  std::exception_ptr failure_;
};

}  // namespace

bool CanWriteInBands(const RowSource& rows, const PictureStyle& style) {
  return !style.dither && rows.width() <= kRowPiecePixels && rows.ReadableFromThreads();
}

void WritePictureInBands(const RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                         const BandedOptions& options) {
  const unsigned makers = std::max(options.threads, 1u);
  Bands bands(rows, style, options, makers);
  if (style.html) out.Append(HtmlPageStart(style));
  HelperThreads helpers(makers, [&bands](unsigned) { bands.Make(); });
  if (helpers.size() == 0) {
    // Not one thread to be had: the lines one after another, here.
    WritePictureLines(rows, style, 0, rows.height() > 0 ? rows.height() : 0, out);
    if (options.progress) options.progress(rows.height());
  } else {
    bands.Write(out, options);
  }
  helpers.Join();
  bands.RethrowFailure();
  if (style.html) out.Append(HtmlPageEnd(style));
}

}  // namespace tessark
