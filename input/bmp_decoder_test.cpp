/*
 * Checks BmpImage by building small BMP files in memory, decoding them, and comparing size, pixels
 * or error text with values worked out here. Most tests fill a BmpRecipe, turn it into bytes with
 * WriteBmp and pass those through Decode to ExpectPicture or to a comparison of error texts.
 * Tables of cases drive the header kinds, bit-field masks, RLE streams, palettes and refusals.
 * Other tests hold a BmpImage themselves, to try row order, parts of rows, stored rows, size
 * limits and sources that give fewer bytes than they promise. The last group runs over a folder of
 * BMP files on disk and is skipped when that folder is not found.
 */
#include "input/bmp_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testing/memory_raster.h"
#include "core/render.h"
#include "testing/bmp_fixture.h"

namespace tessark {
namespace {

namespace bc = bmp_compression;
using Bytes = std::vector<std::uint8_t>;

// What a file decodes to: its size and every pixel through ReadRow, or the
// error it was refused with.
struct Decoded {
  // Stays empty when the picture decoded. After a refusal part way through the rows, the size and
  // the rows read so far stay set, so a test has to look at this field before it believes the
  // pixels.
  std::string error;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<RgbColor> pixels;  // row by row, top row first

  // The index is row by row with no padding and no range check: in a picture 13 wide, (2, 1) is
  // element 1 * 13 + 2 = 15. It must not be called on a refused file, whose `pixels` may be empty.
  RgbColor at(std::int32_t x, std::int32_t y) const {
    return pixels[static_cast<std::size_t>(y * width + x)];
  }
};

// The constructor and every ReadRow call sit in one try block, so a refusal on opening and one
// that only a certain row brings out both end up in `error`. Only PictureError is caught; another
// exception fails the test that called. The source and image live only inside this call, and the
// result owns its pixels.
Decoded Decode(const Bytes& file) {
  Decoded d;
  const SpanSource source(file);
  try {
    BmpImage image(source);
    d.width = image.width();
    d.height = image.height();
    // Sized once from the decoded header, before the first row is read, as ReadRow writes straight
    // into this storage and does not grow it.
    d.pixels.resize(static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height));
    for (std::int32_t y = 0; y < d.height; ++y) {
      // The offset is multiplied as a 32-bit int before the cast, so this helper suits pictures of
      // fewer than 2^31 pixels. The limit tests, whose pictures are far larger than the rest, hold
      // a BmpImage directly instead.
      image.ReadRow(y, d.pixels.data() + static_cast<std::size_t>(y * d.width));
    }
  } catch (const PictureError& e) {
    d.error = e.what();
  }
  return d;
}

std::string Hex(RgbColor c) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

// Compares a decoded picture with the expected colour of every pixel and
// names the first few that differ.
void ExpectPicture(const Decoded& d, std::int32_t width, std::int32_t height,
                   const std::function<RgbColor(std::int32_t, std::int32_t)>& expected) {
  // A failed ASSERT returns from this helper only, not from the test that called it. The three
  // checks must come before the loop, since at() would read outside `pixels` for a refused file or
  // one of another size.
  ASSERT_EQ(d.error, "");
  ASSERT_EQ(d.width, width);
  ASSERT_EQ(d.height, height);
  int wrong = 0;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const RgbColor want = expected(x, y);
      // The count goes up only for a pixel that differs, because && skips its right side
      // otherwise. All wrong pixels are counted, but just the first five are printed, which keeps
      // a badly decoded picture from flooding the log.
      if (d.at(x, y) != want && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << Hex(d.at(x, y)) << ", not "
                      << Hex(want);
      }
    }
  }
  // Reports the total, which may be larger than the five pixels named above.
  EXPECT_EQ(wrong, 0);
}

// A pseudo-random raw value per pixel, so that every column and row differs.
std::uint32_t Noise(std::int32_t x, std::int32_t y) {
  // Unsigned arithmetic wraps, so the result is the same on every run and platform. The 17 keeps
  // pixel (0, 0) from being zero: its row term is 17 * 40503 = 688551, where a plain 0 would stay
  // 0 through all the steps below.
  std::uint32_t v =
      static_cast<std::uint32_t>(x) * 2654435761U ^ static_cast<std::uint32_t>(y + 17) * 40503U;
  // The shifts fold high bits into low ones. Callers often keep only the lowest 1, 4 or 8 bits of
  // the result, so those have to depend on the whole value.
  v ^= v >> 13;
  v *= 0x5bd1e995U;
  return v ^ (v >> 15);
}

// Channels wrap modulo 256: entry 0 is (5, 11, 200), and entry 7 is (8, 136, 109), as 7 * 37 + 5 =
// 264 wraps to 8. Because 37 is odd, the first 256 reds all differ, so a wrong index shows as a
// wrong colour. No entry is black, which tells a real entry from the black of an index past the
// palette.
std::vector<RgbColor> TestPalette(int n) {
  std::vector<RgbColor> p;
  for (int i = 0; i < n; ++i) {
    p.push_back(RgbColor{static_cast<std::uint8_t>(i * 37 + 5),
                         static_cast<std::uint8_t>(i * 91 + 11),
                         static_cast<std::uint8_t>(200 - i * 13)});
  }
  return p;
}

// 13 x 7: an odd width, so that rows of every depth carry padding.
constexpr std::int32_t kW = 13;
// In a bottom-up file row y is stored at place 6 - y, so only row 3 keeps its place when the order
// is mixed up, and a decoder that reads the rows the wrong way round fails on the other six.
constexpr std::int32_t kH = 7;

// ---------------------------------------------------------------------------
// Every header kind, depth and row order, with colours worked out here.

struct VariantCase {
  // Shown through SCOPED_TRACE, so that a failure inside the shared helper names its case.
  const char* name;
  BmpHeaderKind header;
  std::uint16_t bits;
  std::uint32_t compression;
  // Written to the file as a negative height, and passed to PackPixels so that the rows are packed
  // in the same order.
  bool top_down;
  // In the order red, green, blue. Cases without bit fields leave them all zero.
  std::array<std::uint32_t, 3> masks;  // bit fields only
};

// The colour the platform shows for raw value `v` of a pixel of the case.
RgbColor ExpectedColor(const VariantCase& c, const std::vector<RgbColor>& palette,
                       std::uint32_t v) {
  // An index at or past the listed entries is black. With a 15-entry palette for 4 bits, raw value
  // 14 gives the last entry and 15 gives (0, 0, 0).
  if (c.bits <= 8) return v < palette.size() ? palette[v] : RgbColor{};
  if (c.bits == 24) {
    // The lowest byte of the raw value is blue, the first byte of the pixel in the file: 0x112233
    // reads as red 0x11, green 0x22, blue 0x33.
    return RgbColor{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                    static_cast<std::uint8_t>(v)};
  }
  if (c.bits == 32 && c.compression == bc::kRgb) {
    // Here the top byte belongs to no channel. The test fills it with noise, so a decoder that let
    // it into a colour would fail.
    return RgbColor{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                    static_cast<std::uint8_t>(v)};
  }
  // 16-bit 5-5-5 and the 5-6-5 / 8-8-8 bit fields used below.
  const auto five = [](std::uint32_t f) { return static_cast<std::uint8_t>(f * 8 + f / 4); };
  // Both helpers widen by repeating the top bits, written as sums to stay apart from shift code in
  // a decoder. Five bits: 16 gives 128 + 4 = 132, and 31 gives 248 + 7 = 255. Six bits: 32 gives
  // 128 + 2 = 130, and 63 gives 252 + 3 = 255.
  const auto six = [](std::uint32_t f) { return static_cast<std::uint8_t>(f * 4 + f / 16); };
  if (c.bits == 16 && c.compression == bc::kRgb) {
    // Bit 15 is left out of all three channels; the noise sets it in some pixels, which must make
    // no difference.
    return RgbColor{five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31)};
  }
  // The green mask alone tells the two bit-field layouts of kVariants apart. A case with a third
  // layout needs its own branch here, or it would be judged by the 32-bit rule below.
  if (c.masks[1] == 0x07E0) return RgbColor{five(v >> 11 & 31), six(v >> 5 & 63), five(v & 31)};
  // 32-bit fields in the order blue, red, green from the top byte down.
  return RgbColor{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                  static_cast<std::uint8_t>(v >> 24)};
}

// Every row goes through the same test body, so a new header and depth pair needs only a line
// here, provided ExpectedColor knows its layout. In the reordered 32-bit layout the lowest byte is
// in no mask and has to be ignored.
const VariantCase kVariants[] = {
    {"core 1 bit", BmpHeaderKind::kCore12, 1, bc::kRgb, false, {}},
    {"core 4 bits", BmpHeaderKind::kCore12, 4, bc::kRgb, false, {}},
    {"core 8 bits", BmpHeaderKind::kCore12, 8, bc::kRgb, false, {}},
    {"core 24 bits", BmpHeaderKind::kCore12, 24, bc::kRgb, false, {}},
    {"core 16 bits", BmpHeaderKind::kCore12, 16, bc::kRgb, false, {}},
    {"core 32 bits", BmpHeaderKind::kCore12, 32, bc::kRgb, false, {}},
    {"info 1 bit", BmpHeaderKind::kInfo40, 1, bc::kRgb, false, {}},
    {"info 4 bits", BmpHeaderKind::kInfo40, 4, bc::kRgb, false, {}},
    {"info 8 bits", BmpHeaderKind::kInfo40, 8, bc::kRgb, false, {}},
    {"info 16 bits 5-5-5", BmpHeaderKind::kInfo40, 16, bc::kRgb, false, {}},
    {"info 24 bits", BmpHeaderKind::kInfo40, 24, bc::kRgb, false, {}},
    {"info 32 bits", BmpHeaderKind::kInfo40, 32, bc::kRgb, false, {}},
    {"info 16 bit fields 5-6-5",
     BmpHeaderKind::kInfo40,
     16,
     bc::kBitFields,
     false,
     {0xF800, 0x07E0, 0x001F}},
    {"info 32 bit fields, channels reordered",
     BmpHeaderKind::kInfo40,
     32,
     bc::kBitFields,
     false,
     {0x00FF0000, 0x0000FF00, 0xFF000000}},
    {"v4 8 bits", BmpHeaderKind::kV4_108, 8, bc::kRgb, false, {}},
    {"v4 16 bit fields",
     BmpHeaderKind::kV4_108,
     16,
     bc::kBitFields,
     false,
     {0xF800, 0x07E0, 0x001F}},
    {"v5 24 bits", BmpHeaderKind::kV5_124, 24, bc::kRgb, false, {}},
    {"v5 32 bit fields",
     BmpHeaderKind::kV5_124,
     32,
     bc::kBitFields,
     false,
     {0x00FF0000, 0x0000FF00, 0xFF000000}},
    {"top-down 1 bit", BmpHeaderKind::kInfo40, 1, bc::kRgb, true, {}},
    {"top-down 4 bits", BmpHeaderKind::kInfo40, 4, bc::kRgb, true, {}},
    {"top-down 8 bits", BmpHeaderKind::kInfo40, 8, bc::kRgb, true, {}},
    {"top-down 16 bits", BmpHeaderKind::kInfo40, 16, bc::kRgb, true, {}},
    {"top-down 24 bits", BmpHeaderKind::kInfo40, 24, bc::kRgb, true, {}},
    {"top-down 32 bits", BmpHeaderKind::kV5_124, 32, bc::kRgb, true, {}},
};

