// A decoder for Windows BMP files, standing in for the platform's bitmap
// loader where there is none. It gives the colours that the Windows loader
// gives on a 32-bit true-colour display, and refuses what it cannot read
// with an error that says what is wrong.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "core/raster.h"
#include "core/row_source.h"
#include "platform/byte_source.h"

namespace tessark {

// Why a file was refused, in plain words without the file's name, for
// instance "not a BMP file" or "truncated pixel data at row 12".
class BmpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest picture accepted: its pixel count, and the size of its
// character picture, height x (width + 2) bytes. Larger ones are refused
// ("picture too large: 60000 x 60000") before anything is allocated.
inline constexpr std::uint64_t kBmpMaxPixels = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kBmpMaxTextBytes = 0x7FFFFFFF;

// A BMP picture over its file's bytes. The source must outlive the image.
// Headers are read and checked on construction; uncompressed rows are read
// from the source when asked for, so the picture is never held whole;
// compressed pictures are decoded once, on construction, into a list of
// runs that grows with the file, not with the picture. ReadRow may be called
// from several threads at once; pixel() keeps the last row read, so it is
// for one thread at a time.
//
// Read: 12-byte core headers and 40/108/124-byte info headers; 1, 4, 8, 16,
// 24 and 32 bits per pixel; uncompressed, RLE8, RLE4 and bit fields; rows
// bottom-up or top-down. Colours are those of a 32-bit display: alpha is
// ignored; a bit-field channel of n < 8 bits is widened by repeating its
// bits once (5 bits: v << 3 | v >> 2; 1 bit: 0 or 192), a wider one keeps
// its top 8 bits; palette indices past the palette, and pixels an RLE
// stream never sets, are black. The file size, image size, density and
// reserved fields are not used.
//
// Refused: OS/2 2.x and 52/56-byte headers; other depths and compressions
// (JPEG, PNG, alpha bit fields); bit fields without masks; a negative width,
// no pixels or no planes; top-down RLE; files whose headers, pixel rows or
// RLE stream (before its top row) are cut short; pictures past the limits.
class BmpImage final : public Raster {
 public:
  // Throws BmpError for a file that is refused.
  explicit BmpImage(const ByteSource& source);
  ~BmpImage() override;
  BmpImage(BmpImage&&) noexcept;
  BmpImage& operator=(BmpImage&&) noexcept;

  std::int32_t width() const override;
  std::int32_t height() const override;
  RgbColor pixel(std::int32_t x, std::int32_t y) const override;

  // Writes row `y` (0 is the top row) into out[0] .. out[width() - 1].
  // Rows may be read in any order. Throws BmpError where the source has
  // fewer bytes than on construction; the source's own errors pass through.
  void ReadRow(std::int32_t y, RgbColor* out) const;

  // For an uncompressed picture: the stored row's size, with its padding;
  // 0 for a compressed one. ReadStoredRows reads `count` rows from `first`
  // on in one read, as RowSource::ReadStoredRows says, and throws as ReadRow
  // does; ConvertStoredRow gives the colours of one of them. StoredAsBgr
  // says whether they are blue-green-red triples (24 bits).
  std::uint64_t StoredRowBytes() const;
  RowSource::StoredBlock ReadStoredRows(std::int32_t first, std::int32_t count,
                                        std::uint8_t* out) const;
  bool StoredAsBgr() const;
  void ConvertStoredRow(const std::uint8_t* stored, RgbColor* out) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessark
