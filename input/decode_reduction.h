// How far a decoder that can shrink a picture while it decodes (JPEG's DCT
// scaling) may shrink it, when the picture is to be scaled down anyway:
// the area average then starts from the shrunk picture, and each cell of
// the text must still average enough decoded pixels that what it shows
// barely changes.
#pragma once

#include <cstdint>

#include "core/scale.h"

namespace tessark {

// The fewest decoded pixels along each side of one scaled pixel (a
// character cell, or half of one in half blocks) that a reduction must
// leave.
inline constexpr std::int32_t kMinDecodedPerScaled = 8;

// The largest of 1, 2, 4 and 8 by which `stored` may be divided, each side
// rounded up, so that every side keeps at least kMinDecodedPerScaled
// decoded pixels per pixel of `scaled` (the same axes: a turned picture's
// scaled size turned back). 1, decoding whole, where the picture is not
// shrunk that much, or is not shrunk at all.
int DecodeReduction(PictureSize stored, PictureSize scaled);

}  // namespace tessark
