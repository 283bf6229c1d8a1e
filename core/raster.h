// The picture model of the conversion: pixel colours, read-only access to a
// picture, and the brightness ramp that turns a colour into a character.
#pragma once

#include <array>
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

// The sixteen characters of the ramp, index 0 the darkest, 15 a blank.
inline constexpr std::array<char, 16> CharRamp = {'#', 'M', '@', 'H', 'X', '$', '%', '+',
                                                  '/', ';', ':', '=', '-', ',', '.', ' '};

// The ramp index 0..15 of a colour: the weighted brightness
// (30 red + 59 green + 11 blue) / 100, in integer steps, divided by 16.
// Both divisions truncate, which together equals one division by 1600.
constexpr int BrightnessLevel(RgbColor c) {
  return (30 * c.red + 59 * c.green + 11 * c.blue) / 1600;
}

}  // namespace tessark
