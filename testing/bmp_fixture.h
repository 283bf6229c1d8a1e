// Builds BMP file bytes in memory for tests: every header kind, bit depth,
// compression and row order a BMP reader meets, with helpers that pack pixel
// rows, write RLE streams and damage a finished file. Header-only so that
// test programs of any directory can use it without linking anything.
//
// Typical use:
//   BmpRecipe recipe;
//   recipe.width = 3; recipe.height = 2; recipe.bits_per_pixel = 8;
//   recipe.palette = {{255, 0, 0}, {0, 0, 255}};
//   recipe.pixel_data = PackPixels(3, 2, 8, [](auto x, auto y) { return (x + y) % 2; });
//   std::vector<std::uint8_t> file = WriteBmp(recipe);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/raster.h"

namespace tessark {

// The kinds of information header, named by their size in bytes.
enum class BmpHeaderKind {
  kCore12,    // OS/2 1.x: 16-bit width and height, 3-byte palette entries
  kOs2v2_16,  // OS/2 2.x cut to width, height, planes and depth
  kInfo40,    // the common Windows header
  kV2_52,     // 40 + red, green and blue masks
  kV3_56,     // 52 + alpha mask
  kOs2v2_64,  // OS/2 2.x full header (40 + 24 bytes of OS/2 fields)
  kV4_108,    // 56 + colour space, end points and gamma
  kV5_124,    // 108 + intent and profile fields
};

// The size field a header of this kind carries.
inline std::uint32_t BmpHeaderSize(BmpHeaderKind kind) {
  switch (kind) {
    case BmpHeaderKind::kCore12:
      return 12;
    case BmpHeaderKind::kOs2v2_16:
      return 16;
    case BmpHeaderKind::kInfo40:
      return 40;
    case BmpHeaderKind::kV2_52:
      return 52;
    case BmpHeaderKind::kV3_56:
      return 56;
    case BmpHeaderKind::kOs2v2_64:
      return 64;
    case BmpHeaderKind::kV4_108:
      return 108;
    case BmpHeaderKind::kV5_124:
      return 124;
  }
  return 0;
}

// Compression values as Windows headers use them.
namespace bmp_compression {
inline constexpr std::uint32_t kRgb = 0;
inline constexpr std::uint32_t kRle8 = 1;
inline constexpr std::uint32_t kRle4 = 2;
inline constexpr std::uint32_t kBitFields = 3;
inline constexpr std::uint32_t kJpeg = 4;
inline constexpr std::uint32_t kPng = 5;
inline constexpr std::uint32_t kAlphaBitFields = 6;
}  // namespace bmp_compression

// Byte offsets of file fields, for patching a written file. The info fields
// are those of headers of 40 bytes and more (and of the 16/64-byte OS/2 2.x
// headers up to the depth); core headers have their own.
namespace bmp_offset {
inline constexpr std::size_t kSignature = 0;       // "BM"
inline constexpr std::size_t kFileSize = 2;        // u32
inline constexpr std::size_t kReserved1 = 6;       // u16
inline constexpr std::size_t kReserved2 = 8;       // u16
inline constexpr std::size_t kOffBits = 10;        // u32
inline constexpr std::size_t kHeaderSize = 14;     // u32
inline constexpr std::size_t kWidth = 18;          // i32
inline constexpr std::size_t kHeight = 22;         // i32
inline constexpr std::size_t kPlanes = 26;         // u16
inline constexpr std::size_t kBitCount = 28;       // u16
inline constexpr std::size_t kCompression = 30;    // u32
inline constexpr std::size_t kSizeImage = 34;      // u32
inline constexpr std::size_t kXPelsPerMeter = 38;  // i32
inline constexpr std::size_t kYPelsPerMeter = 42;  // i32
inline constexpr std::size_t kClrUsed = 46;        // u32
inline constexpr std::size_t kClrImportant = 50;   // u32
inline constexpr std::size_t kCoreWidth = 18;      // u16
inline constexpr std::size_t kCoreHeight = 20;     // u16
inline constexpr std::size_t kCorePlanes = 22;     // u16
inline constexpr std::size_t kCoreBitCount = 24;   // u16
}  // namespace bmp_offset

// Everything that goes into one BMP file. Fields left unset get the value a
// well-formed file would have.
struct BmpRecipe {
  BmpHeaderKind header = BmpHeaderKind::kInfo40;
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative: rows stored top row first
  std::uint16_t planes = 1;
  std::uint16_t bits_per_pixel = 24;
  std::uint32_t compression = bmp_compression::kRgb;
  // Written as the palette, in order; core headers get 3-byte entries.
  std::vector<RgbColor> palette;
  // biClrUsed; unset: the palette's length.
  std::optional<std::uint32_t> colors_used;
  // Red, green, blue, alpha masks. Headers of 52 bytes and more carry them
  // (the alpha one from 56 on); a 40-byte header is followed by three of
  // them for bit fields and four for alpha bit fields.
  std::uint32_t masks[4] = {0, 0, 0, 0};
  // The bytes after the palette: packed rows (see PackPixels) or an RLE
  // stream (see RleStream), written as they are.
  std::vector<std::uint8_t> pixel_data;
  // Unused bytes between the palette and the pixel data.
  std::uint32_t gap_before_pixels = 0;
  // Header fields that default to the truth about the file.
  std::optional<std::uint32_t> file_size;
  std::optional<std::uint32_t> off_bits;
  std::optional<std::uint32_t> size_image;  // unset: pixel_data's size
  std::int32_t x_pels_per_meter = 2835;
  std::int32_t y_pels_per_meter = 2835;
  std::uint16_t reserved1 = 0;
  std::uint16_t reserved2 = 0;
};

namespace bmp_fixture_detail {
inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
  Put32(out, static_cast<std::uint32_t>(v));
}
}  // namespace bmp_fixture_detail

