#include "core/shade_light.h"

#include <array>
#include <cstdint>
#include <vector>

#include "core/shade_ink.h"
#include "core/srgb.h"

namespace tessark {
namespace {

// A shade's pixels by ink level: each level that it has, with how many of
// its pixels have it. A pattern of 128 pixels has few levels, and a level
// gives one blend for all its pixels.
struct InkLevels {
  std::vector<std::pair<int, int>> counts;  // (ink 0-255, pixels)
};

const std::array<InkLevels, 3>& Levels() {
  static const std::array<InkLevels, 3> levels = [] {
    std::array<InkLevels, 3> made;
    for (std::size_t s = 0; s < made.size(); ++s) {
      std::array<int, 256> count{};
      for (const auto& row : kShadeInk[s]) {
        for (std::uint8_t ink : row) ++count[ink];
      }
      for (std::size_t ink = 0; ink < count.size(); ++ink) {
        if (count[ink] > 0) made[s].counts.emplace_back(static_cast<int>(ink), count[ink]);
      }
    }
    return made;
  }();
  return levels;
}

}  // namespace

float InkOfShade(int shade) {
  int sum = 0;
  for (const auto& [level, pixels] : Levels()[static_cast<std::size_t>(shade)].counts) {
    sum += level * pixels;
  }
  return static_cast<float>(sum) / (255.0f * kShadeInkWidth * kShadeInkHeight);
}

ShadeLight LightOfShade(int shade, RgbColor ink, RgbColor paper) {
  const std::uint16_t* linear = LinearTable();
  // The terminal's blend of one channel at one ink level, in encoded
  // values, rounded: bg + level * (fg - bg) / 255 is never below 0.
  const auto blend = [](int level, int fg, int bg) {
    return static_cast<std::size_t>((bg * 255 + level * (fg - bg) + 127) / 255);
  };
  std::uint64_t r = 0, g = 0, b = 0;
  for (const auto& [level, pixels] : Levels()[static_cast<std::size_t>(shade)].counts) {
    const auto n = static_cast<std::uint64_t>(pixels);
    r += n * linear[blend(level, ink.red, paper.red)];
    g += n * linear[blend(level, ink.green, paper.green)];
    b += n * linear[blend(level, ink.blue, paper.blue)];
  }
  const double scale = 1.0 / (kShadeInkWidth * kShadeInkHeight * static_cast<double>(kLinearMax));
  return {static_cast<float>(static_cast<double>(r) * scale),
          static_cast<float>(static_cast<double>(g) * scale),
          static_cast<float>(static_cast<double>(b) * scale)};
}

}  // namespace tessark
