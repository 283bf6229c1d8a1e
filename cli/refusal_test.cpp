#include "cli/refusal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "input/codec_support.h"
#include "input/picture_rows.h"
#include "platform/byte_source.h"
#include "testing/bmp_fixture.h"

namespace tessark {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Bgr24(std::int32_t width, std::int32_t height) {
  BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.bits_per_pixel = 24;
  recipe.pixel_data = PackPixels(width, height, 24, [](auto, auto) { return 0x808080u; });
  return WriteBmp(recipe);
}

// Opens `bytes` as the tool opens a file, with a pixel bound of `max_pixels`.
std::function<void()> Open(Bytes bytes, std::uint64_t max_pixels = kDefaultMaxPixels) {
  return [bytes = std::move(bytes), max_pixels] {
    const SpanSource source(bytes);
    DecodeOptions options;
    options.max_pixels = max_pixels;
    (void)OpenPictureRows(source, options);
  };
}

struct RefusalCase {
  const char* name;
  std::function<void()> refuse;
  std::string text;  // the tool's
};

// The bound given with --max-pixels gets the words that name the option;
// every other cause, the decoder's fixed limits included, stays as the
// decoder says it.
TEST(RefusalText, NamesTheOptionWhereThePixelBoundRefusedThePicture) {
  const RefusalCase cases[] = {
      {"a compressed BMP past the bound", Open(WriteRle8Claiming(40, 30), 1199),
       "compressed picture too large: 40 x 30 is more than 1199 pixels (--max-pixels N lifts the "
       "bound)"},
      {"a size past the bound, as the codec adapters check it",
       [] {
         DecodeOptions options;
         options.max_pixels = 1199;
         CheckPictureSize(40, 30, "PNG", options);
       },
       "picture too large: 40 x 30 (see --max-pixels)"},
      {"a BMP past what any BMP may be",
       Open(PatchU32(PatchU32(Bgr24(4, 2), bmp_offset::kWidth, 60000), bmp_offset::kHeight, 60000)),
       "picture too large: 60000 x 60000"},
      {"a BMP cut short", Open(CutBmp(Bgr24(4, 2), 60)), "truncated pixel data at row 1"},
      {"no picture", Open(Bytes{'h', 'e', 'l', 'l', 'o'}), "not a picture file"},
  };
  for (const RefusalCase& c : cases) {
    try {
      c.refuse();
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const PictureError& e) {
      EXPECT_EQ(RefusalText(e), c.text) << c.name;
    }
  }
}

}  // namespace
}  // namespace tessark
