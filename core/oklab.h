// Colours in Oklab, the space in which equal distances look about equally
// different: what the palettes' choice of the nearest entry measures in.
#pragma once

#include "core/raster.h"

namespace tessark {

// A colour in Oklab: lightness L (0..1) and the two opponent axes a, b.
struct Lab {
  float l = 0, a = 0, b = 0;
};
Lab LabOf(RgbColor c);
// The same from linear-light channels, 0..1 each.
Lab LabOfLinear(float red, float green, float blue);

// The squared distance of two colours in Oklab: how different they look.
inline float Distance2(const Lab& x, const Lab& y) {
  const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

// The two linear steps of LabOfLinear, for bounds on the Lab of a range of
// colours: linear light to the cone responses L, M, S (every weight
// positive, so each response grows with every channel), and the cube roots
// of the responses to L, a, b.
inline constexpr float kLmsOfLinear[3][3] = {{0.4122214708f, 0.5363325363f, 0.0514459929f},
                                             {0.2119034982f, 0.6806995451f, 0.1073969566f},
                                             {0.0883024619f, 0.2817188376f, 0.6299787005f}};
inline constexpr float kLabOfLms[3][3] = {{0.2104542553f, 0.7936177850f, -0.0040720468f},
                                          {1.9779984951f, -2.4285922050f, 0.4505937099f},
                                          {0.0259040371f, 0.7827717662f, -0.8086757660f}};

}  // namespace tessark
