// JPEG pictures made by libjpeg-turbo's encoder, read back through the
// adapter: every sampling, progressive, grey and CMYK, and broken files.
#include "input/jpeg_rows.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/codec_test_support.h"

namespace tessark {
namespace {

// A busy picture, so that sampling and the DCT matter.
Samples Busy() {
  return [](std::uint32_t x, std::uint32_t y) {
    return S(static_cast<std::uint16_t>((x * 37 + y * 11) % 256),
             static_cast<std::uint16_t>((x * x + y * 5) % 256),
             static_cast<std::uint16_t>((x ^ y) * 9 % 256));
  };
}

JpegRecipe Recipe(std::uint32_t w, std::uint32_t h, int channels, int luma_h, int luma_v,
                  bool progressive) {
  JpegRecipe r;
  r.width = w;
  r.height = h;
  r.channels = channels;
  r.luma_h = luma_h;
  r.luma_v = luma_v;
  r.progressive = progressive;
  r.quality = 85;
  r.samples = Busy();
  return r;
}

struct ReferenceCase {
  const char* name;
  JpegRecipe recipe;
};

const ReferenceCase kReferenceCases[] = {
    {"baseline 4 2 0", Recipe(33, 17, 3, 2, 2, false)},
    {"baseline 4 2 2", Recipe(33, 17, 3, 2, 1, false)},
    {"baseline 4 4 4", Recipe(33, 17, 3, 1, 1, false)},
    {"baseline 4 1 1", Recipe(33, 17, 3, 4, 1, false)},
    {"progressive 4 2 0", Recipe(33, 17, 3, 2, 2, true)},
    {"progressive 4 4 4", Recipe(20, 20, 3, 1, 1, true)},
    {"grey baseline", Recipe(19, 7, 1, 1, 1, false)},
    {"grey progressive", Recipe(19, 7, 1, 1, 1, true)},
    {"1 x 1", Recipe(1, 1, 3, 2, 2, false)},
};

class JpegReference : public testing::TestWithParam<ReferenceCase> {};

// The pixels are exactly what libjpeg-turbo's defaults give (djpeg's): the
// same text on every machine.
TEST_P(JpegReference, PixelsAreLibjpegDefaults) {
  const Bytes jpeg = EncodeJpeg(GetParam().recipe);
  const Decoded d = DecodeAll(jpeg);
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.width, static_cast<std::int32_t>(GetParam().recipe.width));
  EXPECT_EQ(d.height, static_cast<std::int32_t>(GetParam().recipe.height));
  EXPECT_EQ(d.pixels, DecodeJpegReference(jpeg));
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegReference, testing::ValuesIn(kReferenceCases), CaseName());

// Pure red, stored as inks: none of cyan and black, all of magenta and yellow.
JpegRecipe RedInks(bool ycck, bool adobe) {
  JpegRecipe r;
  r.channels = 4;
  r.ycck = ycck;
  r.adobe_marker = adobe;
  // Adobe's files hold each ink inverted (255 is none).
  r.samples = [adobe](std::uint32_t, std::uint32_t) {
    return adobe ? S(255, 0, 0, 255) : S(0, 255, 255, 0);
  };
  return r;
}

TEST(JpegRows, CmykInksBecomeTheirColour) {
  for (const auto& [ycck, adobe] :
       {std::pair{false, true}, std::pair{true, true}, std::pair{false, false}}) {
    SCOPED_TRACE(testing::Message() << "YCCK " << ycck << ", Adobe " << adobe);
    const Decoded d = DecodeAll(EncodeJpeg(RedInks(ycck, adobe)));
    ASSERT_EQ(d.error, "");
    for (const RgbColor& c : d.pixels) {
      ASSERT_GE(c.red, 250);
      ASSERT_LE(c.green, 5);
      ASSERT_LE(c.blue, 5);
    }
  }
}

TEST(JpegRows, ExifOrientationIsReportedAndApplied) {
  JpegRecipe r = Recipe(24, 8, 3, 2, 2, false);
  r.exif = ExifWithOrientation(6, true);
  const Bytes jpeg = EncodeJpeg(r);
  const SpanSource source(jpeg);
  EXPECT_EQ(OpenJpegRows(source, {}).orientation, 6);
  const Decoded turned = DecodeAll(jpeg);
  EXPECT_EQ(turned.width, 8);
  EXPECT_EQ(turned.height, 24);
  DecodeOptions stored;
  stored.orient = false;
  EXPECT_EQ(DecodeAll(jpeg, stored).width, 24);
}

TEST(JpegRows, RowsReadOutOfOrderAreTheSame) {
  const Bytes jpeg = EncodeJpeg(Recipe(9, 20, 3, 2, 2, false));
  const std::vector<RgbColor> all = DecodeJpegReference(jpeg);
  const SpanSource source(jpeg);
  const DecodedRows rows = OpenJpegRows(source, {});
  std::vector<RgbColor> row(9);
  for (const std::int32_t y : {15, 2, 19, 0}) {
    rows.rows->ReadRow(y, row.data());
    EXPECT_EQ(row, std::vector<RgbColor>(all.begin() + y * 9, all.begin() + y * 9 + 9)) << y;
  }
}

// Told the size it is to be scaled to, the adapter decodes at the
// reduction DecodeReduction gives for it (libjpeg-turbo's own pixels at
// that scale), told the size as shown: a turned picture's sides swapped.
TEST(JpegRows, ShrinksWhileDecodingAsTheScaledSizeAllows) {
  struct Case {
    int orientation;
    PictureSize scaled;  // as shown
    unsigned reduction;
    std::int32_t width, height;  // decoded, stored axes
  };
  const Case cases[] = {
      {1, {2, 1}, 8, 17, 9},   // each side rounded up, and 8 decoded pixels a cell still
      {1, {4, 2}, 4, 33, 18},  // 1/8 would leave 4 across a cell
      {1, {8, 4}, 2, 65, 35}, {1, {9, 4}, 1, 130, 70},  // 65 across would be 7.2 a cell
      {6, {2, 4}, 4, 33, 18},  // turned: shown 70 x 130, so its cells are 35 x 32 stored
      {6, {4, 2}, 2, 65, 35},  // the upright's size, turned: 18 rows would be 4.5 a cell
  };
  JpegRecipe recipe = Recipe(130, 70, 3, 2, 2, false);
  for (const Case& c : cases) {
    recipe.exif = c.orientation == 1 ? Bytes{} : ExifWithOrientation(c.orientation, true);
    const Bytes jpeg = EncodeJpeg(recipe);
    const SpanSource source(jpeg);
    PictureSize told{};
    DecodeOptions options;
    options.scaled_size = [&](PictureSize shown) {
      told = shown;
      return c.scaled;
    };
    const DecodedRows rows = OpenJpegRows(source, options);
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " to " << c.scaled.width
                                    << " x " << c.scaled.height);
    EXPECT_EQ(told, c.orientation == 6 ? (PictureSize{70, 130}) : (PictureSize{130, 70}));
    ASSERT_EQ(rows.rows->width(), c.width);
    ASSERT_EQ(rows.rows->height(), c.height);
    EXPECT_EQ(AllPixels(*rows.rows), DecodeJpegReference(jpeg, c.reduction));
  }
}

