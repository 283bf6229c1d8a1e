// GIF pictures made by giflib's encoder, read back through the adapter: the
// first frame on its screen, palettes, transparency, interlacing, and
// broken files.
#include "input/gif_rows.h"

#include <gtest/gtest.h>

#include "testing/codec_test_support.h"

namespace tessark {
namespace {

constexpr RgbColor kRed{255, 0, 0};
constexpr RgbColor kGreen{0, 255, 0};
constexpr RgbColor kBlue{0, 0, 255};
constexpr RgbColor kGrey{128, 128, 128};

// Index (x + y) % 4 at each pixel.
Samples Diagonal() {
  // Each row is the one above shifted by one index, so a row read one, two or three places off
  // shows up as wrong colours.
  return
      [](std::uint32_t x, std::uint32_t y) { return S(static_cast<std::uint16_t>((x + y) % 4)); };
}

GifFrame Frame(std::uint32_t w, std::uint32_t h) {
  GifFrame f;
  f.width = w;
  f.height = h;
  f.samples = Diagonal();
  return f;
}

GifRecipe Screen(std::uint32_t w, std::uint32_t h, std::vector<GifFrame> frames) {
  GifRecipe r;
  r.width = w;
  r.height = h;
  // Four colours for the four indices Diagonal() gives, so each pixel is in range until a test
  // damages the file.
  r.palette = {kRed, kGreen, kBlue, kGrey};
  r.frames = std::move(frames);
  return r;
}

// The colours of Diagonal() over `palette` on a w x h frame.
std::vector<RgbColor> DiagonalPixels(std::uint32_t w, std::uint32_t h,
                                     std::vector<RgbColor> palette) {
  // For 3 x 2 over red, green, blue, grey this gives red, green, blue, then green, blue, grey.
  std::vector<RgbColor> out;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) out.push_back(palette[(x + y) % 4]);
  }
  return out;
}

struct GoodCase {
  const char* name;
  GifRecipe recipe;
  std::vector<RgbColor> expected;
};

// Takes the recipe by value and changes that copy, so a table entry can adjust one in place.
GifRecipe With(GifRecipe r, auto change) {
  change(r);
  return r;
}

const GoodCase kGoodCases[] = {
    {"global palette", Screen(3, 2, {Frame(3, 2)}),
     DiagonalPixels(3, 2, {kRed, kGreen, kBlue, kGrey})},
    {"local palette",
     With(Screen(3, 2, {Frame(3, 2)}),
          [](GifRecipe& r) {
            // The global palette reversed: each index has a different colour in the two, so using
            // the wrong one fails at every pixel.
            r.frames[0].local_palette = {kGrey, kBlue, kGreen, kRed};
          }),
     DiagonalPixels(3, 2, {kGrey, kBlue, kGreen, kRed})},
    {"transparency",
     With(Screen(3, 2, {Frame(3, 2)}), [](GifRecipe& r) { r.frames[0].transparent = 1; }),
     DiagonalPixels(3, 2, {kRed, kWhite, kBlue, kGrey})},
    {"interlaced",
     With(Screen(3, 11, {Frame(3, 11)}), [](GifRecipe& r) { r.frames[0].interlaced = true; }),
     DiagonalPixels(3, 11, {kRed, kGreen, kBlue, kGrey})},
    {"first frame of an animation",
     With(Screen(3, 2, {Frame(3, 2), Frame(3, 2)}),
          [](GifRecipe& r) {
            // All grey, so drawing the second frame over the first would change the result.
            r.frames[1].samples = [](std::uint32_t, std::uint32_t) { return S(3); };
          }),
     DiagonalPixels(3, 2, {kRed, kGreen, kBlue, kGrey})},
    {"frame inside a larger screen",
     With(Screen(3, 3, {Frame(1, 1)}),
          [](GifRecipe& r) {
            // Column 1 of row 2 on a screen 3 wide is pixel 2 * 3 + 1 = 7, the one red entry
            // expected below.
            r.frames[0].left = 1;
            r.frames[0].top = 2;
          }),
     {kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kRed, kWhite}},
    {"frame past the screen's edge",
     With(Screen(2, 1, {Frame(3, 2)}), [](GifRecipe& r) { r.frames[0].left = 1; }),
     {kWhite, kRed}},
    {"1 x 1", Screen(1, 1, {Frame(1, 1)}), {kRed}},
};

class GifGood : public testing::TestWithParam<GoodCase> {};

TEST_P(GifGood, ReadsTheFirstFrame) {
  const Decoded d = DecodeAll(EncodeGif(GetParam().recipe));
  // Stops at a refusal, so its message is shown instead of a mismatch of pixels.
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.width, static_cast<std::int32_t>(GetParam().recipe.width));
  EXPECT_EQ(d.pixels, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GifGood, testing::ValuesIn(kGoodCases), CaseName());

TEST(GifRows, TransparencyGoesOverTheBackground) {
  GifRecipe r = Screen(2, 1, {Frame(1, 1)});
  // Both pixels must show the background for different reasons: the first has the transparent
  // index 0, the second lies outside the 1 x 1 frame.
  r.frames[0].transparent = 0;
  DecodeOptions inverted;
  inverted.background = kBlack;
  EXPECT_EQ(DecodeAll(EncodeGif(r), inverted).pixels, (std::vector<RgbColor>{kBlack, kBlack}));
}

