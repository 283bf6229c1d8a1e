// The picture model of the conversion: pixel colours and read-only access
// to a picture, one pixel at a time.
#pragma once

#include <cstdint>

namespace tessark {

// The colour of one pixel, each channel 0 (none) to 255 (full).
struct RgbColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

// Splits a packed Windows colour (red in bits 0-7, green 8-15, blue 16-23).
// The top byte is ignored, so the "invalid colour" 0xFFFFFFFF reads as white.
constexpr RgbColor ColorFromColorref(std::uint32_t colorref) {
  return RgbColor{static_cast<std::uint8_t>(colorref & 0xFF),
                  static_cast<std::uint8_t>((colorref >> 8) & 0xFF),
                  static_cast<std::uint8_t>((colorref >> 16) & 0xFF)};
}

// Read-only access to a picture of width() x height() pixels; x counts
// columns from the left, y rows from the top. A width or height of zero or
// less means no columns or no rows. pixel() is valid for 0 <= x < width()
// and 0 <= y < height().
class Raster {
 public:
  virtual ~Raster() = default;
  virtual std::int32_t width() const = 0;
  virtual std::int32_t height() const = 0;
  virtual RgbColor pixel(std::int32_t x, std::int32_t y) const = 0;
};

}  // namespace tessark
