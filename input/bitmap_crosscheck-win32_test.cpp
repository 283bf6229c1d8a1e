// The portable BMP decoder against the system's own loader, file by file over
// the public BMP suite (its g/, q/ and b/ sets) and over files made here (so
// that the comparison runs where the suite is absent): the same verdict, the
// same size and every pixel's colour, except for the deliberate differences
// listed below, which are checked as what they are.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "input/bitmap_raster.h"
#include "input/bmp_decoder.h"
#include "platform/byte_source.h"
#include "testing/bmp_fixture.h"
#include "testing/fixtures-win32.h"

namespace tessark {
namespace {

// How the decoder differs from the system's loader on purpose.
enum class Difference {
  // The system loads the file at its size but every pixel black; the decoder
  // reads the picture, which equals the system's reading of `twin`.
  kSystemBlackDecoderReads,
  // The system loads an all-black picture although it could not read the
  // pixels; the decoder refuses the file, so that a broken file does not
  // become a page of "#" reported as success.
  kSystemBlackDecoderRefuses,
  // The file ends inside its pixels: the system loads it with the rows past
  // the end black (the top rows, for a file stored bottom-up); the decoder
  // refuses it rather than pass off a part of a picture as the whole.
  kSystemCutShortDecoderRefuses,
  // The system loads a picture made of bytes that are not the file's pixels
  // as its header describes them: colours out of the pixel bytes, pixels out
  // of the header bytes or past the file's end. The decoder refuses the file.
  // The system's picture differs from its reading of `twin`, the same file
  // made sound (the palette cut to what fits, or the pixels where they
  // belong), which shows that it did not use the file's own colours.
  kSystemMisreadsDecoderRefuses,
};

struct Deliberate {
  const char* file;
  Difference difference;
  // kSystemBlackDecoderReads: the bottom-up file of the same picture;
  // kSystemMisreadsDecoderRefuses: the sound file, or none.
  const char* twin;
  const char* reason;
};

// The one table of deliberate differences.
const Deliberate kDeliberate[] = {
    {"g/pal8topdown.bmp", Difference::kSystemBlackDecoderReads, "g/pal8.bmp",
     "rows stored top-down (negative height): Wine's loader makes the right size, all black"},
    {"q/pal2.bmp", Difference::kSystemBlackDecoderRefuses, nullptr,
     "2 bits per pixel is not a depth the desktop loader reads; Wine gives all black"},
    {"q/pal2color.bmp", Difference::kSystemBlackDecoderRefuses, nullptr,
     "2 bits per pixel, as q/pal2.bmp"},
    {"q/rgb24jpeg.bmp", Difference::kSystemBlackDecoderRefuses, nullptr,
     "BI_JPEG: the pixels are a JPEG file, meant for printers; Wine gives all black"},
    {"q/rgb24png.bmp", Difference::kSystemBlackDecoderRefuses, nullptr,
     "BI_PNG: the pixels are a PNG file, meant for printers; Wine gives all black"},
    {"q/rgba32abf.bmp", Difference::kSystemBlackDecoderRefuses, nullptr,
     "compression 6 (BI_ALPHABITFIELDS, Windows CE only): Wine gives all black"},
    {"q/rgba64.bmp", Difference::kSystemBlackDecoderRefuses, nullptr,
     "64 bits per pixel: Wine gives all black"},
    {"b/badbitcount.bmp", Difference::kSystemBlackDecoderRefuses, nullptr,
     "bit depth 30000: Wine gives all black"},
    {"b/badwidth.bmp", Difference::kSystemBlackDecoderRefuses, nullptr,
     "negative width: Wine takes its absolute value and gives all black"},
    {"b/rletopdown.bmp", Difference::kSystemBlackDecoderRefuses, nullptr,
     "RLE8 stored top-down, which compressed files cannot be: Wine gives all black"},
    {"b/shortfile.bmp", Difference::kSystemCutShortDecoderRefuses, nullptr,
     "the file ends in the middle of its pixels"},
    {"made/rgb24-topdown", Difference::kSystemBlackDecoderReads, "made/rgb24",
     "rows stored top-down"},
    {"made/pal8-topdown", Difference::kSystemBlackDecoderReads, "made/pal8",
     "rows stored top-down"},
    {"made/rle8-topdown", Difference::kSystemBlackDecoderRefuses, nullptr, "RLE8 stored top-down"},
    {"made/compression-7", Difference::kSystemBlackDecoderRefuses, nullptr,
     "an unknown compression"},
    {"made/bpp-7", Difference::kSystemBlackDecoderRefuses, nullptr, "bit depth 7"},
    {"made/negative-width", Difference::kSystemBlackDecoderRefuses, nullptr, "negative width"},
    {"made/jpeg", Difference::kSystemBlackDecoderRefuses, nullptr, "BI_JPEG"},
    {"made/cut-in-header", Difference::kSystemBlackDecoderRefuses, nullptr,
     "the file ends inside its header"},
    {"made/zero-height", Difference::kSystemBlackDecoderRefuses, nullptr,
     "height 0: Wine makes a 1 x 1 black picture of it"},
    {"made/cut-in-pixels", Difference::kSystemCutShortDecoderRefuses, nullptr,
     "the file ends in the middle of its pixels"},
    // Palettes that the header lists longer than the room before the pixels,
    // and pixel data that starts inside the palette or the headers.
    {"made/pal8-count-0-short-palette", Difference::kSystemMisreadsDecoderRefuses,
     "made/pal8-short-palette-counted",
     "256 entries listed, 20 before the pixels, entries past 20 used: the system takes their "
     "colours from the pixel bytes"},
    {"made/pal8-count-30-room-20", Difference::kSystemMisreadsDecoderRefuses,
     "made/pal8-short-palette-counted", "30 entries listed, room for 20, entries past 20 used"},
    {"made/pal1-count-0-one-entry", Difference::kSystemMisreadsDecoderRefuses,
     "made/pal1-one-entry", "2 entries listed, 1 before the pixels, both used"},
    {"made/pal4-offset-in-palette", Difference::kSystemMisreadsDecoderRefuses, nullptr,
     "the pixel data starts at entry 8 of a 16-entry palette"},
    {"made/core-pal4-offset-in-palette", Difference::kSystemMisreadsDecoderRefuses, nullptr,
     "the pixel data starts at entry 8 of a 16-entry core palette"},
    {"made/pal8-offset-in-header", Difference::kSystemMisreadsDecoderRefuses, "made/pal8-20",
     "the pixel data offset points into the info header"},
    {"made/pal8-offset-at-header-end-less-1", Difference::kSystemMisreadsDecoderRefuses,
     "made/pal8-20", "the pixel data offset is one byte short of the header's end"},
    {"made/pal8-offset-0-count-0", Difference::kSystemMisreadsDecoderRefuses, nullptr,
     "offset 0 puts the pixels after 256 listed entries, past the file's end"},
    {"made/pal8-offset-past-end", Difference::kSystemBlackDecoderRefuses, nullptr,
     "the pixel data offset lies past the file's end"},
    // RLE streams the system reads none of, or only a part of.
    {"made/rle8-size-0", Difference::kSystemBlackDecoderRefuses, nullptr,
     "RLE with an image size of 0: the system reads no data"},
    {"made/rle4-size-0", Difference::kSystemBlackDecoderRefuses, nullptr,
     "RLE4 with an image size of 0"},
    {"made/rle8-size-cuts-first-stretch", Difference::kSystemBlackDecoderRefuses, nullptr,
     "the image size ends the data before its first escape code"},
    {"made/rle8-size-2", Difference::kSystemBlackDecoderRefuses, nullptr,
     "an image size of 2: one run, no escape code"},
    {"made/rle8-no-data", Difference::kSystemBlackDecoderRefuses, nullptr, "RLE without data"},
    {"made/rle8-odd-last-byte", Difference::kSystemBlackDecoderRefuses, nullptr,
     "a run, then a lone byte: the run's pixels wait for an escape code that never comes"},
    {"made/rle8-literal-cut-on-top-row", Difference::kSystemBlackDecoderRefuses, nullptr,
     "a run, then a literal longer than the data left"},
    {"made/rle8-literal-padding-missing", Difference::kSystemBlackDecoderRefuses, nullptr,
     "a literal of odd length without its padding byte: the codes after it are read one "
     "byte off and end without an escape code"},
    {"made/rle8-no-end-on-top-row", Difference::kSystemCutShortDecoderRefuses, nullptr,
     "the data ends in the top row without an escape code after its pixels: the system "
     "leaves that row black"},
    {"made/rle8-literal-cut-after-top-row-run", Difference::kSystemCutShortDecoderRefuses, nullptr,
     "the top row's run is followed by a literal cut short"},
    {"made/rle8-ends-before-top-row", Difference::kSystemCutShortDecoderRefuses, nullptr,
     "the data ends, without an end code, before the top row"},
};

const Deliberate* FindDeliberate(const std::string& file) {
  for (const Deliberate& d : kDeliberate) {
    if (file == d.file) return &d;
  }
  return nullptr;
}

// One loader's reading of a file: refused with a reason, or a picture.
struct Reading {
  bool loaded = false;
  std::string refusal;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<RgbColor> pixels;  // row-major, top row first

