// What the one writer writes for a picture in memory: the text of
// WritePicture, through an output buffer small enough that a line goes out
// in several writes.
#pragma once

#include <cstddef>
#include <string>

#include "core/output_buffer.h"
#include "core/picture_writer.h"
#include "core/raster.h"
#include "core/row_source.h"

namespace tessark {

inline std::string WrittenText(const Raster& picture, const PictureStyle& style,
                               std::size_t capacity = 64) {
  StringSink sink;
  OutputBuffer out(sink, capacity);
  RasterRows rows(picture);
  WritePicture(rows, style, out);
  out.Flush();
  return sink.text;
}

}  // namespace tessark
