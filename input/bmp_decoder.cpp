#include "input/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/cpu_features.h"

#ifdef TESSARK_X86_SIMD
#include <immintrin.h>
#endif

namespace tessark {
namespace {

constexpr const char* kFormat = "BMP";

template <typename T>
std::string Num(T v) {
  return std::to_string(v);
}

std::uint32_t U16(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | U16(p + 2) << 16; }
std::int32_t I32(const std::uint8_t* p) {
  const std::uint32_t u = U32(p);
  return u <= 0x7FFFFFFFU ? static_cast<std::int32_t>(u)
                          : static_cast<std::int32_t>(u - 0x80000000U) - 0x7FFFFFFF - 1;
}

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitFields = 3;

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kLargestHeaderBytes = 124;
constexpr std::size_t kMaskBytes = 12;
// Uncompressed rows are read and converted this many pixels at a time, so
// the row buffer stays small however wide the picture (a multiple of 8, so
// that every block starts on a byte).
constexpr std::size_t kBlockPixels = 16384;

// Swaps bytes i and i + 2 of a word for each byte i that `mask` selects.
std::uint64_t SwapPairs(std::uint64_t w, std::uint64_t mask) {
  const std::uint64_t d = (w ^ (w >> 16)) & mask;
  return w ^ (d | (d << 16));
}

// Turns blue-green-red triples into red-green-blue ones in place. On a
// little-endian machine eight pixels (three words) at a time, swapping
// bytes 0 and 2 of each triple with XOR: six swaps lie within a word, two
// straddle words.
void SwapRedBlueWords(std::uint8_t* p, std::size_t n) {
  std::size_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 8 <= n; x += 8, p += 24) {
      std::uint64_t a;
      std::uint64_t b;
      std::uint64_t c;
      std::memcpy(&a, p, 8);
      std::memcpy(&b, p + 8, 8);
      std::memcpy(&c, p + 16, 8);
      a = SwapPairs(a, 0x00000000FF0000FFULL);         // bytes 0-2, 3-5
      b = SwapPairs(b, 0x000000FF0000FF00ULL);         // bytes 9-11, 12-14
      c = SwapPairs(c, 0x0000FF0000FF0000ULL);         // bytes 18-20, 21-23
      const std::uint64_t f = ((a >> 48) ^ b) & 0xFF;  // bytes 6-8
      a ^= f << 48;
      b ^= f;
      const std::uint64_t g = ((b >> 56) ^ (c >> 8)) & 0xFF;  // bytes 15-17
      b ^= g << 56;
      c ^= g << 8;
      std::memcpy(p, &a, 8);
      std::memcpy(p + 8, &b, 8);
      std::memcpy(p + 16, &c, 8);
    }
  }
  for (; x < n; ++x, p += 3) std::swap(p[0], p[2]);
}

#ifdef TESSARK_X86_SIMD
// Sixteen pixels (three 16-byte blocks) at a time with byte shuffles: each
// output byte comes from at most two bytes away, so output block k takes
// its bytes from input blocks k - 1, k and k + 1. 0x80 selects zero.
struct SwapShuffles {
  __m128i from[3][3];  // [output block][input block]
};

__attribute__((target("ssse3"))) SwapShuffles MakeSwapShuffles() {
  SwapShuffles s;
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) {
      alignas(16) std::array<std::uint8_t, 16> mask{};
      for (int i = 0; i < 16; ++i) {
        const int out = 16 * k + i;
        const int in = out - out % 3 + (2 - out % 3);
        mask[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(in / 16 == j ? in % 16 : 0x80);
      }
      s.from[k][j] = _mm_load_si128(reinterpret_cast<const __m128i*>(mask.data()));
    }
  }
  return s;
}