  bool AllBlack() const { return RowsBlack(height); }
  // Whether the top `rows` rows are all black.
  bool RowsBlack(std::int32_t rows) const {
    const auto end = pixels.begin() + static_cast<std::ptrdiff_t>(rows) * width;
    return std::all_of(pixels.begin(), end, [](const RgbColor& c) {
      return c == RgbColor{0, 0, 0};
    });
  }
};

std::vector<RgbColor> AllPixels(const Raster& raster) {
  std::vector<RgbColor> pixels;
  if (raster.width() <= 0 || raster.height() <= 0) return pixels;
  pixels.reserve(static_cast<std::size_t>(raster.width()) *
                 static_cast<std::size_t>(raster.height()));
  for (std::int32_t y = 0; y < raster.height(); ++y) {
    for (std::int32_t x = 0; x < raster.width(); ++x) pixels.push_back(raster.pixel(x, y));
  }
  return pixels;
}

Reading ReadWithSystem(const std::string& path, HWND window) {
  Reading r;
  try {
    BitmapRaster raster = LoadBitmapRaster(path, window);
    r.loaded = true;
    r.width = raster.width();
    r.height = raster.height();
    r.pixels = AllPixels(raster);
    raster.Release();
  } catch (const BitmapLoadError& e) {
    r.refusal = e.what();
  }
  return r;
}

// Reads through pixel() and checks that the row access gives the same rows.
// A file counts as loaded once every row was read: some faults show only in
// the row that has them.
Reading ReadWithDecoder(const std::vector<std::uint8_t>& bytes) {
  Reading r;
  const SpanSource source(bytes);
  try {
    BmpImage image(source);
    r.width = image.width();
    r.height = image.height();
    r.pixels = AllPixels(image);
    std::vector<RgbColor> row(static_cast<std::size_t>(std::max(r.width, 0)));
    for (std::int32_t y = 0; y < r.height; ++y) {
      image.ReadRow(y, row.data());
      const auto start = r.pixels.begin() + static_cast<std::ptrdiff_t>(y) * r.width;
      EXPECT_TRUE(std::equal(row.begin(), row.end(), start)) << "ReadRow differs at row " << y;
    }
    r.loaded = true;
  } catch (const PictureError& e) {
    r.refusal = e.what();
    EXPECT_FALSE(r.refusal.empty()) << "a refusal without a reason";
  }
  return r;
}

std::string Describe(RgbColor c) {
  return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
         std::to_string(c.blue) + ")";
}

// The pixels that differ: how many, and the first few with both colours.
std::string PixelDifferences(const Reading& system, const Reading& decoder) {
  std::ostringstream out;
  int count = 0;
  for (std::size_t i = 0; i < system.pixels.size() && i < decoder.pixels.size(); ++i) {
    if (system.pixels[i] == decoder.pixels[i]) continue;
    if (++count <= 5) {
      const auto x = static_cast<std::int32_t>(i % static_cast<std::size_t>(system.width));
      const auto y = static_cast<std::int32_t>(i / static_cast<std::size_t>(system.width));
      out << " pixel " << x << "," << y << " system " << Describe(system.pixels[i]) << " decoder "
          << Describe(decoder.pixels[i]) << ";";
    }
  }
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ:" + out.str();
}

// Turns a path from the environment into one a Windows program can open:
// under Wine a Unix path is mapped to its DOS name.
std::string WindowsPath(const std::string& path) {
  using ToDos = LPWSTR(CDECL*)(LPCSTR);
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  const FARPROC found = kernel ? GetProcAddress(kernel, "wine_get_dos_file_name") : nullptr;
  if (found == nullptr || path.empty() || path[0] != '/') return path;
  const LPWSTR wide = reinterpret_cast<ToDos>(reinterpret_cast<void*>(found))(path.c_str());
  if (wide == nullptr) return path;
  char narrow[MAX_PATH * 2] = {};
  WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
  HeapFree(GetProcessHeap(), 0, wide);
  return narrow;
}

// The suite's folder: $TESSARK_BMPSUITE, else ../shared/bmpsuite beside the
// repository; empty when neither exists.
std::filesystem::path FindSuite() {
  std::vector<std::string> candidates;
  if (const char* named = std::getenv("TESSARK_BMPSUITE")) candidates.push_back(named);
  if (const char* source = std::getenv("TESSARK_SOURCE_DIR")) {
    candidates.push_back(std::string(source) + "/../shared/bmpsuite");
  }
  for (const std::string& c : candidates) {
    const std::filesystem::path folder(WindowsPath(c));
    std::error_code ignored;
    if (std::filesystem::is_directory(folder / "g", ignored)) return folder;
  }
  return {};
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A file made here, named "made/..." in the table.
struct MadeFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// Distinct colours whose channels differ, so a swap or a shift shows.
std::vector<RgbColor> Colours(std::size_t count) {
  std::vector<RgbColor> colours;
  for (std::size_t i = 0; i < count; ++i) {
    colours.push_back({static_cast<std::uint8_t>(i * 53 + 7), static_cast<std::uint8_t>(i * 101),
                       static_cast<std::uint8_t>(255 - i * 29)});
  }
  return colours;
}

// A picture whose pixel values run through 0 .. range - 1 in a pattern that
// differs from row to row.
std::function<std::uint32_t(std::int32_t, std::int32_t)> Pattern(std::uint32_t range) {
  return [range](std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint32_t>(x) * 7 + static_cast<std::uint32_t>(y) * 3) % range;
  };
}

BmpRecipe Paletted(BmpHeaderKind header, std::uint16_t bits, std::int32_t width,
                   std::int32_t height, std::size_t colours, std::uint32_t range) {
  BmpRecipe recipe;
  recipe.header = header;
  recipe.width = width;
  recipe.height = height;
  recipe.bits_per_pixel = bits;
  recipe.palette = Colours(colours);
  recipe.pixel_data = PackPixels(width, height, bits, Pattern(range), height < 0);
  return recipe;
}

BmpRecipe Direct(BmpHeaderKind header, std::uint16_t bits, std::uint32_t compression,
                 std::int32_t width, std::int32_t height,
                 const std::function<std::uint32_t(std::int32_t, std::int32_t)>& value) {
  BmpRecipe recipe;
  recipe.header = header;
  recipe.width = width;
  recipe.height = height;
  recipe.bits_per_pixel = bits;
  recipe.compression = compression;
  recipe.pixel_data = PackPixels(width, height, bits, value, height < 0);
  return recipe;
}

BmpRecipe Masked(BmpHeaderKind header, std::uint16_t bits, std::uint32_t red, std::uint32_t green,
                 std::uint32_t blue, std::uint32_t alpha = 0) {
  const std::uint32_t all = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  BmpRecipe recipe = Direct(header, bits, bmp_compression::kBitFields, 9, 5,
                            [all](std::int32_t x, std::int32_t y) {
                              return (static_cast<std::uint32_t>(x) * 0x9E3779B1u +
                                      static_cast<std::uint32_t>(y) * 0x85EBCA77u) &
                                     all;
                            });
  recipe.masks[0] = red;
  recipe.masks[1] = green;
  recipe.masks[2] = blue;
  recipe.masks[3] = alpha;
  return recipe;
}

BmpRecipe Rle(std::uint16_t bits, std::int32_t height, const RleStream& stream) {
  BmpRecipe recipe;
  recipe.width = 9;
  recipe.height = height;
  recipe.bits_per_pixel = bits;
  recipe.compression = bits == 8 ? bmp_compression::kRle8 : bmp_compression::kRle4;
  recipe.palette = Colours(bits == 8 ? 20 : 16);
  recipe.pixel_data = stream.bytes();
  return recipe;
}

// Runs, absolute runs, an early end of line, deltas within a row and across
// rows, and an early end of the bitmap: pixels the stream never sets.
RleStream Stream(int bits) {
  RleStream s(bits);
  s.Run(3, 0x12).Literal({2, 3, 4, 5}).Run(2, 0x34).EndOfLine();  // row 0: all nine
  s.Run(2, 0x56).Delta(3, 0).Run(2, 0x78).EndOfLine();            // row 1: a gap, a tail
  s.Delta(1, 1).Run(4, 0x9A).EndOfLine();                         // row 2 skipped
  s.Literal({1, 2, 3, 4, 5, 6, 7, 8, 9});                         // row 4
  s.EndOfBitmap();                                                // row 5 never set
  return s;
}

std::vector<MadeFile> MadeFiles() {
  using K = BmpHeaderKind;
  namespace c = bmp_compression;
  std::vector<MadeFile> files;
  const auto add = [&files](const std::string& name, const BmpRecipe& recipe) {
    files.push_back({"made/" + name, WriteBmp(recipe)});
  };
  const auto add_bytes = [&files](const std::string& name, std::vector<std::uint8_t> bytes) {
    files.push_back({"made/" + name, std::move(bytes)});
  };
  const auto mixed24 = [](std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint32_t>(x) * 0x3B1F07u + static_cast<std::uint32_t>(y) * 0x11C0DEu) &
           0xFFFFFFu;
  };

