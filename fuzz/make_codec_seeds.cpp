// Writes a seed corpus for the format adapters' fuzz targets: small files
// of each format's main kinds, made through the libraries' encoders, and a
// few EXIF blocks. Every target gets every seed; those of other formats are
// refused at once.
// Usage: make_codec_seeds <directory>
#include <cstdio>
#include <fstream>
#include <string>

#include "testing/codec_fixtures.h"

namespace {

using namespace tessark;

// Gives samples computed from x and y alone, so the noise is the same in every run. The products
// wrap at 32 bits, and + 3 keeps v from being zero at the first pixel: there it is 3 * 40503 =
// 121509, which gives 55973, 1 and 474. The fourth sample is 0 in every third column and full in
// the others.
Samples Noise() {
  return [](std::uint32_t x, std::uint32_t y) {
    const std::uint32_t v = x * 2654435761U ^ (y + 3) * 40503U;
    return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(v & 0xFFFF),
                                        static_cast<std::uint16_t>(v >> 16),
                                        static_cast<std::uint16_t>(v >> 8 & 0xFFFF),
                                        static_cast<std::uint16_t>(x % 3 == 0 ? 0 : 0xFFFF)};
  };
}

// Noise narrowed to what a depth of `bits` holds.
Samples NoiseBits(int bits) {
  return [bits](std::uint32_t x, std::uint32_t y) {
    auto s = Noise()(x, y);
    // Keeps the high bits, so that full stays full: 0xFFFF becomes 255 at 8 bits and 3 at 2 bits.
    // More than 16 bits would make the shift negative.
    for (auto& v : s) v = static_cast<std::uint16_t>(v >> (16 - bits));
    return s;
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_codec_seeds <directory>\n");
    return 2;
  }
  const std::string dir = argv[1];
  int count = 0;
  // Writes one seed and counts it. The stream is a temporary, so the file is closed at the end of
  // the statement; the directory has to exist beforehand, as a stream does not create it.
  auto save = [&](const std::string& name, const Bytes& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ++count;
  };
  for (const int type : {0, 2, 3, 4, 6}) {
    for (const int depth : {1, 2, 4, 8, 16}) {
      // PNG allows 16 bits for every type but palette, and fewer than 8 only for grey and palette.
      // That leaves 15 pairs, so 30 files with and without interlacing.
      if ((type == 3 && depth == 16) || ((type == 2 || type == 4 || type == 6) && depth < 8))
        continue;
      for (const bool interlaced : {false, true}) {
        PngRecipe r;
        r.width = 7;
        r.height = 5;
        r.bit_depth = depth;
        r.color_type = type;
        r.interlaced = interlaced;
        // The palette has two entries, so indices are kept to one bit at every depth.
        r.samples = NoiseBits(type == 3 ? 1 : depth);
        if (type == 3) r.palette = {{1, 2, 3}, {200, 100, 50}}, r.palette_alpha = {0};
        if (interlaced) r.exif = ExifWithOrientation(6);
        save("png-" + std::to_string(type) + "-" + std::to_string(depth) + (interlaced ? "i" : ""),
             EncodePng(r));
      }
    }
  }
  for (const int channels : {1, 3, 4}) {
    for (const bool progressive : {false, true}) {
      JpegRecipe r;
      r.width = 19;
      r.height = 11;
      r.channels = channels;
      r.progressive = progressive;
      r.quality = 75;
      r.samples = NoiseBits(8);
      if (progressive) r.exif = ExifWithOrientation(8, true);
      save("jpeg-" + std::to_string(channels) + (progressive ? "p" : ""), EncodeJpeg(r));
    }
  }
  for (const bool interlaced : {false, true}) {
    GifRecipe r;
    r.width = 9;
    r.height = 9;
    r.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    GifFrame f;
    f.left = 1;
    f.top = 2;
    f.width = 7;
    f.height = 6;
    f.interlaced = interlaced;
    // The two-bit samples range over the four palette entries, this transparent one among them.
    f.transparent = 2;
    f.samples = NoiseBits(2);
    r.frames = {f, f};
    save(std::string("gif") + (interlaced ? "-i" : ""), EncodeGif(r));
  }
  for (const bool lossless : {false, true}) {
    WebpRecipe r;
    r.width = 13;
    r.height = 6;
    r.lossless = lossless;
    r.samples = NoiseBits(8);
    r.exif = ExifWithOrientation(3);
    save(std::string("webp-") + (lossless ? "lossless" : "lossy"), EncodeWebp(r));
  }
  {
    WebpRecipe r;
    r.samples = NoiseBits(8);
    r.second_frame = NoiseBits(8);
    save("webp-animated", EncodeWebp(r));
  }
  for (const int compression : {1, 5, 7, 8, 32773}) {
    for (const int bits : {8, 16}) {
      if (compression == 7 && bits == 16) continue;
      TiffRecipe r;
      r.width = 16;
      r.height = 16;
      r.bits = bits;
      r.channels = compression == 7 ? 3 : 4;
      r.compression = compression;
      // Where no tile is set, strips of 3 rows split the 16 rows into six, the last with a single
      // row.
      r.rows_per_strip = compression == 7 ? 8 : 3;
      r.tile = compression == 5 ? 16 : 0;
      r.samples = NoiseBits(bits);
      save("tiff-" + std::to_string(compression) + "-" + std::to_string(bits), EncodeTiff(r));
    }
  }
  for (const int compression : {1, 5}) {
    // Layouts that go through libtiff's RGBA reader: palette tiles, CMYK.
    TiffRecipe r;
    r.width = 20;
    r.height = 18;
    r.channels = 1;
    // Tiles of 16 over 20 by 18 pixels make two across and two down, so the right and lower ones
    // reach past the picture.
    r.tile = 16;
    r.compression = compression;
    r.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    r.samples = NoiseBits(2);
    save("tiff-palette-tiles-" + std::to_string(compression), EncodeTiff(r));
    // The recipe is used again, so tiles and palette have to be cleared; size and compression
    // carry over.
    r.tile = 0;
    r.palette.clear();
    r.channels = 4;
    r.cmyk = true;
    r.samples = NoiseBits(8);
    save("tiff-cmyk-" + std::to_string(compression), EncodeTiff(r));
  }
  // Bare blocks with no picture around them, in the form that the orientation target takes.
  save("exif-le", ExifWithOrientation(6));
  save("exif-be", ExifWithOrientation(7, true));
  std::printf("%d seeds in %s\n", count, dir.c_str());
  return 0;
}
