// Writes a seed corpus for the BMP decoder's fuzz target: one small file of
// every variant the decoder reads, and a few it refuses.
// Usage: make_seeds <directory>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/bmp_fixture.h"

namespace {

using tessark::BmpHeaderKind;
using tessark::BmpRecipe;
using tessark::RgbColor;
namespace bc = tessark::bmp_compression;

// A fixed function of the position, so each run writes the same seeds. Adding 3 keeps row 0 from
// contributing nothing: Noise(0, 0) is 121509 ^ 3 = 121510. The final shift folds high bits into
// the low ones, which are all that a narrow pixel keeps.
std::uint32_t Noise(std::int32_t x, std::int32_t y) {
  std::uint32_t v =
      static_cast<std::uint32_t>(x) * 2654435761U ^ static_cast<std::uint32_t>(y + 3) * 40503U;
  return v ^ (v >> 15);
}

// The casts wrap modulo 256, so a palette of any length is well defined: entry 9 has 9 * 29 = 261,
// stored as 5, and entry 86 has 255 - 258 = -3, stored as 253.
std::vector<RgbColor> Palette(int n) {
  std::vector<RgbColor> p;
  for (int i = 0; i < n; ++i) {
    p.push_back(RgbColor{static_cast<std::uint8_t>(i * 29), static_cast<std::uint8_t>(i * 71),
                         static_cast<std::uint8_t>(255 - i * 3)});
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <directory>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // Makes missing parent folders too and accepts a directory that is already there.
  std::filesystem::create_directories(dir);
  int written = 0;
  // Binary mode matters on Windows, where text mode would put a carriage return before each byte
  // of value 10. A name used twice would replace the earlier file and still be counted, so names
  // must stay distinct.
  const auto save = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(dir / (name + ".bmp"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ++written;
  };

  const BmpHeaderKind headers[] = {BmpHeaderKind::kCore12, BmpHeaderKind::kInfo40,
                                   BmpHeaderKind::kV4_108, BmpHeaderKind::kV5_124};
  for (const BmpHeaderKind header : headers) {
    for (const std::uint16_t bits : {std::uint16_t{1}, std::uint16_t{4}, std::uint16_t{8},
                                     std::uint16_t{16}, std::uint16_t{24}, std::uint16_t{32}}) {
      for (const bool top_down : {false, true}) {
        // The 12-byte header stores its height as an unsigned 16-bit number, so it has no negative
        // height to mark top-down rows with.
        if (top_down && header == BmpHeaderKind::kCore12) continue;
        BmpRecipe recipe;
        recipe.header = header;
        recipe.width = 7;
        // The sign tells the reader the row order; PackPixels gets the same top_down flag below so
        // that the stored rows agree with it.
        recipe.height = top_down ? -5 : 5;
        recipe.bits_per_pixel = bits;
        // One entry fewer than the depth can index: 1, 15 or 255 entries, while the mask below
        // still lets through index 1, 15 or 255. Pixels beyond the palette can therefore occur.
        if (bits <= 8) recipe.palette = Palette((1 << bits) - 1);
        // Shifting a 32-bit value by 32 is undefined, so the full mask is written out; 16 bits
        // gives 0xFFFF.
        const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFU : (1U << bits) - 1;
        recipe.pixel_data = tessark::PackPixels(
            7, 5, bits, [&](std::int32_t x, std::int32_t y) { return Noise(x, y) & mask; },
            top_down);
        save("h" + std::to_string(tessark::BmpHeaderSize(header)) + "_" + std::to_string(bits) +
                 (top_down ? "_td" : ""),
             tessark::WriteBmp(recipe));
      }
    }
  }

  // Red, green, blue and alpha masks: 5-6-5 bits, a sparse 2-3-1, 4-4-4 with 4 of alpha, 10-10-10
  // with 2 of alpha, and 7-18-7. Channels both narrower and wider than 8 bits are covered.
  const std::uint32_t field_masks[][4] = {{0xF800, 0x07E0, 0x001F, 0},
                                          {0x0030, 0x000E, 0x0001, 0},
                                          {0x0F00, 0x00F0, 0x000F, 0xF000},
                                          {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                                          {0xFE000000, 0x01FFFF80, 0x0000007F, 0}};
  // Runs on across both loops, so each mask set gives two neighbouring files: fields0 and fields1
  // share the first set, with the 40-byte header and then the V5 one.
  int n = 0;
  for (const auto& masks : field_masks) {
    for (const BmpHeaderKind header : {BmpHeaderKind::kInfo40, BmpHeaderKind::kV5_124}) {
      BmpRecipe recipe;
      recipe.header = header;
      recipe.width = 6;
      recipe.height = 3;
      // The first mask is enough to tell the depth: it is above 0xFFFF in both 32-bit sets and
      // below it in the 16-bit ones. A new set must keep to that.
      recipe.bits_per_pixel = masks[0] > 0xFFFF ? 32 : 16;
      recipe.compression = bc::kBitFields;
      std::copy(masks, masks + 4, recipe.masks);
      recipe.pixel_data = tessark::PackPixels(6, 3, recipe.bits_per_pixel, Noise);
      save("fields" + std::to_string(n++), tessark::WriteBmp(recipe));
    }
  }

  for (const int bits : {8, 4}) {
    tessark::RleStream rle(bits);
    // On the 9-pixel rows, 3 + 4 pixels and a delta of 2 reach x = 9 on row 1, so the run of 4
    // starts just past the right edge. After the line end, 3 pixels and a run of 9 reach 12,
    // crossing the edge on row 2. The last run lies on row 4, leaving row 5 untouched.
    rle.Run(3, 1).Literal({2, 3, 4, 5}).Delta(2, 1).Run(4, 0x23).EndOfLine();
    rle.Literal({1, 2, 3}).Run(9, 6).EndOfLine().Delta(1, 1).Run(2, 7).EndOfBitmap();
    BmpRecipe recipe;
    recipe.width = 9;
    recipe.height = 6;
    recipe.bits_per_pixel = static_cast<std::uint16_t>(bits);
    recipe.compression = bits == 8 ? bc::kRle8 : bc::kRle4;
    recipe.palette = Palette(bits == 8 ? 12 : 16);
    recipe.pixel_data = rle.bytes();
    save("rle" + std::to_string(bits), tessark::WriteBmp(recipe));
    // Only the sign of the height changes; the stream moves between rows by its own codes and
    // needs no repacking.
    recipe.height = -6;
    save("rle" + std::to_string(bits) + "_td", tessark::WriteBmp(recipe));
  }

  // A few refused ones, so the fuzzer starts near each check.
  BmpRecipe other;
  // This one recipe is altered from seed to seed and keeps every change until it is set back, so
  // the order of the blocks below matters.
  other.width = 4;
  other.height = 2;
  other.bits_per_pixel = 8;
  other.palette = Palette(4);
  other.pixel_data = tessark::PackPixels(
      4, 2, 8, [](std::int32_t x, std::int32_t) { return static_cast<std::uint32_t>(x); });
  for (const BmpHeaderKind header : {BmpHeaderKind::kOs2v2_16, BmpHeaderKind::kV2_52,
                                     BmpHeaderKind::kV3_56, BmpHeaderKind::kOs2v2_64}) {
    other.header = header;
    save("refused_h" + std::to_string(tessark::BmpHeaderSize(header)), tessark::WriteBmp(other));
  }
  other.header = BmpHeaderKind::kInfo40;
  other.compression = bc::kAlphaBitFields;
  save("refused_abf", tessark::WriteBmp(other));
  // Back to plain pixels, so that the copies made from these bytes differ only in the damage done
  // to them.
  other.compression = bc::kRgb;
  const auto good = tessark::WriteBmp(other);
  // Four 8-bit pixels fill a 4-byte row without padding, so losing 3 bytes leaves one byte of the
  // last stored row.
  save("cut", tessark::CutBmp(good, good.size() - 3));
  // 60000 * 60000 is 3,600,000,000 pixels, more than a signed 32-bit number holds, claimed by a
  // file with 8 bytes of pixels.
  save("huge", tessark::PatchU32(tessark::PatchU32(good, tessark::bmp_offset::kWidth, 60000),
                                 tessark::bmp_offset::kHeight, 60000));

  // Palettes against the room before the pixels: listed entries that lie in
  // the pixel data, used or not; pixel data inside the palette.
  other.colors_used = 0;  // all 256 listed, 4 before the pixels
  save("palette_unfit_used", tessark::WriteBmp(other));
  other.pixel_data = tessark::PackPixels(
      4, 2, 8, [](std::int32_t x, std::int32_t) { return static_cast<std::uint32_t>(x % 4); });
  save("palette_unfit_unused", tessark::WriteBmp(other));
  other.colors_used.reset();
  // The file header, the info header and two of the four palette entries: 62, where the whole
  // palette would end at 70.
  other.off_bits = 14 + 40 + 2 * 4;
  save("offset_in_palette", tessark::WriteBmp(other));
  other.off_bits.reset();

  // RLE streams at their edges: a size field of 0 and one that cuts the
  // stream, pixels that no escape code follows, a literal cut short, a
  // delta over many rows, and a few bytes claiming a huge picture.
  BmpRecipe rle;
  rle.width = 5;
  rle.height = 3;
  rle.bits_per_pixel = 8;
  rle.compression = bc::kRle8;
  rle.palette = Palette(6);
  rle.pixel_data = tessark::RleStream(8)
                       .Run(2, 1)
                       .EndOfLine()
                       .Run(5, 2)
                       .EndOfLine()
                       .Run(1, 3)
                       .EndOfBitmap()
                       .bytes();
  rle.size_image = 0;
  save("rle_size0", tessark::WriteBmp(rle));
  // The stream is 12 bytes long; 4 of them cover just the first run and its end of line.
  rle.size_image = 4;
  save("rle_size_cut", tessark::WriteBmp(rle));
  // Drops the forced size so that it does not carry over to the streams below.
  rle.size_image.reset();
  // The second line end leaves row 1 empty, and the last run fills row 2 to its full width of 5.
  rle.pixel_data = tessark::RleStream(8).Run(2, 1).EndOfLine().EndOfLine().Run(5, 2).bytes();
  save("rle_no_escape_at_end", tessark::WriteBmp(rle));
  // The raw bytes announce a literal of 9 pixels but bring only 2.
  rle.pixel_data =
      tessark::RleStream(8).Run(2, 1).EndOfLine().EndOfLine().Raw({0, 9, 1, 2}).bytes();
  save("rle_literal_cut", tessark::WriteBmp(rle));
  // Taller than 16 bits can count. A delta moves at most 255 rows, so the steps add up: 200 + 255
  // + 255 = row 710, and the line end leads to 711.
  rle.height = 70000;
  rle.pixel_data = tessark::RleStream(8)
                       .Run(3, 1)
                       .Delta(1, 200)
                       .Run(2, 2)
                       .Delta(0, 255)
                       .Delta(0, 255)
                       .Run(5, 3)
                       .EndOfLine()
                       .Run(1, 4)
                       .EndOfBitmap()
                       .bytes();
  save("rle_tall_deltas", tessark::WriteBmp(rle));
  // The same 24-byte stream now claims 2^30 pixels, which at 4 bytes each would take exactly 2^32
  // bytes.
  rle.width = 1 << 15;
  rle.height = 1 << 15;
  save("rle_claims_huge", tessark::WriteBmp(rle));
  std::printf("%d seeds in %s\n", written, dir.string().c_str());
  return 0;
}