  add("pal1", Paletted(K::kInfo40, 1, 13, 5, 2, 2));
  add("pal1-one-entry", Paletted(K::kInfo40, 1, 13, 5, 1, 2));
  add("pal4", Paletted(K::kInfo40, 4, 11, 5, 12, 12));
  add("pal4-past-palette", Paletted(K::kInfo40, 4, 11, 5, 5, 16));
  BmpRecipe pal8 = Paletted(K::kInfo40, 8, 9, 6, 256, 256);
  pal8.colors_used = 0;
  add("pal8", pal8);
  add("pal8-past-palette", Paletted(K::kInfo40, 8, 9, 6, 7, 40));
  add("pal8-one-column", Paletted(K::kInfo40, 8, 1, 7, 9, 9));
  add("core-pal1", Paletted(K::kCore12, 1, 13, 5, 2, 2));
  add("core-pal4-short-palette", Paletted(K::kCore12, 4, 11, 5, 10, 10));
  add("core-pal8", Paletted(K::kCore12, 8, 9, 6, 256, 256));
  add("core-rgb24", Direct(K::kCore12, 24, c::kRgb, 7, 5, mixed24));
  add("rgb24", Direct(K::kInfo40, 24, c::kRgb, 7, 5, mixed24));
  add("rgb24-topdown", Direct(K::kInfo40, 24, c::kRgb, 7, -5, mixed24));
  BmpRecipe pal8_top_down = pal8;
  pal8_top_down.height = -6;
  pal8_top_down.pixel_data = PackPixels(9, 6, 8, Pattern(256), true);
  add("pal8-topdown", pal8_top_down);
  add("v4-rgb24", Direct(K::kV4_108, 24, c::kRgb, 7, 5, mixed24));
  add("v5-pal8", Paletted(K::kV5_124, 8, 9, 6, 20, 20));
  BmpRecipe planes = Direct(K::kInfo40, 24, c::kRgb, 7, 5, mixed24);
  planes.planes = 3;
  add("planes-3", planes);
  add("rgb16", Direct(K::kInfo40, 16, c::kRgb, 9, 5, [](std::int32_t x, std::int32_t y) {
        return (static_cast<std::uint32_t>(x) * 2081u + static_cast<std::uint32_t>(y) * 4099u) &
               0xFFFFu;
      }));
  add("rgb16-565", Masked(K::kInfo40, 16, 0xF800, 0x07E0, 0x001F));
  add("rgb16-231", Masked(K::kInfo40, 16, 0x30, 0x0E, 0x01));
  add("rgb16-1-5-10", Masked(K::kInfo40, 16, 0x8000, 0x7C00, 0x03FF));
  add("rgb16-no-blue", Masked(K::kInfo40, 16, 0xFF00, 0x00FF, 0));
  add("rgb16-gappy-mask", Masked(K::kInfo40, 16, 0x0005, 0x00F0, 0x0F00));
  add("rgb32", Direct(K::kInfo40, 32, c::kRgb, 7, 5,
                      [&](std::int32_t x, std::int32_t y) { return mixed24(x, y) | 0x80000000u; }));
  add("rgb32-low-red", Masked(K::kInfo40, 32, 0x000000FF, 0x0000FF00, 0x00FF0000));
  add("rgb32-10-bit", Masked(K::kInfo40, 32, 0x3FF00000, 0x000FFC00, 0x000003FF));
  add("v5-rgba32", Masked(K::kV5_124, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000));
  add("v5-rgba16-4444", Masked(K::kV5_124, 16, 0x0F00, 0x00F0, 0x000F, 0xF000));
  add("v2-52", Masked(K::kV2_52, 32, 0x00FF0000, 0x0000FF00, 0x000000FF));
  add("v3-56", Masked(K::kV3_56, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000));
  add("os2v2-16", Paletted(K::kOs2v2_16, 8, 9, 6, 256, 256));
  add("os2v2-64", Paletted(K::kOs2v2_64, 8, 9, 6, 256, 256));
  add("rle8", Rle(8, 6, Stream(8)));
  add("rle4", Rle(4, 6, Stream(4)));
  add("rle8-delta-past-row-end",
      Rle(8, 4, RleStream(8).Run(2, 1).Delta(20, 0).Run(3, 2).EndOfLine().Run(9, 3).EndOfBitmap()));
  add("rle8-run-past-row-end",
      Rle(8, 4, RleStream(8).Run(12, 4).EndOfLine().Run(9, 5).EndOfBitmap()));
  add("rle4-delta-past-top",
      Rle(4, 3, RleStream(4).Run(9, 0x12).Delta(0, 5).Run(4, 0x34).EndOfBitmap()));
  add("rle8-topdown", Rle(8, -6, Stream(8)));

