/*
 * Takes a colour to Oklab by a matrix, a cube root of each result and a second matrix; bytes are
 * first turned into linear light.
 */
#include "core/oklab.h"

#include <cmath>

#include "core/srgb.h"

namespace tessark {

Lab LabOfLinear(float r, float g, float b) {
  constexpr auto& to_lms = kLmsOfLinear;
  constexpr auto& to_lab = kLabOfLms;
  float root[3];
  for (int i = 0; i < 3; ++i) {
    root[i] = std::cbrt(to_lms[i][0] * r + to_lms[i][1] * g + to_lms[i][2] * b);
  }
  float lab[3];
  for (int i = 0; i < 3; ++i) {
    // The last two rows sum to about 0, so greys get no tint.
    lab[i] = to_lab[i][0] * root[0] + to_lab[i][1] * root[1] + to_lab[i][2] * root[2];
  }
  return {lab[0], lab[1], lab[2]};
}

Lab LabOf(RgbColor c) {
  return LabOfLinear(LinearShareOf(c.red), LinearShareOf(c.green), LinearShareOf(c.blue));
}

}  // namespace tessark
