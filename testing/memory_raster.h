// A raster held in memory as an array of colours in row order, top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/raster.h"

namespace tessark {

class MemoryRaster final : public Raster {
 public:
  MemoryRaster() = default;
  // A picture of the given size, every pixel `fill`. Negative sizes hold no
  // pixels but keep their values, so a raster can report what a header said.
  MemoryRaster(std::int32_t width, std::int32_t height, RgbColor fill = {})
      : width_(width), height_(height), pixels_(PixelCount(width, height), fill) {}

  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }
  RgbColor pixel(std::int32_t x, std::int32_t y) const override { return pixels_[Index(x, y)]; }

  void set_pixel(std::int32_t x, std::int32_t y, RgbColor c) { pixels_[Index(x, y)] = c; }
  RgbColor* row(std::int32_t y) { return pixels_.data() + Index(0, y); }
  const RgbColor* row(std::int32_t y) const { return pixels_.data() + Index(0, y); }

 private:
  static std::size_t PixelCount(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  }
  std::size_t Index(std::int32_t x, std::int32_t y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<RgbColor> pixels_;
};

}  // namespace tessark
