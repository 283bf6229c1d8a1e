#include "core/fixed_rows_writer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "core/band_reader.h"
#include "core/work_queue.h"

namespace tessark {
namespace {

// The bands of the picture, each converted into text and written at its
// offset.
class Bands {
 public:
  Bands(RowSource& rows, const CharMap& map, LineEnd line_end, OffsetSink& sink,
        std::size_t block_bytes)
      : rows_(rows),
        stored_(rows.stored_rows()),
        map_(map),
        line_end_(LineEndBytes(line_end)),
        sink_(sink),
        width_(static_cast<std::size_t>(rows.width() > 0 ? rows.width() : 0)),
        height_(rows.height() > 0 ? rows.height() : 0),
        text_row_(width_ + line_end_.size()) {
    const std::uint64_t stored_row = stored_ != nullptr ? stored_->RowBytes() : 0;
    const std::uint64_t per_row =
        std::max<std::uint64_t>({stored_row, 3 * std::uint64_t{width_}, text_row_});
    band_rows_ = static_cast<std::int32_t>(
        std::clamp<std::uint64_t>(block_bytes / per_row, 1, static_cast<std::uint64_t>(height_)));
    if (height_ == 0) band_rows_ = 1;
    bands_ = (height_ + band_rows_ - 1) / band_rows_;
    // A band is at least one row, which may be larger than the block (and,
    // on a 32-bit system, than memory can hold).
    const std::uint64_t text_bytes = static_cast<std::uint64_t>(band_rows_) * text_row_;
    if (text_bytes > SIZE_MAX) throw std::bad_alloc();
    text_bytes_ = static_cast<std::size_t>(text_bytes);
  }

  std::int32_t count() const { return bands_; }
  // Whether the rows can be read from several threads: as stored rows.
  bool threaded() const { return stored_ != nullptr; }

  // What one thread converts with, made by the calling thread before the
  // helpers start (see BandReader): a band's text, and its stored rows or,
  // where there are none, one row of colours.
  struct Buffers {
    explicit Buffers(const Bands& bands)
        // Filled before it is read: no zero fill.
        : text(new char[bands.text_bytes_]),
          pixels(bands.stored_ != nullptr ? 0 : bands.width_) {
      if (bands.stored_ != nullptr) {
        reader.emplace(*bands.stored_, static_cast<std::int32_t>(bands.width_), bands.band_rows_,
                       true);
      }
    }
    std::unique_ptr<char[]> text;
    std::optional<BandReader> reader;
    std::vector<RgbColor> pixels;
  };

  // Converts band `band` and writes it; returns the rows written so far.
  std::int32_t Write(std::int32_t band, Buffers& buffers) {
    const std::int32_t first = band * band_rows_;
    const std::int32_t n = std::min(band_rows_, height_ - first);
    char* const text = buffers.text.get();
    Convert(first, n, buffers, text);
    sink_.PutAt(text, static_cast<std::size_t>(n) * text_row_,
                static_cast<std::uint64_t>(first) * text_row_);
    return rows_done_.fetch_add(n) + n;
  }

  std::int32_t rows_done() const { return rows_done_.load(); }

 private:
  void Convert(std::int32_t first, std::int32_t n, Buffers& buffers, char* text) {
    if (width_ > 0 && buffers.reader) {
      BandReader& reader = *buffers.reader;
      reader.Read(first, n);
      for (std::int32_t y = first; y < first + n; ++y, text += text_row_) {
        if (reader.bgr()) {
          map_.MapBgrRow(reader.Bgr(y), width_, text);
        } else {
          map_.MapRow(reader.Colors(y), width_, text);
        }
        std::memcpy(text + width_, line_end_.data(), line_end_.size());
      }
      return;
    }
    RgbColor* const pixels = buffers.pixels.data();
    for (std::int32_t y = first; y < first + n; ++y, text += text_row_) {
      if (width_ > 0) rows_.ReadRow(y, pixels);
      map_.MapRow(pixels, width_, text);
      std::memcpy(text + width_, line_end_.data(), line_end_.size());
    }
  }

  RowSource& rows_;
  const StoredRows* stored_;
  const CharMap& map_;
  std::string_view line_end_;
  OffsetSink& sink_;
  std::size_t width_;
  std::int32_t height_;
  std::size_t text_row_;
  std::int32_t band_rows_ = 1;
  std::int32_t bands_ = 0;
  std::size_t text_bytes_ = 0;  // of a band's text
  std::atomic<std::int32_t> rows_done_{0};
};

}  // namespace

std::uint64_t FixedTextBytes(const RowSource& rows, LineEnd line_end) {
  const std::uint64_t width = rows.width() > 0 ? static_cast<std::uint64_t>(rows.width()) : 0;
  const std::uint64_t height = rows.height() > 0 ? static_cast<std::uint64_t>(rows.height()) : 0;
  return height * (width + LineEndBytes(line_end).size());
}

void WriteFixedRows(RowSource& rows, const CharMap& map, LineEnd line_end, OffsetSink& sink,
                    const FixedRowsOptions& options) {
  Bands bands(rows, map, line_end, sink, options.block_bytes);
  unsigned threads =
      std::clamp<unsigned>(options.threads, 1, static_cast<unsigned>(std::max(bands.count(), 1)));
  if (!bands.threaded()) threads = 1;
  std::vector<Bands::Buffers> buffers;
  buffers.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) buffers.emplace_back(bands);
  WorkQueue queue(static_cast<std::size_t>(bands.count()));
  queue.Run(threads - 1, [&](std::size_t band, unsigned worker) {
    const std::int32_t done = bands.Write(static_cast<std::int32_t>(band), buffers[worker]);
    // The calling thread hears of every band it converts.
    if (worker == 0 && options.progress) options.progress(done);
  });
  // The helpers may have taken the last bands, or all of them.
  if (options.progress) options.progress(bands.rows_done());
}

}  // namespace tessark
