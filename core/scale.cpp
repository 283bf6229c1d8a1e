#include "core/scale.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <stdexcept>

#include "core/band_reader.h"
#include "core/srgb.h"
#include "core/work_queue.h"

namespace tessark {

namespace {

std::int32_t RoundedSide(double value) {
  if (!(value < static_cast<double>(kMaxScaledSide) + 0.5)) {
    throw std::range_error("the scaled picture would be too large");
  }
  const auto side = static_cast<std::int32_t>(std::lround(value));
  return side < 1 ? 1 : side;
}

}  // namespace

PictureSize ScaledSize(PictureSize source, const ScaleRequest& request) {
  if (source.width <= 0 || source.height <= 0) return {0, 0};
  const double w = source.width;
  const double h = source.height;
  PictureSize size = source;
  if (request.width && request.height) {
    size = {*request.width, *request.height};
  } else if (request.width) {
    size = {*request.width, RoundedSide(h * *request.width / (w * request.aspect))};
  } else if (request.height) {
    size = {RoundedSide(w * *request.height * request.aspect / h), *request.height};
  }
  if (size.width > kMaxScaledSide || size.height > kMaxScaledSide ||
      (static_cast<std::uint64_t>(size.width) + 2) * static_cast<std::uint64_t>(size.height) >
          kMaxScaledCharacters) {
    throw std::range_error("the scaled picture would be too large");
  }
  return size;
}

PictureSize FitSize(PictureSize source, PictureSize box, double aspect) {
  if (source.width <= 0 || source.height <= 0) return {0, 0};
  const double w = source.width;
  const double h = source.height;
  PictureSize size{box.width, RoundedSide(h * box.width / (w * aspect))};
  if (size.height > box.height) {
    size = {std::min(box.width, RoundedSide(w * box.height * aspect / h)), box.height};
  }
  return size;
}

PictureSize LookSize(PictureSize picture, const ScaleRequest& request,
                     std::optional<PictureSize> fit_box, int rows_per_line, int columns_per_cell) {
  PictureSize size = picture;
  if (fit_box) {
    size = FitSize(picture, *fit_box, request.aspect);
    size = ScaledSize(picture, {size.width, size.height, request.aspect});
  } else if (!request.width && !request.height) {
    return picture;
  } else {
    size = ScaledSize(picture, request);
  }
  // The lines are the plain text's; a line of half blocks holds two pixel
  // rows of them, one of symbols four, and a symbol two pixels of a row.
  if (rows_per_line == 1 && columns_per_cell == 1) return size;
  return ScaledSize(picture, {size.width * columns_per_cell, size.height * rows_per_line,
                              request.aspect});
}

// The stretch of scaled rows made ahead of the reader: bands of rows, each
// made by one worker from the band's own source rows as stored, into the
// stretch's buffer.
class AreaAverageRows::Bands {
 public:
  Bands(const AreaAverageRows& scaler, const StoredRows& stored, unsigned threads,
        std::int32_t band_rows)
      : scaler_(scaler), band_rows_(band_rows) {
    const std::int32_t height = scaler.size_.height;
    const std::int32_t bands = (height + band_rows - 1) / band_rows;
    const std::size_t band_bytes =
        3 * static_cast<std::size_t>(scaler.size_.width) * static_cast<std::size_t>(band_rows);
    // At least a band for each thread, within the bound where it allows.
    const auto bound = static_cast<std::int32_t>(
        std::clamp<std::size_t>(scaler.ahead_bytes_ / band_bytes, 1, INT32_MAX));
    stretch_bands_ = std::min(bands, std::max(bound, static_cast<std::int32_t>(threads)));
    const std::int32_t stretch_rows = std::min(height, stretch_bands_ * band_rows);
    rows_.resize(static_cast<std::size_t>(scaler.size_.width) *
                 static_cast<std::size_t>(stretch_rows));
    done_.resize(static_cast<std::size_t>(stretch_bands_));
    // A band's source rows are read a block at a time: about a band's
    // worth, and no more than a band covers.
    const std::uint64_t row_bytes = stored.RowBytes();
    const std::int32_t band_source = scaler.rows_.Last(band_rows - 1) + 1;
    block_rows_ = static_cast<std::int32_t>(std::clamp<std::uint64_t>(
        scaler.band_bytes_ / row_bytes, 1, static_cast<std::uint64_t>(band_source) + 1));
    block_rows_ = std::min(block_rows_, scaler.source_.height());
    // Every worker's buffers, made here before the helpers start (see
    // BandReader).
    const unsigned workers =
        std::clamp<unsigned>(threads, 1, static_cast<unsigned>(stretch_bands_));
    workers_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) {
      workers_.emplace_back(stored, scaler.source_.width(), block_rows_,
                            3 * static_cast<std::size_t>(scaler.size_.width));
    }
  }

