// PNG pictures through libspng: every bit depth and colour type, with tRNS
// transparency. Rows of a non-interlaced picture are decoded as they are
// read; an interlaced one is decoded whole (4 bytes a pixel, 8 at 16 bits).
#pragma once

#include "input/decode_options.h"
#include "platform/byte_source.h"

namespace tessark {

// The picture in `source` (which must outlive the rows) in its stored
// order. Throws PictureError for a file that is refused, from here or, for
// damage further in, from ReadRow.
DecodedRows OpenPngRows(const ByteSource& source, const DecodeOptions& options);

}  // namespace tessark
