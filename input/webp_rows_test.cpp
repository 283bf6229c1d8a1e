// WebP pictures made by libwebp's encoders, read back through the adapter:
// lossless, lossy, alpha, animations, EXIF orientation and broken files.
#include "input/webp_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "testing/codec_test_support.h"

namespace tessark {
namespace {

// Opaque colours, with a fully transparent pixel wherever x == y.
Samples Pattern() {
  return [](std::uint32_t x, std::uint32_t y) {
    return S(static_cast<std::uint16_t>(x * 50), static_cast<std::uint16_t>(y * 60), 9,
             x == y ? 0 : 255);
  };
}

std::vector<RgbColor> PatternPixels(std::uint32_t w, std::uint32_t h, RgbColor background) {
  std::vector<RgbColor> out;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      out.push_back(x == y ? background
                           : RgbColor{static_cast<std::uint8_t>(x * 50),
                                      static_cast<std::uint8_t>(y * 60), 9});
    }
  }
  return out;
}

// Opaque noise, which compresses to about a byte a pixel or more.
Samples Noise() {
  return [](std::uint32_t x, std::uint32_t y) {
    const std::uint32_t v = (x * 2654435761U) ^ (y * 2246822519U);
    return S(static_cast<std::uint16_t>(v >> 24), static_cast<std::uint16_t>(v >> 16 & 255),
             static_cast<std::uint16_t>(v >> 8 & 255), 255);
  };
}

WebpRecipe Recipe(std::uint32_t w, std::uint32_t h) {
  WebpRecipe r;
  r.width = w;
  r.height = h;
  r.samples = Pattern();
  return r;
}

TEST(WebpRows, LosslessPicturesWithAlphaAreExact) {
  for (const RgbColor background : {kWhite, kBlack}) {
    DecodeOptions options;
    options.background = background;
    const Decoded d = DecodeAll(EncodeWebp(Recipe(5, 3)), options);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.width, 5);
    EXPECT_EQ(d.pixels, PatternPixels(5, 3, background));
  }
}

TEST(WebpRows, LossyPicturesKeepTheirColourAndAlpha) {
  WebpRecipe r;
  r.width = 16;
  r.height = 16;
  r.lossless = false;
  r.samples = [](std::uint32_t x, std::uint32_t) {
    return x < 8 ? S(0, 0, 200, 255) : S(0, 0, 0, 0);
  };
  const Decoded d = DecodeAll(EncodeWebp(r));
  ASSERT_EQ(d.error, "");
  for (std::size_t i = 0; i < d.pixels.size(); ++i) {
    const RgbColor c = d.pixels[i];
    if (i % 16 < 6) {
      EXPECT_LE(c.red, 12) << i;
      EXPECT_NEAR(c.blue, 200, 12) << i;
    } else if (i % 16 >= 8) {
      EXPECT_EQ(c, kWhite) << i;
    }
  }
}

// Told the size it is to be scaled to, the adapter has libwebp shrink a
// still picture while it decodes, by DecodeReduction's rule (libwebp's own
// pixels at that size), told the size as shown: a turned picture's sides
// swapped. An animation is decoded whole.
TEST(WebpRows, ShrinksStillPicturesWhileDecodingAsTheScaledSizeAllows) {
  struct Case {
    int orientation;
    PictureSize scaled;          // as shown
    std::int32_t width, height;  // decoded, stored axes
  };
  const Case cases[] = {
      {1, {2, 1}, 17, 9},    // 1/8, each side rounded up
      {1, {4, 2}, 33, 18},   // 1/4
      {1, {9, 4}, 130, 70},  // whole: 65 across would be 7.2 a cell
      {6, {2, 4}, 33, 18},   // turned: shown 70 x 130, its cells 35 x 32 stored
  };
  WebpRecipe recipe;
  recipe.width = 130;
  recipe.height = 70;
  recipe.lossless = false;
  recipe.samples = [](std::uint32_t x, std::uint32_t y) {
    return S(static_cast<std::uint16_t>(x * 37 % 256), static_cast<std::uint16_t>(y * 11 % 256),
             static_cast<std::uint16_t>((x ^ y) * 5 % 256), 255);
  };
  for (const Case& c : cases) {
    recipe.exif = c.orientation == 1 ? Bytes{} : ExifWithOrientation(c.orientation, true);
    const Bytes webp = EncodeWebp(recipe);
    const SpanSource source(webp);
    PictureSize told{};
    DecodeOptions options;
    options.scaled_size = [&](PictureSize shown) {
      told = shown;
      return c.scaled;
    };
    const DecodedRows rows = OpenWebpRows(source, options);
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " to " << c.scaled.width
                                    << " x " << c.scaled.height);
    EXPECT_EQ(told, c.orientation == 6 ? (PictureSize{70, 130}) : (PictureSize{130, 70}));
    ASSERT_EQ(rows.rows->width(), c.width);
    ASSERT_EQ(rows.rows->height(), c.height);
    EXPECT_EQ(AllPixels(*rows.rows), DecodeWebpReference(webp, c.width, c.height));
  }

  WebpRecipe animation = Recipe(130, 70);
  animation.second_frame = [](std::uint32_t, std::uint32_t) { return S(1, 2, 3, 255); };
  const Bytes webp = EncodeWebp(animation);
  const SpanSource source(webp);
  DecodeOptions options;
  options.scaled_size = [](PictureSize) { return PictureSize{2, 1}; };
  EXPECT_EQ(OpenWebpRows(source, options).rows->width(), 130);
}

