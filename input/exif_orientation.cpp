/*
 * Looks up the orientation tag in a TIFF-structured block, giving 1 whenever the bytes don't hold
 * together. Past JPEG's prefix, the first two bytes set the byte order, the offset at byte 4 leads
 * to the directory, and its entries are walked in turn. Reader checks no range by itself, so the
 * length must be tested before a read.
 */
#include "input/exif_orientation.h"

#include <cstddef>
#include <cstring>

namespace tessark {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr std::size_t kEntryBytes = 12;

class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes, bool big_endian)
      : bytes_(bytes), big_endian_(big_endian) {}
  bool Has(std::size_t at, std::size_t n) const {
    // Subtracting, rather than forming at + n, keeps a huge offset from wrapping round.
    return at <= bytes_.size() && n <= bytes_.size() - at;
  }
  std::uint32_t U16(std::size_t at) const {
    const std::uint32_t a = bytes_[at];
    const std::uint32_t b = bytes_[at + 1];
    return big_endian_ ? (a << 8 | b) : (b << 8 | a);
  }
  std::uint32_t U32(std::size_t at) const {
    return big_endian_ ? (U16(at) << 16 | U16(at + 2)) : (U16(at + 2) << 16 | U16(at));
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool big_endian_;
};

}  // namespace

int ExifOrientation(std::span<const std::uint8_t> exif) {
  static constexpr std::uint8_t kJpegPrefix[] = {'E', 'x', 'i', 'f', 0, 0};
  if (exif.size() >= sizeof kJpegPrefix &&
      std::memcmp(exif.data(), kJpegPrefix, sizeof kJpegPrefix) == 0) {
    exif = exif.subspan(sizeof kJpegPrefix);
  }
  if (exif.size() < 8) return 1;
  bool big_endian;
  if (exif[0] == 'I' && exif[1] == 'I') {
    big_endian = false;
  } else if (exif[0] == 'M' && exif[1] == 'M') {
    big_endian = true;
  } else {
    return 1;
  }
  const Reader r(exif, big_endian);
  if (r.U16(2) != 42) return 1;
  // The first directory only: the orientation of the main picture is there.
  const std::size_t ifd = r.U32(4);
  if (!r.Has(ifd, 2)) return 1;
  const std::size_t count = r.U16(ifd);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + i * kEntryBytes;
    // Tested per entry, so an inflated count ends here, while a tag ahead of the cut is still
    // found.
    if (!r.Has(entry, kEntryBytes)) return 1;
    if (r.U16(entry) != kOrientationTag) continue;
    if (r.U16(entry + 2) != kShortType || r.U32(entry + 4) < 1) return 1;
    // A 16-bit value sits in the first two of the field's four bytes in either byte order.
    const std::uint32_t value = r.U16(entry + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

}  // namespace tessark
