// GIF pictures through giflib: the first frame of the file, on the logical
// screen, with its transparency; local or global palette. A frame that is
// not interlaced is decoded as it is read; an interlaced one whole (1 byte a
// pixel).
#pragma once

#include "input/decode_options.h"
#include "platform/byte_source.h"

namespace tessark {

// The picture in `source` (which must outlive the rows) in its stored
// order. Throws PictureError for a file that is refused, from here or, for
// damage further in, from ReadRow.
DecodedRows OpenGifRows(const ByteSource& source, const DecodeOptions& options);

}  // namespace tessark
