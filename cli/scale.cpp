/*
 * Works out how many character cells a picture becomes and averages its pixels into them.
 * ScaledSize and FitSize only do arithmetic on sizes, while AreaAverageRows takes a finished size
 * and produces the cells row by row. Its constructor prepares one table of pixel weights for each
 * direction; ReadRow then combines the two tables over the source rows it pulls in through
 * SourceRow. The row and sum buffers are shared between calls, so one object cannot serve two
 * threads at once.
 */
#include "cli/scale.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/srgb.h"

namespace tessark {

namespace {

std::int32_t RoundedSide(double value) {
  // Negated so that NaN is refused too, and tested before rounding so that the narrowing cast
  // cannot overflow.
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
  // With neither side requested the source size stands, and still has to pass the limits below.
  PictureSize size = source;
  if (request.width && request.height) {
    size = {*request.width, *request.height};
  } else if (request.width) {
    // An 800 by 600 picture at width 100 and aspect 2 gives 600 * 100 / 1600 = 37.5, so 38 rows.
    size = {*request.width, RoundedSide(h * *request.width / (w * request.aspect))};
  } else if (request.height) {
    size = {RoundedSide(w * *request.height * request.aspect / h), *request.height};
  }
  // Requested sides have not been through RoundedSide, so they are checked here. Each row counts
  // two extra characters for its line end: 32768 by 32768 is refused, though its cells alone would
  // just fit.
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
    // A 100 by 400 picture in an 80 by 24 box at aspect 2 would need 160 rows, so it becomes 12 by
    // 24.
    size = {std::min(box.width, RoundedSide(w * box.height * aspect / h)), box.height};
  }
  return size;
}

AreaAverageRows::Axis AreaAverageRows::MakeAxis(std::int32_t pixels, std::int32_t cells) {
  // Measured in units where a source pixel is `cells` long and a cell is
  // `pixels` long, so that every boundary is a whole number.
  const auto n = static_cast<std::uint64_t>(pixels);
  const auto m = static_cast<std::uint64_t>(cells);
  Axis axis;
  axis.first.reserve(static_cast<std::size_t>(cells));
  axis.count.reserve(static_cast<std::size_t>(cells));
  axis.offset.reserve(static_cast<std::size_t>(cells));
  for (std::uint64_t i = 0; i < m; ++i) {
    const std::uint64_t start = i * n;
    const std::uint64_t end = start + n;
    const std::uint64_t s0 = start / m;
    // The end is exclusive; without the - 1, the last cell would reach one pixel past the source.
    const std::uint64_t s1 = (end - 1) / m;
    axis.first.push_back(static_cast<std::int32_t>(s0));
    axis.count.push_back(static_cast<std::int32_t>(s1 - s0 + 1));
    axis.offset.push_back(axis.weight.size());
    for (std::uint64_t s = s0; s <= s1; ++s) {
      // For 5 pixels and 2 cells the weights are 2, 2, 1 and 1, 2, 2: both cells share pixel 2.
      axis.weight.push_back(std::min(end, (s + 1) * m) - std::max(start, s * m));
    }
  }
  return axis;
}

AreaAverageRows::AreaAverageRows(const RowSource& source, PictureSize size)
    : source_(source), size_(size) {
  if (source.width() <= 0 || source.height() <= 0 || size.width <= 0 || size.height <= 0) {
    throw std::invalid_argument("scaling needs a picture and a size of at least one pixel");
  }
  const auto area =
      static_cast<std::uint64_t>(source.width()) * static_cast<std::uint64_t>(source.height());
  if (area > kMaxScaledSourcePixels) throw std::range_error("the picture is too large to scale");
  // Row weights add up to the height and column weights to the width, so their products add up to
  // the area.
  total_ = area;
  columns_ = MakeAxis(source.width(), size.width);
  rows_ = MakeAxis(source.height(), size.height);
  row_.resize(static_cast<std::size_t>(source.width()));
  sums_.resize(3 * static_cast<std::size_t>(size.width));
}

// Neighbouring output rows can share a source row, which the one-row cache avoids reading twice.
// The pointer holds only until another row is requested.
const RgbColor* AreaAverageRows::SourceRow(std::int32_t y) const {
  if (y != row_y_) {
    row_y_ = -1;  // stays unset should the read throw
    source_.ReadRow(y, row_.data());
    row_y_ = y;
  }
  return row_.data();
}

void AreaAverageRows::ReadRow(std::int32_t y, RgbColor* out) const {
  std::fill(sums_.begin(), sums_.end(), 0);
  const auto cy = static_cast<std::size_t>(y);
  const std::uint64_t* wy = rows_.weight.data() + rows_.offset[cy];
  for (std::int32_t k = 0; k < rows_.count[cy]; ++k) {
    const RgbColor* row = SourceRow(rows_.first[cy] + k);
    std::uint64_t* sum = sums_.data();
    for (std::size_t cx = 0; cx < columns_.first.size(); ++cx, sum += 3) {
      const RgbColor* pixel = row + columns_.first[cx];
      const std::uint64_t* wx = columns_.weight.data() + columns_.offset[cx];
      std::uint64_t r = 0, g = 0, b = 0;
      for (std::int32_t j = 0; j < columns_.count[cx]; ++j) {
        r += wx[j] * LinearOf(pixel[j].red);
        g += wx[j] * LinearOf(pixel[j].green);
        b += wx[j] * LinearOf(pixel[j].blue);
      }
      sum[0] += wy[k] * r;
      sum[1] += wy[k] * g;
      sum[2] += wy[k] * b;
    }
  }
  const std::uint64_t half = total_ / 2;
  const std::uint64_t* sum = sums_.data();
  for (std::int32_t x = 0; x < size_.width; ++x, sum += 3) {
    // Adding half the total rounds to nearest: a sum of 10 over a total of 4 gives 12 / 4 = 3.
    out[x] = RgbColor{EncodedOf(static_cast<std::uint16_t>((sum[0] + half) / total_)),
                      EncodedOf(static_cast<std::uint16_t>((sum[1] + half) / total_)),
                      EncodedOf(static_cast<std::uint16_t>((sum[2] + half) / total_))};
  }
}

}  // namespace tessark
