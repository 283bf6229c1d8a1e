// A decoder for Windows BMP files, standing in for the platform's bitmap
// loader where there is none. It gives the colours that the Windows loader
// gives on a 32-bit true-colour display, and refuses what it cannot read
// with an error that says what is wrong.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "core/raster.h"
#include "platform/byte_source.h"

namespace tessark {

// Why a file was refused, in plain words without the file's name, for
// instance "not a BMP file" or "truncated pixel data at row 12".
class BmpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A BMP picture over its file's bytes. The source must outlive the image.
// Headers are read and checked on construction; uncompressed rows are read
// from the source when asked for, so the picture is never held whole;
// compressed pictures are decoded once, on construction.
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
  // Rows may be read in any order. Throws BmpError on a read failure.
  void ReadRow(std::int32_t y, RgbColor* out) const;

 private:
  struct State;
  State* state_;
};

}  // namespace tessark
