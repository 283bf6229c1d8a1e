// WebP pictures through libwebp: lossless, lossy, with alpha, and the first
// frame of an animation. A still picture is decoded by libwebp's
// incremental decoder as its rows are asked for, fed the file a piece at a
// time; an animation is read and its first frame composited whole, since
// libwebp's animation decoder takes the file whole.
#pragma once

#include "input/decode_options.h"
#include "platform/byte_source.h"

namespace tessark {

// The picture in `source` (which must outlive the rows) in its stored
// order. Throws PictureError for a file that is refused, from here or, for
// damage further in, from ReadRow.
DecodedRows OpenWebpRows(const ByteSource& source, const DecodeOptions& options);

}  // namespace tessark
