#include "input/codec_rows.h"

#include "input/picture_error.h"

namespace tessark {

// Debian ships the codec libraries for Linux only, so the Windows tool
// reads BMP alone and says which format it was given.
DecodedRows OpenCodecRows(PictureFormat format, const ByteSource&, const DecodeOptions&) {
  RefusePicture(PictureFault::kNotInThisBuild, PictureFormatName(format));
}

}  // namespace tessark
