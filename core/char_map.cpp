#include "core/char_map.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/cpu_features.h"

#ifdef TESSARK_X86_SIMD
#include <immintrin.h>
#endif

namespace tessark {

CharMap::CharMap(std::string_view ramp, bool invert) : ramp_(ramp), invert_(invert) {
  if (ramp_.size() < 2) throw std::invalid_argument("a ramp needs at least two characters");
  step_of_brightness_.resize(256);
  // Up to 256 steps, each takes an equal share of the 256 brightnesses,
  // the lightest the last step. A longer ramp has more steps than there are
  // brightnesses, and equal shares would leave white short of the last
  // step; its brightnesses are spread over the steps from the first to the
  // last instead, so that black and white keep their own characters.
  const std::size_t n = ramp_.size();
  for (std::size_t b = 0; b < 256; ++b) {
    const std::size_t step = n <= 256 ? b * n / 256 : b * (n - 1) / 255;
    step_of_brightness_[b] = invert_ ? ramp_.size() - 1 - step : step;
  }
  if (ramp_.size() == 16) {
    for (std::size_t level = 0; level < 16; ++level)
      ramp16_[level] = ramp_[step_of_brightness_[level * 16]];
  }
  for (std::size_t b = 0; b < 256; ++b) char_of_brightness_[b] = ramp_[step_of_brightness_[b]];
}

std::size_t CharMap::StepOf(RgbColor c) const { return step_of_brightness_[Brightness(c)]; }

void CharMap::StepsOfRow(const RgbColor* pixels, std::size_t count, std::uint32_t* steps) const {
  for (std::size_t i = 0; i < count; ++i) {
    steps[i] = static_cast<std::uint32_t>(step_of_brightness_[Brightness(pixels[i])]);
  }
}

namespace {

// The weights of a pixel's first, second and third byte, as the SIMD paths
// multiply them: the first two as a pair of bytes, the third alone.
struct ByteWeights {
  unsigned first, second, third;
  constexpr short pair() const { return static_cast<short>(second << 8 | first); }
  constexpr short lone() const { return static_cast<short>(third); }
};
constexpr ByteWeights kRgbWeights{kRedWeight, kGreenWeight, kBlueWeight};
constexpr ByteWeights kBgrWeights{kBlueWeight, kGreenWeight, kRedWeight};
static_assert(kMaxWeightedSum < 32768, "the sums fit the signed 16-bit lanes");

#ifdef TESSARK_X86_SIMD
// Byte shuffles that pick, from two 16-byte loads of packed three-byte
// pixels, the first and second bytes of 8 pixels in pairs (p0 q0 p1 q1 ...)
// and their third bytes each followed by a zero. 0x80 selects zero. The
// second 8 pixels of a 16-pixel block start 8 bytes further into the pair.
// The same shuffles serve red-green-blue and blue-green-red pixels; only the
// weights of the bytes differ. The AVX2 path uses the same shuffles in each
// 16-byte half of its registers.
enum Shuffle { kPairsLo, kPairsHi, kThirdLo, kThirdHi, kShuffles };
using ShuffleBytes = std::array<std::array<std::array<std::uint8_t, 16>, 2>, kShuffles>;

constexpr ShuffleBytes MakeShuffleBytes() {
  ShuffleBytes t{};
  auto from = [](int at, bool take, bool high) {
    return static_cast<std::uint8_t>(take && (at >= 16) == high ? at % 16 : 0x80);
  };
  for (std::size_t half = 0; half < 2; ++half) {
    for (std::size_t j = 0; j < 16; ++j) {
      const int pixel = static_cast<int>(8 * half + 3 * (j / 2));
      const int pair = pixel + static_cast<int>(j % 2);
      const bool third = j % 2 == 0;
      t[kPairsLo][half][j] = from(pair, true, false);
      t[kPairsHi][half][j] = from(pair, true, true);
      t[kThirdLo][half][j] = from(pixel + 2, third, false);
      t[kThirdHi][half][j] = from(pixel + 2, third, true);
    }
  }
  return t;
}

alignas(16) constexpr ShuffleBytes kShuffleBytes = MakeShuffleBytes();

// The shuffles in registers, by Shuffle and half, for either path.
struct Shuffles16 {
  __m128i at[kShuffles][2];
};
struct Shuffles32 {
  __m256i at[kShuffles][2];
};

// The level WeightedSum / 1600 (0..15), as BrightnessLevel computes it, is
// the high 16 bits of sum * kLevelScale shifted right by 8: sum * 10486 /
// 2^24 equals sum / 1600 for every sum up to kMaxWeightedSum (checked by the
// tests over every colour's sum).
constexpr short kLevelScale = 10486;

// The levels of 8 pixels.
template <ByteWeights kWeights>
__attribute__((target("ssse3"))) inline __m128i Levels8(__m128i a, __m128i b, const Shuffles16& s,
                                                        int half) {
  const __m128i pairs = _mm_or_si128(_mm_shuffle_epi8(a, s.at[kPairsLo][half]),
                                     _mm_shuffle_epi8(b, s.at[kPairsHi][half]));
  const __m128i third = _mm_or_si128(_mm_shuffle_epi8(a, s.at[kThirdLo][half]),
                                     _mm_shuffle_epi8(b, s.at[kThirdHi][half]));
  const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(pairs, _mm_set1_epi16(kWeights.pair())),
                                    _mm_maddubs_epi16(third, _mm_set1_epi16(kWeights.lone())));
  return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(kLevelScale)), 8);
}

