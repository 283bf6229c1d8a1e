// TIFF pictures made by libtiff's encoder, read back through the adapter:
// every compression, strips and tiles, 8 and 16 bits, alpha, the first page,
// orientation, and broken files.
#include "input/tiff_rows.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/codec_test_support.h"

namespace tessark {
namespace {

// Builds small TIFF files from a TiffRecipe, decodes them and compares the pixels with values
// worked out separately. Recipe gives the common 21 x 19 picture, Pattern supplies the samples to
// encode and PatternPixels the colours expected back, so the two formulas must change together.
// Most tests go through DecodeAll, which reports a refusal as text in its error field; those on
// stored order, reported orientation and row order call OpenTiffRows themselves. The broken files
// start as good ones and have bytes cut or overwritten by WithTag or a small lambda.
constexpr int kNone = 1;
constexpr int kLzw = 5;
constexpr int kJpeg = 7;
constexpr int kDeflate = 8;
constexpr int kPackBits = 32773;

Samples Pattern(int bits) {
  // Multiplying by 257 repeats a byte in both halves of the 16-bit sample: 13 becomes 0x0D0D and
  // 255 becomes 65535. Scaling back to 8 bits then gives the byte exactly, so PatternPixels serves
  // both depths.
  const std::uint16_t scale = bits == 16 ? 257 : 1;
  return [scale](std::uint32_t x, std::uint32_t y) {
    return S(static_cast<std::uint16_t>((x * 13 % 256) * scale),
             static_cast<std::uint16_t>((y * 17 % 256) * scale),
             static_cast<std::uint16_t>(((x + y) * 5 % 256) * scale),
             static_cast<std::uint16_t>(255 * scale));
  };
}

std::vector<RgbColor> PatternPixels(std::uint32_t w, std::uint32_t h) {
  std::vector<RgbColor> out;
  // Row by row from the top, so pixel (x, y) is at index y * w + x; the tests that slice or
  // reverse this list count on it.
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      out.push_back({static_cast<std::uint8_t>(x * 13 % 256),
                     static_cast<std::uint8_t>(y * 17 % 256),
                     static_cast<std::uint8_t>((x + y) * 5 % 256)});
    }
  }
  return out;
}

TiffRecipe Recipe(int compression, std::uint32_t tile = 0, int bits = 8) {
  TiffRecipe r;
  // Neither side is a multiple of the strip or tile size, so partly filled ones are covered:
  // strips of 4 rows leave 3 rows in the fifth, and 16 x 16 tiles leave 5 columns at the right and
  // 3 rows at the bottom.
  r.width = 21;
  r.height = 19;
  r.bits = bits;
  r.compression = compression;
  r.rows_per_strip = 4;
  // 0 keeps the picture in strips; another value is the side of its square tiles.
  r.tile = tile;
  r.samples = Pattern(bits);
  return r;
}

struct ExactCase {
  const char* name;
  TiffRecipe recipe;
};

const ExactCase kExactCases[] = {
    {"uncompressed strips", Recipe(kNone)},
    {"LZW strips", Recipe(kLzw)},
    {"Deflate strips", Recipe(kDeflate)},
    {"PackBits strips", Recipe(kPackBits)},
    {"LZW tiles", Recipe(kLzw, 16)},
    {"uncompressed tiles", Recipe(kNone, 16)},
    {"16 bits", Recipe(kDeflate, 0, 16)},
    {"16 bit tiles", Recipe(kNone, 16, 16)},
    {"first page of two",
     [] {
       TiffRecipe r = Recipe(kLzw);
       r.second_page = true;
       return r;
     }()},
};

class TiffExact : public testing::TestWithParam<ExactCase> {};

TEST_P(TiffExact, ReadsTheStoredSamples) {
  const Decoded d = DecodeAll(EncodeTiff(GetParam().recipe));
  // Stops here on a refusal, so that the cause is printed rather than a long list of differing
  // pixels.
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.width, 21);
  EXPECT_EQ(d.height, 19);
  EXPECT_EQ(d.pixels, PatternPixels(21, 19));
}

INSTANTIATE_TEST_SUITE_P(Cases, TiffExact, testing::ValuesIn(kExactCases), CaseName());