  // Palettes against the room before the pixel data. Indices run to 40 over
  // 20 written entries unless the name says otherwise.
  const auto pal8_room = [](std::uint32_t range, const std::function<void(BmpRecipe&)>& change) {
    BmpRecipe recipe = Paletted(K::kInfo40, 8, 9, 6, 20, range);
    change(recipe);
    return recipe;
  };
  add("pal8-20", pal8_room(20, [](BmpRecipe&) {}));
  add("pal8-short-palette-counted", pal8_room(40, [](BmpRecipe&) {}));  // black past 20
  add("pal8-count-0-short-palette", pal8_room(40, [](BmpRecipe& r) { r.colors_used = 0; }));
  add("pal8-count-0-only-fitting-entries-used",
      pal8_room(20, [](BmpRecipe& r) { r.colors_used = 0; }));
  add("pal8-count-30-room-20", pal8_room(40, [](BmpRecipe& r) { r.colors_used = 30; }));
  add("pal8-count-300-only-fitting-entries-used",
      pal8_room(20, [](BmpRecipe& r) { r.colors_used = 300; }));
  add("pal8-gap-after-palette", pal8_room(40, [](BmpRecipe& r) { r.gap_before_pixels = 12; }));
  add("pal8-offset-0", pal8_room(40, [](BmpRecipe& r) { r.off_bits = 0; }));
  add("pal8-offset-0-count-0", pal8_room(20, [](BmpRecipe& r) {
        r.off_bits = 0;
        r.colors_used = 0;
      }));
  add("pal8-offset-in-header", pal8_room(20, [](BmpRecipe& r) { r.off_bits = 30; }));
  add("pal8-offset-at-header-end-less-1", pal8_room(20, [](BmpRecipe& r) { r.off_bits = 53; }));
  add("pal8-offset-past-end", pal8_room(20, [](BmpRecipe& r) { r.off_bits = 5000; }));
  BmpRecipe pal1_short = Paletted(K::kInfo40, 1, 13, 5, 1, 2);
  pal1_short.colors_used = 0;
  add("pal1-count-0-one-entry", pal1_short);
  BmpRecipe pal4_in_palette = Paletted(K::kInfo40, 4, 11, 5, 16, 16);
  pal4_in_palette.off_bits = 14 + 40 + 8 * 4;
  add("pal4-offset-in-palette", pal4_in_palette);
  BmpRecipe core_in_palette = Paletted(K::kCore12, 4, 11, 5, 16, 16);
  core_in_palette.off_bits = 14 + 12 + 8 * 3;
  add("core-pal4-offset-in-palette", core_in_palette);