// The same function `raw` feeds both the packed file and the expected colours, so the two sides
// can differ only through header, palette, row order or channel handling.
TEST(BmpDecoder, ReadsEveryHeaderDepthAndRowOrder) {
  for (const VariantCase& c : kVariants) {
    SCOPED_TRACE(c.name);
    // Paletted cases use one entry fewer than the depth allows, so the
    // highest index reads past the palette.
    const std::vector<RgbColor> palette =
        c.bits <= 8 ? TestPalette((1 << c.bits) - 1) : std::vector<RgbColor>{};
    // A 32-bit value cannot be shifted by 32 in C++, so that depth takes its mask directly. For 4
    // bits the mask is (1 << 4) - 1 = 15.
    const std::uint32_t value_mask = c.bits >= 32 ? 0xFFFFFFFFU : (std::uint32_t{1} << c.bits) - 1;
    const auto raw = [&](std::int32_t x, std::int32_t y) { return Noise(x, y) & value_mask; };
    BmpRecipe recipe;
    recipe.header = c.header;
    recipe.width = kW;
    // A negative height is how a BMP header says that its rows run from the top down.
    recipe.height = c.top_down ? -kH : kH;
    recipe.bits_per_pixel = c.bits;
    recipe.compression = c.compression;
    recipe.palette = palette;
    if (c.header == BmpHeaderKind::kCore12 && c.bits <= 8) {
      // Adds the entry that was left out above, so for 4 bits index 15 now reads (1, 2, 3) instead
      // of black. Without it a core case would expect black where the file has a listed entry.
      recipe.palette.push_back(RgbColor{1, 2, 3});  // core palettes are always full
    }
    std::copy(c.masks.begin(), c.masks.end(), recipe.masks);
    recipe.pixel_data = PackPixels(kW, kH, c.bits, raw, c.top_down);
    // Copied after the extra core entry went in, since the expected colours must come from the
    // palette that the file really holds.
    const std::vector<RgbColor> seen = recipe.palette;
    ExpectPicture(Decode(WriteBmp(recipe)), kW, kH, [&](std::int32_t x, std::int32_t y) {
      return ExpectedColor(c, seen, raw(x, y));
    });
  }
}

// ReadRow and pixel() share the row buffers inside the image. Mixing them, in an order that jumps
// about, would bring out a stale buffer or a row kept under the wrong number.
TEST(BmpDecoder, RowsAndPixelsAgreeInAnyOrder) {
  MemoryRaster picture(kW, kH);
  for (std::int32_t y = 0; y < kH; ++y) {
    for (std::int32_t x = 0; x < kW; ++x) {
      const std::uint32_t v = Noise(x, y);
      picture.set_pixel(x, y,
                        RgbColor{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16)});
    }
  }
  for (const Bytes& file : {WriteBmp24(picture), WriteBmp32(picture)}) {
    const SpanSource source(file);
    BmpImage moved_from(source);
    // The image is used only after a move, so state that still pointed into the old object would
    // show up here. The source is untouched by the move and outlives both.
    BmpImage image(std::move(moved_from));
    std::vector<RgbColor> row(kW);
    // Starts at the bottom row, jumps to the top, asks for row 3 twice in a row to hit the kept
    // row, then moves both ways. Each of the seven rows comes up at least once.
    for (std::int32_t y : {6, 0, 3, 3, 5, 1, 2, 4}) {
      image.ReadRow(y, row.data());
      // Columns run backwards, so pixel() cannot lean on being called from left to right.
      for (std::int32_t x = kW - 1; x >= 0; --x) {
        ASSERT_EQ(row[static_cast<std::size_t>(x)], picture.pixel(x, y)) << x << ", " << y;
        ASSERT_EQ(image.pixel(x, y), picture.pixel(x, y)) << x << ", " << y;
      }
    }
    // Renders the decoded image and the picture in memory with the same function, so the text must
    // match through the Raster interface as well.
    EXPECT_EQ(RenderCharPicture(image), RenderCharPicture(picture));
  }
}

// A row of 40000 pixels at 1 bit takes 5000 bytes, a multiple of 4, so there is no padding. The
// palette is pure black and white, so one bit lost or shifted where two blocks meet turns a pixel
// into its opposite.
TEST(BmpDecoder, ReadsRowsWiderThanOneReadBlock) {
  // 40000 pixels of 1 bit: the row is read in several blocks.
  constexpr std::int32_t kWide = 40000;
  BmpRecipe recipe;
  recipe.width = kWide;
  recipe.height = 2;
  recipe.bits_per_pixel = 1;
  recipe.palette = {{0, 0, 0}, {255, 255, 255}};
  // Takes bit 7 of the noise as the pixel. Packing and checking both call this, so they agree on
  // each bit.
  const auto bit = [](std::int32_t x, std::int32_t y) { return (Noise(x, y) >> 7) & 1U; };
  recipe.pixel_data = PackPixels(kWide, 2, 1, bit);
  ExpectPicture(Decode(WriteBmp(recipe)), kWide, 2, [&](std::int32_t x, std::int32_t y) {
    return bit(x, y) != 0 ? RgbColor{255, 255, 255} : RgbColor{};
  });
}

// ---------------------------------------------------------------------------
// Bit-field channels: how each width of channel reads on a 32-bit display.

struct FieldCase {
  const char* name;
  BmpHeaderKind header;
  std::uint16_t bits;
  // A case that lists three masks leaves alpha at zero. Alpha must never change `expected`,
  // whatever its mask.
  std::array<std::uint32_t, 4> masks;  // red, green, blue, alpha
  // The raw pixel value as a number, before it is written to the file; for 16 bits only the low
  // half is used.
  std::uint32_t pixel;
  RgbColor expected;
};