// The frame header's height and width, big-endian after its marker.
Bytes WithJpegSize(Bytes jpeg, std::uint16_t width, std::uint16_t height, char marker) {
  const std::size_t sof = FindBytes(jpeg, std::string("\xFF") + marker);
  jpeg.at(sof + 5) = static_cast<std::uint8_t>(height >> 8);
  jpeg.at(sof + 6) = static_cast<std::uint8_t>(height);
  jpeg.at(sof + 7) = static_cast<std::uint8_t>(width >> 8);
  jpeg.at(sof + 8) = static_cast<std::uint8_t>(width);
  return jpeg;
}

// The start of the scan data: just past the first SOS segment.
std::size_t ScanStart(const Bytes& jpeg) {
  const std::size_t sos = FindBytes(jpeg, "\xFF\xDA");
  return sos + 2 + (std::size_t{jpeg.at(sos + 2)} << 8 | jpeg.at(sos + 3));
}

struct BrokenCase {
  const char* name;
  bool progressive;
  std::function<Bytes(const Bytes&)> damage;
  std::string error;
};

const BrokenCase kBrokenCases[] = {
    {"cut in the scan", false, [](const Bytes& b) { return CutTo(b, ScanStart(b) + 100); },
     "JPEG data is cut short"},
    {"cut in a later scan", true, [](const Bytes& b) { return CutTo(b, b.size() - 300); },
     "JPEG data is cut short"},
    {"no end marker", false, [](const Bytes& b) { return CutTo(b, b.size() - 2); },
     "JPEG data is cut short"},
    {"cut in the header", false, [](const Bytes& b) { return CutTo(b, 30); },
     "JPEG data is cut short"},
    {"bad Huffman data", false,
     [](const Bytes& b) {
       Bytes out = b;
       for (std::size_t i = ScanStart(b) + 20; i < ScanStart(b) + 60; ++i) out[i] = 0xFF, ++i;
       return out;
     },
     "JPEG data is corrupt"},
    {"taller than its data", false,
     [](const Bytes& b) { return WithJpegSize(b, 64, 1000, '\xC0'); }, "JPEG data is"},
    {"size past the bound", false,
     [](const Bytes& b) { return WithJpegSize(b, 60000, 60000, '\xC0'); },
     "picture too large: 60000 x 60000"},
    {"no height", false, [](const Bytes& b) { return WithJpegSize(b, 64, 0, '\xC0'); },
     "JPEG data is corrupt"},
};

class JpegBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(JpegBroken, IsRefusedWithItsCause) {
  const Bytes good = EncodeJpeg(Recipe(64, 48, 3, 2, 2, GetParam().progressive));
  const Decoded d = DecodeAll(GetParam().damage(good));
  EXPECT_NE(d.error.find(GetParam().error), std::string::npos) << "[" << d.error << "]";
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegBroken, testing::ValuesIn(kBrokenCases), CaseName());

}  // namespace
}  // namespace tessark
