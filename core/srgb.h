// The sRGB transfer curve: the 8-bit channel values of a picture are
// gamma-encoded, so averaging or diffusing brightness is only true to the eye
// on the decoded (linear-light) values. Linear values are 0..65535.
#pragma once

#include <cstdint>

namespace tessark {

inline constexpr std::uint32_t kLinearMax = 65535;

// The linear light of an encoded channel value, rounded.
std::uint16_t LinearOf(std::uint8_t encoded);
// The same as a table of 256 values, LinearOf(v) at [v], for loops that
// read it inline (the call and its guard cost more than the read).
const std::uint16_t* LinearTable();
// The same as a float, 0..1, for colour arithmetic.
inline float LinearShareOf(std::uint8_t encoded) {
  return static_cast<float>(LinearOf(encoded)) * (1.0f / kLinearMax);
}

// The encoded value nearest (in encoded terms) to a linear value;
// EncodedOf(LinearOf(v)) == v for every v.
std::uint8_t EncodedOf(std::uint16_t linear);

// The same curves on 0..1 floating-point values, for colour arithmetic.
double DecodeSrgb(double encoded);
double EncodeSrgb(double linear);

}  // namespace tessark
