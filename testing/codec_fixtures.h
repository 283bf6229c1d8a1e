// Builds small picture files in memory for tests, through the codec
// libraries' own encoders: PNG (libspng), JPEG (libjpeg-turbo), GIF
// (giflib), WebP (libwebp) and TIFF (libtiff), with helpers that damage a
// finished file. Only in the native build, where the libraries are.
//
// Each recipe takes its pixels from a function of (x, y) that gives the
// file's own samples: grey, grey + alpha, RGB, RGBA or CMYK as the recipe's
// channels say, at its bit depth, or a palette index in [0].
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/raster.h"

namespace tessark {

using Samples = std::function<std::array<std::uint16_t, 4>(std::uint32_t x, std::uint32_t y)>;
using Bytes = std::vector<std::uint8_t>;

struct PngRecipe {
  std::uint32_t width = 2;
  std::uint32_t height = 2;
  int bit_depth = 8;
  int color_type = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  bool interlaced = false;
  Samples samples;
  std::vector<RgbColor> palette;
  // tRNS: alpha of the first palette entries, or the one transparent grey
  // or RGB value.
  std::vector<std::uint8_t> palette_alpha;
  std::optional<std::array<std::uint16_t, 3>> transparent;
  Bytes exif;                  // an eXIf chunk before the pixels
  bool unknown_chunk = false;  // an ancillary chunk no decoder knows
};
Bytes EncodePng(const PngRecipe& recipe);

struct JpegRecipe {
  std::uint32_t width = 16;
  std::uint32_t height = 16;
  int channels = 3;  // 1 grey, 3 RGB, 4 CMYK
  bool progressive = false;
  int luma_h = 2, luma_v = 2;  // sampling factors of the first channel
  bool ycck = false;           // CMYK stored as YCCK
  bool adobe_marker = true;    // CMYK: Adobe's marker (its inks inverted)
  int quality = 100;
  Samples samples;
  Bytes exif;  // an APP1 Exif block, without its "Exif\0\0"
};
Bytes EncodeJpeg(const JpegRecipe& recipe);

// What libjpeg-turbo gives for `jpeg` with its default settings, as RGB:
// the pixels djpeg writes (djpeg -scale 1/N with `reduction` N).
std::vector<RgbColor> DecodeJpegReference(const Bytes& jpeg, unsigned reduction = 1);

struct GifFrame {
  std::uint32_t left = 0, top = 0, width = 2, height = 2;
  bool interlaced = false;
  std::vector<RgbColor> local_palette;  // a power of two entries, or none
  int transparent = -1;
  Samples samples;  // indices in [0]
};
struct GifRecipe {
  std::uint32_t width = 2;
  std::uint32_t height = 2;
  std::vector<RgbColor> palette;  // global; a power of two entries, or none
  std::vector<GifFrame> frames;
};
Bytes EncodeGif(const GifRecipe& recipe);

struct WebpRecipe {
  std::uint32_t width = 4;
  std::uint32_t height = 4;
  bool lossless = true;
  Samples samples;       // RGBA
  Bytes exif;            // an EXIF chunk
  Samples second_frame;  // when set, an animation of two frames
};
Bytes EncodeWebp(const WebpRecipe& recipe);

// What libwebp gives for a still `webp` decoded at `width` x `height`
// (dwebp -scale where that is not its size), as RGBA, its alpha left out.
std::vector<RgbColor> DecodeWebpReference(const Bytes& webp, int width, int height);

struct TiffRecipe {
  std::uint32_t width = 4;
  std::uint32_t height = 4;
  int bits = 8;
  int channels = 3;     // 1 grey, 3 RGB, 4 RGBA (unassociated alpha)
  int compression = 1;  // libtiff's COMPRESSION_* numbers
  std::uint32_t rows_per_strip = 2;
  std::uint32_t tile = 0;  // tiles of tile x tile pixels instead of strips
  int orientation = 1;
  bool second_page = false;
  std::vector<RgbColor> palette;  // 8-bit indices in [0] over this colour map
  bool cmyk = false;              // 4 channels of ink instead of RGBA
  Samples samples;
};
Bytes EncodeTiff(const TiffRecipe& recipe);

// A little-endian (or big-endian) EXIF block with only an orientation tag.
Bytes ExifWithOrientation(int orientation, bool big_endian = false);

// The file cut to its first `size` bytes.
Bytes CutTo(Bytes bytes, std::size_t size);
// The file with the byte at `offset` inverted.
Bytes Flipped(Bytes bytes, std::size_t offset);
// Where `tag` first occurs in the file (SIZE_MAX when it does not).
std::size_t FindBytes(const Bytes& bytes, std::string_view tag);
// A PNG file with its IHDR width and height replaced, the checksum mended.
Bytes WithPngSize(Bytes png, std::uint32_t width, std::uint32_t height);

}  // namespace tessark
