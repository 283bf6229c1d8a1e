/*
 * Turns pixels into ramp characters through two tables built once by the constructor: brightness
 * to ramp step, and weighted sum to character. StepOf and MapRow agree because the second table is
 * filled from the first.
 */
#include "cli/char_map.h"

#include <stdexcept>

namespace tessark {

namespace {
constexpr unsigned kMaxSum = 25500;
}

CharMap::CharMap(std::string_view ramp, bool invert) : ramp_(ramp), invert_(invert) {
  if (ramp_.size() < 2) throw std::invalid_argument("a ramp needs at least two characters");
  step_of_brightness_.resize(256);
  for (std::size_t b = 0; b < 256; ++b) {
    // With 10 characters, brightness 25 gives step 0, 26 gives 1 and 255 gives 9, so the step
    // stays inside the ramp. Inverted, those become 9, 8 and 0.
    const std::size_t step = b * ramp_.size() / 256;
    step_of_brightness_[b] = invert_ ? ramp_.size() - 1 - step : step;
  }
  char_of_sum_.resize(kMaxSum + 1);
  for (unsigned sum = 0; sum <= kMaxSum; ++sum) {
    char_of_sum_[sum] = ramp_[step_of_brightness_[sum / 100]];
  }
}

std::size_t CharMap::StepOf(RgbColor c) const { return step_of_brightness_[WeightedSum(c) / 100]; }

void CharMap::MapRow(const RgbColor* pixels, std::size_t count, char* out) const {
  const char* table = char_of_sum_.data();
  // Unchecked lookup: WeightedSum must not exceed kMaxSum, which is brightness 255 times 100.
  for (std::size_t i = 0; i < count; ++i) out[i] = table[WeightedSum(pixels[i])];
}

}  // namespace tessark
