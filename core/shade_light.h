// The light that a shade glyph (U+2591-2593) shows in two colours, as a
// terminal draws it in DejaVu Sans Mono: the font's dot pattern
// (shade_ink.h), each pixel's ink blended over the background in encoded
// sRGB. Not the mix of 1/4, 1/2 or 3/4 that the shades are named for: white
// on black, the medium shade shows 0.28 of white's light; black on white,
// 0.35 of it.
#pragma once

#include "core/raster.h"

namespace tessark {

// Linear light, 0..1 a channel.
struct ShadeLight {
  float red = 0, green = 0, blue = 0;
};

// The share of the cell that shade `shade` inks: its pixels' mean ink, 0..1.
float InkOfShade(int shade);

// The mean light of the cell of shade `shade` (0 light, 1 medium, 2 dark)
// drawn in `ink` on `paper`.
ShadeLight LightOfShade(int shade, RgbColor ink, RgbColor paper);

}  // namespace tessark
