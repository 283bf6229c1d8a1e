/*
 * Hands a picture to the adapter for its format, which gets the source and options unchanged and
 * returns the rows with their orientation.
 */
#include "input/codec_rows.h"

#include "input/gif_rows.h"
#include "input/jpeg_rows.h"
#include "input/picture_error.h"
#include "input/png_rows.h"
#include "input/tiff_rows.h"
#include "input/webp_rows.h"

namespace tessark {

DecodedRows OpenCodecRows(PictureFormat format, const ByteSource& source,
                          const DecodeOptions& options) {
  switch (format) {
    case PictureFormat::kPng:
      return OpenPngRows(source, options);
    case PictureFormat::kJpeg:
      return OpenJpegRows(source, options);
    case PictureFormat::kGif:
      return OpenGifRows(source, options);
    case PictureFormat::kWebp:
      return OpenWebpRows(source, options);
    case PictureFormat::kTiff:
      return OpenTiffRows(source, options);
    case PictureFormat::kBmp:
    case PictureFormat::kUnknown:
      break;
  }
  // BMP, kUnknown and values outside the enum end here. Nothing is returned after this call, so
  // RefusePicture must throw.
  RefusePicture(PictureFault::kNotPicture, "");
}

}  // namespace tessark
