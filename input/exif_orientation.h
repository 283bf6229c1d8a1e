// The orientation tag of an EXIF block: how the stored rows are meant to be
// turned to stand upright (a phone held sideways stores its photo sideways
// and says so here).
#pragma once

#include <cstdint>
#include <span>

namespace tessark {

// 1 (upright, as stored) to 8, as EXIF numbers them: 2 mirrored, 3 turned
// half round, 4 flipped, 5 mirrored along the diagonal, 6 turned a quarter
// clockwise to stand upright, 7 mirrored along the other diagonal, 8 a
// quarter anticlockwise. `exif` is the TIFF-structured block, with or
// without JPEG's "Exif\0\0" in front. Anything unreadable, absent or out of
// range gives 1: a damaged tag never refuses a picture that decodes.
int ExifOrientation(std::span<const std::uint8_t> exif);

}  // namespace tessark