TEST(TiffRows, SixteenBitSamplesAreRounded) {
  TiffRecipe r = Recipe(kNone, 0, 16);
  r.width = 2;
  r.height = 1;
  r.channels = 1;
  // The two values lie either side of a half: 25828 / 257 is 100.498 and 25829 / 257 is 100.502.
  // Keeping just the high byte would give 100 for both.
  r.samples = [](std::uint32_t x, std::uint32_t) { return S(x == 0 ? 25828 : 25829); };
  const Decoded d = DecodeAll(EncodeTiff(r));
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.pixels, (std::vector<RgbColor>{{100, 100, 100}, {101, 101, 101}}));
}

TEST(TiffRows, AlphaGoesOverTheBackground) {
  TiffRecipe r = Recipe(kLzw);
  r.width = 3;
  r.height = 1;
  r.channels = 4;
  r.samples = [](std::uint32_t x, std::uint32_t) {
    // Alpha 0 must show the background whatever colour is stored, 255 the stored colour, and black
    // at 128 over white leaves 255 - 128 = 127.
    return x == 0 ? S(10, 20, 30, 0) : x == 1 ? S(10, 20, 30, 255) : S(0, 0, 0, 128);
  };
  const Decoded white = DecodeAll(EncodeTiff(r));
  ASSERT_EQ(white.error, "");
  EXPECT_EQ(white.pixels, (std::vector<RgbColor>{kWhite, {10, 20, 30}, {127, 127, 127}}));
  // The same file over black: the clear pixel follows the background, the opaque one stays as it
  // was.
  DecodeOptions inverted;
  inverted.background = kBlack;
  EXPECT_EQ(DecodeAll(EncodeTiff(r), inverted).pixels,
            (std::vector<RgbColor>{kBlack, {10, 20, 30}, kBlack}));
}

TEST(TiffRows, JpegCompressedStripsKeepTheirColours) {
  TiffRecipe r = Recipe(kJpeg);
  r.width = 32;
  r.height = 32;
  // JPEG works in blocks of 8 x 8 or more, and libtiff wants strip heights to fit them, which the
  // recipe's 4 rows do not. 16 rows make two strips.
  r.rows_per_strip = 16;
  r.samples = [](std::uint32_t, std::uint32_t) { return S(200, 40, 90); };
  const Decoded d = DecodeAll(EncodeTiff(r));
  ASSERT_EQ(d.error, "");
  for (const RgbColor& c : d.pixels) {
    // JPEG is lossy even for a flat colour, through rounding and the change of colour space, hence
    // a tolerance instead of equality.
    ASSERT_NEAR(c.red, 200, 4);
    ASSERT_NEAR(c.green, 40, 4);
    ASSERT_NEAR(c.blue, 90, 4);
  }
}

// Layouts that go through libtiff's RGBA reader.
TEST(TiffRows, PaletteAndCmykPictures) {
  TiffRecipe palette = Recipe(kLzw);
  palette.width = 3;
  palette.height = 1;
  palette.channels = 1;
  palette.palette = {{255, 0, 0}, {0, 0, 255}, {10, 20, 30}};
  palette.samples = [](std::uint32_t x, std::uint32_t) {
    // Indices run backwards, 2, 1, 0, so the expected colours are the palette reversed and differ
    // from the palette's own order.
    return S(static_cast<std::uint16_t>(2 - x));
  };
  const Decoded p = DecodeAll(EncodeTiff(palette));
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.pixels, (std::vector<RgbColor>{{10, 20, 30}, {0, 0, 255}, {255, 0, 0}}));

  TiffRecipe cmyk = Recipe(kDeflate);
  cmyk.width = 3;
  cmyk.height = 1;
  cmyk.channels = 4;
  // Marks the four channels as inks; the fourth is black here, not alpha.
  cmyk.cmyk = true;
  // No ink, full magenta and yellow, full black.
  cmyk.samples = [](std::uint32_t x, std::uint32_t) {
    return x == 0 ? S(0, 0, 0, 0) : x == 1 ? S(0, 255, 255, 0) : S(0, 0, 0, 255);
  };
  const Decoded c = DecodeAll(EncodeTiff(cmyk));
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.pixels, (std::vector<RgbColor>{kWhite, {255, 0, 0}, kBlack}));
}

