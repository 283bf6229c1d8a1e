// Writes a 24-bit BMP of any size with a picture of our own: a grey ramp
// from left to right under a colour wash, a dark disc and a red block, so
// that both the benchmark inputs and the README's sample have shapes and
// gradients. Rows are written as they are made, so a 10000 x 10000 file
// needs no more memory than one row.
//
//   tessark_make_bmp WIDTH HEIGHT OUT.bmp [BITS]   one picture, 24 bits unless told
//   tessark_make_bmp --batch COUNT DIR             COUNT small ones of mixed depths
#include <algorithm>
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

// Writes a w x h picture of `bits` per pixel (1, 4, 8: a grey palette; 16:
// 5 bits a channel; 24, 32) to `path`, bottom row first. Returns false, with
// the reason on standard error, when it cannot.
bool WriteBmp(const char* path, long w, long h, unsigned bits) {
  const std::size_t row_bytes = (static_cast<std::size_t>(w) * bits + 31) / 32 * 4;
  const std::uint64_t image = static_cast<std::uint64_t>(row_bytes) * static_cast<std::uint64_t>(h);
  const std::uint32_t colours = bits <= 8 ? 1u << bits : 0;
  const std::uint32_t offset = 54 + 4 * colours;
  if (image + offset > 0xFFFFFFFFu) {
    std::fprintf(stderr, "tessark_make_bmp: picture too large for a BMP file\n");
    return false;
  }
  std::vector<unsigned char> header;
  header.push_back('B');
  header.push_back('M');
  Put32(header, static_cast<std::uint32_t>(image + offset));
  Put32(header, 0);
  Put32(header, offset);
  Put32(header, 40);
  Put32(header, static_cast<std::uint32_t>(w));
  Put32(header, static_cast<std::uint32_t>(h));  // positive: bottom row first
  Put16(header, 1);
  Put16(header, bits);
  Put32(header, 0);
  Put32(header, static_cast<std::uint32_t>(image));
  Put32(header, 2835);
  Put32(header, 2835);
  Put32(header, colours);
  Put32(header, 0);
  for (std::uint32_t i = 0; i < colours; ++i) {
    const auto grey = static_cast<unsigned char>(i * 255 / (colours - 1));
    header.insert(header.end(), {grey, grey, grey, 0});
  }

  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return false;
  }
  bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size();
  std::vector<unsigned char> row(row_bytes, 0);
  for (long y = h - 1; ok && y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0);
    for (long x = 0; x < w; ++x) {
      unsigned char bgr[3];
      Pixel(x, y, w, h, bgr);
      const auto i = static_cast<std::size_t>(x);
      if (bits == 24 || bits == 32) {
        std::copy(bgr, bgr + 3, &row[i * bits / 8]);
      } else if (bits == 16) {
        const unsigned v = (bgr[2] >> 3u) << 10 | (bgr[1] >> 3u) << 5 | bgr[0] >> 3u;
        row[2 * i] = static_cast<unsigned char>(v & 0xFF);
        row[2 * i + 1] = static_cast<unsigned char>(v >> 8);
      } else {
        const unsigned grey = (30u * bgr[2] + 59u * bgr[1] + 11u * bgr[0]) / 100;
        const unsigned index = grey >> (8 - bits);
        const std::size_t bit = i * bits;
        row[bit / 8] = static_cast<unsigned char>(row[bit / 8] | index << (8 - bits - bit % 8));
      }
    }
    ok = std::fwrite(row.data(), 1, row.size(), out) == row.size();
  }
  if (std::fclose(out) != 0 || !ok) {
    std::perror(path);
    std::remove(path);
    return false;
  }
  return true;
}

// COUNT small files in DIR, as a batch of a user's pictures: 64 x 64 to
// 300 x 200 pixels, every depth in turn, the same files on every run.
int WriteBatch(long count, const std::string& dir) {
  const unsigned depths[] = {24, 8, 32, 4, 16, 1};
  std::uint32_t seed = 12345;
  auto next = [&seed](long below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<long>((seed >> 8) % static_cast<std::uint32_t>(below));
  };
  for (long i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/p%05ld.bmp", i);
    const long w = 64 + next(300 - 64 + 1);
    const long h = 64 + next(200 - 64 + 1);
    if (!WriteBmp((dir + name).c_str(), w, h, depths[i % 6])) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--batch") {
    const long count = std::strtol(argv[2], nullptr, 10);
    if (count < 1 || count > 100000) {
      std::fprintf(stderr, "tessark_make_bmp: a batch of 1 to 100000 files\n");
      return 2;
    }
    return WriteBatch(count, argv[3]);
  }
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr,
                 "usage: tessark_make_bmp WIDTH HEIGHT OUT.bmp [BITS]\n"
                 "       tessark_make_bmp --batch COUNT DIR\n");
    return 2;
  }
  const long w = std::strtol(argv[1], nullptr, 10);
  const long h = std::strtol(argv[2], nullptr, 10);
  if (w < 1 || h < 1 || w > 100000 || h > 100000) {
    std::fprintf(stderr, "tessark_make_bmp: sizes from 1 to 100000\n");
    return 2;
  }
  const long bits = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 24;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    std::fprintf(stderr, "tessark_make_bmp: BITS is 1, 4, 8, 16, 24 or 32\n");
    return 2;
  }
  return WriteBmp(argv[3], w, h, static_cast<unsigned>(bits)) ? 0 : 1;
}
