// libFuzzer target: any bytes as an EXIF block. The parser must never read
// past them and always give an orientation from 1 to 8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "input/exif_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int orientation = tessark::ExifOrientation(std::span<const std::uint8_t>(data, size));
  if (orientation < 1 || orientation > 8) std::abort();
  return 0;
}