  // Writes row `y` into `out`: from the stretch made, else from one made
  // from row `y` on. Throws the failure of row `y` should it be the first
  // row of the stretch to fail.
  void ReadRow(std::int32_t y, RgbColor* out) {
    if (y < first_ || y >= first_ + made_) Make(y);
    const auto width = static_cast<std::size_t>(scaler_.size_.width);
    const RgbColor* row = rows_.data() + static_cast<std::size_t>(y - first_) * width;
    std::copy(row, row + width, out);
  }

 private:
  // One worker's reader of the source's stored rows and its sums.
  struct Worker {
    Worker(const StoredRows& stored, std::int32_t width, std::int32_t block_rows,
           std::size_t sum_count)
        : reader(stored, width, block_rows, true), sums(sum_count) {}
    BandReader reader;
    std::vector<std::uint64_t> sums;
    std::int32_t block_first = 0;  // the source rows the reader holds
    std::int32_t block_count = 0;
    bool row_by_row = false;  // a block of the band failed: a row at a time
  };

  // Makes the stretch from row `first` on. Where a band fails, the stretch
  // is the rows before the failing row, which alone is thrown if it is
  // `first`; the next read past them makes a stretch from there, which
  // fails there again.
  void Make(std::int32_t first) {
    const std::int32_t height = scaler_.size_.height;
    const std::int32_t rows = std::min(height - first, stretch_bands_ * band_rows_);
    const std::int32_t bands = (rows + band_rows_ - 1) / band_rows_;
    first_ = first;
    made_ = 0;
    std::fill(done_.begin(), done_.end(), 0);
    WorkQueue queue(static_cast<std::size_t>(bands));
    const unsigned helpers =
        std::min(static_cast<unsigned>(workers_.size()), static_cast<unsigned>(bands)) - 1;
    try {
      queue.Run(helpers, [&](std::size_t band, unsigned worker) {
        const std::int32_t from = first + static_cast<std::int32_t>(band) * band_rows_;
        MakeBand(workers_[worker], from, std::min(from + band_rows_, first + rows),
                 done_[band]);
      });
    } catch (...) {
      // The bands before the earliest that failed were all handed out, and
      // so made (work_queue.h): the rows up to its failing one stand.
      std::int32_t band = 0;
      while (band + 1 < bands && done_[static_cast<std::size_t>(band)] == band_rows_) ++band;
      made_ = std::min(rows, band * band_rows_ + done_[static_cast<std::size_t>(band)]);
      if (made_ == 0) throw;
      return;
    }
    made_ = rows;
  }

  // Rows from .. to - 1 of the stretch, `done` counting those made.
  void MakeBand(Worker& worker, std::int32_t from, std::int32_t to, std::int32_t& done) {
    const AreaAverageRows& s = scaler_;
    const std::int32_t width = s.source_.width();
    const std::int32_t last_source = s.rows_.Last(to - 1);
    const auto cells = static_cast<std::size_t>(s.size_.width);
    worker.block_count = 0;
    worker.row_by_row = false;
    for (std::int32_t y = from; y < to; ++y) {
      std::uint64_t* const sums = worker.sums.data();
      std::fill(worker.sums.begin(), worker.sums.end(), 0);
      for (std::int32_t sy = s.rows_.First(y); sy <= s.rows_.Last(y); ++sy) {
        const std::uint8_t* row = SourceRow(worker, sy, last_source);
        s.Accumulate(row, worker.reader.bgr(), 0, width, s.rows_.Weight(y, sy), sums);
      }
      s.Finish(sums, rows_.data() + static_cast<std::size_t>(y - first_) * cells);
      ++done;
    }
  }