// Example, "2-3-1 low values": 0x0012 is binary 01 001 0, so red is 1 of 2 bits, 1 << 6 | 1 << 4 =
// 80; green is 1 of 3 bits, 1 << 5 | 1 << 2 = 36; blue is 0. For a mask with a gap, the run from
// its lowest bit counts: 0xB000 leaves bits 12 and 13, both set in 0xF000, which gives 240. The
// 18-bit green of 0x01FC0000 is 0x3F800, whose top 8 bits are 0xFE.
const FieldCase kFields[] = {
    // Channels narrower than 5 bits are widened by one repetition only.
    {"1-bit red at most 192",
     BmpHeaderKind::kInfo40,
     16,
     {0x8000, 0x7F00, 0x00FF, 0},
     0x8000,
     {192, 0, 0}},
    {"2-bit channel at most 240, 3-bit at most 252",
     BmpHeaderKind::kInfo40,
     16,
     {0x0030, 0x000E, 0x0001},
     0x003F,
     {240, 252, 192}},
    {"2-3-1 low values", BmpHeaderKind::kInfo40, 16, {0x0030, 0x000E, 0x0001}, 0x0012, {80, 36, 0}},
    {"4-bit channels fill all 8 bits",
     BmpHeaderKind::kV5_124,
     16,
     {0x0F00, 0x00F0, 0x000F, 0xF000},
     0x0F51,
     {255, 85, 17}},
    {"5-6-5 extremes",
     BmpHeaderKind::kInfo40,
     16,
     {0xF800, 0x07E0, 0x001F},
     0xFFFF,
     {255, 255, 255}},
    {"5-6-5 ones", BmpHeaderKind::kInfo40, 16, {0xF800, 0x07E0, 0x001F}, 0x0821, {8, 4, 8}},
    {"5-6-5 middle", BmpHeaderKind::kInfo40, 16, {0xF800, 0x07E0, 0x001F}, 0x8410, {132, 130, 132}},
    {"7-bit channels",
     BmpHeaderKind::kInfo40,
     32,
     {0xFE000000, 0x01FFFF80, 0x0000007F},
     0x0300017F,
     {2, 128, 255}},
    {"10-bit and wider keep their top 8 bits",
     BmpHeaderKind::kV5_124,
     32,
     {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
     0xEAB557FF,
     {0xAA, 0x55, 0xFF}},
    {"11-11-10 top bits",
     BmpHeaderKind::kInfo40,
     32,
     {0xFFE00000, 0x001FFC00, 0x000003FF},
     0xAAB55A5A,
     {0xAA, 0xAA, 0x96}},
    {"18-bit green",
     BmpHeaderKind::kInfo40,
     32,
     {0xFE000000, 0x01FFFF80, 0x0000007F},
     0x01FC0000,
     {0, 0xFE, 0}},
    {"a zero mask reads as no colour",
     BmpHeaderKind::kInfo40,
     16,
     {0xFF00, 0x00FF, 0},
     0x1234,
     {0x12, 0x34, 0}},
    {"alpha ignored",
     BmpHeaderKind::kV5_124,
     32,
     {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
     0x00102030,
     {0x10, 0x20, 0x30}},
    {"a gap in a mask ends the channel",
     BmpHeaderKind::kInfo40,
     16,
     {0xB000, 0x07E0, 0x001F},
     0xF000,
     {240, 0, 0}},
    {"mask bits past a 16-bit pixel read as zero",
     BmpHeaderKind::kInfo40,
     16,
     {0x000FF000, 0x07E0, 0x001F},
     0xF000,
     {0x0F, 0, 0}},
    {"masks in a v4 header",
     BmpHeaderKind::kV4_108,
     32,
     {0x000000FF, 0x0000FF00, 0x00FF0000},
     0x00332211,
     {0x11, 0x22, 0x33}},
};

// Each case is a picture of one pixel; width and height stay at the recipe's defaults, which the 1
// x 1 expectation relies on. No palette is set, so the colour can come only from the masks.
TEST(BmpDecoder, WidensBitFieldChannelsAsTheDisplayDoes) {
  for (const FieldCase& c : kFields) {
    SCOPED_TRACE(c.name);
    BmpRecipe recipe;
    recipe.header = c.header;
    recipe.bits_per_pixel = c.bits;
    recipe.compression = bc::kBitFields;
    // Copies four masks, unlike the variants test, since some of these cases set alpha too.
    std::copy(c.masks.begin(), c.masks.end(), recipe.masks);
    recipe.pixel_data =
        PackPixels(1, 1, c.bits, [&](std::int32_t, std::int32_t) { return c.pixel; });
    ExpectPicture(Decode(WriteBmp(recipe)), 1, 1,
                  [&](std::int32_t, std::int32_t) { return c.expected; });
  }
}

// The masks name the channels in reverse order. A decoder that used them would give (0x33, 0x22,
// 0x11), so the expected (0x11, 0x22, 0x33) proves that the plain 32-bit layout won. The
// compression field is left at its default.
TEST(BmpDecoder, IgnoresMasksWithoutBitFieldCompression) {
  BmpRecipe recipe;
  recipe.header = BmpHeaderKind::kV5_124;
  recipe.bits_per_pixel = 32;
  recipe.masks[0] = 0xFF;
  recipe.masks[1] = 0xFF00;
  recipe.masks[2] = 0xFF0000;
  recipe.pixel_data = PackPixels(1, 1, 32, [](std::int32_t, std::int32_t) { return 0xFF112233U; });
  ExpectPicture(Decode(WriteBmp(recipe)), 1, 1, [](std::int32_t, std::int32_t) {
    return RgbColor{0x11, 0x22, 0x33};
  });
}

// ---------------------------------------------------------------------------
// RLE: each case draws a 6 x 4 picture; the expected rows name palette
// entries by digit, top row first, '.' for a pixel the stream never sets.

struct RleCase {
  const char* name;
  int bits;
  // Appends the codes to an empty stream. The stream starts at the bottom row, so what is drawn
  // first is expected in the last string of `rows`.
  std::function<void(RleStream&)> codes;
  std::array<const char*, 4> rows;
};

// In the case that moves past the top row, Run(1, 1) leaves column 1 of the bottom row; Delta(1,
// 2) goes to column 2, two rows up, which is the second string from the top; Delta(0, 5) then
// leaves the picture, so Run(6, 3) draws nothing. In the delta past the row end, Run(3, 2) finds
// no room, and drawing goes on only after the end of line.
const RleCase kRle[] = {
    {"runs, a literal and end of line",
     8,
     [](RleStream& r) {
       // The run fills columns 0 and 1, the literal 2 to 4 and the last run column 5: "112345". A
       // literal of three indices has an odd number of bytes, so a pad byte follows it, which must
       // not be read as a code.
       r.Run(2, 1).Literal({2, 3, 4}).Run(1, 5).EndOfLine();
       // Index 0 drawn on purpose: it must show entry 0 of the palette, not the black of an unset
       // pixel.
       r.Run(6, 0).EndOfLine().EndOfBitmap();
     },
     {"......", "......", "000000", "112345"}},
    {"runs and literals stop at the end of their row",
     8,
     [](RleStream& r) {
       // After four pixels only two of the nine fit, and the run of three finds no room at all:
       // "111122". Nothing wraps into the next row.
       r.Run(4, 1).Run(9, 2).Run(3, 3).EndOfLine();
       // One of the three literal indices fits, giving "444445". The other two must still be
       // consumed, or they would be taken for the next code.
       r.Run(5, 4).Literal({5, 6, 7}).EndOfLine().EndOfBitmap();
     },
     {"......", "......", "444445", "111122"}},
    {"a delta skips pixels, which stay black",
     8,
     [](RleStream& r) { r.Run(1, 1).Delta(2, 1).Run(2, 2).EndOfLine().Run(1, 3).EndOfBitmap(); },
     {"......", "3.....", "...22.", "1....."}},
    {"a delta past the row end stops there",
     8,
     [](RleStream& r) { r.Run(1, 1).Delta(200, 0).Run(3, 2).EndOfLine().Run(2, 3).EndOfBitmap(); },
     {"......", "......", "33....", "1....."}},
    {"moving past the top row ends the picture",
     8,
     [](RleStream& r) { r.Run(1, 1).Delta(1, 2).Run(1, 2).Delta(0, 5).Run(6, 3); },
     {"......", "..2...", "......", "1....."}},
    {"end of line on the top row ends the picture",
     8,
     [](RleStream& r) {
       // The fourth end of line steps from the top row out of the picture and ends it. The fifth
       // run is in the stream but draws nowhere, so no 5 appears in the expected rows.
       for (std::uint8_t i = 1; i <= 5; ++i) r.Run(i, i).EndOfLine();
     },
     {"4444..", "333...", "22....", "1....."}},
    {"a stream that ends on the top row after an escape code needs no end code",
     8,
     [](RleStream& r) { r.EndOfLine().EndOfLine().EndOfLine().Run(2, 9).Delta(1, 0); },
     {"99....", "......", "......", "......"}},
    {"indices past the palette read as black",
     8,
     [](RleStream& r) {
       // The palette has ten entries, 0 to 9, so 11, 10 and 200 are black and only index 1 shows a
       // colour: "bbb1b". The sixth pixel is never set.
       r.Run(2, 11).Literal({10, 1, 200}).EndOfBitmap();
     },
     {"......", "......", "......", "bbb1b."}},
    {"RLE4 runs alternate nibbles from the run's start",
     4,
     [](RleStream& r) {
       // Run(3, 0x12) draws 1, 2, 1 and Run(3, 0x34) draws 3, 4, 3. The second begins at column 3
       // yet starts with its high nibble, so the nibble is chosen by the place in the run and not
       // by the column.
       r.Run(3, 0x12).Run(3, 0x34).EndOfLine().Run(1, 0x56).Run(4, 0x78).EndOfBitmap();
     },
     {"......", "......", "57878.", "121343"}},
    {"RLE4 literals, odd lengths, padding and clipping",
     4,
     [](RleStream& r) {
       // Three indices take two bytes; five take three bytes and a pad byte. Of the second literal
       // only 4, 5, 6 fit, which gives "123456", but the whole of it must be passed over to find
       // the end of line.
       r.Literal({1, 2, 3}).Literal({4, 5, 6, 7, 8}).EndOfLine();
       // Column 0 is taken by the 9, so five of the seven indices fit: "912345". The literal
       // starts at an odd column, and its own first index is still the high nibble.
       r.Run(1, 0x90).Literal({1, 2, 3, 4, 5, 6, 7}).EndOfBitmap();
     },
     {"......", "......", "912345", "123456"}},
};

TEST(BmpDecoder, DecodesRleStreamsAsThePlatformDoes) {
  // Entry 0 is not black, so that unset pixels are told from index 0;
  // 'b' in a row means an index past the palette (black as well).
  std::vector<RgbColor> palette = TestPalette(10);
  palette[0] = RgbColor{128, 0, 128};
  for (const RleCase& c : kRle) {
    SCOPED_TRACE(c.name);
    // The depth decides how the builder packs the indices of runs and literals, so it has to match
    // the compression chosen below.
    RleStream stream(c.bits);
    c.codes(stream);
    BmpRecipe recipe;
    recipe.width = 6;
    recipe.height = 4;
    recipe.bits_per_pixel = static_cast<std::uint16_t>(c.bits);
    recipe.compression = c.bits == 8 ? bc::kRle8 : bc::kRle4;
    recipe.palette = palette;
    recipe.pixel_data = stream.bytes();
    ExpectPicture(Decode(WriteBmp(recipe)), 6, 4, [&](std::int32_t x, std::int32_t y) {
      // The strings list the top row first, just as y counts from the top, so no flip is needed
      // here.
      const char ch = c.rows[static_cast<std::size_t>(y)][x];
      // Both marks mean black. They differ only for the reader, who can tell a pixel never set
      // from one with an index past the palette.
      if (ch == '.' || ch == 'b') return RgbColor{};
      return palette[static_cast<std::size_t>(ch - '0')];
    });
  }
}

// The stream bytes stay the same in all three files; only the image size field changes. Any
// difference in the outcome therefore comes from that field.
TEST(BmpDecoder, RleStreamLengthIsTheHeaderSizeUpToTheFileEnd) {
  RleStream stream(8);
  stream.Run(3, 1).EndOfLine().Run(3, 2).EndOfLine().EndOfBitmap();
  BmpRecipe recipe;
  recipe.width = 3;
  recipe.height = 2;
  recipe.bits_per_pixel = 8;
  recipe.compression = bc::kRle8;
  recipe.palette = TestPalette(3);
  recipe.pixel_data = stream.bytes();
  // The stream draws index 1 first, on the bottom row, so the top row, y == 0, shows entry 2.
  const auto expected = [&](std::int32_t, std::int32_t y) {
    return recipe.palette[y == 0 ? 2 : 1];
  };
  recipe.size_image = 0;  // the platform reads no data at all
  EXPECT_EQ(Decode(WriteBmp(recipe)).error, "RLE data size is 0");
  recipe.size_image = 1000;  // past the file's end: the rest of the file
  ExpectPicture(Decode(WriteBmp(recipe)), 3, 2, expected);
  // Two bytes hold just the first run. No escape code follows it, so its pixels do not count, and
  // the bottom row, row 1 of 2, is reported.
  recipe.size_image = 2;  // ends inside the stream, before the top row
  EXPECT_EQ(Decode(WriteBmp(recipe)).error, "truncated RLE data at row 1");
}

// An RLE picture may claim any size in a few bytes: past the bound it is
// refused before anything is decoded, as a fault of the bound (for which
// the tool names the option that lifts it).
TEST(BmpDecoder, RlePicturesPastThePixelBoundAreRefused) {
  BmpRecipe recipe;
  recipe.width = 1 << 15;
  // Exactly kBmpMaxPixels, and its text size is under that limit too, so the general size check
  // lets it through and only the compressed bound can refuse it.
  recipe.height = 1 << 15;  // 2^30 pixels in a file of a few dozen bytes
  recipe.bits_per_pixel = 8;
  recipe.compression = bc::kRle8;
  recipe.palette = TestPalette(2);
  recipe.pixel_data = RleStream(8).Run(5, 1).EndOfBitmap().bytes();
  const Bytes huge = WriteBmp(recipe);
  const SpanSource huge_source(huge);
  try {
    const BmpImage image(huge_source);
    ADD_FAILURE() << "accepted";
  } catch (const PictureError& e) {
    // The fault code is checked as well as the words, since callers can tell this refusal from
    // others by the code alone.
    EXPECT_EQ(e.fault(), PictureFault::kBmpCompressedOverPixelBound);
    EXPECT_EQ(std::string(e.what()), "compressed picture too large: 32768 x 32768 is more than " +
                                         std::to_string(kDefaultMaxPixels) + " pixels");
  }

  recipe.width = 1000;
  recipe.height = 1000;
  const Bytes file = WriteBmp(recipe);
  const SpanSource source(file);
  // The picture has 1000 x 1000 pixels. A bound of 999999 refuses it and the next line accepts
  // 1000000, so the bound itself is still allowed.
  EXPECT_THROW(BmpImage(source, 999999), PictureError);
  const BmpImage at_bound(source, 1000000);
  // Run(5, 1) colours columns 0 to 4 of the bottom row, which is y = 999. Column 5 is the first
  // pixel that the stream leaves unset.
  EXPECT_EQ(at_bound.pixel(4, 999), recipe.palette[1]);
  EXPECT_EQ(at_bound.pixel(5, 999), (RgbColor{}));

  // Uncompressed pictures hold their own pixels: the bound is not theirs.
  const Bytes plain = WritePal8(3, 2, TestPalette(2), {0, 1, 0, 1, 0, 1});
  const SpanSource plain_source(plain);
  // A bound of 1 would refuse this picture of six pixels if it applied to uncompressed files.
  EXPECT_EQ(BmpImage(plain_source, 1).width(), 3);
}

// A tall RLE picture is decoded a block of rows at a time from marks made
// on opening: rows read in any order give the same picture, across block
// starts that a delta jumps over and rows that start at a column past 0.
TEST(BmpDecoder, TallRlePicturesReadTheSameInAnyOrder) {
  constexpr std::int32_t kWidth = 3;
  // A block holds at most 64 Ki pixels, so at 3 pixels a row it spans at most 21845 rows, and the
  // picture takes at least ten blocks.
  constexpr std::int32_t kRows = 200000;  // several blocks of rows
  const std::vector<RgbColor> palette = TestPalette(8);
  // A model of the picture, kept beside the stream as it is written. -1 marks a pixel that no code
  // sets, and the row index counts from the bottom, as the stream does.
  std::vector<int> expected(static_cast<std::size_t>(kWidth * kRows), -1);  // bottom row first
  RleStream stream(8);
  std::int32_t row = 0;
  std::int32_t x = 0;
  // The last delta starts at row 199817 and lands on 200067, past the top row. That ends both this
  // loop and the picture, so no end code is written after it.
  while (row < kRows) {
    // Values run from 1 to 7 and never name entry 0, so index 0 read in place of an unset pixel
    // would show.
    const auto value = static_cast<std::uint8_t>(1 + row % 7);
    stream.Run(2, value);
    // Clips as the decoder must. After a delta x is 2, so a run of two colours only column 2.
    for (std::int32_t i = x; i < std::min(x + 2, kWidth); ++i) {
      expected[static_cast<std::size_t>(row * kWidth + i)] = value;
    }
    x = std::min(x + 2, kWidth);
    // Now and then a delta up over many rows (over block starts, too),
    // which keeps the column; otherwise the next line from column 0.
    if (row % 300 == 17) {
      stream.Delta(0, 250);
      // Must match the delta written above, or the model and the stream would part from here on. A
      // delta's step is a single byte, so 250 is close to the largest one possible.
      row += 250;
    } else {
      stream.EndOfLine();
      ++row;
      x = 0;
    }
  }
  BmpRecipe recipe;
  recipe.width = kWidth;
  recipe.height = kRows;
  recipe.bits_per_pixel = 8;
  recipe.compression = bc::kRle8;
  recipe.palette = palette;
  recipe.pixel_data = stream.bytes();
  const Bytes file = WriteBmp(recipe);
  const SpanSource source(file);
  BmpImage image(source);
  const auto want = [&](std::int32_t px, std::int32_t y) {
    // Turns y, counted from the top, into the model's row from the bottom: y = 199999 is row 0.
    const int v = expected[static_cast<std::size_t>((kRows - 1 - y) * kWidth + px)];
    return v < 0 ? RgbColor{} : palette[static_cast<std::size_t>(v)];
  };
  std::vector<RgbColor> got(kWidth);
  // Returns false at the first wrong pixel so that the loops below can stop; otherwise one broken
  // block could print a failure for thousands of rows.
  const auto check_row = [&](std::int32_t y) {
    image.ReadRow(y, got.data());
    for (std::int32_t px = 0; px < kWidth; ++px) {
      if (got[static_cast<std::size_t>(px)] != want(px, y)) {
        ADD_FAILURE() << "pixel " << px << "," << y;
        return false;
      }
    }
    return true;
  };
  // Going down the picture runs against the stream, which starts at the bottom, so the blocks are
  // visited from the last to the first.
  for (std::int32_t y = 0; y < kRows; ++y) {
    if (!check_row(y)) break;
  }
  // Goes back up in steps of 997 rows, so most reads land somewhere inside a block rather than at
  // its start, and the blocks now come in stream order.
  for (std::int32_t y = kRows - 1; y >= 0; y -= 997) {
    if (!check_row(y)) break;
  }
}

// A part of a row reads as that part of the whole row, for every layout,
// uncompressed rows past the decoder's block size and RLE rows both longer
// and shorter than its block of rows.
TEST(BmpDecoder, PartsOfRowsReadAsTheWholeRows) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const int depth : {1, 4, 8, 16, 24, 32}) {
    const auto bits = static_cast<std::uint16_t>(depth);
    BmpRecipe recipe;
    recipe.width = 20011;
    recipe.height = 2;
    recipe.bits_per_pixel = bits;
    // A full palette for the depth, so no index can fall past it and each pixel has an entry of
    // its own.
    if (bits <= 8) recipe.palette = TestPalette(1 << bits);
    recipe.pixel_data = PackPixels(recipe.width, 2, bits, [](std::int32_t x, std::int32_t y) {
      return static_cast<std::uint32_t>(x) * 2654435761U ^ static_cast<std::uint32_t>(y) * 40503U;
    });
    files.emplace_back(std::to_string(bits) + " bits", WriteBmp(recipe));
  }
  // Three rows of 300 pixels fit into one block of 64 Ki pixels, while a row of 70001 is longer
  // than a block and is held by itself.
  for (const std::int32_t width : {300, 70001}) {
    RleStream stream(8);
    for (int row = 0; row < 3; ++row) {
      // Runs have a fixed length of 200, so the one that reaches the row's end is clipped: for 300
      // pixels the second run colours 100.
      for (std::int32_t x = 0; x < width; x += 200) {
        stream.Run(200, static_cast<std::uint8_t>(1 + (x / 200 + row) % 5));
      }
      stream.Delta(0, 1);
    }
    stream.EndOfBitmap();
    BmpRecipe recipe;
    recipe.width = width;
    recipe.height = 3;
    recipe.bits_per_pixel = 8;
    recipe.compression = bc::kRle8;
    recipe.palette = TestPalette(6);
    recipe.pixel_data = stream.bytes();
    files.emplace_back("RLE " + std::to_string(width) + " wide", WriteBmp(recipe));
  }
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    const SpanSource source(file);
    BmpImage image(source);
    const auto w = static_cast<std::size_t>(image.width());
    std::vector<RgbColor> whole(w);
    // Rows are read from the bottom up, and each whole row just before its parts, which gives the
    // reference they are compared with.
    for (std::int32_t y = image.height() - 1; y >= 0; --y) {
      image.ReadRow(y, whole.data());
      for (const auto& [x, count] : std::vector<std::pair<std::int32_t, std::int32_t>>{
               {0, 1}, {8, 16385}, {16384, image.width() - 16384}, {image.width() - 3, 3}}) {
        // ReadRowPart takes only a start that is a multiple of 8, so this rounds down. For width
        // 300 the last part asks for 297 and starts at 296; for 20011 it asks for 20008, which
        // fits as it is.
        const std::int32_t from = x / 8 * 8;
        // Cuts the part at the row's end. At width 300 the part {8, 16385} becomes 292 pixels.
        const std::int32_t n = std::min(count, image.width() - from);
        if (n <= 0) continue;  // a part that lies past a narrow row
        std::vector<RgbColor> part(static_cast<std::size_t>(n));
        image.ReadRowPart(y, from, n, part.data());
        EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + from))
            << "row " << y << " from " << from << ", " << n << " pixels";
      }
    }
  }
}

