// Writes a 24-bit BMP of any size with a picture of our own: a grey ramp
// from left to right under a colour wash, a dark disc and a red block, so
// that both the benchmark inputs and the README's sample have shapes and
// gradients. Rows are written as they are made, so a 10000 x 10000 file
// needs no more memory than one row.
//
//   tessark_make_bmp WIDTH HEIGHT OUT.bmp
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Put16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

unsigned char Byte(double v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<unsigned char>(std::lround(v));
}

// The colour at column x of row y (0 is the top), as blue, green, red.
void Pixel(long x, long y, long w, long h, unsigned char* bgr) {
  const double u = (static_cast<double>(x) + 0.5) / static_cast<double>(w);
  const double v = (static_cast<double>(y) + 0.5) / static_cast<double>(h);
  const double grey = 255.0 * u;
  double r = grey * (0.85 + 0.15 * v), g = grey, b = grey * (1.0 - 0.25 * v) + 40.0 * v;
  // A disc twice as wide as high in pixels, so that it looks round in text,
  // whose characters are about twice as high as wide: light on the dark side.
  const double dx = (static_cast<double>(x) - 0.3 * static_cast<double>(w)) / 2.0;
  const double dy = static_cast<double>(y) - 0.5 * static_cast<double>(h);
  const double disc = std::sqrt(dx * dx + dy * dy) / (0.32 * static_cast<double>(h));
  if (disc < 1.0) {
    r = g = b = 255.0 - 70.0 * disc * disc;  // lighter to the middle
  }
  if (u > 0.66 && u < 0.92 && v > 0.2 && v < 0.8) {
    r = 150, g = 20 + 100 * (v - 0.2), b = 30;
  }
  bgr[0] = Byte(b);
  bgr[1] = Byte(g);
  bgr[2] = Byte(r);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tessark_make_bmp WIDTH HEIGHT OUT.bmp\n");
    return 2;
  }
  const long w = std::strtol(argv[1], nullptr, 10);
  const long h = std::strtol(argv[2], nullptr, 10);
  if (w < 1 || h < 1 || w > 100000 || h > 100000) {
    std::fprintf(stderr, "tessark_make_bmp: sizes from 1 to 100000\n");
    return 2;
  }
  const std::size_t row_bytes = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
  const std::uint64_t image = static_cast<std::uint64_t>(row_bytes) * static_cast<std::uint64_t>(h);
  if (image + 54 > 0xFFFFFFFFu) {
    std::fprintf(stderr, "tessark_make_bmp: picture too large for a BMP file\n");
    return 2;
  }
  std::vector<unsigned char> header;
  header.push_back('B');
  header.push_back('M');
  Put32(header, static_cast<std::uint32_t>(image + 54));
  Put32(header, 0);
  Put32(header, 54);
  Put32(header, 40);
  Put32(header, static_cast<std::uint32_t>(w));
  Put32(header, static_cast<std::uint32_t>(h));  // positive: bottom row first
  Put16(header, 1);
  Put16(header, 24);
  Put32(header, 0);
  Put32(header, static_cast<std::uint32_t>(image));
  Put32(header, 2835);
  Put32(header, 2835);
  Put32(header, 0);
  Put32(header, 0);

  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size();
  std::vector<unsigned char> row(row_bytes, 0);
  for (long y = h - 1; ok && y >= 0; --y) {
    for (long x = 0; x < w; ++x) Pixel(x, y, w, h, &row[static_cast<std::size_t>(x) * 3]);
    ok = std::fwrite(row.data(), 1, row.size(), out) == row.size();
  }
  if (std::fclose(out) != 0 || !ok) {
    std::perror(argv[3]);
    std::remove(argv[3]);
    return 1;
  }
  return 0;
}
