// The EXIF chunk of hand-made chunk layouts: found where libwebp's demuxer
// finds it (each expectation below is what the demuxer gave for the same
// bytes), none where it refuses the layout.
#include "input/webp_exif.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessark {
namespace {

// Assembles WebP files as strings and checks which EXIF payload FindWebpExif returns for each.
// Chunk and Vp8x make the parts, File wraps them in the RIFF header, and the table pairs each
// layout with the expected payload. The constants used in the table must stay above it, since they
// are initialized in order of definition.
std::string Le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

// A chunk, its payload padded to an even size.
std::string Chunk(const std::string& fourcc, const std::string& payload) {
  // The size field holds the length without the pad byte: a payload of "a" is stored as size 1 but
  // the chunk takes 10 bytes.
  std::string c = fourcc + Le32(static_cast<std::uint32_t>(payload.size())) + payload;
  if (payload.size() % 2 != 0) c += '\0';
  return c;
}

// A VP8X chunk of a 4 x 4 canvas with these flags.
std::string Vp8x(std::uint8_t flags) {
  // The payload is 10 bytes: flags, 3 reserved, then width and height in 3 bytes each, stored less
  // one, so 3 means 4. The explicit 6 is needed because the literal contains zeros and would
  // otherwise end at the first.
  return Chunk("VP8X", std::string(1, static_cast<char>(flags)) + std::string(3, '\0') +
                           std::string("\x03\0\0\x03\0\0", 6));
}

std::string File(const std::string& chunks) {
  // The RIFF size counts "WEBP" and the chunks but not its own 8-byte header, so the file is 8
  // bytes longer than the field says.
  return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WEBP" + chunks;
}

constexpr std::uint8_t kExif = 0x08;
constexpr std::uint8_t kAlpha = 0x10;
// libwebp's encoding of a 4 x 4 picture of one colour, lossy and lossless:
// the demuxer reads the size in a picture's bitstream.
const std::string kImage = Chunk(
    "VP8 ", std::string("\x70\x01\x00\x9d\x01\x2a\x04\x00\x04\x00\x02\xc0\x4c\x25\xa0\x02\x74"
                        "\x01\x40\x00\x00\xfe\xbb\xb7\xf4\x2b\xd6\x5f\x7d\x1d\x98\x00\x00\x00",
                        34));
const std::string kLossless =
    Chunk("VP8L", std::string("\x2f\x03\xc0\x00\x00\x07\x50\xc0\x02\x16\xa8\xff\x81\x88\xe8\x7f"
                              "\x00\x00",
                              18));
// Seven bytes, so a pad byte follows; the payload found must have 7 bytes, not 8.
const std::string kExifChunk = Chunk("EXIF", "II*exif");

struct Case {
  const char* name;
  std::string file;
  std::string exif;  // empty: none found
};

// The refused layouts mostly change one thing in a good file. "junk" lies inside the RIFF size,
// where 4 bytes are too few for a chunk header. The oversized EXIF chunk claims 100 bytes and has
// 7. The cut file keeps 50 of the 88 bytes its header declares.
const Case kCases[] = {
    {"after the picture", File(Vp8x(kExif) + kImage + kExifChunk), "II*exif"},
    {"before the picture", File(Vp8x(kExif) + kExifChunk + kImage), "II*exif"},
    {"of a lossless picture", File(Vp8x(kExif) + kLossless + kExifChunk), "II*exif"},
    {"with an alpha chunk", File(Vp8x(kExif | kAlpha) + Chunk("ALPH", "a") + kImage + kExifChunk),
     "II*exif"},
    {"the first of two",
     File(Vp8x(kExif) + kImage + Chunk("EXIF", "first") + Chunk("EXIF", "second")), "first"},
    {"among unknown chunks",
     File(Vp8x(kExif) + Chunk("ICCP", "icc") + kImage + Chunk("ZZZZ", "") + kExifChunk +
          Chunk("XMP ", "x")),
     "II*exif"},
    {"after an ANIM chunk after the picture",
     File(Vp8x(kExif) + kImage + Chunk("ANIM", "123456") + kExifChunk), "II*exif"},
    {"without the header's flag", File(Vp8x(0) + kImage + kExifChunk), ""},
    {"with the animation flag", File(Vp8x(kExif | 0x02) + kImage + kExifChunk), ""},
    {"with an unknown flag", File(Vp8x(kExif | 0x01) + kImage + kExifChunk), ""},
    {"in a simple file", File(kImage + kExifChunk), ""},
    {"without a picture", File(Vp8x(kExif) + kExifChunk), ""},
    {"with two pictures", File(Vp8x(kExif) + kImage + kExifChunk + kImage), ""},
    {"with an alpha chunk apart from its picture",
     File(Vp8x(kExif | kAlpha) + Chunk("ALPH", "a") + kExifChunk + kImage), ""},
    {"with an alpha chunk after its picture",
     File(Vp8x(kExif | kAlpha) + kImage + Chunk("ALPH", "a") + kExifChunk), ""},
    {"with alpha before a lossless picture",
     File(Vp8x(kExif | kAlpha) + Chunk("ALPH", "a") + kLossless + kExifChunk), ""},
    {"with an ANIM chunk before the picture",
     File(Vp8x(kExif) + Chunk("ANIM", "123456") + kImage + kExifChunk), ""},
    {"with a short ANIM chunk", File(Vp8x(kExif) + kImage + Chunk("ANIM", "1234") + kExifChunk),
     ""},
    {"with an ANMF chunk", File(Vp8x(kExif) + kImage + Chunk("ANMF", "frame") + kExifChunk), ""},
    {"with a second VP8X chunk", File(Vp8x(kExif) + kImage + Vp8x(kExif) + kExifChunk), ""},
    {"with bytes past the last chunk", File(Vp8x(kExif) + kImage + kExifChunk + "junk"), ""},
    {"in a chunk past the RIFF chunk's end",
     File(Vp8x(kExif) + kImage + "EXIF" + Le32(100) + "II*exif"), ""},
    {"in a file shorter than its RIFF chunk", File(Vp8x(kExif) + kImage + kExifChunk).substr(0, 50),
     ""},
};

class WebpExif : public testing::TestWithParam<Case> {};

TEST_P(WebpExif, IsFoundWhereTheDemuxerFindsIt) {
  const std::string& file = GetParam().file;
  const SpanSource source(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
  const DecodeBuffer exif = FindWebpExif(source);
  // Built from pointer and length, so zero bytes would not end the comparison early; an empty
  // buffer becomes the empty string that stands for none found.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(exif.data()), exif.size()), GetParam().exif);
}

std::string Named(const testing::TestParamInfo<Case>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    // GoogleTest takes only letters, digits and underscores in these names, and they must be
    // unique, so two cases must not differ in punctuation alone. The cast matters because isalnum
    // is undefined for negative values.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, WebpExif, testing::ValuesIn(kCases), Named);

}  // namespace
}  // namespace tessark