// Sixteen pixels at a time for a sixteen-step ramp: the level of each pixel
// indexes the ramp with one byte shuffle. Returns how many pixels it did.
template <ByteWeights kWeights>
__attribute__((target("ssse3"))) std::size_t MapRow16Ssse3(const std::uint8_t* in,
                                                           std::size_t count, const char* ramp16,
                                                           char* out) {
  Shuffles16 s;
  for (std::size_t k = 0; k < kShuffles; ++k) {
    for (std::size_t half = 0; half < 2; ++half)
      s.at[k][half] =
          _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffleBytes[k][half].data()));
  }
  const __m128i ramp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp16));
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16, in += 48) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
    const __m128i levels =
        _mm_packus_epi16(Levels8<kWeights>(a0, a1, s, 0), Levels8<kWeights>(a1, a2, s, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi8(ramp, levels));
  }
  return i;
}

// The AVX2 path does in each 16-byte half of its registers what the SSSE3
// path does in a register: the low halves hold a block of 16 pixels and the
// high halves the next block, 48 bytes further on.
__attribute__((target("avx2"))) inline __m256i LoadTwoBlocks(const std::uint8_t* at) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 48)), 1);
}

// The levels of 8 pixels in each half.
template <ByteWeights kWeights>
__attribute__((target("avx2"))) inline __m256i Levels8x2(__m256i a, __m256i b, const Shuffles32& s,
                                                         int half) {
  const __m256i pairs = _mm256_or_si256(_mm256_shuffle_epi8(a, s.at[kPairsLo][half]),
                                        _mm256_shuffle_epi8(b, s.at[kPairsHi][half]));
  const __m256i third = _mm256_or_si256(_mm256_shuffle_epi8(a, s.at[kThirdLo][half]),
                                        _mm256_shuffle_epi8(b, s.at[kThirdHi][half]));
  const __m256i sum =
      _mm256_add_epi16(_mm256_maddubs_epi16(pairs, _mm256_set1_epi16(kWeights.pair())),
                       _mm256_maddubs_epi16(third, _mm256_set1_epi16(kWeights.lone())));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(sum, _mm256_set1_epi16(kLevelScale)), 8);
}

