#include "input/oriented_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/stored_rows.h"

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
// The first row read loads the whole picture; from then on its shown rows
// are also stored rows, of blue-green-red triples, which several threads
// may read, since reading them only looks at the pixels held.
class TurnedRows final : public RowSource, private StoredRows {
 public:
  TurnedRows(std::unique_ptr<RowSource> stored, int orientation, MemoryBudget::Account* memory)
      : memory_(memory),
        stored_(std::move(stored)),
        w_(stored_->width()),
        h_(stored_->height()),
        transposed_(orientation >= 5),
        orientation_(orientation) {}

  std::int32_t width() const override { return transposed_ ? h_ : w_; }
  std::int32_t height() const override { return transposed_ ? w_ : h_; }

  void ReadRow(std::int32_t y, RgbColor* out) override {
    Load();
    const std::int32_t shown_width = width();
    for (std::int32_t x = 0; x < shown_width; ++x) out[x] = Shown(x, y);
  }

  const StoredRows* stored_rows() const override { return loaded_ ? this : nullptr; }

 private:
  std::uint64_t RowBytes() const override { return 3 * static_cast<std::uint64_t>(width()); }

  Block ReadRows(std::int32_t first, std::int32_t count, std::uint8_t* out) const override {
    const std::int32_t shown_width = width();
    std::uint8_t* p = out;
    for (std::int32_t y = first; y < first + count; ++y) {
      for (std::int32_t x = 0; x < shown_width; ++x, p += 3) {
        const RgbColor c = Shown(x, y);
        p[0] = c.blue, p[1] = c.green, p[2] = c.red;
      }
    }
    return {out, static_cast<std::int64_t>(RowBytes())};
  }

  bool AsBgr() const override { return true; }

  void ConvertRow(std::int32_t, const std::uint8_t* stored, RgbColor* out) const override {
    const std::int32_t shown_width = width();
    for (std::int32_t x = 0; x < shown_width; ++x, stored += 3) {
      out[x] = {stored[2], stored[1], stored[0]};
    }
  }

  // The stored pixel shown at (x, y); only once loaded.
  RgbColor Shown(std::int32_t x, std::int32_t y) const {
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
    return pixels_[static_cast<std::size_t>(sy) * static_cast<std::size_t>(w_) +
                   static_cast<std::size_t>(sx)];
  }

  // Reads the whole stored picture, unless it is held already. A load that
  // fails throws to its caller and leaves nothing loaded, so the next read
  // tries again.
  void Load() {
    if (loaded_) return;
    if (w_ > 0 && h_ > 0) {
      const std::uint64_t bytes = std::uint64_t{static_cast<std::uint32_t>(w_)} *
                                  static_cast<std::uint32_t>(h_) * sizeof(RgbColor);
      MemoryBudget::Grant grant = memory_ ? memory_->Take(bytes) : MemoryBudget::Grant();
      // Filled aside, so that a row that fails leaves nothing half loaded.
      std::vector<RgbColor> all(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_));
      for (std::int32_t y = 0; y < h_; ++y) {
        stored_->ReadRow(y,
                         all.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w_));
      }
      pixels_ = std::move(all);
      grant_ = std::move(grant);
    }
    loaded_ = true;
  }

  MemoryBudget::Account* memory_;  // grants the loaded picture's memory, where given
  MemoryBudget::Grant grant_;      // for pixels_; given back after them
  std::unique_ptr<RowSource> stored_;
  std::int32_t w_;
  std::int32_t h_;
  bool transposed_;
  int orientation_;
  bool loaded_ = false;
  std::vector<RgbColor> pixels_;  // the stored picture, once loaded
};

}  // namespace

std::unique_ptr<RowSource> OrientRows(std::unique_ptr<RowSource> stored, int orientation,
                                      MemoryBudget::Account* memory) {
  if (orientation == 2) return std::make_unique<MirroredRows>(std::move(stored));
  if (orientation >= 3 && orientation <= 8) {
    return std::make_unique<TurnedRows>(std::move(stored), orientation, memory);
  }
  return stored;
}

}  // namespace tessark
