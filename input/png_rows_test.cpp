// PNG pictures made by libspng's encoder, read back through the adapter:
// every bit depth and colour type, transparency, interlacing, and broken
// files, which must be refused with their cause.
#include "input/png_rows.h"

#include <gtest/gtest.h>

#include "testing/codec_test_support.h"

namespace tessark {
namespace {

// A picture one row high whose pixels are `row`.
PngRecipe Row(int bit_depth, int color_type, std::vector<std::array<std::uint16_t, 4>> row) {
  PngRecipe r;
  r.width = static_cast<std::uint32_t>(row.size());
  r.height = 1;
  r.bit_depth = bit_depth;
  r.color_type = color_type;
  // The lambda holds its own copy of the row, because the parameter is gone by the time the
  // encoder asks for samples. It ignores y, as the height is 1.
  r.samples = [row](std::uint32_t x, std::uint32_t) { return row[x]; };
  return r;
}

// Takes the recipe by value and returns the changed copy, so that a table entry can set extra
// fields inside its initializer.
PngRecipe With(PngRecipe r, auto change) {
  change(r);
  return r;
}

// The length of expected doubles as the expected width. No case sets a background, and fully
// transparent pixels are expected as white.
struct GoodCase {
  const char* name;
  PngRecipe recipe;
  std::vector<RgbColor> expected;  // row 0
};

// 25829 is the smallest 16-bit sample that rounds to 101 (keeping the high
// byte would give 100).
const GoodCase kGoodCases[] = {
    {"grey 1 bit", Row(1, 0, {S(0), S(1)}), {kBlack, kWhite}},
    {"grey 2 bits", Row(2, 0, {S(1), S(2)}), {{85, 85, 85}, {170, 170, 170}}},
    {"grey 4 bits", Row(4, 0, {S(5), S(15)}), {{85, 85, 85}, kWhite}},
    {"grey 8 bits", Row(8, 0, {S(0), S(200)}), {kBlack, {200, 200, 200}}},
    {"grey 16 bits rounds", Row(16, 0, {S(25828), S(25829)}), {{100, 100, 100}, {101, 101, 101}}},
    {"grey + alpha 8 bits",
     Row(8, 4, {S(0, 0), S(0, 255), S(0, 128)}),
     {kWhite, kBlack, {127, 127, 127}}},
    {"grey + alpha 16 bits", Row(16, 4, {S(0, 0), S(0, 65535)}), {kWhite, kBlack}},
    {"RGB 8 bits", Row(8, 2, {S(255, 0, 0), S(0, 0, 255)}), {{255, 0, 0}, {0, 0, 255}}},
    {"RGB 16 bits", Row(16, 2, {S(25829, 0, 65535)}), {{101, 0, 255}}},
    {"RGBA 8 bits", Row(8, 6, {S(255, 0, 0, 255), S(0, 255, 0, 0)}), {{255, 0, 0}, kWhite}},
    {"RGBA 16 bits", Row(16, 6, {S(65535, 0, 0, 65535), S(0, 0, 0, 0)}), {{255, 0, 0}, kWhite}},
    {"palette 1 bit",
     With(Row(1, 3, {S(0), S(1)}),
          [](PngRecipe& r) {
            r.palette = {{255, 0, 0}, {0, 0, 255}};
          }),
     {{255, 0, 0}, {0, 0, 255}}},
    {"palette 4 bits with tRNS",
     With(Row(4, 3, {S(0), S(1)}),
          [](PngRecipe& r) {
            r.palette = {{255, 0, 0}, {0, 0, 255}};
            // One alpha for two palette entries: entry 0 becomes transparent, and entry 1, past
            // the end of the list, must stay opaque.
            r.palette_alpha = {0};
          }),
     {kWhite, {0, 0, 255}}},
    {"palette 8 bits",
     With(Row(8, 3, {S(2), S(0)}),
          [](PngRecipe& r) {
            r.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
          }),
     {{7, 8, 9}, {1, 2, 3}}},
    {"grey tRNS",
     With(Row(8, 0, {S(200), S(100)}),
          [](PngRecipe& r) {
            // A transparent grey takes the picture off the opaque RGB path: its rows come as RGBA
            // and are composited, so 200 turns into the white background while 100 stays.
            r.transparent = {{200, 0, 0}};
          }),
     {kWhite, {100, 100, 100}}},
    {"RGB tRNS",
     With(Row(8, 2, {S(10, 20, 30), S(1, 2, 3)}),
          [](PngRecipe& r) {
            r.transparent = {{10, 20, 30}};
          }),
     {kWhite, {1, 2, 3}}},
    {"1 x 1", Row(8, 0, {S(42)}), {{42, 42, 42}}},
    {"unknown ancillary chunk",
     With(Row(8, 2, {S(1, 2, 3)}), [](PngRecipe& r) { r.unknown_chunk = true; }),
     {{1, 2, 3}}},
};

class PngGood : public testing::TestWithParam<GoodCase> {};

TEST_P(PngGood, ReadsTheStoredSamples) {
  const Decoded d = DecodeAll(EncodePng(GetParam().recipe));
  // Stops here on an error, because the size and pixels mean nothing then and would only bury the
  // cause.
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.width, static_cast<std::int32_t>(GetParam().expected.size()));
  EXPECT_EQ(d.pixels, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PngGood, testing::ValuesIn(kGoodCases), CaseName());

// A picture whose every pixel differs, to see rows land in their place.
PngRecipe Pattern(std::uint32_t w, std::uint32_t h, int bit_depth, int color_type,
                  bool interlaced) {
  PngRecipe r;
  r.width = w;
  r.height = h;
  r.bit_depth = bit_depth;
  r.color_type = color_type;
  r.interlaced = interlaced;
  // 65535 / 255 is 257, so a 16-bit sample of v * 257 comes back as exactly v, and both depths
  // share one set of expected pixels: at x = 4, 80 * 257 = 20560 reads as 80.
  const std::uint16_t scale = bit_depth == 16 ? 257 : 1;
  r.samples = [scale](std::uint32_t x, std::uint32_t y) {
    // The steps of 20 and 30 fit 8 bits up to x = 12 and y = 8, so a test that compares pixels
    // must keep its picture within 13 x 9.
    return S(static_cast<std::uint16_t>(x * 20 * scale), static_cast<std::uint16_t>(y * 30 * scale),
             static_cast<std::uint16_t>(7 * scale), static_cast<std::uint16_t>(255 * scale));
  };
  return r;
}

// The colours Pattern should decode to, row after row from the top. Its formula mirrors the
// samples there, so the two must change together.
std::vector<RgbColor> PatternPixels(std::uint32_t w, std::uint32_t h) {
  std::vector<RgbColor> out;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      out.push_back({static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 30), 7});
    }
  }
  return out;
}

