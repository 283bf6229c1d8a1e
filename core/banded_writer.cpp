#include "core/banded_writer.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "core/band_reader.h"
#include "core/cell_writer.h"
#include "core/html.h"
#include "core/work_queue.h"

namespace tessark {
namespace {

// One band's rows, read at once through the thread's own reader and turned
// into colours as the lines ask for them, as a source of the picture's
// size; only the band's own rows are ever asked of it.
class BandRows final : public RowSource {
 public:
  BandRows(std::int32_t width, std::int32_t height, BandReader& reader)
      : width_(width), height_(height), reader_(reader) {}

  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    if (row_by_row_) reader_.Read(y, 1);
    reader_.Convert(y, out);
  }

  // Reads the band's rows at once; where they cannot all be read, each is
  // read when asked for instead, so that the lines above the unreadable row
  // are made as one writer makes them before that row fails.
  void Load(std::int32_t first, std::int32_t count) {
    if (width_ <= 0) return;
    try {
      reader_.Read(first, count);
    } catch (...) {
      row_by_row_ = true;
    }
  }

 private:
  std::int32_t width_;
  std::int32_t height_;
  BandReader& reader_;
  bool row_by_row_ = false;
};

// The bands, handed out in turn by the work queue and put out in order. A
// band taken is made only once fewer bands than the ring has slots wait
// for the writer. A band whose rows fail keeps the lines made above the
// failing row and the failure, which the writer puts out and throws when
// it comes to that band, after every band above it, as one writer would:
// the failure is not the queue's, which would stop the makers of the bands
// above it. Bands below the earliest that failed are not made.
class Bands {
 public:
  Bands(RowSource& rows, const PictureStyle& style, const BandedOptions& options)
      : rows_(rows), style_(style), height_(rows.height() > 0 ? rows.height() : 0) {
    const std::size_t width = static_cast<std::size_t>(rows.width() > 0 ? rows.width() : 1);
    const auto per_line = static_cast<std::size_t>(PixelRowsPerLine(style.color));
    std::size_t band = std::max<std::size_t>(options.band_pixels / width, 1);
    band = std::min<std::size_t>(band, static_cast<std::size_t>(std::max(height_, 1)));
    band_rows_ = static_cast<std::int32_t>((band + per_line - 1) / per_line * per_line);
    bands_ = static_cast<std::int32_t>((std::int64_t{height_} + band_rows_ - 1) / band_rows_);
    // No more makers than bands: a small picture is one band, which the
    // calling thread makes at no cost of a thread.
    makers_ = std::clamp<unsigned>(options.threads, 1, static_cast<unsigned>(std::max(bands_, 1)));
    slots_.resize(makers_ + 2);
  }

  std::int32_t count() const { return bands_; }
  std::int32_t band_rows() const { return band_rows_; }
  unsigned makers() const { return makers_; }

  std::int32_t RowsUpTo(std::int32_t band) const {
    // The row after the band's last one, cut to the height: with bands of 4 rows and 25 rows, band
    // 6 ends at 25, not 28. The product is taken in 64 bits because it may pass the 32-bit range
    // before the cut.
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(height_, (std::int64_t{band} + 1) * band_rows_));
  }

  // Makes band `band` through `reader` and leaves it in its slot, once the
  // ring has room for it; returns without it should a thread have failed.
  void Make(std::int32_t band, BandReader& reader, const WorkQueue& queue) {
    {
      std::unique_lock<std::mutex> lock(lock_);
      changed_.wait(lock, [&] { return Skips(band, queue) || band < written_ + Ahead(); });
      if (Skips(band, queue)) return;
    }
    const std::int32_t first = band * band_rows_;
    const std::int32_t last = RowsUpTo(band);
    StringSink text;
    std::exception_ptr failure;
    try {
      BandRows band_rows(rows_.width(), rows_.height(), reader);
      band_rows.Load(first, last - first);
      OutputBuffer out(text, kBandBufferBytes);
      try {
        WritePictureLines(band_rows, style_, first, last, out);
      } catch (...) {
        out.Flush();  // the lines above the failing row
        throw;
      }
      out.Flush();
    } catch (...) {
      failure = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(lock_);
      Slot& slot = slots_[static_cast<std::size_t>(band) % slots_.size()];
      slot.text = std::move(text.text);
      slot.failure = failure;
      slot.band = band;
      if (failure) failed_band_ = std::min(failed_band_, band);
    }
    changed_.notify_all();
  }