// As in uncompressed rows, an RLE pixel whose entry the header lists but
// that lies inside the pixel data is refused, and only such a pixel.
TEST(BmpDecoder, RlePixelsOfPaletteEntriesInsideThePixelDataAreRefused) {
  BmpRecipe recipe;
  recipe.width = 4;
  recipe.height = 2;
  recipe.bits_per_pixel = 4;
  recipe.compression = bc::kRle4;
  recipe.palette = TestPalette(3);
  // With a count of 0 the header lists the full 16 entries for 4 bits, while the pixel data starts
  // right after the third. Entries 3 to 15 are therefore listed but overlap the pixels.
  recipe.colors_used = 0;  // all 16, of which 3 lie before the pixels
  recipe.pixel_data =
      RleStream(4).Run(4, 0x12).EndOfLine().Literal({0, 1, 2}).EndOfBitmap().bytes();
  // The stream uses only indices 0, 1 and 2, so the overlap does no harm, and the picture must be
  // accepted even though its header lists entries that are not there.
  EXPECT_EQ(Decode(WriteBmp(recipe)).error, "");
  recipe.pixel_data =
      RleStream(4).Run(4, 0x12).EndOfLine().Literal({0, 1, 3}).EndOfBitmap().bytes();
  EXPECT_EQ(Decode(WriteBmp(recipe)).error,
            "row 0 uses palette entry 3, which lies inside the pixel data (the palette has room "
            "for 3)");
  // The byte 0x15 holds indices 1 and 5, but a run of one draws just the 1. Checking both nibbles
  // without regard to the length would refuse this file.
  recipe.pixel_data = RleStream(4).Run(1, 0x15).EndOfLine().EndOfBitmap().bytes();
  EXPECT_EQ(Decode(WriteBmp(recipe)).error, "") << "a run of one pixel uses only its first index";
  // One pixel more and the low nibble is used: index 5 on the bottom row, which is row 1 of 2.
  recipe.pixel_data = RleStream(4).Run(2, 0x15).EndOfLine().EndOfBitmap().bytes();
  EXPECT_EQ(Decode(WriteBmp(recipe)).error,
            "row 1 uses palette entry 5, which lies inside the pixel data (the palette has room "
            "for 3)");
}

// ---------------------------------------------------------------------------
// Palettes and where the pixels are.