TEST(WebpRows, AnAnimationShowsItsFirstFrame) {
  WebpRecipe r = Recipe(4, 4);
  r.second_frame = [](std::uint32_t, std::uint32_t) { return S(1, 2, 3, 255); };
  const Decoded d = DecodeAll(EncodeWebp(r));
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.pixels, PatternPixels(4, 4, kWhite));
}

TEST(WebpRows, ExifOrientationIsApplied) {
  WebpRecipe r = Recipe(3, 2);
  r.exif = ExifWithOrientation(3);
  const Bytes webp = EncodeWebp(r);
  const SpanSource source(webp);
  EXPECT_EQ(OpenWebpRows(source, {}).orientation, 3);
  std::vector<RgbColor> turned = PatternPixels(3, 2, kWhite);
  std::reverse(turned.begin(), turned.end());
  EXPECT_EQ(DecodeAll(webp).pixels, turned);
}

// Reads as SpanSource does, noting the most bytes read at once and how far
// into the file any read reached.
class WatchedSource final : public ByteSource {
 public:
  explicit WatchedSource(const Bytes& bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override {
    const std::size_t n = SpanSource(bytes_).ReadAt(offset, out, count);
    largest_read = std::max(largest_read, n);
    reached = std::max<std::uint64_t>(reached, offset + n);
    return n;
  }
  mutable std::size_t largest_read = 0;
  mutable std::uint64_t reached = 0;

 private:
  const Bytes& bytes_;
};

// A still picture of several times 64 KiB is fed to libwebp 64 KiB at a
// time as its rows are asked for: its first row comes before the end of
// the file is read, and its rows are libwebp's, whole or shrunk while
// decoding.
TEST(WebpRows, StillPicturesAreDecodedAPieceAtATimeAsTheirRowsAreAsked) {
  struct Case {
    bool lossless;
    PictureSize scaled;  // as shown; the size itself for the whole picture
    std::int32_t width, height;
  };
  const Case cases[] = {
      {false, {640, 480}, 640, 480},
      {false, {20, 15}, 160, 120},  // 1/4
      {true, {640, 480}, 640, 480},
  };
  for (const Case& c : cases) {
    WebpRecipe recipe;
    recipe.width = 640;
    recipe.height = 480;
    recipe.lossless = c.lossless;
    recipe.samples = Noise();
    const Bytes webp = EncodeWebp(recipe);
    SCOPED_TRACE(testing::Message() << (c.lossless ? "lossless" : "lossy") << " to "
                                    << c.scaled.width << " of " << webp.size() << " bytes");
    ASSERT_GT(webp.size(), 3U * 64 * 1024);
    const WatchedSource source(webp);
    DecodeOptions options;
    options.scaled_size = [&](PictureSize) { return c.scaled; };
    const DecodedRows rows = OpenWebpRows(source, options);
    ASSERT_EQ(rows.rows->width(), c.width);
    ASSERT_EQ(rows.rows->height(), c.height);
    std::vector<RgbColor> first(static_cast<std::size_t>(c.width));
    rows.rows->ReadRow(0, first.data());
    EXPECT_LT(source.reached, webp.size());
    const std::vector<RgbColor> all = AllPixels(*rows.rows);
    EXPECT_EQ(all, DecodeWebpReference(webp, c.width, c.height));
    EXPECT_LE(source.largest_read, 64U * 1024);
  }
}

struct BrokenCase {
  const char* name;
  std::function<Bytes(const Bytes&)> damage;
  std::string error;
};

// The canvas size of an extended file, each side less one in 24 bits.
Bytes WithCanvas(Bytes webp, std::uint32_t w, std::uint32_t h) {
  const std::size_t vp8x = FindBytes(webp, "VP8X");
  for (int i = 0; i < 3; ++i) {
    webp.at(vp8x + 12 + static_cast<std::size_t>(i)) =
        static_cast<std::uint8_t>((w - 1) >> (8 * i));
    webp.at(vp8x + 15 + static_cast<std::size_t>(i)) =
        static_cast<std::uint8_t>((h - 1) >> (8 * i));
  }
  return webp;
}

const BrokenCase kBrokenCases[] = {
    {"cut in the pixels", [](const Bytes& b) { return CutTo(b, b.size() / 2); },
     "WebP data is cut short"},
    {"cut in the header", [](const Bytes& b) { return CutTo(b, 14); }, "WebP data is cut short"},
    {"bad bitstream",
     [](const Bytes& b) {
       Bytes out = b;
       for (std::size_t i = FindBytes(b, "VP8L") + 8; i < b.size() - 40; ++i) out[i] ^= 0x5A;
       return out;
     },
     "WebP data is corrupt"},
    {"canvas past the bound", [](const Bytes& b) { return WithCanvas(b, 1 << 24, 1 << 24); },
     "picture too large: 16777216 x 16777216"},
};

class WebpBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(WebpBroken, IsRefusedWithItsCause) {
  WebpRecipe r = Recipe(64, 48);
  r.exif = ExifWithOrientation(1);  // an extended file, with a canvas size
  const Decoded d = DecodeAll(GetParam().damage(EncodeWebp(r)));
  EXPECT_NE(d.error.find(GetParam().error), std::string::npos) << "[" << d.error << "]";
}

INSTANTIATE_TEST_SUITE_P(Cases, WebpBroken, testing::ValuesIn(kBrokenCases), CaseName());

// Damage that libwebp's incremental decoder and its whole-file decoder name
// apart, named as the whole-file decoder names it: the incremental decoder
// calls a first partition (the macroblocks' modes) that ends before its
// modes do corrupt, where decoded whole it is cut short. A bitstream cut short inside
// chunks whose sizes were made to agree with the cut is cut short when it
// is lossy and corrupt when it is lossless, either way.
TEST(WebpRows, DamageIsNamedAsTheWholeFileDecoderNamesIt) {
  struct Case {
    const char* name;
    bool lossless;
    bool cut;  // else the first partition's size cut to a quarter
    const char* error;
  };
  const Case cases[] = {
      {"first partition cut short", false, false, "WebP data is cut short"},
      {"lossy, cut inside its chunk", false, true, "WebP data is cut short"},
      {"lossless, cut inside its chunk", true, true, "WebP data is corrupt (bad bitstream)"},
  };
  for (const Case& c : cases) {
    WebpRecipe recipe;
    recipe.width = 200;
    recipe.height = 200;
    recipe.lossless = c.lossless;
    recipe.samples = Noise();
    Bytes webp = EncodeWebp(recipe);
    ASSERT_EQ(FindBytes(webp, c.lossless ? "VP8L" : "VP8 "), 12U);  // the one chunk
    if (c.cut) {
      webp.resize(webp.size() * 2 / 3);
      const auto put32 = [&](std::size_t at, std::size_t v) {
        for (std::size_t i = 0; i < 4; ++i) {
          webp.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
        }
      };
      put32(4, webp.size() - 8);    // the RIFF chunk's size
      put32(16, webp.size() - 20);  // the bitstream chunk's
    } else {
      // The frame tag's top 19 bits.
      const std::uint32_t tag = std::uint32_t{webp.at(20)} | std::uint32_t{webp.at(21)} << 8 |
                                std::uint32_t{webp.at(22)} << 16;
      const std::uint32_t cut = (tag >> 5) / 4 << 5 | (tag & 31);
      for (std::size_t i = 0; i < 3; ++i)
        webp.at(20 + i) = static_cast<std::uint8_t>(cut >> (8 * i));
    }
    EXPECT_EQ(DecodeAll(webp).error, c.error) << c.name;
  }
}

}  // namespace
}  // namespace tessark
