// The formats read through codec libraries: PNG, JPEG, GIF, WebP and TIFF.
// The native build links the libraries (codec_rows-posix.cpp); the Windows
// build has none of them and refuses these formats by name.
#pragma once

#include "input/decode_options.h"
#include "input/picture_format.h"
#include "platform/byte_source.h"

namespace tessark {

// The rows of a picture of `format` (anything but BMP and kUnknown) in its
// stored order, with its orientation. Throws PictureError.
DecodedRows OpenCodecRows(PictureFormat format, const ByteSource& source,
                          const DecodeOptions& options);

}  // namespace tessark