// Returns how many pixels it swapped, a multiple of 16.
__attribute__((target("ssse3"))) std::size_t SwapRedBlueSsse3(std::uint8_t* p, std::size_t n) {
  static const SwapShuffles s = MakeSwapShuffles();
  std::size_t x = 0;
  for (; x + 16 <= n; x += 16, p += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i o0 =
        _mm_or_si128(_mm_shuffle_epi8(a, s.from[0][0]), _mm_shuffle_epi8(b, s.from[0][1]));
    const __m128i o1 = _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(a, s.from[1][0]), _mm_shuffle_epi8(b, s.from[1][1])),
        _mm_shuffle_epi8(c, s.from[1][2]));
    const __m128i o2 =
        _mm_or_si128(_mm_shuffle_epi8(b, s.from[2][1]), _mm_shuffle_epi8(c, s.from[2][2]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), o0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), o1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), o2);
  }
  return x;
}
#endif

// Turns blue-green-red triples into red-green-blue ones in place: with
// byte shuffles where the processor has them, else a word at a time.
void SwapRedBlue(std::uint8_t* p, std::size_t n) {
#ifdef TESSARK_X86_SIMD
  if (HasSsse3()) {
    const std::size_t done = SwapRedBlueSsse3(p, n);
    p += 3 * done;
    n -= done;
  }
#endif
  SwapRedBlueWords(p, n);
}

// One colour channel of a bit-field pixel: the bits taken, and what each of
// their values reads as on a display of 8 bits per channel.
struct Channel {
  std::uint32_t shift = 0;
  std::uint32_t mask = 0;  // after the shift
  std::array<std::uint8_t, 256> level{};
};

// The lowest run of set bits of a mask gives the channel, as the platform
// takes it; of a channel wider than 8 bits only the top 8 count. A channel
// narrower than 8 bits is widened by repeating its bits once.
Channel MakeChannel(std::uint32_t mask) {
  Channel c;
  if (mask == 0) return c;
  std::uint32_t low = 0;
  while (((mask >> low) & 1U) == 0) ++low;
  std::uint32_t bits = 0;
  while (low + bits < 32 && ((mask >> (low + bits)) & 1U) != 0) ++bits;
  const std::uint32_t kept = bits < 8 ? bits : 8;
  c.shift = low + (bits - kept);
  c.mask = (1U << kept) - 1;
  for (std::uint32_t v = 0; v <= c.mask; ++v) {
    const std::uint32_t top = v << (8 - kept);
    c.level[v] = static_cast<std::uint8_t>((top | top >> kept) & 0xFF);
  }
  return c;
}

// Where decoding a stretch of an RLE picture starts: a code boundary at which
// no pixel is waiting for the next escape code, so that decoding can begin
// there with nothing carried over. `at` counts from the pixel data's start.
struct RleMark {
  std::uint64_t at = 0;
  std::uint32_t row = 0;  // 0 is the bottom row
  std::uint32_t x = 0;
};

// RLE pictures are decoded a block of whole rows at a time, at most this
// many pixels (a single row when the rows are longer), from the mark of the
// block's first row; so the marks and the block stay small whatever the
// picture's size.
constexpr std::size_t kRleBlockPixels = 65536;

// Reads a byte range of the source front to back in chunks.
class StreamReader {
 public:
  StreamReader(const ByteSource& source, std::uint64_t begin, std::uint64_t end)
      : source_(source),
        pos_(begin),
        end_(end),
        chunk_(static_cast<std::size_t>(std::min<std::uint64_t>(end - begin, 65536))) {}
  std::uint64_t remaining() const { return end_ - pos_; }
  // Only while remaining() > 0.
  std::uint8_t Next() {
    if (at_ == got_) Fill();
    ++pos_;
    return chunk_[at_++];
  }
  void Skip(std::uint64_t n) {
    for (; n > 0 && remaining() > 0; --n) Next();
  }

 private:
  void Fill() {
    const std::uint64_t want = std::min<std::uint64_t>(chunk_.size(), end_ - pos_);
    got_ = source_.ReadAt(pos_, chunk_.data(), static_cast<std::size_t>(want));
    at_ = 0;
    if (got_ < want) RefusePicture(PictureFault::kBmpFileChanged, kFormat, {Num(pos_ + got_)});
  }

  const ByteSource& source_;
  std::uint64_t pos_;
  std::uint64_t end_;
  std::vector<std::uint8_t> chunk_;
  std::size_t at_ = 0;
  std::size_t got_ = 0;
};

}  // namespace

