// The rows of a decoded BMP file, which owns its image: an uncompressed
// file's stored rows are read a band at a time, from several threads at once.
#pragma once

#include <utility>

#include "core/row_source.h"
#include "core/stored_rows.h"
#include "input/bmp_decoder.h"

namespace tessark {

class BmpRows final : public RowSource {
 public:
  explicit BmpRows(BmpImage image) : image_(std::move(image)), stored_(image_) {}
  BmpRows(const BmpRows&) = delete;
  BmpRows& operator=(const BmpRows&) = delete;

  std::int32_t width() const override { return image_.width(); }
  std::int32_t height() const override { return image_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) override { image_.ReadRow(y, out); }
  void ReadRowPart(std::int32_t y, std::int32_t x, std::int32_t count, RgbColor* out) override {
    image_.ReadRowPart(y, x, count, out);
  }
  const StoredRows* stored_rows() const override {
    return image_.StoredRowBytes() != 0 ? &stored_ : nullptr;
  }

 private:
  // The image's stored rows, of an uncompressed picture.
  class Stored final : public StoredRows {
   public:
    explicit Stored(const BmpImage& image) : image_(image) {}
    std::uint64_t RowBytes() const override { return image_.StoredRowBytes(); }
    Block ReadRows(std::int32_t first, std::int32_t count, std::uint8_t* out) const override {
      return image_.ReadStoredRows(first, count, out);
    }
    bool AsBgr() const override { return image_.StoredAsBgr(); }
    void ConvertRow(std::int32_t y, const std::uint8_t* stored, RgbColor* out) const override {
      image_.ConvertStoredRow(y, stored, out);
    }

   private:
    const BmpImage& image_;
  };

  BmpImage image_;
  Stored stored_;
};

}  // namespace tessark
