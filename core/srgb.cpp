/*
 * Converts between encoded 8-bit values and 16-bit linear light through two tables, each built
 * from DecodeSrgb on first use.
 */
#include "core/srgb.h"

#include <array>
#include <cmath>
#include <vector>

namespace tessark {

double DecodeSrgb(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double EncodeSrgb(double linear) {
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

const std::uint16_t* LinearTable() {
  // A local static is initialised once, even when several threads make the first call together.
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
      t[v] = static_cast<std::uint16_t>(std::lround(DecodeSrgb(v / 255.0) * kLinearMax));
    }
    return t;
  }();
  return table.data();
}

std::uint16_t LinearOf(std::uint8_t encoded) { return LinearTable()[encoded]; }

std::uint8_t EncodedOf(std::uint16_t linear) {
  // Each encoded value owns the linear values up to the point halfway (in
  // encoded terms) to the next one.
  static const std::vector<std::uint8_t> table = [] {
    std::vector<std::uint8_t> t(kLinearMax + 1);
    std::uint32_t l = 0;
    for (unsigned v = 0; v < 256; ++v) {
      // For v = 0 the bound is about 9.9, so linear 0 to 9 encode as 0. The last bound lies beyond
      // kLinearMax, so that every slot gets filled.
      const double bound = v == 255 ? kLinearMax + 1.0 : DecodeSrgb((v + 0.5) / 255.0) * kLinearMax;
      for (; l <= kLinearMax && l < bound; ++l) t[l] = static_cast<std::uint8_t>(v);
    }
    return t;
  }();
  return table[linear];
}

}  // namespace tessark