TEST(BmpDecoder, PaletteRules) {
  const std::vector<RgbColor> pal = TestPalette(256);
  // Covers both sides of the short palettes below, and 250 and 255 reach the end of a full one.
  const std::vector<std::uint8_t> indices = {0, 1, 2, 3, 4, 5, 250, 255};
  // Builds a single row of eight pixels, a multiple of 4 bytes, so there is no padding and pixel x
  // is simply byte x of the pixel data.
  const auto pal8 = [&](const std::vector<RgbColor>& palette) {
    BmpRecipe recipe;
    recipe.width = 8;
    recipe.bits_per_pixel = 8;
    recipe.palette = palette;
    recipe.pixel_data = PackPixels(8, 1, 8, [&](std::int32_t x, std::int32_t) {
      return indices[static_cast<std::size_t>(x)];
    });
    return recipe;
  };
  // Entries that the header lists but that lie inside the pixel data are
  // read by the platform from the pixel bytes: a pixel that uses one is
  // refused, while a picture that uses only the entries before its pixels
  // decodes.
  struct Case {
    const char* name;
    BmpRecipe recipe;
    // Smaller than the palette for "300 entries", as an index of one byte reaches at most entry
    // 255.
    std::size_t entries;  // palette entries that count
    // Left empty where the file must decode. Where it is set, `entries` is not looked at.
    const char* error = "";
  };
  std::vector<Case> cases;
  cases.push_back({"full palette", pal8(pal), 256});
  // Here the header's count agrees with the four entries, so higher indices lie past the list and
  // are black. The next case has the same four entries but a header that lists more, and is
  // refused.
  cases.push_back({"short palette", pal8(TestPalette(4)), 4});
  {
    BmpRecipe s = pal8(TestPalette(4));
    s.colors_used = 0;  // "all 256", but only 4 lie before the pixels
    cases.push_back({"short palette, count 0", s, 4,
                     "row 0 uses palette entry 4, which lies inside the pixel data (the palette "
                     "has room for 4)"});
  }
  {
    BmpRecipe s = pal8(TestPalette(6));
    s.colors_used = 0;  // as above, but no pixel uses an entry past the sixth
    s.pixel_data = PackPixels(8, 1, 8, [](std::int32_t x, std::int32_t) { return x % 6; });
    cases.push_back({"short palette, count 0, only its entries used", s, 6});
  }
  {
    BmpRecipe s = pal8(TestPalette(300));
    cases.push_back({"300 entries", s, 256});
  }
  {
    BmpRecipe s = pal8(pal);
    // At four bytes an entry this count does not fit into 32 bits as a size, so it has to be cut
    // to the 256 that the depth allows before it is used.
    s.colors_used = 0xFFFFFFFF;
    cases.push_back({"absurd count", s, 256});
  }
  {
    BmpRecipe s = pal8(pal);
    // The pixels are found by the offset field and not by where the palette ends; otherwise the
    // row would be read from the gap.
    s.gap_before_pixels = 100;
    cases.push_back({"unused bytes before the pixels", s, 256});
  }
  {
    BmpRecipe s = pal8(TestPalette(3));
    s.colors_used = 256;  // but the pixels start after entry 2
    cases.push_back({"palette cut off by the pixel data offset", s, 3,
                     "row 0 uses palette entry 3, which lies inside the pixel data (the palette "
                     "has room for 3)"});
  }
  {
    BmpRecipe s = pal8(pal);
    s.off_bits = 0;  // follows the palette the header lists
    cases.push_back({"pixel data offset 0", s, 256});
  }
  {
    BmpRecipe s = pal8(TestPalette(5));
    // A core header has no field for the number of colours, so it stands for all 256, and five of
    // them lie before the pixels here.
    s.header = BmpHeaderKind::kCore12;
    cases.push_back({"core palette cut off by the pixel data", s, 5,
                     "row 0 uses palette entry 5, which lies inside the pixel data (the palette "
                     "has room for 5)"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.error != '\0') {
      EXPECT_EQ(Decode(WriteBmp(c.recipe)).error, c.error);
      continue;
    }
    ExpectPicture(Decode(WriteBmp(c.recipe)), 8, 1, [&](std::int32_t x, std::int32_t) {
      // Takes the index from the case's own pixel data, since one case above replaces the usual
      // indices.
      const std::uint8_t i = c.recipe.pixel_data[static_cast<std::size_t>(x)];
      return i < c.entries ? c.recipe.palette[i] : RgbColor{};
    });
  }
}

// Both possible indices appear, but the palette has one entry. Index 1 lies past the list and is
// black; it is not refused, because the header does not claim it.
TEST(BmpDecoder, OneBitPaletteOfOneEntry) {
  BmpRecipe recipe;
  recipe.width = 2;
  recipe.bits_per_pixel = 1;
  recipe.palette = {{10, 20, 30}};
  recipe.pixel_data =
      PackPixels(2, 1, 1, [](std::int32_t x, std::int32_t) { return x == 0 ? 0U : 1U; });
  ExpectPicture(Decode(WriteBmp(recipe)), 2, 1, [](std::int32_t x, std::int32_t) {
    return x == 0 ? RgbColor{10, 20, 30} : RgbColor{};
  });
}

TEST(BmpDecoder, IgnoresFieldsThatDoNotShapeThePicture) {
  // Six pixels with six different indices, so a patched field that moved a pixel or swapped rows
  // would change the result.
  const Bytes good = WritePal8(3, 2, TestPalette(6), {0, 1, 2, 3, 4, 5});
  const Decoded want = Decode(good);
  ASSERT_EQ(want.error, "");
  const std::map<std::string, Bytes> cases = {
      {"file size", PatchU32(good, bmp_offset::kFileSize, 0x7FFFFFF0)},
      {"image size", PatchU32(good, bmp_offset::kSizeImage, 2129587950)},
      {"planes", PatchU16(good, bmp_offset::kPlanes, 30000)},
      {"density", PatchU32(good, bmp_offset::kXPelsPerMeter, 30000000)},
      {"reserved", PatchU16(good, bmp_offset::kReserved1, 0x1234)},
  };
  // Each file differs from the good one in a single field. The image size, which decides how far
  // an RLE stream is read, has no effect here, and any plane count but 0 is accepted.
  for (const auto& [name, file] : cases) {
    const Decoded d = Decode(file);
    EXPECT_EQ(d.error, "") << name;
    EXPECT_EQ(d.pixels, want.pixels) << name;
  }
}

// 24-bit rows are swapped sixteen pixels at a time where the processor
// allows, a word at a time after that, and singly at the end: widths around
// every block boundary, with noise in every channel.
TEST(BmpDecoder, Rgb24RowsOfEveryWidthAroundTheBlockSizes) {
  // Width 70 is four blocks of sixteen and six pixels more, so the loop passes 16, 32, 48 and 64
  // from both sides and meets every length of remainder.
  for (std::int32_t w = 1; w <= 70; ++w) {
    MemoryRaster picture(w, 2);
    for (std::int32_t y = 0; y < 2; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        // The offset 7 * w gives each width noise of its own, so data left over from the width
        // before cannot match by chance.
        const std::uint32_t v = Noise(x + 7 * w, y);
        picture.set_pixel(x, y,
                          RgbColor{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16)});
      }
    }
    const Bytes file = WriteBmp24(picture);
    const SpanSource source(file);
    BmpImage image(source);
    std::vector<RgbColor> row(static_cast<std::size_t>(w));
    // Two rows, because the second stored one begins after the first one's padding; a swap that
    // ran past its row or stopped early would show in one of them.
    for (std::int32_t y = 0; y < 2; ++y) {
      image.ReadRow(y, row.data());
      for (std::int32_t x = 0; x < w; ++x) {
        ASSERT_EQ(row[static_cast<std::size_t>(x)], picture.pixel(x, y))
            << "width " << w << ", pixel " << x << ", " << y;
      }
    }
  }
}

TEST(BmpDecoder, AcceptsAFileCutInsideTheLastPadding) {
  MemoryRaster picture(kW, 2, RgbColor{1, 2, 3});
  const Bytes file = WriteBmp24(picture);  // rows of 39 bytes + 1 padding
  // Drops the last of 80 bytes of pixel data. It is padding, so all 26 pixels are still complete,
  // and the length check must ask for pixels and not for whole padded rows at the end.
  const Decoded d = Decode(CutBmp(file, file.size() - 1));
  EXPECT_EQ(d.error, "");
  EXPECT_EQ(d.pixels, std::vector<RgbColor>(2 * kW, RgbColor{1, 2, 3}));
}

// ---------------------------------------------------------------------------
// Refused files, each with its message.

Bytes Recipe24(std::int32_t w, std::int32_t h) {
  // The depth stays at the recipe's default and has to be 24, as the packing below. With width 13
  // each stored row takes 40 bytes, which the cut positions in the refusal cases count on.
  BmpRecipe recipe;
  recipe.width = w;
  recipe.height = h;
  recipe.pixel_data = PackPixels(w, h, 24, Noise, h < 0);
  return WriteBmp(recipe);
}

// Starts from a valid 8-bit picture of 13 x 7 and lets the caller spoil it just before it is
// written. The pixel data is not packed again, so a case that changes the depth keeps its old
// bytes; such cases expect the header to be refused before any pixel is read.
Bytes WithRecipe(const std::function<void(BmpRecipe&)>& change) {
  BmpRecipe recipe;
  recipe.width = kW;
  recipe.height = kH;
  recipe.bits_per_pixel = 8;
  recipe.palette = TestPalette(4);
  recipe.pixel_data = PackPixels(
      kW, kH, 8, [](std::int32_t x, std::int32_t) { return static_cast<std::uint32_t>(x % 4); });
  change(recipe);
  return WriteBmp(recipe);
}

// The picture is 4 x 4, so in the messages the stream's first line is row 3 and the top one is row
// 0.
Bytes Rle8(bool top_down, const std::function<void(RleStream&)>& codes) {
  RleStream stream(8);
  codes(stream);
  BmpRecipe recipe;
  recipe.width = 4;
  recipe.height = top_down ? -4 : 4;
  recipe.bits_per_pixel = 8;
  recipe.compression = bc::kRle8;
  recipe.palette = TestPalette(4);
  recipe.pixel_data = stream.bytes();
  return WriteBmp(recipe);
}