TEST(PngRows, InterlacedAndPlainPicturesOfOddSizesAgree) {
  for (const bool interlaced : {false, true}) {
    // Depth 8 without alpha takes the path that decodes straight to RGB, depth 16 with alpha the
    // one that composites wide samples. Neither 5 nor 7 is a multiple of the 8 x 8 interlacing
    // grid, so some passes are partial.
    for (const auto& [depth, type] : {std::pair{8, 2}, std::pair{16, 6}}) {
      SCOPED_TRACE(testing::Message() << "interlaced " << interlaced << ", depth " << depth);
      const Decoded d = DecodeAll(EncodePng(Pattern(5, 7, depth, type, interlaced)));
      ASSERT_EQ(d.error, "");
      EXPECT_EQ(d.pixels, PatternPixels(5, 7));
    }
  }
}

TEST(PngRows, RowsReadOutOfOrderAreTheSame) {
  const Bytes png = EncodePng(Pattern(3, 6, 8, 2, false));
  const SpanSource source(png);
  // The rows read from the source lazily, so both it and the bytes must outlive them.
  const DecodedRows rows = OpenPngRows(source, {});
  const std::vector<RgbColor> all = PatternPixels(3, 6);
  std::vector<RgbColor> row(3);
  // Row 4 skips four rows, row 1 lies behind the decoder and restarts the stream, row 5 skips
  // forward again and ends the picture, and row 0 restarts it after the closing chunks were read.
  for (const std::int32_t y : {4, 1, 5, 0}) {
    rows.rows->ReadRow(y, row.data());
    EXPECT_EQ(row, std::vector<RgbColor>(all.begin() + y * 3, all.begin() + y * 3 + 3)) << y;
  }
}

TEST(PngRows, TransparencyGoesOverTheBackground) {
  DecodeOptions inverted;
  inverted.background = kBlack;
  // The second pixel is white under zero alpha: if its stored colour leaked through, it would not
  // come out black.
  const Decoded d = DecodeAll(EncodePng(Row(8, 6, {S(0, 0, 0, 0), S(255, 255, 255, 0)})), inverted);
  EXPECT_EQ(d.pixels, (std::vector<RgbColor>{kBlack, kBlack}));
}

TEST(PngRows, ExifOrientationIsReported) {
  PngRecipe r = Pattern(3, 2, 8, 2, false);
  r.exif = ExifWithOrientation(6);
  const Bytes png = EncodePng(r);
  const SpanSource source(png);
  // The adapter only reports the orientation and leaves the rows as stored. Value 6 is a quarter
  // turn, so the 3 x 2 picture comes out 2 x 3 once it is applied below.
  EXPECT_EQ(OpenPngRows(source, {}).orientation, 6);
  const Decoded turned = DecodeAll(png);
  EXPECT_EQ(turned.width, 2);
  EXPECT_EQ(turned.height, 3);
}

