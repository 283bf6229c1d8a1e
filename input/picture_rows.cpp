/*
 * Sniffs the source once and picks the decoder by the result; BMP returns before the orientation
 * step, which the other formats go through unless it is switched off.
 */
#include "input/picture_rows.h"

#include <utility>

#include "input/bmp_decoder.h"
#include "input/bmp_rows.h"
#include "input/codec_rows.h"
#include "input/oriented_rows.h"
#include "input/picture_error.h"
#include "input/picture_format.h"

namespace tessark {

std::unique_ptr<RowSource> OpenPictureRows(const ByteSource& source, const DecodeOptions& options) {
  const PictureFormat format = SniffPictureFormat(source);
  if (format == PictureFormat::kBmp) {
    return std::make_unique<BmpRows>(BmpImage(source, options.max_pixels));
  }
  if (format == PictureFormat::kUnknown) RefusePicture(PictureFault::kNotPicture, "");
  DecodedRows decoded = OpenCodecRows(format, source, options);
  // A member of a local is not moved implicitly on return.
  if (!options.orient) return std::move(decoded.rows);
  return OrientRows(std::move(decoded.rows), decoded.orientation, options.memory);
}

}  // namespace tessark
