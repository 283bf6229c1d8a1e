// libFuzzer target: any bytes given to one format adapter, chosen when the
// target is built (TESSARK_FUZZ_OPEN names its Open function). Whatever the
// adapter accepts must give a size within the bound and rows that read;
// whatever it refuses must be refused with a PictureError, never a crash,
// another exception or an allocation past the bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <span>
#include <vector>

#include "input/gif_rows.h"
#include "input/jpeg_rows.h"
#include "input/picture_error.h"
#include "input/png_rows.h"
#include "input/tiff_rows.h"
#include "input/webp_rows.h"
#include "platform/byte_source.h"

namespace {

// Small enough that each input stays quick, large enough for every path.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 20;
// Pictures up to this many pixels are read whole, larger ones at three rows.
constexpr std::uint64_t kWholePixels = std::uint64_t{1} << 16;

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const tessark::SpanSource source(std::span<const std::uint8_t>(data, size));
  tessark::DecodeOptions options;
  options.max_pixels = kMaxPixels;
  // Half the inputs are to be scaled well down, so that decoders that
  // shrink while they decode take that path too.
  if (size % 2 == 1) {
    options.scaled_size = [](tessark::PictureSize shown) {
      return tessark::PictureSize{shown.width / 20 + 1, shown.height / 20 + 1};
    };
  }
  try {
    const tessark::DecodedRows decoded = tessark::TESSARK_FUZZ_OPEN(source, options);
    const std::int32_t w = decoded.rows->width();
    const std::int32_t h = decoded.rows->height();
    Check(w > 0 && h > 0);
    const auto pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    Check(pixels <= kMaxPixels);
    Check(decoded.orientation >= 1 && decoded.orientation <= 8);
    std::vector<tessark::RgbColor> row(static_cast<std::size_t>(w));
    if (pixels <= kWholePixels) {
      for (std::int32_t y = 0; y < h; ++y) decoded.rows->ReadRow(y, row.data());
      // Again from the top: a source that streams starts over.
      decoded.rows->ReadRow(0, row.data());
    } else {
      for (const std::int32_t y : {0, h / 2, h - 1}) decoded.rows->ReadRow(y, row.data());
    }
  } catch (const tessark::PictureError&) {
    // Refused with a cause: what damaged input should get.
  } catch (const std::bad_alloc&) {
    // Only past the bound would this be a fault; libFuzzer's -rss_limit_mb
    // and -malloc_limit_mb catch that.
  }
  return 0;
}
