// Scaling a picture to a chosen number of characters by area averaging:
// each character cell gets the mean colour of the part of the picture under
// it, every pixel weighted by the area it shares with the cell. The mean is
// taken in linear light (the sRGB curve decoded, averaged, encoded again), so
// that fine light and dark detail keeps its true brightness: a black and
// white checkerboard averages to 188, the grey that looks as bright.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/row_source.h"

namespace tessark {

struct PictureSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The largest side a scaled picture may get, and the most characters it
// may have in all (the decoder's limit on a text of one character a pixel).
inline constexpr std::int32_t kMaxScaledSide = 1'000'000;
inline constexpr std::uint64_t kMaxScaledCharacters = std::uint64_t{1} << 30;

// What was asked for: a width, a height or both, and the cell aspect
// (height of a character cell over its width) used to find a missing side.
struct ScaleRequest {
  std::optional<std::int32_t> width;
  std::optional<std::int32_t> height;
  double aspect = 2.0;
};

// The scaled size. A missing side follows the picture's proportions, divided
// (height) or multiplied (width) by the aspect, rounded to the nearest whole
// number and at least 1. A picture without rows or columns stays empty.
// Throws std::range_error when a side would exceed kMaxScaledSide or the
// text, with its line ends, kMaxScaledCharacters.
PictureSize ScaledSize(PictureSize source, const ScaleRequest& request);

// The largest size of the picture's shape that fits `box`, a cell being
// `aspect` times as high as wide: as wide as the box unless that is too
// high, then as high as the box; smaller pictures grow to fill it. Each
// side at least 1; a picture without rows or columns stays empty.
PictureSize FitSize(PictureSize source, PictureSize box, double aspect);

// The most source pixels whose weighted linear sums fit 64 bits exactly.
inline constexpr std::uint64_t kMaxScaledSourcePixels = std::uint64_t{1} << 48;

// The rows of `source` scaled to `size` (both sides at least 1). Reads each
// source row once when its rows are read in order. Throws std::range_error
// for a source of more than kMaxScaledSourcePixels.
class AreaAverageRows final : public RowSource {
 public:
  AreaAverageRows(const RowSource& source, PictureSize size);

  std::int32_t width() const override { return size_.width; }
  std::int32_t height() const override { return size_.height; }
  void ReadRow(std::int32_t y, RgbColor* out) const override;

  // How the source pixels along one side share out over the cells: cell i
  // covers source pixels first[i] .. first[i] + count[i] - 1, with weights
  // (shared lengths, in units of 1 / (cells * pixels)) that add up to the
  // source's length.
  struct Axis {
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> count;
    std::vector<std::size_t> offset;  // into weight
    std::vector<std::uint64_t> weight;
  };
  static Axis MakeAxis(std::int32_t pixels, std::int32_t cells);

 private:
  const RgbColor* SourceRow(std::int32_t y) const;

  const RowSource& source_;
  PictureSize size_;
  Axis columns_;
  Axis rows_;
  std::uint64_t total_;  // the weight of a whole cell
  mutable std::vector<RgbColor> row_;
  mutable std::int32_t row_y_ = -1;
  mutable std::vector<std::uint64_t> sums_;  // 3 per cell
};

}  // namespace tessark
