// JPEG pictures through libjpeg-turbo with its accurate defaults (the integer
// slow DCT, smooth upsampling), so every machine gives the same pixels:
// baseline and progressive, any sampling, grey, RGB, CMYK and YCCK (Adobe's
// inverted CMYK too). Rows are decoded as they are read; a progressive
// picture's coefficients are held whole by the library, within a memory
// limit of 8 bytes a pixel of the pixel bound. Where the picture is to be
// scaled well down (DecodeOptions::scaled_size), libjpeg-turbo's DCT
// scaling decodes it at 1/2, 1/4 or 1/8 of each side (DecodeReduction).
#pragma once

#include "input/decode_options.h"
#include "platform/byte_source.h"

namespace tessark {

// The picture in `source` (which must outlive the rows) in its stored
// order. Throws PictureError for a file that is refused, from here or, for
// damage further in, from ReadRow.
DecodedRows OpenJpegRows(const ByteSource& source, const DecodeOptions& options);

}  // namespace tessark