  // Puts band after band out, in order, on the calling thread; stops at the
  // first failure: its own, or, once its lines are out, a band's, which it
  // throws.
  void Write(OutputBuffer& out, const BandedOptions& options, const WorkQueue& queue) {
    std::string text;
    for (std::int32_t band = 0; band < bands_; ++band) {
      std::exception_ptr failure;
      {
        std::unique_lock<std::mutex> lock(lock_);
        Slot& slot = slots_[static_cast<std::size_t>(band) % slots_.size()];
        changed_.wait(lock, [&] { return queue.failed() || slot.band == band; });
        if (queue.failed()) return;
        text.swap(slot.text);
        failure = slot.failure;
        slot.failure = nullptr;
        slot.band = -1;
      }
      out.Append(text);
      text.clear();
      if (failure) std::rethrow_exception(failure);
      {
        const std::lock_guard<std::mutex> lock(lock_);
        written_ = band + 1;
      }
      changed_.notify_all();
      if (options.progress) options.progress(RowsUpTo(band));
    }
  }

  // Wakes every thread that waits, to see that one has failed.
  void Wake() noexcept {
    { const std::lock_guard<std::mutex> lock(lock_); }
    changed_.notify_all();
  }

 private:
  // A band's text is gathered in pieces of this size before it is kept.
  static constexpr std::size_t kBandBufferBytes = std::size_t{64} << 10;

  struct Slot {
    std::int32_t band = -1;  // whose text it holds; -1 when free
    std::string text;
    std::exception_ptr failure;  // where the band's rows failed after `text`
  };

  std::int32_t Ahead() const { return static_cast<std::int32_t>(slots_.size()); }

  // Whether band `band` is not to be made: the writer has stopped, or an
  // earlier band failed, where the text ends. Under lock_.
  bool Skips(std::int32_t band, const WorkQueue& queue) const {
    return queue.failed() || band > failed_band_;
  }

  RowSource& rows_;
  const PictureStyle& style_;
  std::int32_t height_;
  std::int32_t band_rows_ = 1;
  std::int32_t bands_ = 0;
  unsigned makers_ = 1;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::int32_t written_ = 0;              // bands put out so far
  std::int32_t failed_band_ = INT32_MAX;  // the earliest band whose rows failed
};

}  // namespace

bool CanWriteInBands(const RowSource& rows, const PictureStyle& style) {
  return !style.dither && rows.width() <= kRowPiecePixels && rows.stored_rows() != nullptr;
}

void WritePictureInBands(RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                         const BandedOptions& options) {
  Bands bands(rows, style, options);
  const unsigned makers = bands.makers();
  if (style.html) out.Append(HtmlPageStart(style));
  if (makers == 1) {
    // One maker would only make the writer wait for it: the lines one
    // after another, here, as the one writer writes them, told band by band.
    try {
      for (std::int32_t band = 0; band < bands.count(); ++band) {
        WritePictureLines(rows, style, band * bands.band_rows(), bands.RowsUpTo(band), out);
        if (options.progress) options.progress(bands.RowsUpTo(band));
      }
    } catch (...) {
      EndLinesAfterFailure(style, out);  // as the one writer ends them
      throw;
    }
    if (style.html) out.Append(HtmlPageEnd(style));
    return;
  }
  // Each maker's reader, made here before they start (see BandReader).
  std::vector<BandReader> readers;
  readers.reserve(makers);
  for (unsigned i = 0; i < makers; ++i) {
    readers.emplace_back(*rows.stored_rows(), rows.width(), bands.band_rows(), false);
  }
  WorkQueue queue(static_cast<std::size_t>(bands.count()), [&bands] { bands.Wake(); });
  try {
    queue.RunBeside(
        makers,
        [&](std::size_t band, unsigned maker) {
          bands.Make(static_cast<std::int32_t>(band), readers[maker - 1], queue);
        },
        [&](unsigned started) {
          if (started == 0) {
            // Not one thread to be had: the lines one after another, here.
            WritePictureLines(rows, style, 0, rows.height() > 0 ? rows.height() : 0, out);
            if (options.progress) options.progress(rows.height());
          } else {
            bands.Write(out, options, queue);
          }
        });
  } catch (...) {
    EndLinesAfterFailure(style, out);  // as the one writer ends them
    throw;
  }
  if (style.html) out.Append(HtmlPageEnd(style));
}

}  // namespace tessark