// Bytes of one stored row: width x depth bits, padded to 4 bytes.
inline std::size_t BmpRowBytes(std::int32_t width, std::uint32_t bits_per_pixel) {
  const std::uint64_t w = width < 0 ? 0U : static_cast<std::uint64_t>(width);
  return static_cast<std::size_t>((w * bits_per_pixel + 31) / 32 * 4);
}

// The stored pixel data of a width x |height| picture of the given depth:
// value(x, y) is the raw value of the pixel at column x of row y (0 is the
// top row): a palette index for 1-8 bits, the little-endian word for 16 and
// 32 bits, 0xRRGGBB for 24 bits. Rows go bottom row first unless
// `top_down`; padding bytes are zero.
inline std::vector<std::uint8_t> PackPixels(
    std::int32_t width, std::int32_t height, std::uint32_t bits_per_pixel,
    const std::function<std::uint32_t(std::int32_t x, std::int32_t y)>& value,
    bool top_down = false) {
  const std::int32_t rows = height < 0 ? -height : height;
  const std::size_t row_bytes = BmpRowBytes(width, bits_per_pixel);
  std::vector<std::uint8_t> out(row_bytes * static_cast<std::size_t>(rows), 0);
  for (std::int32_t stored = 0; stored < rows; ++stored) {
    const std::int32_t y = top_down ? stored : rows - 1 - stored;
    std::uint8_t* row = out.data() + static_cast<std::size_t>(stored) * row_bytes;
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t v = value(x, y);
      const auto ux = static_cast<std::size_t>(x);
      switch (bits_per_pixel) {
        case 1:
        case 2:
        case 4: {
          const std::size_t bit = ux * bits_per_pixel;
          const std::uint32_t shift = 8 - bits_per_pixel - static_cast<std::uint32_t>(bit % 8);
          const std::uint32_t mask = (1U << bits_per_pixel) - 1;
          row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | ((v & mask) << shift));
          break;
        }
        case 8:
          row[ux] = static_cast<std::uint8_t>(v);
          break;
        case 16:
          row[2 * ux] = static_cast<std::uint8_t>(v & 0xFF);
          row[2 * ux + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
          break;
        case 24:
          row[3 * ux] = static_cast<std::uint8_t>(v & 0xFF);  // blue
          row[3 * ux + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
          row[3 * ux + 2] = static_cast<std::uint8_t>((v >> 16) & 0xFF);
          break;
        case 32:
          for (std::size_t b = 0; b < 4; ++b) {
            row[4 * ux + b] = static_cast<std::uint8_t>((v >> (8 * b)) & 0xFF);
          }
          break;
        default:
          throw std::invalid_argument("PackPixels: unsupported depth");
      }
    }
  }
  return out;
}

// An RLE8 or RLE4 stream, written code by code.
class RleStream {
 public:
  // `bits` is 8 or 4.
  explicit RleStream(int bits) : bits_(bits) {}