  // RLE streams against their size field, their escape codes and the rows.
  const auto rle8 = [](std::int32_t height, const RleStream& stream,
                       const std::function<void(BmpRecipe&)>& change) {
    BmpRecipe recipe = Rle(8, height, stream);
    change(recipe);
    return recipe;
  };
  const auto none = [](BmpRecipe&) {};
  add("rle8-size-0", rle8(6, Stream(8), [](BmpRecipe& r) { r.size_image = 0; }));
  BmpRecipe rle4_size_0 = Rle(4, 6, Stream(4));
  rle4_size_0.size_image = 0;
  add("rle4-size-0", rle4_size_0);
  add("rle8-size-cuts-first-stretch", rle8(6, Stream(8), [](BmpRecipe& r) { r.size_image = 10; }));
  add("rle8-size-2", rle8(6, Stream(8), [](BmpRecipe& r) { r.size_image = 2; }));
  add("rle8-size-past-file-end", rle8(6, Stream(8), [](BmpRecipe& r) { r.size_image = 1000; }));
  add("rle8-no-data", rle8(2, RleStream(8), none));
  add("rle8-end-of-bitmap-only", rle8(2, RleStream(8).EndOfBitmap(), none));
  add("rle8-data-after-end-of-bitmap",
      rle8(2, RleStream(8).Run(3, 3).EndOfBitmap().Run(9, 4), none));
  add("rle8-odd-last-byte", rle8(1, RleStream(8).Run(2, 2).Raw({7}), none));
  add("rle8-literal-cut-on-top-row", rle8(1, RleStream(8).Run(2, 2).Raw({0, 9, 1, 2, 3}), none));
  add("rle8-literal-padding-missing",
      rle8(1, RleStream(8).Raw({0, 3, 1, 2, 3}).Run(3, 4).EndOfBitmap(), none));
  add("rle8-no-end-on-top-row", rle8(2, RleStream(8).Run(9, 1).EndOfLine().Run(9, 2), none));
  add("rle8-literal-cut-after-top-row-run",
      rle8(2, RleStream(8).Run(9, 1).EndOfLine().Run(2, 2).Raw({0, 9, 1, 2, 3}), none));
  add("rle8-ends-before-top-row", rle8(3, RleStream(8).Run(9, 1).EndOfLine().Run(9, 2), none));
  add("rle8-delta-cut-on-top-row", rle8(1, RleStream(8).Run(2, 2).Raw({0, 2, 1}), none));
  add("rle8-end-of-line-past-top",
      rle8(2, RleStream(8).Run(9, 1).EndOfLine().Run(9, 2).EndOfLine().Run(9, 3), none));
  add("rle8-delta-to-top-row",
      rle8(3, RleStream(8).Run(9, 1).Delta(0, 2).Run(4, 2).EndOfBitmap(), none));
  add("rle8-run-past-row-end-without-end-of-line",
      rle8(4, RleStream(8).Run(12, 4).Run(9, 5).EndOfBitmap(), none));
  add("rle8-literal-past-row-end",
      rle8(4,
           RleStream(8).Run(5, 4).Literal({1, 2, 3, 4, 5, 6}).EndOfLine().Run(9, 5).EndOfBitmap(),
           none));
  add("rle4-literal-past-row-end", Rle(4, 4,
                                       RleStream(4)
                                           .Run(5, 4)
                                           .Literal({1, 2, 3, 4, 5, 6, 7})
                                           .EndOfLine()
                                           .Run(9, 5)
                                           .EndOfBitmap()));
  add("rle4-run-past-row-end-from-odd-column",
      Rle(4, 2, RleStream(4).Run(3, 0x12).Run(9, 0x34).EndOfLine().Run(9, 0x56).EndOfBitmap()));
  add("rle8-indices-past-palette",
      rle8(1, RleStream(8).Run(3, 2).Run(3, 30).Literal({1, 200, 25}).EndOfBitmap(), none));
  add("rle8-count-0-only-fitting-entries-used", rle8(6, Stream(8), [](BmpRecipe& r) {
        r.colors_used = 0;
        r.palette.resize(160);  // entries up to 0x9A are used
      }));