TEST(TiffRows, UncompressedPaletteTiles) {
  TiffRecipe r = Recipe(kNone, 16);
  r.channels = 1;
  r.palette = {{255, 0, 0}, {0, 0, 255}};
  r.samples = [](std::uint32_t x, std::uint32_t y) {
    return S(static_cast<std::uint16_t>((x + y) % 2));
  };
  const Decoded d = DecodeAll(EncodeTiff(r));
  ASSERT_EQ(d.error, "");
  // Checked before the loop, which would otherwise pass over a picture that came back short.
  ASSERT_EQ(d.pixels.size(), 21U * 19U);
  for (std::size_t i = 0; i < d.pixels.size(); ++i) {
    // i % 21 is the column and i / 21 the row. Neighbours always differ, so a shift of one pixel
    // at a tile's edge shows up.
    const RgbColor expected = (i % 21 + i / 21) % 2 ? RgbColor{0, 0, 255} : RgbColor{255, 0, 0};
    ASSERT_EQ(d.pixels[i], expected) << i;
  }
}

TEST(TiffRows, OrientationIsReportedAndApplied) {
  TiffRecipe r = Recipe(kLzw);
  r.orientation = 3;
  const Bytes tiff = EncodeTiff(r);
  const SpanSource source(tiff);
  const DecodedRows stored = OpenTiffRows(source, {});
  EXPECT_EQ(stored.orientation, 3);
  // The rows come in stored order and the orientation is just reported beside them; turning the
  // picture is left to the caller.
  EXPECT_EQ(AllPixels(*stored.rows), PatternPixels(21, 19));
  std::vector<RgbColor> turned = PatternPixels(21, 19);
  // Orientation 3 is a half turn, which for a row-by-row list is plain reversal: the first pixel
  // goes to index 398, the bottom right corner.
  std::reverse(turned.begin(), turned.end());
  EXPECT_EQ(DecodeAll(tiff).pixels, turned);
}

// `tiff` (little-endian, as the recipes write it) with the SHORT value of
// its first directory's orientation tag set to `value`, which libtiff's
// writer would not take outside 1..8.
Bytes WithOrientationTag(Bytes tiff, std::uint16_t value) {
  auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(tiff[at] | tiff[at + 1] << 8); };
  // Bytes 4 to 7 of the header hold the first directory's offset. The top byte is widened before
  // its shift, since shifting it as an int could reach the sign bit.
  const std::size_t ifd = static_cast<std::size_t>(tiff[4] | tiff[5] << 8 | tiff[6] << 16) |
                          static_cast<std::size_t>(tiff[7]) << 24;
  const std::uint16_t count = u16(ifd);
  for (std::size_t i = 0; i < count; ++i) {
    // A directory is a 2-byte count followed by 12-byte entries, so the second entry starts at ifd
    // + 14. Within an entry the tag comes first and the value at byte 8.
    const std::size_t entry = ifd + 2 + 12 * i;
    if (u16(entry) == 274) {
      tiff[entry + 8] = static_cast<std::uint8_t>(value & 0xFF);
      tiff[entry + 9] = static_cast<std::uint8_t>(value >> 8);
      return tiff;
    }
  }
  // Records the failure without leaving the function, since the fatal macros need one that returns
  // void.
  ADD_FAILURE() << "no orientation tag";
  return tiff;
}

// An orientation outside 1..8 (0, 9, 65535) reads as stored, as the same
// values do in EXIF: libtiff reads the pixels, and the picture was once
// refused for the tag alone.
TEST(TiffRows, AnOrientationOutsideOneToEightReadsAsStored) {
  TiffRecipe r = Recipe(kLzw);
  // The writer has to store a tag for WithOrientationTag to patch. With 3, an unpatched file would
  // come out turned and fail the comparison.
  r.orientation = 3;
  const Bytes tiff = EncodeTiff(r);
  // The patching reads and writes the low byte first, so a big-endian file would be misread.
  ASSERT_EQ(tiff[0], 'I');
  for (const int value : {0, 9, 255, 65535}) {
    SCOPED_TRACE(value);
    const Bytes odd = WithOrientationTag(tiff, static_cast<std::uint16_t>(value));
    const Decoded d = DecodeAll(odd);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.pixels, PatternPixels(21, 19));
    const SpanSource source(odd);
    EXPECT_EQ(OpenTiffRows(source, {}).orientation, 1);
  }
  // The same through libtiff's RGBA reader, which CMYK takes.
  TiffRecipe cmyk = Recipe(kLzw);
  cmyk.channels = 4;
  cmyk.cmyk = true;
  const Decoded upright = DecodeAll(EncodeTiff(cmyk));
  ASSERT_EQ(upright.error, "");
  cmyk.orientation = 3;
  const Decoded odd = DecodeAll(WithOrientationTag(EncodeTiff(cmyk), 0));
  EXPECT_EQ(odd.error, "");
  EXPECT_EQ(odd.pixels, upright.pixels);
}

