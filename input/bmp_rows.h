// The rows of a decoded BMP file, which owns its image: an uncompressed
// file's stored rows are read a band at a time, from several threads at once.
#pragma once

#include "input/bmp_decoder.h"
#include "core/row_source.h"

#include <utility>

namespace tessark {

class BmpRows final : public RowSource {
 public:
  explicit BmpRows(BmpImage image) : image_(std::move(image)) {}
  std::int32_t width() const override { return image_.width(); }
  std::int32_t height() const override { return image_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) const override { image_.ReadRow(y, out); }
  std::uint64_t StoredRowBytes() const override { return image_.StoredRowBytes(); }
  StoredBlock ReadStoredRows(std::int32_t first, std::int32_t count,
                             std::uint8_t* out) const override {
    return image_.ReadStoredRows(first, count, out);
  }
  bool StoredAsBgr() const override { return image_.StoredAsBgr(); }
  void ConvertStoredRow(std::int32_t y, const std::uint8_t* stored, RgbColor* out) const override {
    image_.ConvertStoredRow(y, stored, out);
  }
  void ReadRowPart(std::int32_t y, std::int32_t x, std::int32_t count,
                   RgbColor* out) const override {
    image_.ReadRowPart(y, x, count, out);
  }

 private:
  BmpImage image_;
};

}  // namespace tessark
