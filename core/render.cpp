#include "core/render.h"

#include <cstddef>

namespace tessark {

std::string RenderCharPicture(const Raster& raster) {
  const std::int32_t height = raster.height();
  if (height <= 0) return {};
  const std::int32_t width = raster.width() > 0 ? raster.width() : 0;
  const std::size_t line = static_cast<std::size_t>(width) + 2;

  // The text is allocated once at its final size; a failure to get it
  // throws before any of it exists.
  std::string text(line * static_cast<std::size_t>(height), '\0');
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