TEST(BmpDecoder, RefusesMalformedFilesWithTheirReason) {
  const Bytes good = Recipe24(kW, kH);
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  };
  // Header sizes in the messages add up: 14 bytes of file header and the 4-byte size field make
  // 18, with a 40-byte info header it is 54, and three masks bring it to 66. In the cut at 54 + 3
  // * 40 + 7, three whole rows remain and 7 bytes of the next: row 3 whichever way the rows run,
  // as it is the middle one of seven.
  const Case cases[] = {
      {"empty file", {}, "not a BMP file"},
      {"one byte", {'B'}, "not a BMP file"},
      {"other signature", PatchU16(good, 0, 0x4142), "not a BMP file"},
      {"cut in the file header", CutBmp(good, 10), "header cut short: 10 of 18 bytes"},
      {"cut in the info header", CutBmp(good, 30), "header cut short: 30 of 54 bytes"},
      {"cut in the masks",
       CutBmp(WithRecipe([](BmpRecipe& s) {
                s.bits_per_pixel = 16;
                s.compression = bc::kBitFields;
                // One mask is enough to keep the file from being refused for having none.
                s.masks[0] = 0xF800;
                s.palette.clear();
              }),
              60),
       "header cut short: 60 of 66 bytes"},
      {"header size 66", PatchU32(good, bmp_offset::kHeaderSize, 66), "unsupported header size 66"},
      {"header size 0", PatchU32(good, bmp_offset::kHeaderSize, 0), "unsupported header size 0"},
      {"OS/2 2.x header", WithRecipe([](BmpRecipe& s) { s.header = BmpHeaderKind::kOs2v2_64; }),
       "unsupported header size 64"},
      {"short OS/2 2.x header",
       WithRecipe([](BmpRecipe& s) { s.header = BmpHeaderKind::kOs2v2_16; }),
       "unsupported header size 16"},
      {"52-byte header", WithRecipe([](BmpRecipe& s) { s.header = BmpHeaderKind::kV2_52; }),
       "unsupported header size 52"},
      {"56-byte header", WithRecipe([](BmpRecipe& s) { s.header = BmpHeaderKind::kV3_56; }),
       "unsupported header size 56"},
      {"2 bits", WithRecipe([](BmpRecipe& s) { s.bits_per_pixel = 2; }), "unsupported bit depth 2"},
      {"7 bits", WithRecipe([](BmpRecipe& s) { s.bits_per_pixel = 7; }), "unsupported bit depth 7"},
      {"64 bits", WithRecipe([](BmpRecipe& s) { s.bits_per_pixel = 64; }),
       "unsupported bit depth 64"},
      {"30000 bits", WithRecipe([](BmpRecipe& s) { s.bits_per_pixel = 30000; }),
       "unsupported bit depth 30000"},
      {"0 bits", WithRecipe([](BmpRecipe& s) { s.bits_per_pixel = 0; }), "unsupported bit depth 0"},
      {"core 2 bits", WithRecipe([](BmpRecipe& s) {
         s.header = BmpHeaderKind::kCore12;
         s.bits_per_pixel = 2;
       }),
       "unsupported bit depth 2"},
      {"JPEG", WithRecipe([](BmpRecipe& s) { s.compression = bc::kJpeg; }),
       "unsupported compression 4"},
      {"PNG", WithRecipe([](BmpRecipe& s) { s.compression = bc::kPng; }),
       "unsupported compression 5"},
      {"alpha bit fields", WithRecipe([](BmpRecipe& s) {
         s.bits_per_pixel = 32;
         s.compression = bc::kAlphaBitFields;
       }),
       "unsupported compression 6"},
      {"compression 7", WithRecipe([](BmpRecipe& s) { s.compression = 7; }),
       "unsupported compression 7"},
      {"RLE8 of 4 bits", WithRecipe([](BmpRecipe& s) {
         // The palette and pixels would be fine for either reading; only the pair of depth and
         // compression is at odds.
         s.bits_per_pixel = 4;
         s.compression = bc::kRle8;
       }),
       "compression 1 with 4 bits per pixel"},
      {"RLE4 of 8 bits", WithRecipe([](BmpRecipe& s) { s.compression = bc::kRle4; }),
       "compression 2 with 8 bits per pixel"},
      {"bit fields of 24 bits", WithRecipe([](BmpRecipe& s) {
         s.bits_per_pixel = 24;
         s.compression = bc::kBitFields;
         // Set so that the refusal has to come from the depth and not from masks that are all
         // zero.
         s.masks[0] = 0xFF;
       }),
       "compression 3 with 24 bits per pixel"},
      {"bit fields without masks", WithRecipe([](BmpRecipe& s) {
         // The masks keep their default of zero, and it is that alone which makes the file
         // unreadable.
         s.bits_per_pixel = 32;
         s.compression = bc::kBitFields;
       }),
       "bit-field masks are all zero"},
      {"negative width", PatchU32(good, bmp_offset::kWidth, static_cast<std::uint32_t>(-127)),
       "bad width -127"},
      {"width 0", PatchU32(good, bmp_offset::kWidth, 0), "picture has no pixels: 0 x 7"},
      {"height 0", PatchU32(good, bmp_offset::kHeight, 0), "picture has no pixels: 13 x 0"},
      {"no planes", PatchU16(good, bmp_offset::kPlanes, 0), "plane count is 0"},
      {"core, no planes",
       PatchU16(WithRecipe([](BmpRecipe& s) { s.header = BmpHeaderKind::kCore12; }),
                bmp_offset::kCorePlanes, 0),
       "plane count is 0"},
      {"core width 0", WithRecipe([](BmpRecipe& s) {
         s.header = BmpHeaderKind::kCore12;
         s.width = 0;
       }),
       "picture has no pixels: 0 x 7"},
      {"60000 x 60000",
       PatchU32(PatchU32(good, bmp_offset::kWidth, 60000), bmp_offset::kHeight, 60000),
       "picture too large: 60000 x 60000"},
      {"3000000 x 2000000",
       PatchU32(PatchU32(good, bmp_offset::kWidth, 3000000), bmp_offset::kHeight, 2000000),
       "picture too large: 3000000 x 2000000"},
      {"height -2^31", PatchU32(good, bmp_offset::kHeight, 0x80000000U),
       "picture too large: 13 x 2147483648"},
      {"width 2^31 - 1", PatchU32(good, bmp_offset::kWidth, 0x7FFFFFFF),
       "picture too large: 2147483647 x 7"},
      {"RLE top-down", Rle8(true, [](RleStream& r) { r.Run(4, 1).EndOfBitmap(); }),
       "RLE picture stored top-down"},
      {"pixel offset inside the headers", PatchU32(good, bmp_offset::kOffBits, 30),
       "pixel data offset 30 points into the headers"},
      {"pixel offset inside the masks", WithRecipe([](BmpRecipe& s) {
         s.bits_per_pixel = 16;
         s.compression = bc::kBitFields;
         s.masks[1] = 0x7E0;
         // The headers with their masks end at byte 66. An offset of 60 is past the 54 bytes of
         // plain headers, so this is refused only if the masks are counted in.
         s.off_bits = 60;
       }),
       "pixel data offset 60 points into the headers"},
      {"bottom-up, cut in the top row", CutBmp(good, good.size() - 5),
       "truncated pixel data at row 0"},
      {"bottom-up, cut in the middle", CutBmp(good, 54 + 3 * 40 + 7),
       "truncated pixel data at row 3"},
      {"top-down, cut in the middle", CutBmp(Recipe24(kW, -kH), 54 + 3 * 40 + 7),
       "truncated pixel data at row 3"},
      {"no pixel data at all", CutBmp(good, 54), "truncated pixel data at row 6"},
      {"pixel offset past the end", PatchU32(good, bmp_offset::kOffBits, 100000),
       "truncated pixel data at row 6"},
      {"cut in the palette", CutBmp(WithRecipe([](BmpRecipe&) {}), 60),
       "truncated pixel data at row 6"},
      {"RLE ending before the top row", Rle8(false, [](RleStream& r) { r.Run(4, 1).EndOfLine(); }),
       "truncated RLE data at row 2"},
      {"RLE delta cut short",
       Rle8(false,
            [](RleStream& r) {
              // The escape 0, 2 calls for two more bytes, the steps right and up, but only one is
              // left.
              r.Run(4, 1).Raw({0, 2, 1});
            }),
       "truncated RLE data at row 3"},
      {"RLE literal cut short",
       Rle8(false,
            [](RleStream& r) {
              // The literal announces seven indices and two are there. Its pixels cannot be
              // completed on the bottom row, so row 3 is named.
              r.Run(1, 1).Raw({0, 7, 1, 2});
            }),
       "truncated RLE data at row 3"},
      {"RLE without data", Rle8(false, [](RleStream&) {}), "RLE data size is 0"},
      {"RLE whose last pixels no escape code follows",
       Rle8(false, [](RleStream& r) { r.EndOfLine().EndOfLine().EndOfLine().Run(2, 1); }),
       "truncated RLE data at row 0"},
      {"RLE whose last literal is cut short on the top row",
       Rle8(false,
            [](RleStream& r) {
              // Three line ends reach the top row first. Being on the last row does not excuse a
              // literal that breaks off: the error is the same as below it, with row 0.
              r.EndOfLine().EndOfLine().EndOfLine().Run(1, 1).Raw({0, 7, 1, 2});
            }),
       "truncated RLE data at row 0"},
  };
  for (const Case& c : cases) {
    // EXPECT and not ASSERT, so one wrong message does not hide the cases after it.
    EXPECT_EQ(Decode(c.file).error, c.error) << c.name;
  }
}

// A source of `size` bytes: the given head, then zeros.
class HugeSource final : public ByteSource {
 public:
  // Takes the head by value and keeps it, so the caller's buffer may go away. `size` may be far
  // larger than memory, as nothing but the head is stored.
  HugeSource(Bytes head, std::uint64_t size) : head_(std::move(head)), size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override {
    // Has to come first: for an offset past the end, size_ - offset would wrap to a huge number in
    // unsigned arithmetic.
    if (offset >= size_) return 0;
    // The minimum is taken in 64 bits, and only the result, which is at most `count`, is narrowed.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    auto* o = static_cast<std::uint8_t*>(out);
    for (std::size_t i = 0; i < n; ++i) {
      o[i] = offset + i < head_.size() ? head_[static_cast<std::size_t>(offset + i)] : 0;
    }
    return n;
  }

 private:
  Bytes head_;
  std::uint64_t size_;
};

// Both limits are tried at the last accepted size and one row past it. The accepted pictures would
// take about 134 MB and 2.9 GB as files, so the source makes up their zeros as they are read.
TEST(BmpDecoder, LimitsArePixelsAndTextSize) {
  struct Case {
    std::int32_t width;
    std::int32_t height;
    bool accepted;
  };
  const Case cases[] = {
      {32768, 32768, true},  // exactly kBmpMaxPixels
      {32768, 32769, false},
      {1, 715827882, true},  // 3 text bytes a row: just under kBmpMaxTextBytes
      {1, 715827883, false},
  };
  static_assert(kBmpMaxPixels == 32768ULL * 32768ULL);
  // Ties the case to the constant: a picture 1 wide needs 1 + 2 = 3 text bytes a row, so 715827882
  // rows take 2147483646 bytes, one below the limit, and one row more goes over it. If a limit
  // changes, the build stops here and the table has to follow.
  static_assert(kBmpMaxTextBytes / 3 == 715827882);
  for (const Case& c : cases) {
    BmpRecipe recipe;
    recipe.width = c.width;
    recipe.height = c.height;
    recipe.bits_per_pixel = 1;
    recipe.palette = {{0, 0, 0}, {255, 255, 255}};
    // No pixel data is set, so this is just the headers and palette. The zeros that follow stand
    // for the rows.
    const Bytes head = WriteBmp(recipe);
    // The rows are counted with their padding and in 64 bits: 4 bytes times 715827882 rows is past
    // what a signed 32-bit number holds.
    const std::uint64_t size =
        head.size() + BmpRowBytes(c.width, 1) * static_cast<std::uint64_t>(c.height);
    const HugeSource source(head, size);
    const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height);
    if (c.accepted) {
      BmpImage image(source);
      EXPECT_EQ(image.width(), c.width) << name;
      // The top row of a bottom-up picture is stored last, so this reads at the very end of the
      // source, and in the tall case at an offset above 2^31. A zero bit is entry 0, black.
      EXPECT_EQ(image.pixel(c.width - 1, 0), (RgbColor{0, 0, 0})) << name;
    } else {
      try {
        BmpImage image(source);
        ADD_FAILURE() << name << " accepted";
      } catch (const PictureError& e) {
        EXPECT_EQ(std::string(e.what()), "picture too large: " + name);
      }
    }
  }
}

// A source that says it is larger than what it gives, as a file that
// shrinks after it was opened.
class ShrinkingSource final : public ByteSource {
 public:
  // Keeps a reference to the bytes, so they must outlive the source. `gives` must not be larger
  // than their number, as it is used to cut a span.
  ShrinkingSource(const Bytes& bytes, std::size_t gives) : bytes_(bytes), gives_(gives) {}
  // The full size, which is what the checks on opening see. Only ReadAt shows the loss.
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override {
    // Reads through a source over the shortened span, so a request that crosses the cut behaves as
    // at the end of a real file.
    return SpanSource(std::span(bytes_).first(gives_)).ReadAt(offset, out, count);
  }

 private:
  const Bytes& bytes_;
  std::size_t gives_;
};