  BmpRecipe compression7 = Direct(K::kInfo40, 24, c::kRgb, 7, 5, mixed24);
  compression7.compression = 7;
  add("compression-7", compression7);
  BmpRecipe bpp7 = Paletted(K::kInfo40, 8, 9, 6, 20, 20);
  bpp7.bits_per_pixel = 7;
  add("bpp-7", bpp7);
  BmpRecipe jpeg = Direct(K::kInfo40, 24, c::kJpeg, 7, 5, mixed24);
  jpeg.bits_per_pixel = 0;
  add("jpeg", jpeg);

  const std::vector<std::uint8_t> rgb24 = WriteBmp(Direct(K::kInfo40, 24, c::kRgb, 7, 5, mixed24));
  add_bytes("negative-width", PatchU32(rgb24, bmp_offset::kWidth, static_cast<std::uint32_t>(-7)));
  add_bytes("zero-height", PatchU32(rgb24, bmp_offset::kHeight, 0));
  add_bytes("huge",
            PatchU32(PatchU32(rgb24, bmp_offset::kWidth, 100000), bmp_offset::kHeight, 100000));
  add_bytes("not-bmp", PatchU16(rgb24, bmp_offset::kSignature, 0x4D58));  // "XM"
  add_bytes("cut-in-header", CutBmp(rgb24, 30));
  add_bytes("cut-in-pixels", CutBmp(rgb24, 54 + 2 * 24 + 5));
  return files;
}

// The check for either set of files: the system reads a file by its name.
class CrossCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window_.handle(), nullptr) << GetLastError();
    // The colours to compare are those of a true-colour display.
    ASSERT_GE(window_.DisplayBits(), 24) << "the display shows fewer than 24 bits per pixel";
  }

  using SystemReader = std::function<Reading(const std::string& name)>;

  // Checks one file; a failed assertion ends this file's check only.
  static void CheckFile(const std::string& name, const std::vector<std::uint8_t>& bytes,
                        const SystemReader& read_with_system) {
    SCOPED_TRACE(name);
    const Reading system = read_with_system(name);
    const Reading decoder = ReadWithDecoder(bytes);
    const Deliberate* deliberate = FindDeliberate(name);

    if (deliberate == nullptr) {
      ASSERT_EQ(decoder.loaded, system.loaded)
          << "system: " << (system.loaded ? "loads" : system.refusal)
          << "; decoder: " << (decoder.loaded ? "loads" : decoder.refusal);
      if (!system.loaded) return;
      ASSERT_EQ(decoder.width, system.width);
      ASSERT_EQ(decoder.height, system.height);
      EXPECT_EQ(PixelDifferences(system, decoder), "");
      return;
    }

    // What the system does is the known fault the table names.
    SCOPED_TRACE(deliberate->reason);
    ASSERT_TRUE(system.loaded) << system.refusal;
    EXPECT_GT(system.width, 0);
    EXPECT_GT(system.height, 0);
    switch (deliberate->difference) {
      case Difference::kSystemBlackDecoderReads: {
        EXPECT_TRUE(system.AllBlack()) << "the system reads this file now; the entry is stale";
        ASSERT_TRUE(decoder.loaded) << decoder.refusal;
        const Reading twin = read_with_system(deliberate->twin);
        ASSERT_TRUE(twin.loaded) << twin.refusal;
        EXPECT_EQ(decoder.width, system.width);
        EXPECT_EQ(decoder.height, system.height);
        ASSERT_EQ(decoder.width, twin.width);
        ASSERT_EQ(decoder.height, twin.height);
        EXPECT_EQ(PixelDifferences(twin, decoder), "") << "against " << deliberate->twin;
        break;
      }
      case Difference::kSystemBlackDecoderRefuses:
        EXPECT_TRUE(system.AllBlack()) << "the system reads this file now; the entry is stale";
        EXPECT_FALSE(decoder.loaded)
            << "the decoder reads it " << decoder.width << " x " << decoder.height;
        break;
      case Difference::kSystemMisreadsDecoderRefuses:
        EXPECT_FALSE(decoder.loaded)
            << "the decoder reads it " << decoder.width << " x " << decoder.height;
        if (deliberate->twin != nullptr) {
          const Reading twin = read_with_system(deliberate->twin);
          ASSERT_TRUE(twin.loaded) << twin.refusal;
          EXPECT_TRUE(system.width != twin.width || system.height != twin.height ||
                      system.pixels != twin.pixels)
              << "the system reads this file as " << deliberate->twin << "; the entry is stale";
        }
        break;
      case Difference::kSystemCutShortDecoderRefuses:
        EXPECT_TRUE(system.RowsBlack(1)) << "the top row is not the black of missing data";
        EXPECT_FALSE(system.AllBlack()) << "the system read none of it";
        EXPECT_FALSE(decoder.loaded)
            << "the decoder reads it " << decoder.width << " x " << decoder.height;
        break;
    }
  }

  // Every entry of the table whose name starts with `prefix` names a file.
  static void ExpectListedFilesExist(const std::vector<std::string>& names,
                                     const std::string& prefix) {
    for (const Deliberate& d : kDeliberate) {
      if (std::string(d.file).rfind(prefix, 0) != 0) continue;
      EXPECT_NE(std::find(names.begin(), names.end(), d.file), names.end())
          << d.file << " is listed as a deliberate difference but there is no such file";
    }
  }

  test_support::TestWindow window_;
};

