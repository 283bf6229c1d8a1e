// The rows of a decoded BMP file.
#pragma once

#include "bitmap/bmp_decoder.h"
#include "core/row_source.h"

namespace tessark {

// Forwards to a BmpImage that it does not own, so the image and its source must outlive these
// rows. It has no state that changes, and BmpImage::ReadRow allows several threads at once, hence
// the true from ConcurrentReads.
class BmpRows final : public RowSource {
 public:
  explicit BmpRows(const BmpImage& image) : image_(image) {}
  std::int32_t width() const override { return image_.width(); }
  std::int32_t height() const override { return image_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) const override { image_.ReadRow(y, out); }
  bool ConcurrentReads() const override { return true; }
  std::uint64_t BgrRowBytes() const override { return image_.BgrRowBytes(); }
  BgrBlock ReadBgrRows(std::int32_t first, std::int32_t count, std::uint8_t* out) const override {
    return image_.ReadBgrRows(first, count, out);
  }

 private:
  const BmpImage& image_;
};

}  // namespace tessark