  // Source row `sy` of a band whose last is `last`, read with those after
  // it where it is not held already. A block that fails is read again a row
  // at a time, so that the row that fails is the one that one thread, row
  // after row, would have failed at.
  const std::uint8_t* SourceRow(Worker& worker, std::int32_t sy, std::int32_t last) {
    BandReader& reader = worker.reader;
    if (sy < worker.block_first || sy >= worker.block_first + worker.block_count) {
      std::int32_t count = worker.row_by_row ? 1 : std::min(block_rows_, last + 1 - sy);
      worker.block_count = 0;
      try {
        reader.Read(sy, count);
      } catch (...) {
        if (count == 1) throw;
        worker.row_by_row = true;
        count = 1;
        reader.Read(sy, count);
      }
      worker.block_first = sy;
      worker.block_count = count;
    }
    if (reader.bgr()) return reader.Bgr(sy);
    return reinterpret_cast<const std::uint8_t*>(reader.Colors(sy));
  }

  const AreaAverageRows& scaler_;
  std::int32_t band_rows_;
  std::int32_t stretch_bands_ = 1;
  std::int32_t block_rows_ = 1;
  std::vector<RgbColor> rows_;       // the stretch's rows, from first_ on
  std::vector<std::int32_t> done_;   // per band of the stretch, its rows made
  std::int32_t first_ = 0;
  std::int32_t made_ = 0;  // rows of the stretch to be had
  std::vector<Worker> workers_;
};

AreaAverageRows::AreaAverageRows(RowSource& source, PictureSize size, std::int32_t piece)
    : source_(source), size_(size), pieces_(source, piece) {
  if (source.width() <= 0 || source.height() <= 0 || size.width <= 0 || size.height <= 0) {
    throw std::invalid_argument("scaling needs a picture and a size of at least one pixel");
  }
  const auto area =
      static_cast<std::uint64_t>(source.width()) * static_cast<std::uint64_t>(source.height());
  if (area > kMaxScaledSourcePixels) throw std::range_error("the picture is too large to scale");
  total_ = area;
  columns_ = {static_cast<std::uint64_t>(source.width()), static_cast<std::uint64_t>(size.width)};
  rows_ = {static_cast<std::uint64_t>(source.height()), static_cast<std::uint64_t>(size.height)};
  sums_.resize(3 * static_cast<std::size_t>(size.width));
  linear_ = LinearTable();
  // Worked out once: the divisions would cost more than the pixels of a
  // small cell.
  spans_.resize(static_cast<std::size_t>(size.width));
  for (std::int32_t cx = 0; cx < size.width; ++cx) {
    Span& span = spans_[static_cast<std::size_t>(cx)];
    span.first = columns_.First(cx);
    span.last = columns_.Last(cx);
    span.first_weight = columns_.Weight(cx, span.first);
    span.last_weight = columns_.Weight(cx, span.last);
  }
}

AreaAverageRows::~AreaAverageRows() = default;

void AreaAverageRows::set_threads(unsigned threads, std::size_t band_bytes,
                                  std::size_t ahead_bytes) {
  threads_ = threads;
  band_bytes_ = std::max<std::size_t>(band_bytes, 1);
  ahead_bytes_ = ahead_bytes;
  banded_tried_ = false;
  bands_.reset();
}