struct BmpImage::State {
  enum class Layout { kIndexed, kRgb24, kRgb32, kFields16, kFields32, kRle };

  const ByteSource* source = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool top_down = false;
  std::uint32_t bits = 0;
  Layout layout = Layout::kIndexed;
  std::array<RgbColor, 256> palette{};  // black past the file's palette
  std::array<Channel, 3> channels;      // red, green, blue
  std::uint64_t offset = 0;             // of the pixel data
  std::uint64_t row_bytes = 0;          // stored row, with padding
  std::size_t used_bytes = 0;           // the part of a row that holds pixels
  // Palette entries that the header lists but that lie at or past the pixel
  // data: the platform takes their colours from the pixel bytes, so a pixel
  // that uses one is refused. Black past the listed entries is the
  // platform's reading.
  std::array<bool, 256> unfit{};
  bool any_unfit = false;
  std::uint32_t palette_room = 0;
  std::uint64_t rle_bytes = 0;   // RLE: the stream's length
  std::uint32_t block_rows = 1;  // RLE: rows decoded at a time
  std::vector<RleMark> marks;    // RLE: one per block, from the bottom
  std::vector<RgbColor> block;   // RLE: the decoded block, top row first
  std::int64_t block_index = -1;
  std::vector<std::uint8_t> row_buffer;
  // The row pixel() read last, kept across its const calls.
  mutable std::vector<RgbColor> cached_row;
  mutable std::int32_t cached_y = -1;

  void Parse(const ByteSource& src, std::uint64_t max_compressed_pixels);
  void ScanRle();
  void WalkRle(const RleMark& from, std::uint32_t first_row, std::uint32_t stop_row,
               std::uint32_t first_column, std::uint32_t columns, RgbColor* out,
               std::vector<RleMark>* record) const;
  void CheckIndex(std::uint32_t row, std::uint8_t index) const;
  void Read(std::int32_t y, std::size_t x0, std::size_t n, RgbColor* out);
  void Convert(const std::uint8_t* in, std::size_t n, RgbColor* out) const;
  void CheckIndices(const std::uint8_t* in, std::size_t n, std::int32_t y) const;
  void ReadRle(std::int32_t y, std::size_t x0, std::size_t n, RgbColor* out);
};

