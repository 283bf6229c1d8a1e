// How bright a colour is: the one rule every character choice starts from.
// The weighted sum 30 red + 59 green + 11 blue (0..25500) is the brightness
// times 100; the sixteen-step ramp takes its level as the brightness / 16,
// both divisions truncating, which together equal one division by 1600.
#pragma once

#include <array>

#include "core/raster.h"

namespace tessark {

inline constexpr unsigned kRedWeight = 30;
inline constexpr unsigned kGreenWeight = 59;
inline constexpr unsigned kBlueWeight = 11;
inline constexpr unsigned kMaxWeightedSum = 255 * (kRedWeight + kGreenWeight + kBlueWeight);

// The weighted sum of a colour, 0..kMaxWeightedSum.
constexpr unsigned WeightedSum(RgbColor c) {
  return kRedWeight * c.red + kGreenWeight * c.green + kBlueWeight * c.blue;
}

// The brightness 0..255 of a colour.
constexpr unsigned Brightness(RgbColor c) { return WeightedSum(c) / 100; }

// The sixteen characters of the standard ramp, index 0 the darkest, 15 a
// blank.
inline constexpr std::array<char, 16> CharRamp = {'#', 'M', '@', 'H', 'X', '$', '%', '+',
                                                  '/', ';', ':', '=', '-', ',', '.', ' '};

// The index 0..15 into CharRamp of a colour.
constexpr int BrightnessLevel(RgbColor c) { return static_cast<int>(WeightedSum(c) / 1600); }

}  // namespace tessark
