/*
 * Picks a power-of-two shrink for decoding from the stored and scaled sizes.
 */
#include "input/decode_reduction.h"

namespace tessark {

int DecodeReduction(PictureSize stored, PictureSize scaled) {
  if (stored.width <= 0 || stored.height <= 0 || scaled.width <= 0 || scaled.height <= 0) {
    return 1;
  }
  auto keeps = [&](std::int64_t side, std::int64_t cells, std::int64_t by) {
    return (side + by - 1) / by >= cells * kMinDecodedPerScaled;
  };
  int by = 1;
  // For 1600 pixels and 50 cells, 400 must remain: 4 leaves exactly 400, 8 only 200, so 4 wins.
  while (by < 8 && keeps(stored.width, scaled.width, by * 2) &&
         keeps(stored.height, scaled.height, by * 2)) {
    by *= 2;
  }
  return by;
}

}  // namespace tessark
