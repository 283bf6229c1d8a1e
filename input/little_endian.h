// Numbers stored least significant byte first, as RIFF files (WebP) store
// their sizes.
#pragma once

#include <cstdint>

namespace tessark {

// `n` bytes (at most 8) from `p` as a little-endian number.
inline std::uint64_t LittleEndian(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

}  // namespace tessark