void BmpImage::State::Parse(const ByteSource& src, std::uint64_t max_compressed_pixels) {
  source = &src;
  // The headers are read and checked before the source's size is asked
  // for: a stream learns its size only by being read to its end.
  std::array<std::uint8_t, kFileHeaderBytes + kLargestHeaderBytes + 16> head{};
  const std::size_t got = src.ReadAt(0, head.data(), head.size());
  if (got < 2 || head[0] != 'B' || head[1] != 'M') RefusePicture(PictureFault::kNotBmp, kFormat);
  if (got < kFileHeaderBytes + 4)
    RefusePicture(PictureFault::kBmpHeaderCut, kFormat, {Num(got), Num(18)});
  const std::uint32_t header_size = U32(&head[14]);
  const bool core = header_size == 12;
  if (!core && header_size != 40 && header_size != 108 && header_size != 124) {
    RefusePicture(PictureFault::kBmpHeaderSize, kFormat, {Num(header_size)});
  }
  const std::size_t header_end = kFileHeaderBytes + header_size;
  if (got < header_end)
    RefusePicture(PictureFault::kBmpHeaderCut, kFormat, {Num(got), Num(header_end)});
  const std::uint32_t off_bits = U32(&head[10]);

  std::int64_t w = 0;
  std::int64_t h = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t colors_used = 0;
  std::uint32_t size_image = 0;
  std::uint32_t planes = 0;
  if (core) {
    w = U16(&head[18]);
    h = U16(&head[20]);
    planes = U16(&head[22]);
    bits = U16(&head[24]);
  } else {
    w = I32(&head[18]);
    h = I32(&head[22]);
    planes = U16(&head[26]);
    bits = U16(&head[28]);
    compression = U32(&head[30]);
    size_image = U32(&head[34]);
    colors_used = U32(&head[46]);
  }

  const bool depth_known =
      bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if (compression != kBiRgb && compression != kBiRle8 && compression != kBiRle4 &&
      compression != kBiBitFields) {
    RefusePicture(PictureFault::kBmpCompression, kFormat, {Num(compression)});
  }
  if (!depth_known) RefusePicture(PictureFault::kBmpBitDepth, kFormat, {Num(bits)});
  if ((compression == kBiRle8 && bits != 8) || (compression == kBiRle4 && bits != 4) ||
      (compression == kBiBitFields && bits != 16 && bits != 32)) {
    RefusePicture(PictureFault::kBmpDepthForCompression, kFormat, {Num(compression), Num(bits)});
  }
  if (w < 0) RefusePicture(PictureFault::kBmpBadWidth, kFormat, {Num(w)});
  if (h < 0) {
    top_down = true;
    h = -h;
  }
  if (w == 0 || h == 0) RefusePicture(PictureFault::kBmpNoPixels, kFormat, {Num(w), Num(h)});
  // The platform ignores any plane count but zero, for which it shows
  // nothing but black.
  if (planes == 0) RefusePicture(PictureFault::kBmpNoPlanes, kFormat);
  const auto uw = static_cast<std::uint64_t>(w);
  const auto uh = static_cast<std::uint64_t>(h);
  if (uw * uh > kBmpMaxPixels || uh * (uw + 2) > kBmpMaxTextBytes) {
    RefusePicture(PictureFault::kBmpPastLimits, kFormat, {Num(w), Num(h)});
  }
  const bool rle = compression == kBiRle8 || compression == kBiRle4;
  if (rle && top_down) RefusePicture(PictureFault::kBmpTopDownRle, kFormat);
  // A few bytes of RLE can claim any size; the bound is checked before
  // anything is decoded.
  if (rle && uw * uh > max_compressed_pixels) {
    RefusePicture(PictureFault::kBmpCompressedOverPixelBound, kFormat,
                  {Num(w), Num(h), Num(max_compressed_pixels)});
  }
  width = static_cast<std::int32_t>(w);
  height = static_cast<std::int32_t>(h);

  // Colour masks: in the header from 108 bytes on, else after it.
  std::size_t palette_start = header_end;
  if (compression == kBiBitFields) {
    std::size_t masks_at = kFileHeaderBytes + 40;
    if (header_size == 40) {
      palette_start += kMaskBytes;
      if (got < palette_start)
        RefusePicture(PictureFault::kBmpHeaderCut, kFormat, {Num(got), Num(palette_start)});
    }
    std::uint32_t any = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      const std::uint32_t mask = U32(&head[masks_at + 4 * i]);
      channels[i] = MakeChannel(mask);
      any |= mask;
    }
    if (any == 0) RefusePicture(PictureFault::kBmpNoMasks, kFormat);
  } else if (bits == 16) {
    channels = {MakeChannel(0x7C00), MakeChannel(0x03E0), MakeChannel(0x001F)};
  } else if (bits == 32) {
    channels = {MakeChannel(0xFF0000), MakeChannel(0xFF00), MakeChannel(0xFF)};
  }
  // An offset of zero means the pixels follow the palette as the header
  // lists it (at most 256 entries); any other offset must lie past the
  // headers.
  const std::uint32_t entry = core ? 3 : 4;
  if (off_bits == 0) {
    std::uint64_t listed = bits <= 8 ? 1U << bits : 0;
    if (colors_used != 0) listed = std::min<std::uint32_t>(colors_used, 256);
    offset = palette_start + listed * entry;
  } else if (off_bits < palette_start) {
    RefusePicture(PictureFault::kBmpPixelOffset, kFormat, {Num(off_bits)});
  } else {
    offset = off_bits;
  }

  // The palette: as many entries as the header lists, at most what the depth
  // can index. Those that lie before the pixel data are read; the others
  // are unfit.
  if (bits <= 8) {
    std::uint64_t count = 1U << bits;
    if (colors_used != 0 && colors_used < count) count = colors_used;
    const std::uint64_t room = std::min<std::uint64_t>(count, (offset - palette_start) / entry);
    palette_room = static_cast<std::uint32_t>(room);
    for (std::uint64_t i = room; i < count; ++i) unfit[static_cast<std::size_t>(i)] = true;
    any_unfit = room < count;
    std::array<std::uint8_t, 256 * 4> raw{};
    const std::size_t read =
        src.ReadAt(palette_start, raw.data(), static_cast<std::size_t>(room * entry));
    const std::size_t have = std::min<std::size_t>(static_cast<std::size_t>(room), read / entry);
    for (std::size_t i = 0; i < have; ++i) {
      const std::uint8_t* e = &raw[i * entry];
      palette[i] = RgbColor{e[2], e[1], e[0]};
    }
  }

  const std::uint64_t file_size = src.size();
  if (rle) {
    layout = Layout::kRle;
    // The platform reads as many bytes as the size field says, and with a
    // size of 0 none at all.
    if (size_image == 0) RefusePicture(PictureFault::kBmpRleNoSize, kFormat);
    const std::uint64_t have = file_size > offset ? file_size - offset : 0;
    rle_bytes = std::min<std::uint64_t>(size_image, have);
    block_rows = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(kRleBlockPixels / uw, 1, uh));
    ScanRle();
    return;
  }

  if (bits <= 8) {
    layout = Layout::kIndexed;
  } else if (bits == 24) {
    layout = Layout::kRgb24;
  } else if (bits == 16) {
    layout = Layout::kFields16;
  } else {
    const bool plain = channels[0].shift == 16 && channels[0].mask == 0xFF &&
                       channels[1].shift == 8 && channels[1].mask == 0xFF &&
                       channels[2].shift == 0 && channels[2].mask == 0xFF;
    layout = plain ? Layout::kRgb32 : Layout::kFields32;
  }
  row_bytes = (uw * bits + 31) / 32 * 4;
  used_bytes = static_cast<std::size_t>((uw * bits + 7) / 8);
  // The last stored row needs no padding; a file that ends before the
  // pixels of any row is refused, naming the row (0 is the top).
  const std::uint64_t have = file_size > offset ? file_size - offset : 0;
  const std::uint64_t complete = have < used_bytes ? 0 : (have - used_bytes) / row_bytes + 1;
  if (complete < uh) {
    const std::uint64_t missing = top_down ? complete : uh - 1 - complete;
    RefusePicture(PictureFault::kBmpTruncatedPixels, kFormat, {Num(missing)});
  }
  row_buffer.resize(std::min<std::size_t>(used_bytes, kBlockPixels * bits / 8));
}

