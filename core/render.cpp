#include "core/render.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/output_buffer.h"
#include "core/picture_writer.h"
#include "core/row_source.h"
#include "platform/memory_exception.h"

namespace tessark {

std::string RenderCharPicture(const Raster& raster) {
  const std::int32_t height = raster.height();
  if (height <= 0) return {};
  const std::int32_t width = raster.width() > 0 ? raster.width() : 0;
  const std::uint64_t line = static_cast<std::uint64_t>(width) + 2;

  // The text is allocated once at its final size; a failure to get it
  // throws before any of it exists. A size that does not even fit the
  // string (a 32-bit size_t wraps for pictures of more than 4 GiB) is memory
  // running out too, not a smaller text written past its end.
  const std::uint64_t size = line * static_cast<std::uint64_t>(height);
  StringSink sink;
  if (size > sink.text.max_size()) throw CMemoryException();
  sink.text.reserve(static_cast<std::size_t>(size));

  // The rows go through the writer's default style, the same bytes as the
  // command-line tool's default, in pieces that the text already has room for.
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  OutputBuffer out(sink, static_cast<std::size_t>(std::min<std::uint64_t>(size, kPiece)));
  RasterRows rows(raster);
  WritePicture(rows, PictureStyle{}, out);
  out.Flush();
  return std::move(sink.text);
}

}  // namespace tessark
