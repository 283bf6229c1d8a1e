/*
 * Opens a picture of any known format as rows of colours. The format is sniffed from the bytes:
 * BMP goes to a decoder held inside the returned object, the others go through OpenCodecRows and
 * are then turned upright if the options ask for it.
 */
#include "bitmap/picture_rows.h"

#include <utility>

#include "bitmap/bmp_decoder.h"
#include "bitmap/codec_rows.h"
#include "bitmap/oriented_rows.h"
#include "bitmap/picture_error.h"
#include "bitmap/picture_format.h"

namespace tessark {
namespace {

// Holds the image by value, so the caller has one object to keep; the byte source must still
// outlive it.
class OwnedBmpRows final : public RowSource {
 public:
  OwnedBmpRows(const ByteSource& source, std::uint64_t max_compressed_pixels)
      : image_(source, max_compressed_pixels) {}
  std::int32_t width() const override { return image_.width(); }
  std::int32_t height() const override { return image_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) const override { image_.ReadRow(y, out); }
  void ReadRowPart(std::int32_t y, std::int32_t x, std::int32_t count,
                   RgbColor* out) const override {
    image_.ReadRowPart(y, x, count, out);
  }

 private:
  BmpImage image_;
};

}  // namespace

std::unique_ptr<RowSource> OpenPictureRows(const ByteSource& source, const DecodeOptions& options) {
  const PictureFormat format = SniffPictureFormat(source);
  if (format == PictureFormat::kBmp) {
    return std::make_unique<OwnedBmpRows>(source, options.max_pixels);
  }
  if (format == PictureFormat::kUnknown) RefusePicture(PictureFault::kNotPicture, "");
  DecodedRows decoded = OpenCodecRows(format, source, options);
  // Without `orient` the rows stay in stored order and the orientation is dropped.
  if (!options.orient) return std::move(decoded.rows);
  return OrientRows(std::move(decoded.rows), decoded.orientation);
}

}  // namespace tessark
