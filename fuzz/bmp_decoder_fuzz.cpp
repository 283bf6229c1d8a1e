// libFuzzer target: any bytes as a BMP file. Whatever the decoder accepts
// must read back, rows and pixels alike, and render; what it
// refuses must be refused with a BmpError and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/render.h"
#include "bitmap/bmp_decoder.h"
#include "platform/byte_source.h"

namespace {

// Pictures up to this many pixels are read whole; larger ones (a few bytes
// of header can claim a billion pixels) only at their first, middle and
// last rows, so that each input stays quick.
constexpr std::uint64_t kWholePixels = std::uint64_t{1} << 16;
constexpr std::int32_t kWidestRow = 1 << 16;

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tessark::SpanSource source(std::span<const std::uint8_t>(data, size));
  try {
    const tessark::BmpImage image(source);
    const std::int32_t w = image.width();
    const std::int32_t h = image.height();
    Check(w > 0 && h > 0);
    const auto pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    if (pixels <= kWholePixels) {
      std::vector<tessark::RgbColor> row(static_cast<std::size_t>(w));
      for (std::int32_t y = h - 1; y >= 0; --y) {
        image.ReadRow(y, row.data());
        if (y == 0 || y == h / 2 || y == h - 1) {
          for (std::int32_t x = 0; x < w; ++x) {
            Check(image.pixel(x, y) == row[static_cast<std::size_t>(x)]);
          }
        }
      }
      const std::string text = tessark::RenderCharPicture(image);
      Check(text.size() == pixels + 2 * static_cast<std::uint64_t>(h));
    } else if (w <= kWidestRow) {
      std::vector<tessark::RgbColor> row(static_cast<std::size_t>(w));
      for (const std::int32_t y : {0, h / 2, h - 1}) image.ReadRow(y, row.data());
    }
  } catch (const tessark::BmpError&) {
    // A refused file: the expected way out.
  }
  return 0;
}
