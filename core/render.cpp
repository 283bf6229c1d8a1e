#include "core/render.h"

#include <cstddef>
#include <cstdint>

#include "platform/memory_exception.h"

namespace tessark {

std::string RenderCharPicture(const Raster& raster) {
  const std::int32_t height = raster.height();
  if (height <= 0) return {};
  const std::int32_t width = raster.width() > 0 ? raster.width() : 0;
  const std::size_t line = static_cast<std::size_t>(width) + 2;

  // The text is allocated once at its final size; a failure to get it
  // throws before any of it exists. A size that does not even fit the
  // string (a 32-bit size_t wraps for pictures of more than 4 GiB) is memory
  // running out too, not a smaller text written past its end.
  const std::uint64_t size = static_cast<std::uint64_t>(line) * static_cast<std::uint64_t>(height);
  std::string text;
  if (size > text.max_size()) throw CMemoryException();
  text.assign(static_cast<std::size_t>(size), '\0');
  char* out = text.data();
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      *out++ = CharRamp[static_cast<std::size_t>(BrightnessLevel(raster.pixel(x, y)))];
    }
    *out++ = '\r';
    *out++ = '\n';
  }
  return text;
}

}  // namespace tessark
