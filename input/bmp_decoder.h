// A decoder for Windows BMP files, standing in for the platform's bitmap
// loader where there is none. It gives the colours that the Windows loader
// gives on a 32-bit true-colour display, and refuses what it cannot read
// with an error that says what is wrong.
#pragma once

#include <cstdint>
#include <memory>

#include "input/picture_error.h"
#include "input/pixel_limit.h"
#include "core/raster.h"
#include "core/stored_rows.h"
#include "platform/byte_source.h"

namespace tessark {

// The largest picture accepted: its pixel count, and the size of its
// character picture, height x (width + 2) bytes. Larger ones are refused
// ("picture too large: 60000 x 60000") before anything is allocated.
inline constexpr std::uint64_t kBmpMaxPixels = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kBmpMaxTextBytes = 0x7FFFFFFF;

// A BMP picture over its file's bytes. The source must outlive the image.
// Headers are read and checked on construction; rows are read from the
// source when asked for, so the picture is never held whole. A compressed
// (RLE) stream is scanned once on construction, which checks it and notes
// where each block of rows starts; a row is then decoded from its block's
// start, a block of at most 64 Ki pixels at a time (one row when rows are
// longer). Memory stays a few hundred KB whatever the file. Reading keeps a
// row buffer, the last block and the last row read, so ReadRow, ReadRowPart
// and pixel() are for one thread at a time; an uncompressed picture's stored
// rows (ReadStoredRows, ConvertStoredRow) may be read from several threads at
// once.
//
// Read: 12-byte core headers and 40/108/124-byte info headers; 1, 4, 8, 16,
// 24 and 32 bits per pixel; uncompressed, RLE8, RLE4 and bit fields; rows
// bottom-up or top-down. Colours are those of a 32-bit display: alpha is
// ignored; a bit-field channel of n < 8 bits is widened by repeating its
// bits once (5 bits: v << 3 | v >> 2; 1 bit: 0 or 192), a wider one keeps
// its top 8 bits; palette indices past the entries that the header lists,
// and pixels an RLE stream never sets, are black. RLE streams are read as
// the platform reads them, as long as the image size field says (at most
// to the file's end); pixels count once an escape code follows them. The
// file size, density and reserved fields are not used.
//
// Refused: OS/2 2.x and 52/56-byte headers; other depths and compressions
// (JPEG, PNG, alpha bit fields); bit fields without masks; a negative width,
// no pixels or no planes; top-down RLE; RLE with an image size of 0; files
// whose headers, pixel rows or RLE stream are cut short (an RLE stream that
// ends before its top row, or before an escape code ends its last pixels);
// pixel data that starts inside the headers; a pixel whose palette entry
// the header lists but that lies inside the pixel data (where the platform
// reads the pixel bytes as colours); pictures past the limits, and RLE
// pictures of more than `max_compressed_pixels` pixels.
class BmpImage final : public Raster {
 public:
  // Throws PictureError for a file that is refused, with the cause in plain
  // words (input/picture_error.h), for instance "not a BMP file".
  explicit BmpImage(const ByteSource& source,
                    std::uint64_t max_compressed_pixels = kDefaultMaxPixels);
  ~BmpImage() override;
  BmpImage(BmpImage&&) noexcept;
  BmpImage& operator=(BmpImage&&) noexcept;

  std::int32_t width() const override;
  std::int32_t height() const override;
  RgbColor pixel(std::int32_t x, std::int32_t y) const override;

  // Writes row `y` (0 is the top row) into out[0] .. out[width() - 1].
  // Rows may be read in any order; top to bottom is fast. Throws
  // PictureError where the source has fewer bytes than on construction, or
  // for a pixel of an unfit palette entry; the source's own errors pass
  // through.
  void ReadRow(std::int32_t y, RgbColor* out);
  // Writes pixels x .. x + count - 1 of row `y` into out[0] .. out[count -
  // 1]; x must be a multiple of 8 (a byte of the smallest depth), and the
  // part lie within the row. Throws as ReadRow.
  void ReadRowPart(std::int32_t y, std::int32_t x, std::int32_t count, RgbColor* out);

  // For an uncompressed picture: the stored row's size, with its padding;
  // 0 for a compressed one. ReadStoredRows reads `count` rows from `first`
  // on in one read, as StoredRows::ReadRows says, and throws as ReadRow
  // does; ConvertStoredRow gives the colours of one of them, row `y`, and
  // throws as ReadRow does for a pixel of an unfit palette entry. StoredAsBgr
  // says whether they are blue-green-red triples (24 bits).
  std::uint64_t StoredRowBytes() const;
  StoredRows::Block ReadStoredRows(std::int32_t first, std::int32_t count,
                                   std::uint8_t* out) const;
  bool StoredAsBgr() const;
  void ConvertStoredRow(std::int32_t y, const std::uint8_t* stored, RgbColor* out) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessark
