// WebP pictures through libwebp: lossy, lossless, with alpha, and the first
// frame of an animation. The file is read whole and the picture decoded
// whole (4 bytes a pixel), since libwebp gives no rows before the end.
#pragma once

#include "input/decode_options.h"
#include "platform/byte_source.h"

namespace tessark {

// The picture in `source` (which must outlive the rows) in its stored
// order. Throws PictureError for a file that is refused, from here or, for
// damage further in, from ReadRow.
DecodedRows OpenWebpRows(const ByteSource& source, const DecodeOptions& options);

}  // namespace tessark