  // An encoded run of `count` pixels. RLE8: every pixel is `value`. RLE4:
  // the pixels alternate between the high and the low nibble of `value`.
  RleStream& Run(std::uint8_t count, std::uint8_t value) {
    bytes_.push_back(count);
    bytes_.push_back(value);
    return *this;
  }
  // An absolute run of the given palette indices (3 to 255 of them; fewer
  // would be an escape code), padded to a 2-byte boundary.
  RleStream& Literal(const std::vector<std::uint8_t>& indices) {
    bytes_.push_back(0);
    bytes_.push_back(static_cast<std::uint8_t>(indices.size()));
    std::size_t written = 0;
    if (bits_ == 8) {
      bytes_.insert(bytes_.end(), indices.begin(), indices.end());
      written = indices.size();
    } else {
      for (std::size_t i = 0; i < indices.size(); i += 2) {
        const auto hi = static_cast<std::uint32_t>(indices[i] & 0x0F) << 4;
        const auto lo = i + 1 < indices.size() ? indices[i + 1] & 0x0FU : 0U;
        bytes_.push_back(static_cast<std::uint8_t>(hi | lo));
        ++written;
      }
    }
    if (written % 2 != 0) bytes_.push_back(0);
    return *this;
  }
  RleStream& EndOfLine() { return Raw({0, 0}); }
  RleStream& EndOfBitmap() { return Raw({0, 1}); }
  // Moves dx pixels right and dy rows up (towards the top of the picture).
  RleStream& Delta(std::uint8_t dx, std::uint8_t dy) { return Raw({0, 2, dx, dy}); }
  // Any bytes, for streams that break the rules.
  RleStream& Raw(std::initializer_list<std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  int bits_;
  std::vector<std::uint8_t> bytes_;
};

// The file that `recipe` describes.
inline std::vector<std::uint8_t> WriteBmp(const BmpRecipe& recipe) {
  using bmp_fixture_detail::Put16;
  using bmp_fixture_detail::Put32;
  using bmp_fixture_detail::PutI32;
  const std::uint32_t header_size = BmpHeaderSize(recipe.header);
  const bool core = recipe.header == BmpHeaderKind::kCore12;

  std::vector<std::uint8_t> header;
  Put32(header, header_size);
  if (core) {
    Put16(header, static_cast<std::uint32_t>(recipe.width) & 0xFFFF);
    Put16(header, static_cast<std::uint32_t>(recipe.height) & 0xFFFF);
    Put16(header, recipe.planes);
    Put16(header, recipe.bits_per_pixel);
  } else {
    PutI32(header, recipe.width);
    PutI32(header, recipe.height);
    Put16(header, recipe.planes);
    Put16(header, recipe.bits_per_pixel);
  }
  if (header_size >= 40) {
    Put32(header, recipe.compression);
    Put32(header, recipe.size_image.value_or(static_cast<std::uint32_t>(recipe.pixel_data.size())));
    PutI32(header, recipe.x_pels_per_meter);
    PutI32(header, recipe.y_pels_per_meter);
    Put32(header, recipe.colors_used.value_or(static_cast<std::uint32_t>(recipe.palette.size())));
    Put32(header, 0);  // colours important
  }
  if (recipe.header == BmpHeaderKind::kOs2v2_64) {
    header.resize(64, 0);  // units, recording, rendering, sizes, encoding, id
  } else if (header_size >= 52) {
    for (int i = 0; i < 3; ++i) Put32(header, recipe.masks[i]);
    if (header_size >= 56) Put32(header, recipe.masks[3]);
    if (header_size >= 108) {
      Put32(header, 0x73524742);  // colour space "sRGB"
      header.resize(108, 0);      // end points and gamma
    }
    if (header_size >= 124) {
      Put32(header, 4);  // intent: pictures
      header.resize(124, 0);
    }
  }

  std::vector<std::uint8_t> extra_masks;
  if (recipe.header == BmpHeaderKind::kInfo40) {
    if (recipe.compression == bmp_compression::kBitFields ||
        recipe.compression == bmp_compression::kAlphaBitFields) {
      for (int i = 0; i < 3; ++i) Put32(extra_masks, recipe.masks[i]);
    }
    if (recipe.compression == bmp_compression::kAlphaBitFields) Put32(extra_masks, recipe.masks[3]);
  }

  std::vector<std::uint8_t> palette;
  for (const RgbColor& c : recipe.palette) {
    palette.push_back(c.blue);
    palette.push_back(c.green);
    palette.push_back(c.red);
    if (!core) palette.push_back(0);
  }

  const std::size_t off_bits =
      14 + header.size() + extra_masks.size() + palette.size() + recipe.gap_before_pixels;
  const std::size_t total = off_bits + recipe.pixel_data.size();
  std::vector<std::uint8_t> file;
  file.reserve(total);
  file.push_back('B');
  file.push_back('M');
  Put32(file, recipe.file_size.value_or(static_cast<std::uint32_t>(total)));
  Put16(file, recipe.reserved1);
  Put16(file, recipe.reserved2);
  Put32(file, recipe.off_bits.value_or(static_cast<std::uint32_t>(off_bits)));
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), extra_masks.begin(), extra_masks.end());
  file.insert(file.end(), palette.begin(), palette.end());
  file.resize(file.size() + recipe.gap_before_pixels, 0);
  file.insert(file.end(), recipe.pixel_data.begin(), recipe.pixel_data.end());
  return file;
}