TEST(BmpDecoder, ReportsAFileThatShrinksWhileRead) {
  const Bytes flat = Recipe24(kW, kH);
  // The file has 54 + 7 * 40 = 334 bytes, of which 284 are given. That leaves 230 bytes of rows:
  // rows 6 to 2 whole, 30 of 40 bytes of row 1, and nothing of row 0.
  const ShrinkingSource flat_source(flat, flat.size() - 50);
  BmpImage image(flat_source);
  std::vector<RgbColor> row(kW);
  // The bottom row is stored first and is still there, so the image stays usable for the rows that
  // can be read.
  EXPECT_NO_THROW(image.ReadRow(6, row.data()));
  try {
    image.ReadRow(0, row.data());
    ADD_FAILURE() << "no error";
  } catch (const PictureError& e) {
    EXPECT_STREQ(e.what(), "truncated pixel data at row 0");
  }
  try {
    (void)image.pixel(0, 1);
    ADD_FAILURE() << "no error";
  } catch (const PictureError& e) {
    // The three bytes of pixel (0, 1) itself are within what is left, but the row is cut further
    // on, and pixel() reports it just as ReadRow would.
    EXPECT_STREQ(e.what(), "truncated pixel data at row 1");
  }

  const Bytes rle = Rle8(false, [](RleStream& r) {
    // The fourth line end steps past the top row and ends the picture, so the stream is complete
    // without an end code.
    for (int i = 0; i < 4; ++i) r.Run(4, 1).EndOfLine();
  });
  const ShrinkingSource rle_source(rle, rle.size() - 3);
  try {
    // A compressed stream is scanned on opening, so the loss is found here and not at the first
    // row. The offset in the message is the first byte that could not be had.
    BmpImage rle_image(rle_source);
    ADD_FAILURE() << "no error";
  } catch (const PictureError& e) {
    EXPECT_EQ(std::string(e.what()), "the file changed while it was read (at byte " +
                                         std::to_string(rle.size() - 3) + ")");
  }
}

// Bands of rows read at once must hold what ReadRow gives, for every
// uncompressed depth (24 bits straight from the blue-green-red bytes, the
// others through ConvertStoredRow), rows stored either way, with or without
// padding, up to a file cut inside its last row's padding.
TEST(BmpDecoder, BandsOfStoredRowsHoldWhatReadRowGives) {
  for (const std::uint32_t bits : {24u, 1u, 4u, 8u, 16u, 32u}) {
    for (const std::int32_t w : {1, 4, 13}) {
      for (const std::int32_t h : {5, -5}) {
        BmpRecipe recipe;
        recipe.width = w;
        recipe.height = h;
        recipe.bits_per_pixel = static_cast<std::uint16_t>(bits);
        if (bits <= 8) recipe.palette = TestPalette(1 << bits);
        // The 32-bit depth is handled apart, since shifting by the full width of the type is not
        // allowed.
        const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        recipe.pixel_data = PackPixels(
            w, h < 0 ? -h : h, bits,
            [mask](std::int32_t x, std::int32_t y) { return Noise(x, y) & mask; }, h < 0);
        Bytes file = WriteBmp(recipe);
        // True when a stored row has spare bits: 13 pixels of 24 bits use 312 of 320. For widths
        // 1, 4 and 13 spare bits always include a whole spare byte, so the cut loses no pixel.
        // That does not hold for every width: 29 pixels of 1 bit leave 3 bits over but no byte.
        if (BmpRowBytes(w, bits) * 8 > static_cast<std::size_t>(w) * bits) {
          file = CutBmp(file, file.size() - 1);  // into the last row's padding
        }
        SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(w) + " x " +
                     std::to_string(h));
        const SpanSource source(file);
        BmpImage image(source);
        ASSERT_EQ(image.StoredRowBytes(), BmpRowBytes(w, bits));
        ASSERT_EQ(image.StoredAsBgr(), bits == 24);
        std::vector<RgbColor> row(static_cast<std::size_t>(w));
        std::vector<RgbColor> converted(row.size());
        // Room for all five rows with their padding, the largest band read below.
        Bytes band(static_cast<std::size_t>(5 * image.StoredRowBytes()));
        // Walks through every band of the picture, 5 + 4 + 3 + 2 + 1 = 15 of them, so each row is
        // read as the first, a middle and the last of a band where that is possible.
        for (std::int32_t first = 0; first < 5; ++first) {
          for (std::int32_t count = 1; first + count <= 5; ++count) {
            const StoredRows::Block block = image.ReadStoredRows(first, count, band.data());
            for (std::int32_t i = 0; i < count; ++i) {
              image.ReadRow(first + i, row.data());
              // Row first + i is reached through the stride, not by its place in `band`, as the
              // file may hold the rows in the opposite order.
              const std::uint8_t* stored = block.first_row + i * block.stride;
              if (bits == 24) {
                for (std::size_t x = 0; x < row.size(); ++x) {
                  // The bytes are stored blue, green, red, so the red of pixel x is at 3 * x + 2.
                  converted[x] = RgbColor{stored[3 * x + 2], stored[3 * x + 1], stored[3 * x]};
                }
              } else {
                image.ConvertStoredRow(first + i, stored, converted.data());
              }
              ASSERT_EQ(converted, row) << "rows " << first << " + " << count << ", row " << i;
            }
          }
        }
      }
    }
  }
  // A compressed picture has no rows of a fixed size to hand out, which callers recognise by the
  // 0.
  const Bytes rle = Rle8(false, [](RleStream& r) { r.EndOfBitmap(); });
  const SpanSource source(rle);
  EXPECT_EQ(BmpImage(source).StoredRowBytes(), 0u);
}

// A stored row is refused for a pixel of a palette entry inside the pixel
// data, with ReadRow's words.
TEST(BmpDecoder, StoredRowsRefuseUnfitPaletteEntriesAsReadRowDoes) {
  BmpRecipe recipe;
  recipe.width = 4;
  recipe.height = 2;
  recipe.bits_per_pixel = 4;
  recipe.palette = TestPalette(3);
  recipe.colors_used = 0;  // all 16, of which 3 lie before the pixels
  recipe.pixel_data = PackPixels(4, 2, 4, [](std::int32_t x, std::int32_t y) {
    // Only pixel (3, 0) names entry 3, the first without room. The others use 0 to 2, so row 1 is
    // fit and row 0 is not.
    return static_cast<std::uint32_t>(y == 0 && x == 3 ? 3 : x % 3);
  });
  const Bytes file = WriteBmp(recipe);
  const SpanSource source(file);
  BmpImage image(source);
  Bytes band(static_cast<std::size_t>(2 * image.StoredRowBytes()));
  // Reading the band does not look at the indices, so it succeeds even with the unfit pixel; the
  // refusal comes when a row is converted.
  const StoredRows::Block block = image.ReadStoredRows(0, 2, band.data());
  std::vector<RgbColor> row(4);
  // The band starts at row 0, so row 1 is one stride on. The row number is passed along with the
  // bytes.
  EXPECT_NO_THROW(image.ConvertStoredRow(1, block.first_row + block.stride, row.data()));
  std::string from_read_row, from_stored_row;
  try {
    image.ReadRow(0, row.data());
  } catch (const PictureError& e) {
    from_read_row = e.what();
  }
  try {
    image.ConvertStoredRow(0, block.first_row, row.data());
  } catch (const PictureError& e) {
    from_stored_row = e.what();
  }
  // Makes sure that there was an error at all. Without it the comparison below would also hold if
  // neither call had thrown.
  EXPECT_NE(from_read_row, "");
  EXPECT_EQ(from_stored_row, from_read_row);
}

TEST(BmpDecoder, ABandOfAFileThatShrankNamesTheFirstRowLost) {
  const Bytes flat = Recipe24(kW, kH);  // bottom-up: row 0 is stored last
  // As in the test of single rows, 284 of 334 bytes are left: rows 2 to 6 are whole, row 1 is cut
  // and row 0 is gone.
  const ShrinkingSource source(flat, flat.size() - 50);
  BmpImage image(source);
  Bytes band(static_cast<std::size_t>(kH * image.StoredRowBytes()));
  // The five whole rows can still be read as one band, so a loss elsewhere in the file does not
  // spoil it.
  EXPECT_NO_THROW(image.ReadStoredRows(2, kH - 2, band.data()));
  try {
    image.ReadStoredRows(0, kH, band.data());
    ADD_FAILURE() << "no error";
  } catch (const PictureError& e) {
    // Rows 0 and 1 are both lost. Row 1 is named, because it comes first in the file, though it is
    // the lower one in the picture.
    EXPECT_STREQ(e.what(), "truncated pixel data at row 1");
  }
}

// ---------------------------------------------------------------------------
// The public BMP suite, when it is here: every file's verdict and size as
// decided, and files that show the same picture decode to the same pixels.

std::filesystem::path SuiteDir() {
  // A folder named directly wins over the place beside the source tree. With neither variable set
  // the path is empty, and the suite is skipped.
  if (const char* dir = std::getenv("TESSARK_BMPSUITE")) return dir;
  if (const char* src = std::getenv("TESSARK_SOURCE_DIR")) {
    return std::filesystem::path(src) / ".." / "shared" / "bmpsuite";
  }
  return {};
}