void BmpImage::State::CheckIndex(std::uint32_t row, std::uint8_t index) const {
  if (unfit[index]) {
    RefusePicture(
        PictureFault::kBmpPaletteOverlap, kFormat,
        {Num(static_cast<std::uint32_t>(height) - 1 - row), Num(index), Num(palette_room)});
  }
}

// The stream read as the platform reads it: runs and literals stop at the
// row's end, a delta stops at the row's end too, moving past the top row
// ends the picture, and so do end-of-bitmap and the end of the data. The
// pixels of a stretch of codes count only once an escape code (end of line,
// delta or end of bitmap) follows them; the platform leaves the pixels of a
// last stretch that the data's end cuts off black. Pixels never set are
// black.
//
// With `record` this is the scan made on opening: it records where each
// block starts, checks palette indices, and refuses a stream that ends (without
// an end-of-bitmap code) before the top row or in a stretch whose pixels
// are still waiting, since the platform then shows only a part of the file's
// picture, or none. Else it paints stored rows first_row ..
// stop_row - 1 into out, the top one of them first, and stops at stop_row.
void BmpImage::State::WalkRle(const RleMark& from, std::uint32_t first_row, std::uint32_t stop_row,
                              std::uint32_t first_column, std::uint32_t columns, RgbColor* out,
                              std::vector<RleMark>* record) const {
  const auto w = static_cast<std::uint32_t>(width);
  const auto rows = static_cast<std::uint32_t>(height);
  const bool four = bits == 4;
  const bool scan = record != nullptr;
  StreamReader in(*source, offset + from.at, offset + rle_bytes);
  std::uint32_t x = from.x;
  std::uint32_t row = from.row;
  bool waiting = false;  // pixels set since the last escape code
  const std::size_t blocks = (rows + block_rows - 1) / block_rows;
  // A new row was reached with nothing waiting: the blocks that start at
  // or below it begin here.
  const auto mark = [&] {
    if (!scan) return;
    while (record->size() < blocks && record->size() * std::uint64_t{block_rows} <= row) {
      record->push_back({rle_bytes - in.remaining(), row, x});
    }
  };
  const auto paint = [&](std::uint32_t at, std::uint8_t index) {
    if (row >= first_row && row < stop_row) {
      if (at >= first_column && at - first_column < columns) {
        out[static_cast<std::size_t>(stop_row - 1 - row) * columns + (at - first_column)] =
            palette[index];
      }
    }
  };
  const auto ended = [&] {
    if (!scan) return;
    row = rows;
    mark();
  };
  mark();
  while (row < stop_row) {
    if (in.remaining() < 2) break;
    const std::uint8_t count = in.Next();
    const std::uint8_t data = in.Next();
    if (count != 0) {
      const std::uint32_t n = std::min<std::uint32_t>(count, w - x);
      const std::uint8_t pair[2] = {four ? static_cast<std::uint8_t>(data >> 4) : data,
                                    four ? static_cast<std::uint8_t>(data & 0x0F) : data};
      if (scan) {
        if (n > 0) CheckIndex(row, pair[0]);
        if (n > 1) CheckIndex(row, pair[1]);
      } else {
        for (std::uint32_t i = 0; i < n; ++i) paint(x + i, pair[i & 1]);
      }
      waiting = waiting || n > 0;
      x += n;
      continue;
    }
    if (data < 3) waiting = false;  // an escape code
    if (data == 0) {                // end of line
      x = 0;
      if (++row >= rows) return ended();
      mark();
    } else if (data == 1) {  // end of bitmap
      return ended();
    } else if (data == 2) {  // delta
      if (in.remaining() < 2) break;
      const std::uint8_t dx = in.Next();
      const std::uint8_t dy = in.Next();
      x = std::min<std::uint32_t>(x + dx, w);
      row += dy;
      if (row >= rows) return ended();
      mark();
    } else {  // a literal of `data` pixels, padded to 2 bytes
      const std::uint32_t bytes = four ? (data + 1U) / 2 : data;
      if (in.remaining() < bytes) break;
      const std::uint32_t n = std::min<std::uint32_t>(data, w - x);
      for (std::uint32_t i = 0; i < bytes; ++i) {
        const std::uint8_t b = in.Next();
        const std::uint32_t p = four ? 2 * i : i;
        const std::uint8_t first = four ? static_cast<std::uint8_t>(b >> 4) : b;
        if (p < n) scan ? CheckIndex(row, first) : paint(x + p, first);
        if (four && p + 1 < n) {
          const auto second = static_cast<std::uint8_t>(b & 0x0F);
          scan ? CheckIndex(row, second) : paint(x + p + 1, second);
        }
      }
      if (bytes % 2 != 0) in.Skip(1);
      waiting = waiting || n > 0;
      x += n;
    }
  }
  if (!scan || row >= stop_row) return;
  // The data ran out.
  if (row + 1 < rows) RefusePicture(PictureFault::kBmpTruncatedRle, kFormat, {Num(rows - 1 - row)});
  if (waiting) RefusePicture(PictureFault::kBmpTruncatedRle, kFormat, {Num(rows - 1 - row)});
  ended();
}