class BmpSuiteCrossCheck : public CrossCheck {
 protected:
  void SetUp() override {
    suite_ = FindSuite();
    if (suite_.empty()) {
      GTEST_SKIP() << "BMP suite not found (set TESSARK_BMPSUITE or put it at "
                      "../shared/bmpsuite beside the repository); cross-check skipped";
    }
    CrossCheck::SetUp();
  }

  std::filesystem::path suite_;
};

TEST_F(BmpSuiteCrossCheck, DecoderAgreesWithTheSystemOnEveryFile) {
  std::vector<std::string> names;
  for (const char* set : {"g", "q", "b"}) {
    const std::size_t before = names.size();
    for (const auto& entry : std::filesystem::directory_iterator(suite_ / set)) {
      if (entry.path().extension() == ".bmp") {
        names.push_back(std::string(set) + "/" + entry.path().filename().string());
      }
    }
    EXPECT_GT(names.size(), before) << "no files in the suite's " << set << "/";
  }
  std::sort(names.begin(), names.end());
  for (const char* set : {"g/", "q/", "b/"}) ExpectListedFilesExist(names, set);

  const HWND window = window_.handle();
  const std::filesystem::path suite = suite_;
  const SystemReader read = [&](const std::string& name) {
    return ReadWithSystem((suite / name).make_preferred().string(), window);
  };
  for (const std::string& name : names) CheckFile(name, ReadBytes(suite_ / name), read);
}

TEST_F(CrossCheck, DecoderAgreesWithTheSystemOnMadeFiles) {
  const std::vector<MadeFile> files = MadeFiles();
  std::vector<std::string> names;
  for (const MadeFile& f : files) names.push_back(f.name);
  ExpectListedFilesExist(names, "made/");

  const HWND window = window_.handle();
  const SystemReader read = [&](const std::string& name) {
    const auto file =
        std::find_if(files.begin(), files.end(), [&](const MadeFile& f) { return f.name == name; });
    if (file == files.end()) return Reading{false, "no such made file", 0, 0, {}};
    const test_support::TempFile temp(name.substr(5) + ".bmp", file->bytes);
    return ReadWithSystem(temp.path(), window);
  };
  for (const MadeFile& f : files) CheckFile(f.name, f.bytes, read);
}

}  // namespace
}  // namespace tessark