TEST(TiffRows, RowsReadOutOfOrderAreTheSame) {
  const Bytes tiff = EncodeTiff(Recipe(kDeflate, 16));
  const std::vector<RgbColor> all = PatternPixels(21, 19);
  const SpanSource source(tiff);
  const DecodedRows rows = OpenTiffRows(source, {});
  std::vector<RgbColor> row(21);
  // With 16-row tiles, rows 18 and 17 are in the second row of tiles and 3 and 0 in the first, so
  // each read after the first has to go to the other one.
  for (const std::int32_t y : {18, 3, 17, 0}) {
    rows.rows->ReadRow(y, row.data());
    EXPECT_EQ(row, std::vector<RgbColor>(all.begin() + y * 21, all.begin() + y * 21 + 21)) << y;
  }
}

// The value of a SHORT or LONG directory entry for `tag` (little-endian).
Bytes WithTag(Bytes tiff, std::uint16_t tag, std::uint32_t value) {
  // The writer may store a size as SHORT (3) or LONG (4), so both are tried. The search is for the
  // entry's first 8 bytes, tag, type and a count of 1, which makes a chance match in the picture
  // data unlikely.
  for (const int type : {3, 4}) {
    const std::string entry{static_cast<char>(tag & 0xFF),
                            static_cast<char>(tag >> 8),
                            static_cast<char>(type),
                            '\0',
                            '\1',
                            '\0',
                            '\0',
                            '\0'};
    const std::size_t at = FindBytes(tiff, entry);
    if (at == SIZE_MAX) continue;
    // A SHORT takes two bytes, so a value must fit 16 bits there: 60000 is written as 0x60, 0xEA.
    for (std::size_t i = 0; i < (type == 3 ? 2U : 4U); ++i) {
      tiff.at(at + 8 + i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return tiff;
  }
  // Fails the test instead of passing on an undamaged file.
  throw std::runtime_error("tag not found");
}

struct BrokenCase {
  const char* name;
  int compression;
  std::function<Bytes(const Bytes&)> damage;
  // A part of the message is enough; "TIFF data is" accepts both the cut short and the corrupt
  // wording.
  std::string error;
};

const BrokenCase kBrokenCases[] = {
    {"cut in the strips", kNone, [](const Bytes& b) { return CutTo(b, 200); },
     "TIFF data is cut short"},
    {"cut in LZW strips", kLzw, [](const Bytes& b) { return CutTo(b, 100); }, "TIFF data is"},
    {"cut in the header", kNone, [](const Bytes& b) { return CutTo(b, 6); },
     "TIFF data is cut short"},
    {"bad LZW data", kLzw,
     [](const Bytes& b) {
       Bytes out = b;
       // Starts after the 8-byte header, so the directory offset stays intact.
       for (std::size_t i = 8; i < 60; ++i) out.at(i) = 0xFF;
       return out;
     },
     "TIFF data is corrupt"},
    {"size past the bound", kLzw,
     [](const Bytes& b) { return WithTag(WithTag(b, 256, 60000), 257, 60000); },
     "picture too large: 60000 x 60000"},
    {"tiles past the bound", kNone,
     [](const Bytes& b) { return WithTag(WithTag(b, 322, 0x8000), 323, 0x8000); },
     "picture too large: tiles of 32768 x 32768"},
    {"no width", kLzw, [](const Bytes& b) { return WithTag(b, 256, 0); }, "TIFF"},
};

class TiffBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(TiffBroken, IsRefusedWithItsCause) {
  TiffRecipe recipe = Recipe(GetParam().compression);
  // Strips have no tags 322 and 323 to patch, and WithTag would throw. The layout hangs on the
  // case's name, so renaming it changes the test.
  if (std::string(GetParam().name).starts_with("tiles")) recipe.tile = 16;
  const Decoded d = DecodeAll(GetParam().damage(EncodeTiff(recipe)));
  EXPECT_NE(d.error.find(GetParam().error), std::string::npos) << "[" << d.error << "]";
}

INSTANTIATE_TEST_SUITE_P(Cases, TiffBroken, testing::ValuesIn(kBrokenCases), CaseName());

}  // namespace
}  // namespace tessark