void BmpImage::State::ScanRle() {
  const auto rows = static_cast<std::uint32_t>(height);
  marks.reserve((rows + block_rows - 1) / block_rows);
  WalkRle(RleMark{}, 0, rows, 0, 0, nullptr, &marks);
}

void BmpImage::State::ReadRle(std::int32_t y, std::size_t x0, std::size_t n, RgbColor* out) {
  const auto w = static_cast<std::size_t>(width);
  const auto row = static_cast<std::uint32_t>(height - 1 - y);
  const std::uint32_t b = row / block_rows;
  const std::uint32_t first = b * block_rows;
  const std::uint32_t stop =
      std::min<std::uint32_t>(first + block_rows, static_cast<std::uint32_t>(height));
  if (block_rows == 1) {
    std::fill(out, out + n, RgbColor{});
    WalkRle(marks[b], first, stop, static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(n),
            out, nullptr);
    return;
  }
  if (block_index != b) {
    block.assign(static_cast<std::size_t>(stop - first) * w, RgbColor{});
    block_index = -1;
    WalkRle(marks[b], first, stop, 0, static_cast<std::uint32_t>(w), block.data(), nullptr);
    block_index = b;
  }
  const RgbColor* from = block.data() + static_cast<std::size_t>(stop - 1 - row) * w + x0;
  std::copy(from, from + n, out);
}

