// The rows of a decoded BMP file.
#pragma once

#include "core/row_source.h"
#include "bitmap/bmp_decoder.h"

namespace tessark {

class BmpRows final : public RowSource {
 public:
  explicit BmpRows(const BmpImage& image) : image_(image) {}
  std::int32_t width() const override { return image_.width(); }
  std::int32_t height() const override { return image_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) const override { image_.ReadRow(y, out); }

 private:
  const BmpImage& image_;
};

}  // namespace tessark