TEST(GifRows, RowsReadOutOfOrderAreTheSame) {
  const Bytes gif = EncodeGif(Screen(2, 9, {Frame(2, 9)}));
  const std::vector<RgbColor> all = DiagonalPixels(2, 9, {kRed, kGreen, kBlue, kGrey});
  const SpanSource source(gif);
  const DecodedRows rows = OpenGifRows(source, {});
  std::vector<RgbColor> row(2);
  // Row 7 reads forward from the top, 3 forces a restart, 8 carries on from row 4, and 0 restarts
  // once more.
  for (const std::int32_t y : {7, 3, 8, 0}) {
    rows.rows->ReadRow(y, row.data());
    EXPECT_EQ(row, std::vector<RgbColor>(all.begin() + y * 2, all.begin() + y * 2 + 2)) << y;
  }
}

// The global palette cut from four colours to two, its pixels left as they
// are: indices 2 and 3 then point past it.
Bytes WithTwoColourPalette(Bytes gif) {
  // The low three bits of byte 10 hold n for a table of 2^(n+1) colours, so 0 means two. The mask
  // keeps the other bits, among them the flag that a global table follows.
  gif.at(10) = static_cast<std::uint8_t>((gif.at(10) & 0xF8) | 0);
  // The table starts at byte 13, after a 6-byte signature and 7 bytes of screen descriptor, with 3
  // bytes a colour. The first two colours stay and the 6 bytes of the last two go, so the next
  // block starts where the shorter table ends.
  gif.erase(gif.begin() + 13 + 6, gif.begin() + 13 + 12);
  return gif;
}

Bytes WithScreenSize(Bytes gif, std::uint16_t w, std::uint16_t h) {
  // Both sizes are stored low byte first: 60000 is 0xEA60, written as 0x60, 0xEA.
  gif.at(6) = static_cast<std::uint8_t>(w), gif.at(7) = static_cast<std::uint8_t>(w >> 8);
  gif.at(8) = static_cast<std::uint8_t>(h), gif.at(9) = static_cast<std::uint8_t>(h >> 8);
  return gif;
}

// The first byte of the frame's compressed data: after its image
// descriptor (10 bytes from ',') and the LZW code size.
std::size_t ImageData(const Bytes& gif) { return FindBytes(gif, ",") + 10 + 1; }

struct BrokenCase {
  const char* name;
  // Gets the intact file and returns a damaged copy, so the cases can't affect one another.
  std::function<Bytes(const Bytes&)> damage;
  // A part of the message that must appear, not the whole of it.
  std::string error;
};

const BrokenCase kBrokenCases[] = {
    {"cut in the pixels", [](const Bytes& b) { return CutTo(b, ImageData(b) + 8); },
     "GIF data is cut short"},
    {"cut in the header", [](const Bytes& b) { return CutTo(b, 11); }, "GIF data is cut short"},
    {"cut before the frame", [](const Bytes& b) { return CutTo(b, FindBytes(b, ",")); },
     "GIF data is cut short"},
    {"index past the palette", WithTwoColourPalette,
     "GIF data is corrupt (a pixel's palette index is out of range)"},
    {"code past the LZW table",
     [](const Bytes& b) {
       Bytes out = b;
       // Starts one byte in, to leave the data sub-block's length intact. Codes for four colours
       // begin 3 bits wide, so set bits read as 7, beyond the clear code 4 and the end code 5.
       for (std::size_t i = ImageData(b) + 1; i < ImageData(b) + 12; ++i) out.at(i) = 0xFF;
       return out;
     },
     "GIF data is corrupt"},
    {"no colour table",
     [](const Bytes& b) {
       Bytes out = b;
       // Clears the top bit, which says that a global table follows. Its 12 bytes must go as well,
       // or giflib would take the colours for records.
       out.at(10) &= 0x7F;
       out.erase(out.begin() + 13, out.begin() + 13 + 12);
       return out;
     },
     "GIF picture has no colour table"},
    {"screen past the bound", [](const Bytes& b) { return WithScreenSize(b, 60000, 60000); },
     "picture too large: 60000 x 60000"},
};

class GifBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(GifBroken, IsRefusedWithItsCause) {
  // Large enough that the compressed data outlasts the bytes the cases cut at or overwrite. A side
  // of 44 would put the byte for ',' in the header, and ImageData would stop there instead of at
  // the image descriptor.
  const Bytes good = EncodeGif(Screen(40, 30, {Frame(40, 30)}));
  const Decoded d = DecodeAll(GetParam().damage(good));
  // Searches rather than compares, since giflib's own text can follow the words expected.
  EXPECT_NE(d.error.find(GetParam().error), std::string::npos) << "[" << d.error << "]";
}

INSTANTIATE_TEST_SUITE_P(Cases, GifBroken, testing::ValuesIn(kBrokenCases), CaseName());

}  // namespace
}  // namespace tessark
