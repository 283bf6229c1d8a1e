/*
 * Adds a hint about --max-pixels to the error's own message for the two pixel-bound faults and
 * leaves other messages unchanged.
 */
#include "cli/refusal.h"

namespace tessark {

std::string RefusalText(const PictureError& error) {
  std::string text = error.what();
  switch (error.fault()) {
    case PictureFault::kOverPixelBound:
      text += " (see --max-pixels)";
      break;
    case PictureFault::kBmpCompressedOverPixelBound:
      text += " (--max-pixels N lifts the bound)";
      break;
    default:
      break;
  }
  return text;
}

}  // namespace tessark