Bytes ReadFile(const std::filesystem::path& path) {
  // Binary mode keeps Windows from changing line-end bytes. A file that cannot be opened gives an
  // empty vector, which Decode then reports as "not a BMP file".
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Our verdict for each file, where the platform (Wine 8) differs, and why.
struct SuiteDecision {
  const char* file;
  const char* verdict;  // "WxH" or the error text
  // For the reader only; the tests compare `file` and `verdict`.
  const char* why;      // empty where the platform agrees
};

// Has to list each .bmp file in the folders g, q and b, as the test below checks the folders
// against this table too. The names are relative to the suite's folder and use a forward slash.
const SuiteDecision kSuite[] = {
    {"g/pal1.bmp", "127x64", ""},
    {"g/pal1bg.bmp", "127x64", ""},
    {"g/pal1wb.bmp", "127x64", ""},
    {"g/pal4.bmp", "127x64", ""},
    {"g/pal4gs.bmp", "127x64", ""},
    {"g/pal4rle.bmp", "127x64", ""},
    {"g/pal8-0.bmp", "127x64", ""},
    {"g/pal8.bmp", "127x64", ""},
    {"g/pal8gs.bmp", "127x64", ""},
    {"g/pal8nonsquare.bmp", "127x32", ""},
    {"g/pal8os2.bmp", "127x64", ""},
    {"g/pal8rle.bmp", "127x64", ""},
    {"g/pal8topdown.bmp", "127x64", "platform shows it all black; we read it the right way up"},
    {"g/pal8v4.bmp", "127x64", ""},
    {"g/pal8v5.bmp", "127x64", ""},
    {"g/pal8w124.bmp", "124x61", ""},
    {"g/pal8w125.bmp", "125x62", ""},
    {"g/pal8w126.bmp", "126x63", ""},
    {"g/rgb16-565.bmp", "127x64", ""},
    {"g/rgb16-565pal.bmp", "127x64", ""},
    {"g/rgb16.bmp", "127x64", ""},
    {"g/rgb16bfdef.bmp", "127x64", ""},
    {"g/rgb24.bmp", "127x64", ""},
    {"g/rgb24pal.bmp", "127x64", ""},
    {"g/rgb32.bmp", "127x64", ""},
    {"g/rgb32bf.bmp", "127x64", ""},
    {"g/rgb32bfdef.bmp", "127x64", ""},
    {"q/pal1huffmsb.bmp", "unsupported header size 64", ""},
    {"q/pal1p1.bmp", "127x64", ""},
    {"q/pal2.bmp", "unsupported bit depth 2", "platform shows it all black"},
    {"q/pal2color.bmp", "unsupported bit depth 2", "platform shows it all black"},
    {"q/pal4rlecut.bmp", "127x64", ""},
    {"q/pal4rletrns.bmp", "127x64", ""},
    {"q/pal8offs.bmp", "127x64", ""},
    {"q/pal8os2-hs.bmp", "127x64", ""},
    {"q/pal8os2-sz.bmp", "127x64", ""},
    {"q/pal8os2sp.bmp", "127x64", ""},
    {"q/pal8os2v2-16.bmp", "unsupported header size 16", ""},
    {"q/pal8os2v2-40sz.bmp", "127x64", ""},
    {"q/pal8os2v2-sz.bmp", "unsupported header size 64", ""},
    {"q/pal8os2v2.bmp", "unsupported header size 64", ""},
    {"q/pal8oversizepal.bmp", "127x64", ""},
    {"q/pal8rlecut.bmp", "127x64", ""},
    {"q/pal8rletrns.bmp", "127x64", ""},
    {"q/rgb16-231.bmp", "127x64", ""},
    {"q/rgb16-3103.bmp", "127x64", ""},
    {"q/rgb16faketrns.bmp", "127x64", ""},
    {"q/rgb24jpeg.bmp", "unsupported compression 4", "platform shows it all black"},
    {"q/rgb24largepal.bmp", "127x64", ""},
    {"q/rgb24lprof.bmp", "127x64", ""},
    {"q/rgb24png.bmp", "unsupported compression 5", "platform shows it all black"},
    {"q/rgb24prof.bmp", "127x64", ""},
    {"q/rgb24prof2.bmp", "127x64", ""},
    {"q/rgb24rle24.bmp", "unsupported header size 64", ""},
    {"q/rgb32-111110.bmp", "127x64", ""},
    {"q/rgb32-7187.bmp", "127x64", ""},
    {"q/rgb32-xbgr.bmp", "127x64", ""},
    {"q/rgb32fakealpha.bmp", "127x64", ""},
    {"q/rgb32h52.bmp", "unsupported header size 52", ""},
    {"q/rgba16-1924.bmp", "127x64", ""},
    {"q/rgba16-4444.bmp", "127x64", ""},
    {"q/rgba16-5551.bmp", "127x64", ""},
    {"q/rgba32-1.bmp", "127x64", ""},
    {"q/rgba32-1010102.bmp", "127x64", ""},
    {"q/rgba32-2.bmp", "127x64", ""},
    {"q/rgba32-61754.bmp", "127x64", ""},
    {"q/rgba32-81284.bmp", "127x64", ""},
    {"q/rgba32abf.bmp", "unsupported compression 6", "platform shows it all black"},
    {"q/rgba32h56.bmp", "unsupported header size 56", ""},
    {"q/rgba64.bmp", "unsupported bit depth 64", "platform shows it all black"},
    {"b/badbitcount.bmp", "unsupported bit depth 30000", "platform shows it all black"},
    {"b/badbitssize.bmp", "127x64", ""},
    {"b/baddens1.bmp", "127x64", ""},
    {"b/baddens2.bmp", "127x64", ""},
    {"b/badfilesize.bmp", "127x64", ""},
    {"b/badheadersize.bmp", "unsupported header size 66", ""},
    {"b/badpalettesize.bmp", "127x64", ""},
    {"b/badplanes.bmp", "127x64", ""},
    {"b/badrle.bmp", "127x64", ""},
    {"b/badrle4.bmp", "127x64", ""},
    {"b/badrle4bis.bmp", "127x64", ""},
    {"b/badrle4ter.bmp", "127x64", ""},
    {"b/badrlebis.bmp", "127x64", ""},
    {"b/badrleter.bmp", "127x64", ""},
    {"b/badwidth.bmp", "bad width -127", "platform shows it all black"},
    {"b/pal8badindex.bmp", "127x64", ""},
    {"b/reallybig.bmp", "picture too large: 3000000 x 2000000", ""},
    {"b/rgb16-880.bmp", "127x64", ""},
    {"b/rletopdown.bmp", "RLE picture stored top-down", "platform shows it all black"},
    {"b/shortfile.bmp", "truncated pixel data at row 50",
     "platform loads it with the missing rows black: a damaged picture reported as good"},
};

// Files the platform shows as the same picture.
const std::vector<std::vector<const char*>> kSamePicture = {
    {"g/pal1.bmp", "g/pal1wb.bmp", "b/badbitssize.bmp", "b/baddens1.bmp", "b/baddens2.bmp",
     "b/badfilesize.bmp", "b/badplanes.bmp"},
    {"g/pal4.bmp", "g/pal4rle.bmp"},
    {"g/pal8.bmp", "g/pal8-0.bmp", "g/pal8os2.bmp", "g/pal8rle.bmp", "g/pal8topdown.bmp",
     "g/pal8v4.bmp", "g/pal8v5.bmp", "q/pal8offs.bmp", "q/pal8os2-hs.bmp", "q/pal8os2-sz.bmp",
     "q/pal8os2sp.bmp", "q/pal8os2v2-40sz.bmp", "q/pal8oversizepal.bmp", "b/badpalettesize.bmp"},
    {"g/rgb16.bmp", "g/rgb16bfdef.bmp", "q/rgb16faketrns.bmp"},
    {"g/rgb16-565.bmp", "g/rgb16-565pal.bmp"},
    {"g/rgb24.bmp", "g/rgb24pal.bmp", "g/rgb32.bmp", "g/rgb32bf.bmp", "g/rgb32bfdef.bmp",
     "q/rgb24largepal.bmp", "q/rgb24lprof.bmp", "q/rgb24prof.bmp", "q/rgb32-xbgr.bmp",
     "q/rgb32fakealpha.bmp"},
    {"q/rgba32-1.bmp", "q/rgba32-2.bmp"},
};

// Finds the folder before each test. A skip in SetUp keeps the test's body from running, so the
// bodies may take the folder g for granted.
class BmpSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = SuiteDir();
    if (dir_.empty() || !std::filesystem::is_directory(dir_ / "g")) {
      GTEST_SKIP() << "BMP suite not found (set TESSARK_BMPSUITE or keep ../shared/bmpsuite)";
    }
  }
  Decoded DecodeSuite(const std::string& name) { return Decode(ReadFile(dir_ / name)); }
  std::filesystem::path dir_;
};

TEST_F(BmpSuite, EveryFileHasItsDecidedVerdict) {
  std::set<std::string> decided;
  for (const SuiteDecision& d : kSuite) {
    // Gathers the names for the second half of the test, which looks for files that the table does
    // not mention.
    decided.insert(d.file);
    const Decoded got = DecodeSuite(d.file);
    // Size and error share one string, so a file that is refused when it should decode shows its
    // reason in the failure.
    const std::string verdict = got.error.empty()
                                    ? std::to_string(got.width) + "x" + std::to_string(got.height)
                                    : got.error;
    EXPECT_EQ(verdict, d.verdict) << d.file;
  }
  for (const char* set : {"g", "q", "b"}) {
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / set)) {
      // Put together with a slash by hand, so that the name matches the table on platforms with
      // another path separator.
      const std::string name = std::string(set) + "/" + entry.path().filename().string();
      if (entry.path().extension() == ".bmp") {
        EXPECT_TRUE(decided.count(name) == 1) << name << " has no decision";
      }
    }
  }
}

TEST_F(BmpSuite, FilesOfOnePictureDecodeAlike) {
  for (const auto& group : kSamePicture) {
    // The first file of the group is the reference. If it is refused, the ASSERT below ends the
    // whole test, as there is nothing left to compare with.
    const Decoded first = DecodeSuite(group.front());
    ASSERT_EQ(first.error, "") << group.front();
    for (std::size_t i = 1; i < group.size(); ++i) {
      const Decoded other = DecodeSuite(group[i]);
      EXPECT_EQ(other.error, "") << group[i];
      // Compared inside EXPECT_TRUE, so that a mismatch prints the two file names and not
      // thousands of pixels.
      EXPECT_TRUE(other.pixels == first.pixels) << group[i] << " differs from " << group.front();
    }
  }
}

TEST_F(BmpSuite, ColourRulesOnSuiteFiles) {
  // One-repetition widening: 2-bit red up to 240, 3-bit green up to 252,
  // 1-bit blue 0 or 192.
  const Decoded fields = DecodeSuite("q/rgb16-231.bmp");
  ASSERT_EQ(fields.error, "");
  std::set<int> reds, greens, blues;
  for (const RgbColor c : fields.pixels) {
    reds.insert(c.red);
    greens.insert(c.green);
    blues.insert(c.blue);
  }
  // A 2-bit value v becomes v << 6 | v << 4 = 80 * v, a 3-bit one v << 5 | v << 2 = 36 * v, and a
  // single set bit 128 + 64 = 192. The sets must match exactly, so each value also has to occur
  // somewhere in the file.
  EXPECT_EQ(reds, (std::set<int>{0, 80, 160, 240}));
  EXPECT_EQ(greens, (std::set<int>{0, 36, 72, 108, 144, 180, 216, 252}));
  EXPECT_EQ(blues, (std::set<int>{0, 192}));

  // Pixels the RLE stream skips are black, not the purple of entry 0.
  const Decoded rle = DecodeSuite("q/pal8rletrns.bmp");
  ASSERT_EQ(rle.error, "");
  const long black = std::count(rle.pixels.begin(), rle.pixels.end(), RgbColor{});
  EXPECT_GT(black, 0);
  const Bytes raw = ReadFile(dir_ / "q/pal8rletrns.bmp");
  // The palette starts at byte 54, after 14 bytes of file header and 40 of info header, and an
  // entry holds blue, green, red in that order.
  const RgbColor entry0{raw[54 + 2], raw[54 + 1], raw[54]};
  // If entry 0 were black, the two counts could not tell skipped pixels from index 0.
  EXPECT_NE(entry0, RgbColor{});
  EXPECT_EQ(std::count(rle.pixels.begin(), rle.pixels.end(), entry0), 0);

  // Indices past a 101-entry palette are black.
  const Decoded bad_index = DecodeSuite("b/pal8badindex.bmp");
  ASSERT_EQ(bad_index.error, "");
  const Bytes bad_raw = ReadFile(dir_ / "b/pal8badindex.bmp");
  // 54 bytes of headers and 101 palette entries of 4 bytes: 54 + 404 = 458.
  const std::size_t bits_at = 458;
  int past = 0;
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = 0; x < 127; ++x) {
      // Reads the index straight from the file: 127 pixels are padded to 128 bytes a row, and the
      // bottom row comes first, so y = 0 starts at 458 + 63 * 128 = 8522.
      const std::uint8_t index = bad_raw[bits_at + static_cast<std::size_t>((63 - y) * 128 + x)];
      if (index >= 101) {
        ++past;
        ASSERT_EQ(bad_index.at(x, y), RgbColor{}) << x << ", " << y;
      }
    }
  }
  // Of 8128 pixels. The exact count proves that the loop above really met indices past the
  // palette; with a wrong offset it could have checked few or none.
  EXPECT_EQ(past, 4793);
}

}  // namespace
}  // namespace tessark