// The error is matched as a part of the message, so it may be just a prefix but must not be empty,
// which would match anything.
struct BrokenCase {
  const char* name;
  std::function<Bytes(const Bytes&)> damage;
  std::string error;
};

const Bytes& GoodPng() {
  // Encoded once, on first use, and shared; each damage function gets it as const and returns its
  // own changed bytes.
  static const Bytes png = EncodePng(Pattern(40, 30, 8, 2, false));
  return png;
}

// The offsets follow the chunk layout. IEND is 12 bytes (length, type, CRC), so that cut leaves
// the pixels whole and fails only when the closing chunks are read. IHDR + 17 skips the type's 4
// bytes and 13 of data, landing on the checksum. 100000 x 100000 exceeds the default bound of 2^27
// pixels, while 40 x 3000 passes it and runs out of pixel data instead.
const BrokenCase kBrokenCases[] = {
    {"cut in the pixels", [](const Bytes& b) { return CutTo(b, FindBytes(b, "IDAT") + 40); },
     "PNG data is cut short"},
    {"cut before IEND", [](const Bytes& b) { return CutTo(b, b.size() - 12); },
     "PNG data is cut short"},
    {"cut in the header", [](const Bytes& b) { return CutTo(b, 20); }, "PNG data is cut short"},
    {"bad CRC in the pixels", [](const Bytes& b) { return Flipped(b, FindBytes(b, "IDAT") + 10); },
     "PNG data is corrupt"},
    {"bad CRC of the header", [](const Bytes& b) { return Flipped(b, FindBytes(b, "IHDR") + 17); },
     "PNG data is corrupt"},
    {"size past the bound", [](const Bytes& b) { return WithPngSize(b, 100000, 100000); },
     "picture too large: 100000 x 100000"},
    {"size past the pixel data", [](const Bytes& b) { return WithPngSize(b, 40, 3000); },
     "PNG data is"},
    {"no width", [](const Bytes& b) { return WithPngSize(b, 0, 30); }, "PNG data is corrupt"},
};

class PngBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(PngBroken, IsRefusedWithItsCause) {
  const Decoded d = DecodeAll(GetParam().damage(GoodPng()));
  EXPECT_NE(d.error.find(GetParam().error), std::string::npos) << "[" << d.error << "]";
}

INSTANTIATE_TEST_SUITE_P(Cases, PngBroken, testing::ValuesIn(kBrokenCases), CaseName());

TEST(PngRows, PaletteIndexPastThePaletteIsRefused) {
  // Index 5 fits in 8 bits but the palette has two entries, so the refusal comes from the
  // adapter's own check while converting the row.
  PngRecipe r = Row(8, 3, {S(0), S(5)});
  r.palette = {{1, 2, 3}, {4, 5, 6}};
  const Decoded d = DecodeAll(EncodePng(r));
  EXPECT_EQ(d.error, "PNG data is corrupt (a pixel's palette index is out of range)");
}

TEST(PngRows, InterlacedPalettePicturesOfEveryDepth) {
  // Below 8 bits several indices share a byte, and width 9 leaves the last byte of a row partly
  // used: at 1 bit a row takes (9 + 7) / 8 = 2 bytes, the second holding a single pixel.
  for (const int depth : {1, 2, 4, 8}) {
    PngRecipe r;
    r.width = 9;
    r.height = 5;
    r.bit_depth = depth;
    r.color_type = 3;
    r.interlaced = true;
    r.palette = {{10, 0, 0}, {20, 0, 0}};
    r.palette_alpha = {255, 0};
    r.samples = [](std::uint32_t x, std::uint32_t y) {
      // Only indices 0 and 1 occur, so the same checkerboard can be stored at 1 bit too.
      return S(static_cast<std::uint16_t>((x + y) % 2));
    };
    const Decoded d = DecodeAll(EncodePng(r));
    ASSERT_EQ(d.error, "") << depth;
    for (std::size_t i = 0; i < d.pixels.size(); ++i) {
      // Recovers column and row from the flat position: i = 10 is x = 1, y = 1, whose sum is even,
      // so it shows palette entry 0. Odd cells use the transparent entry and show white.
      const bool odd = (i % 9 + i / 9) % 2 == 1;
      const RgbColor expected = odd ? kWhite : RgbColor{10, 0, 0};
      EXPECT_EQ(d.pixels[i], expected) << depth << " " << i;
    }
  }
}

TEST(PngRows, ThePixelBoundComesFromTheOptions) {
  DecodeOptions small;
  // The bound is inclusive: the picture has 1200 pixels, so 1199 refuses it and 1200 lets it
  // through.
  small.max_pixels = 40 * 30 - 1;
  EXPECT_EQ(DecodeAll(GoodPng(), small).error, "picture too large: 40 x 30");
  small.max_pixels = 40 * 30;
  EXPECT_EQ(DecodeAll(GoodPng(), small).error, "");
}

}  // namespace
}  // namespace tessark
