// The format is told by the first bytes alone.
#include "input/picture_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessark {
namespace {

using namespace std::string_literals;

// Copies the characters as unsigned bytes into a local, so that the buffer outlives the source
// made over it for the call.
PictureFormat Sniff(const std::string& bytes) {
  const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  return SniffPictureFormat(SpanSource(data));
}

TEST(PictureFormat, EachSignatureNamesItsFormat) {
  // The s suffix keeps signatures with zero bytes whole: a plain literal converts to std::string
  // only up to its first NUL, so the little-endian TIFF entry would shrink to three bytes. The
  // entries without the suffix hold no zero byte.
  const struct {
    std::string bytes;
    PictureFormat format;
  } cases[] = {
      {"BM\x36\0\0\0"s, PictureFormat::kBmp},
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, PictureFormat::kPng},
      {"\xFF\xD8\xFF\xE0", PictureFormat::kJpeg},
      {"GIF87a..", PictureFormat::kGif},
      {"GIF89a..", PictureFormat::kGif},
      {"RIFF\x10\0\0\0WEBPVP8L"s, PictureFormat::kWebp},
      {"II*\0\x08\0\0\0"s, PictureFormat::kTiff},
      {"MM\0*\0\0\0\x08"s, PictureFormat::kTiff},
      {"II+\0\x08\0\0\0"s, PictureFormat::kTiff},
      // Near misses.
      {"RIFF\x10\0\0\0WAVEfmt "s, PictureFormat::kUnknown},
      {"GIF88a..", PictureFormat::kUnknown},
      {"\x89PNG\r\n", PictureFormat::kUnknown},
      {"\xFF\xD8", PictureFormat::kUnknown},
      {"hello, world\n", PictureFormat::kUnknown},
      {"", PictureFormat::kUnknown},
  };
  for (const auto& c : cases) {
    // The bytes are printed on failure, since nothing else tells which entry of the loop failed.
    EXPECT_EQ(Sniff(c.bytes), c.format) << c.bytes;
  }
}

TEST(PictureFormat, Names) {
  EXPECT_STREQ(PictureFormatName(PictureFormat::kWebp), "WebP");
  EXPECT_STREQ(PictureFormatName(PictureFormat::kJpeg), "JPEG");
  EXPECT_STREQ(PictureFormatName(PictureFormat::kUnknown), "unknown");
}

}  // namespace
}  // namespace tessark
