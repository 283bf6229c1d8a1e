// Any picture file as rows: the format told by the file's first bytes, BMP
// through our own decoder (its exact platform colours), every other format
// through its codec library where this build has one, turned upright as its
// EXIF orientation says unless told not to.
#pragma once

#include <memory>

#include "input/decode_options.h"
#include "core/row_source.h"
#include "platform/byte_source.h"

namespace tessark {

// The rows of the picture in `source`, which must outlive them. Throws
// PictureError with the cause for a file that is refused; formats decoded
// row by row may also throw it from ReadRow, for damage further into the
// file. The source's own errors pass through.
std::unique_ptr<RowSource> OpenPictureRows(const ByteSource& source, const DecodeOptions& options);

}  // namespace tessark