void BmpImage::State::Read(std::int32_t y, std::size_t x0, std::size_t n, RgbColor* out) {
  if (layout == Layout::kRle) {
    ReadRle(y, x0, n, out);
    return;
  }
  const auto stored = static_cast<std::uint64_t>(top_down ? y : height - 1 - y);
  const std::uint64_t row_at = offset + stored * row_bytes + x0 * bits / 8;
  if (layout == Layout::kRgb24) {
    // The stored row is the colours with red and blue swapped: read it
    // straight into the output and swap there.
    static_assert(sizeof(RgbColor) == 3);
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    if (source->ReadAt(row_at, bytes, 3 * n) != 3 * n)
      RefusePicture(PictureFault::kBmpTruncatedPixels, kFormat, {Num(y)});
    SwapRedBlue(bytes, n);
    return;
  }
  for (std::size_t done = 0; done < n; done += kBlockPixels) {
    const std::size_t count = std::min(kBlockPixels, n - done);
    const std::size_t bytes = (count * bits + 7) / 8;
    if (source->ReadAt(row_at + done * bits / 8, row_buffer.data(), bytes) != bytes) {
      RefusePicture(PictureFault::kBmpTruncatedPixels, kFormat, {Num(y)});
    }
    if (any_unfit) CheckIndices(row_buffer.data(), count, y);
    Convert(row_buffer.data(), count, out + done);
  }
}

// Only for paletted rows whose palette has unfit entries.
void BmpImage::State::CheckIndices(const std::uint8_t* in, std::size_t n, std::int32_t y) const {
  const std::uint32_t per_byte = 8 / bits;
  const std::uint32_t mask = (1U << bits) - 1;
  for (std::size_t x = 0; x < n; ++x) {
    const std::uint32_t shift = 8 - bits * (1 + static_cast<std::uint32_t>(x % per_byte));
    const auto index = static_cast<std::uint8_t>((in[x / per_byte] >> shift) & mask);
    if (unfit[index]) CheckIndex(static_cast<std::uint32_t>(height - 1 - y), index);
  }
}

void BmpImage::State::Convert(const std::uint8_t* in, std::size_t n, RgbColor* out) const {
  switch (layout) {
    case Layout::kRgb24:
      // The colours with red and blue swapped: copied, and swapped in place
      // on the vector path that ReadRow takes.
      std::memcpy(static_cast<void*>(out), in, 3 * n);
      SwapRedBlue(reinterpret_cast<std::uint8_t*>(out), n);
      break;
    case Layout::kRgb32:
      for (std::size_t x = 0; x < n; ++x, in += 4) out[x] = RgbColor{in[2], in[1], in[0]};
      break;
    case Layout::kFields16:
    case Layout::kFields32: {
      const Channel& r = channels[0];
      const Channel& g = channels[1];
      const Channel& b = channels[2];
      const bool wide = layout == Layout::kFields32;
      for (std::size_t x = 0; x < n; ++x) {
        const std::uint32_t p = wide ? U32(in + 4 * x) : U16(in + 2 * x);
        out[x] = RgbColor{r.level[(p >> r.shift) & r.mask], g.level[(p >> g.shift) & g.mask],
                          b.level[(p >> b.shift) & b.mask]};
      }
      break;
    }
    case Layout::kIndexed:
      if (bits == 8) {
        for (std::size_t x = 0; x < n; ++x) out[x] = palette[in[x]];
      } else if (bits == 4) {
        for (std::size_t x = 0; x < n; ++x) {
          out[x] = palette[(in[x / 2] >> ((x & 1) != 0 ? 0 : 4)) & 0x0F];
        }
      } else {
        for (std::size_t x = 0; x < n; ++x) out[x] = palette[(in[x / 8] >> (7 - x % 8)) & 1];
      }
      break;
    case Layout::kRle:
      break;
  }
}

