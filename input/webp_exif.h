// The EXIF block of a still WebP picture, found by walking the file's chunk
// headers through its ByteSource rather than reading the file whole: the
// orientation is needed before the picture is decoded (a turned picture is
// shrunk by the size it is shown at), and the EXIF chunk most often comes
// last, after the picture's data.
#pragma once

#include "input/codec_support.h"
#include "platform/byte_source.h"

namespace tessark {

// The payload of the first EXIF chunk of an extended (VP8X) still file
// whose header flags one, where libwebp's demuxer, given the whole file,
// would give it: none (empty) where the demuxer refuses the file's layout
// (chunks that do not tile the RIFF chunk, a picture's chunks out of order
// or twice, animation chunks, unknown header flags), so that the
// orientation found is the one found when the file was demuxed whole. Reads
// the chunk headers and that one payload only.
DecodeBuffer FindWebpExif(const ByteSource& source);

}  // namespace tessark