template <int kRed, int kBlue>
void AreaAverageRows::AccumulateAs(const std::uint8_t* pixels, std::int32_t x, std::int32_t count,
                                   std::uint64_t wy, std::uint64_t* sums) const {
  // Only a cell's first and last pixels can lie partly outside it: those
  // two are weighted on their own, and the pixels between, each of the
  // whole weight `cells`, are summed first and weighted once. The sums are
  // the same integers as weighting every pixel, so the cells are too.
  const std::uint16_t* const linear = linear_;
  const std::uint64_t whole = columns_.cells;
  const std::int32_t end = x + count;
  for (std::int32_t cx = columns_.CellOf(x); cx < size_.width; ++cx) {
    const Span& span = spans_[static_cast<std::size_t>(cx)];
    // A piece of the row may cut the cell: the pixels at the cut lie
    // wholly inside it.
    const std::int32_t first = std::max(span.first, x);
    if (first >= end) break;
    const std::int32_t last = std::min(span.last, end - 1);
    const std::uint8_t* p = pixels + 3 * static_cast<std::ptrdiff_t>(first - x);
    std::uint64_t w = first == span.first  ? span.first_weight
                      : first == span.last ? span.last_weight
                                           : whole;
    std::uint64_t r = w * linear[p[kRed]];
    std::uint64_t g = w * linear[p[1]];
    std::uint64_t b = w * linear[p[kBlue]];
    if (last > first) {
      std::uint64_t ir = 0, ig = 0, ib = 0;
      const std::uint8_t* const inner_end = pixels + 3 * static_cast<std::ptrdiff_t>(last - x);
      for (p += 3; p < inner_end; p += 3) {
        ir += linear[p[kRed]];
        ig += linear[p[1]];
        ib += linear[p[kBlue]];
      }
      w = last == span.last ? span.last_weight : whole;
      r += whole * ir + w * linear[p[kRed]];
      g += whole * ig + w * linear[p[1]];
      b += whole * ib + w * linear[p[kBlue]];
    }
    std::uint64_t* sum = sums + 3 * static_cast<std::size_t>(cx);
    sum[0] += wy * r;
    sum[1] += wy * g;
    sum[2] += wy * b;
  }
}

void AreaAverageRows::Accumulate(const std::uint8_t* pixels, bool bgr, std::int32_t x,
                                 std::int32_t count, std::uint64_t wy,
                                 std::uint64_t* sums) const {
  static_assert(sizeof(RgbColor) == 3, "colours are read as red-green-blue byte triples");
  if (bgr) {
    AccumulateAs<2, 0>(pixels, x, count, wy, sums);
  } else {
    AccumulateAs<0, 2>(pixels, x, count, wy, sums);
  }
}

void AreaAverageRows::Finish(const std::uint64_t* sum, RgbColor* out) const {
  const std::uint64_t half = total_ / 2;
  for (std::int32_t x = 0; x < size_.width; ++x, sum += 3) {
    out[x] = RgbColor{EncodedOf(static_cast<std::uint16_t>((sum[0] + half) / total_)),
                      EncodedOf(static_cast<std::uint16_t>((sum[1] + half) / total_)),
                      EncodedOf(static_cast<std::uint16_t>((sum[2] + half) / total_))};
  }
}

bool AreaAverageRows::Banded() {
  if (bands_) return true;
  if (threads_ <= 1 || banded_tried_) return false;
  // Asked as the rows are read: a source may hold them as stored only from
  // its first read on.
  const StoredRows* stored = source_.stored_rows();
  if (stored == nullptr) return false;
  banded_tried_ = true;
  if (pieces_.size() < source_.width()) return false;  // wider than a piece
  // A band's source is about band_bytes_, of whole rows of cells, at least
  // one.
  const std::uint64_t per_row =
      stored->RowBytes() * (static_cast<std::uint64_t>(rows_.Last(0)) + 1);
  const auto band_rows = static_cast<std::int32_t>(std::clamp<std::uint64_t>(
      band_bytes_ / per_row, 1, static_cast<std::uint64_t>(size_.height)));
  // One band is the one thread's work, with nothing to share.
  if (band_rows >= size_.height) return false;
  bands_ = std::make_unique<Bands>(*this, *stored, threads_, band_rows);
  return true;
}

void AreaAverageRows::ReadRow(std::int32_t y, RgbColor* out) {
  if (Banded()) {
    bands_->ReadRow(y, out);
    return;
  }
  std::fill(sums_.begin(), sums_.end(), 0);
  const std::int32_t width = source_.width();
  for (std::int32_t sy = rows_.First(y); sy <= rows_.Last(y); ++sy) {
    const std::uint64_t wy = rows_.Weight(y, sy);
    for (std::int32_t x = 0; x < width; x += pieces_.size()) {
      const std::int32_t n = std::min(pieces_.size(), width - x);
      Accumulate(reinterpret_cast<const std::uint8_t*>(pieces_.Read(sy, x, n)), false, x, n, wy,
                 sums_.data());
    }
  }
  Finish(sums_.data(), out);
}

}  // namespace tessark