// A bottom-up 24-bit file of the picture.
inline std::vector<std::uint8_t> WriteBmp24(const Raster& picture) {
  BmpRecipe recipe;
  recipe.width = picture.width();
  recipe.height = picture.height();
  recipe.bits_per_pixel = 24;
  recipe.pixel_data =
      PackPixels(recipe.width, recipe.height, 24, [&](std::int32_t x, std::int32_t y) {
        const RgbColor c = picture.pixel(x, y);
        return static_cast<std::uint32_t>(c.red) << 16 | static_cast<std::uint32_t>(c.green) << 8 |
               c.blue;
      });
  return WriteBmp(recipe);
}

// A bottom-up 32-bit file of the picture (0x00RRGGBB words).
inline std::vector<std::uint8_t> WriteBmp32(const Raster& picture) {
  BmpRecipe recipe;
  recipe.width = picture.width();
  recipe.height = picture.height();
  recipe.bits_per_pixel = 32;
  recipe.pixel_data =
      PackPixels(recipe.width, recipe.height, 32, [&](std::int32_t x, std::int32_t y) {
        const RgbColor c = picture.pixel(x, y);
        return static_cast<std::uint32_t>(c.red) << 16 | static_cast<std::uint32_t>(c.green) << 8 |
               c.blue;
      });
  return WriteBmp(recipe);
}

// A bottom-up paletted file (1, 2, 4 or 8 bits) whose pixel (x, y) is
// palette index indices[y * width + x], y = 0 the top row.
inline std::vector<std::uint8_t> WritePaletted(std::int32_t width, std::int32_t height,
                                               std::uint16_t bits_per_pixel,
                                               const std::vector<RgbColor>& palette,
                                               const std::vector<std::uint8_t>& indices) {
  BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.bits_per_pixel = bits_per_pixel;
  recipe.palette = palette;
  recipe.pixel_data =
      PackPixels(width, height, bits_per_pixel, [&](std::int32_t x, std::int32_t y) {
        return indices.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x));
      });
  return WriteBmp(recipe);
}

// An 8-bit paletted file; see WritePaletted.
inline std::vector<std::uint8_t> WritePal8(std::int32_t width, std::int32_t height,
                                           const std::vector<RgbColor>& palette,
                                           const std::vector<std::uint8_t>& indices) {
  return WritePaletted(width, height, 8, palette, indices);
}

// A run-length encoded 8-bit file of a hundred bytes that claims `width` x
// `height` pixels: two white ones, then the end of the bitmap. A picture
// past a pixel bound, made small.
inline std::vector<std::uint8_t> WriteRle8Claiming(std::int32_t width, std::int32_t height) {
  BmpRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.bits_per_pixel = 8;
  recipe.compression = bmp_compression::kRle8;
  recipe.palette = {{255, 255, 255}};
  recipe.pixel_data = RleStream(8).Run(2, 0).EndOfBitmap().bytes();
  return WriteBmp(recipe);
}

// Damage: the first `size` bytes of a file.
inline std::vector<std::uint8_t> CutBmp(std::vector<std::uint8_t> file, std::size_t size) {
  if (size < file.size()) file.resize(size);
  return file;
}

// Damage: overwrite a little-endian field at `offset` (see bmp_offset).
inline std::vector<std::uint8_t> PatchU16(std::vector<std::uint8_t> file, std::size_t offset,
                                          std::uint16_t value) {
  file.at(offset) = static_cast<std::uint8_t>(value & 0xFF);
  file.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
  return file;
}
inline std::vector<std::uint8_t> PatchU32(std::vector<std::uint8_t> file, std::size_t offset,
                                          std::uint32_t value) {
  for (std::size_t b = 0; b < 4; ++b) {
    file.at(offset + b) = static_cast<std::uint8_t>((value >> (8 * b)) & 0xFF);
  }
  return file;
}

}  // namespace tessark
