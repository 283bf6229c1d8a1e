#include "input/oriented_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessark {
namespace {

class MirroredRows final : public RowSource {
 public:
  explicit MirroredRows(std::unique_ptr<RowSource> stored) : stored_(std::move(stored)) {}
  std::int32_t width() const override { return stored_->width(); }
  std::int32_t height() const override { return stored_->height(); }
  void ReadRow(std::int32_t y, RgbColor* out) override {
    stored_->ReadRow(y, out);
    std::reverse(out, out + width());
  }

 private:
  std::unique_ptr<RowSource> stored_;
};

// Orientations 3 to 8: each shown pixel (x, y) is the stored pixel
// (sx, sy) with sx = ax + bx * x + cx * y and sy likewise, from a table.
class TurnedRows final : public RowSource {
 public:
  TurnedRows(std::unique_ptr<RowSource> stored, int orientation)
      : stored_(std::move(stored)),
        w_(stored_->width()),
        h_(stored_->height()),
        transposed_(orientation >= 5),
        orientation_(orientation) {}

  std::int32_t width() const override { return transposed_ ? h_ : w_; }
  std::int32_t height() const override { return transposed_ ? w_ : h_; }

  void ReadRow(std::int32_t y, RgbColor* out) override {
    if (pixels_.empty()) Load();
    const std::int32_t shown_width = width();
    for (std::int32_t x = 0; x < shown_width; ++x) {
      std::int32_t sx = 0;
      std::int32_t sy = 0;
      switch (orientation_) {
        case 3:
          sx = w_ - 1 - x, sy = h_ - 1 - y;
          break;
        case 4:
          sx = x, sy = h_ - 1 - y;
          break;
        case 5:
          sx = y, sy = x;
          break;
        case 6:
          sx = y, sy = h_ - 1 - x;
          break;
        case 7:
          sx = w_ - 1 - y, sy = h_ - 1 - x;
          break;
        default:  // 8
          sx = w_ - 1 - y, sy = x;
          break;
      }
      out[x] = pixels_[static_cast<std::size_t>(sy) * static_cast<std::size_t>(w_) +
                       static_cast<std::size_t>(sx)];
    }
  }

 private:
  void Load() {
    if (w_ <= 0 || h_ <= 0) return;
    // Filled aside, so that a row that fails leaves nothing half loaded.
    std::vector<RgbColor> all(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_));
    for (std::int32_t y = 0; y < h_; ++y) {
      stored_->ReadRow(y, all.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w_));
    }
    pixels_ = std::move(all);
  }

  std::unique_ptr<RowSource> stored_;
  std::int32_t w_;
  std::int32_t h_;
  bool transposed_;
  int orientation_;
  std::vector<RgbColor> pixels_;
};

}  // namespace

std::unique_ptr<RowSource> OrientRows(std::unique_ptr<RowSource> stored, int orientation) {
  if (orientation == 2) return std::make_unique<MirroredRows>(std::move(stored));
  if (orientation >= 3 && orientation <= 8) {
    return std::make_unique<TurnedRows>(std::move(stored), orientation);
  }
  return stored;
}

}  // namespace tessark
