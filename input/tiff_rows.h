// TIFF pictures through libtiff: the first page, in strips or tiles,
// uncompressed, LZW, Deflate, PackBits or JPEG, 1 to 16 bits a sample, any
// colour model libtiff turns into RGBA. One strip (or row of tiles) is held
// at a time, 4 bytes a pixel.
#pragma once

#include "input/decode_options.h"
#include "platform/byte_source.h"

namespace tessark {

// The picture in `source` (which must outlive the rows) in its stored
// order. Throws PictureError for a file that is refused, from here or, for
// damage further in, from ReadRow.
DecodedRows OpenTiffRows(const ByteSource& source, const DecodeOptions& options);

}  // namespace tessark