// Thirty-two pixels at a time, then one block of sixteen by the SSSE3 path
// where as many are left. Returns how many pixels it did.
template <ByteWeights kWeights>
__attribute__((target("avx2"))) std::size_t MapRow32Avx2(const std::uint8_t* in, std::size_t count,
                                                         const char* ramp16, char* out) {
  Shuffles32 s;
  for (std::size_t k = 0; k < kShuffles; ++k) {
    for (std::size_t half = 0; half < 2; ++half) {
      s.at[k][half] = _mm256_broadcastsi128_si256(
          _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffleBytes[k][half].data())));
    }
  }
  const __m256i ramp =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ramp16)));
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32, in += 96) {
    const __m256i a0 = LoadTwoBlocks(in);
    const __m256i a1 = LoadTwoBlocks(in + 16);
    const __m256i a2 = LoadTwoBlocks(in + 32);
    const __m256i levels =
        _mm256_packus_epi16(Levels8x2<kWeights>(a0, a1, s, 0), Levels8x2<kWeights>(a1, a2, s, 1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_shuffle_epi8(ramp, levels));
  }
  return i + MapRow16Ssse3<kWeights>(in, count - i, ramp16, out + i);
}

#endif

// How many pixels of a row, from the first, `path` maps for a ramp of
// sixteen steps; the table maps the rest.
template <ByteWeights kWeights>
std::size_t MapRow16([[maybe_unused]] RowPath path, [[maybe_unused]] const std::uint8_t* in,
                     [[maybe_unused]] std::size_t count, [[maybe_unused]] const char* ramp16,
                     [[maybe_unused]] char* out) {
#ifdef TESSARK_X86_SIMD
  switch (path) {
    case RowPath::kAvx2:
      return MapRow32Avx2<kWeights>(in, count, ramp16, out);
    case RowPath::kSsse3:
      return MapRow16Ssse3<kWeights>(in, count, ramp16, out);
    case RowPath::kTable:
      break;
  }
#endif
  return 0;
}

// The path to take when asked for `path`: no faster one than this machine has.
RowPath Usable(RowPath path) { return std::min(path, RowPathsHere().back()); }

}  // namespace

const std::vector<RowPath>& RowPathsHere() {
  static const std::vector<RowPath> paths = [] {
    std::vector<RowPath> here{RowPath::kTable};
#ifdef TESSARK_X86_SIMD
    if (HasSsse3()) here.push_back(RowPath::kSsse3);
    if (HasSsse3() && HasAvx2()) here.push_back(RowPath::kAvx2);
#endif
    return here;
  }();
  return paths;
}

const char* RowPathName(RowPath path) {
  constexpr std::array<const char*, 3> kNames{"table", "ssse3", "avx2"};
  return kNames.at(static_cast<std::size_t>(path));
}

void CharMap::MapRow(const RgbColor* pixels, std::size_t count, char* out) const {
  MapRow(pixels, count, out, RowPathsHere().back());
}

void CharMap::MapBgrRow(const std::uint8_t* bgr, std::size_t count, char* out) const {
  MapBgrRow(bgr, count, out, RowPathsHere().back());
}

void CharMap::MapRow(const RgbColor* pixels, std::size_t count, char* out, RowPath path) const {
  static_assert(sizeof(RgbColor) == 3, "pixels are packed red, green, blue bytes");
  const std::size_t done =
      ramp_.size() == 16
          ? MapRow16<kRgbWeights>(Usable(path), reinterpret_cast<const std::uint8_t*>(pixels),
                                  count, ramp16_.data(), out)
          : 0;
  for (std::size_t i = done; i < count; ++i) out[i] = CharOf(pixels[i]);
}

void CharMap::MapBgrRow(const std::uint8_t* bgr, std::size_t count, char* out, RowPath path) const {
  const std::size_t done =
      ramp_.size() == 16 ? MapRow16<kBgrWeights>(Usable(path), bgr, count, ramp16_.data(), out) : 0;
  for (std::size_t i = done; i < count; ++i) {
    const std::uint8_t* p = bgr + 3 * i;
    out[i] = CharOf(RgbColor{p[2], p[1], p[0]});
  }
}

}  // namespace tessark
