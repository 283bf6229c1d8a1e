// How many pixels a compressed picture may claim before it is refused. A
// compressed file's header can claim far more pixels than its bytes hold (a
// few hundred bytes of RLE can claim 2^30), so every decoder checks the size
// it is told against this bound before it allocates or decodes anything.
// Uncompressed pictures hold their own pixels and are not bounded by it.
#pragma once

#include <cstdint>

namespace tessark {

// The default bound, lifted with --max-pixels: 2^27, about 11585 x 11585.
// The Windows loader of the dialog program loads RLE pictures of
// 12000 x 12000 and fails from 12250 x 12250 on (measured under Wine, a
// 32-bit process), so what the bound lets through the dialog program loads.
inline constexpr std::uint64_t kDefaultMaxPixels = std::uint64_t{1} << 27;

}  // namespace tessark