BmpImage::BmpImage(const ByteSource& source, std::uint64_t max_compressed_pixels)
    : state_(std::make_unique<State>()) {
  state_->Parse(source, max_compressed_pixels);
}
BmpImage::~BmpImage() = default;
BmpImage::BmpImage(BmpImage&&) noexcept = default;
BmpImage& BmpImage::operator=(BmpImage&&) noexcept = default;

std::int32_t BmpImage::width() const { return state_->width; }
std::int32_t BmpImage::height() const { return state_->height; }

void BmpImage::ReadRow(std::int32_t y, RgbColor* out) {
  state_->Read(y, 0, static_cast<std::size_t>(state_->width), out);
}

void BmpImage::ReadRowPart(std::int32_t y, std::int32_t x, std::int32_t count, RgbColor* out) {
  state_->Read(y, static_cast<std::size_t>(x), static_cast<std::size_t>(count), out);
}

std::uint64_t BmpImage::StoredRowBytes() const {
  return state_->layout == State::Layout::kRle ? 0 : state_->row_bytes;
}

bool BmpImage::StoredAsBgr() const { return state_->layout == State::Layout::kRgb24; }

StoredRows::Block BmpImage::ReadStoredRows(std::int32_t first, std::int32_t count,
                                           std::uint8_t* out) const {
  const State& s = *state_;
  if (s.layout == State::Layout::kRle || count <= 0 || first < 0 || count > s.height - first) {
    return {out, 0};
  }
  // The rows lie together in the file, in the order stored: from the first
  // on when stored top-down, from the last on when bottom-up. The last row
  // read needs no padding, which the file's last row may not have.
  const std::int32_t lowest_stored = s.top_down ? first : s.height - first - count;
  const std::uint64_t at = s.offset + static_cast<std::uint64_t>(lowest_stored) * s.row_bytes;
  const std::size_t bytes =
      static_cast<std::size_t>(static_cast<std::uint64_t>(count - 1) * s.row_bytes) + s.used_bytes;
  const std::size_t got = s.source->ReadAt(at, out, bytes);
  if (got != bytes) {
    // The file was cut short after it was opened: name the first row lost.
    const std::uint64_t whole = got / s.row_bytes;
    const std::int32_t lost = s.top_down ? first + static_cast<std::int32_t>(whole)
                                         : first + count - 1 - static_cast<std::int32_t>(whole);
    RefusePicture(PictureFault::kBmpTruncatedPixels, kFormat, {Num(lost)});
  }
  const auto stride = static_cast<std::int64_t>(s.row_bytes);
  if (s.top_down) return {out, stride};
  return {out + static_cast<std::uint64_t>(count - 1) * s.row_bytes, -stride};
}

void BmpImage::ConvertStoredRow(std::int32_t y, const std::uint8_t* stored, RgbColor* out) const {
  const State& s = *state_;
  const auto w = static_cast<std::size_t>(s.width);
  if (s.any_unfit) s.CheckIndices(stored, w, y);
  s.Convert(stored, w, out);
}

RgbColor BmpImage::pixel(std::int32_t x, std::int32_t y) const {
  // Raster's pixel() is const, yet reads through the state's buffers, as
  // ReadRow does: a BmpImage is for one thread at a time all the same.
  State& s = *state_;
  if (y != s.cached_y) {
    s.cached_row.resize(static_cast<std::size_t>(s.width));
    s.cached_y = -1;
    s.Read(y, 0, s.cached_row.size(), s.cached_row.data());
    s.cached_y = y;
  }
  return s.cached_row[static_cast<std::size_t>(x)];
}

}  // namespace tessark
