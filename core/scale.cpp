#include "core/scale.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/srgb.h"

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

void AreaAverageRows::Accumulate(const RgbColor* pixels, std::int32_t x, std::int32_t count,
                                 std::uint64_t wy) {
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
    const RgbColor* p = pixels + (first - x);
    std::uint64_t w = first == span.first  ? span.first_weight
                      : first == span.last ? span.last_weight
                                           : whole;
    std::uint64_t r = w * linear[p->red];
    std::uint64_t g = w * linear[p->green];
    std::uint64_t b = w * linear[p->blue];
    if (last > first) {
      std::uint64_t ir = 0, ig = 0, ib = 0;
      const RgbColor* const inner_end = pixels + (last - x);
      for (++p; p < inner_end; ++p) {
        ir += linear[p->red];
        ig += linear[p->green];
        ib += linear[p->blue];
      }
      w = last == span.last ? span.last_weight : whole;
      r += whole * ir + w * linear[p->red];
      g += whole * ig + w * linear[p->green];
      b += whole * ib + w * linear[p->blue];
    }
    std::uint64_t* sum = sums_.data() + 3 * static_cast<std::size_t>(cx);
    sum[0] += wy * r;
    sum[1] += wy * g;
    sum[2] += wy * b;
  }
}

void AreaAverageRows::ReadRow(std::int32_t y, RgbColor* out) {
  std::fill(sums_.begin(), sums_.end(), 0);
  const std::int32_t width = source_.width();
  for (std::int32_t sy = rows_.First(y); sy <= rows_.Last(y); ++sy) {
    const std::uint64_t wy = rows_.Weight(y, sy);
    for (std::int32_t x = 0; x < width; x += pieces_.size()) {
      const std::int32_t n = std::min(pieces_.size(), width - x);
      Accumulate(pieces_.Read(sy, x, n), x, n, wy);
    }
  }
  const std::uint64_t half = total_ / 2;
  const std::uint64_t* sum = sums_.data();
  for (std::int32_t x = 0; x < size_.width; ++x, sum += 3) {
    out[x] = RgbColor{EncodedOf(static_cast<std::uint16_t>((sum[0] + half) / total_)),
                      EncodedOf(static_cast<std::uint16_t>((sum[1] + half) / total_)),
                      EncodedOf(static_cast<std::uint16_t>((sum[2] + half) / total_))};
  }
}

}  // namespace tessark
