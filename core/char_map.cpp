#include "core/char_map.h"

#include <array>
#include <stdexcept>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TESSARK_X86_SIMD 1
#include <immintrin.h>
#endif

#include "platform/cpu_features.h"

namespace tessark {

CharMap::CharMap(std::string_view ramp, bool invert) : ramp_(ramp), invert_(invert) {
  if (ramp_.size() < 2) throw std::invalid_argument("a ramp needs at least two characters");
  step_of_brightness_.resize(256);
  for (std::size_t b = 0; b < 256; ++b) {
    const std::size_t step = b * ramp_.size() / 256;
    step_of_brightness_[b] = invert_ ? ramp_.size() - 1 - step : step;
  }
  if (ramp_.size() == 16) {
    for (std::size_t level = 0; level < 16; ++level)
      ramp16_[level] = ramp_[step_of_brightness_[level * 16]];
  }
  for (std::size_t b = 0; b < 256; ++b) char_of_brightness_[b] = ramp_[step_of_brightness_[b]];
}

std::size_t CharMap::StepOf(RgbColor c) const { return step_of_brightness_[Brightness(c)]; }

#ifdef TESSARK_X86_SIMD
namespace {

// Byte shuffles that pick, from two 16-byte loads of packed three-byte
// pixels, the first and second bytes of 8 pixels in pairs (p0 q0 p1 q1 ...)
// and their third bytes each followed by a zero. 0x80 selects zero. The
// second 8 pixels of a 16-pixel block start 8 bytes further into the pair.
// The same shuffles serve red-green-blue and blue-green-red pixels; only the
// weights of the bytes differ.
struct Shuffles {
  __m128i rg_lo[2], rg_hi[2], b_lo[2], b_hi[2];
};

__attribute__((target("ssse3"))) Shuffles MakeShuffles() {
  Shuffles s;
  for (int half = 0; half < 2; ++half) {
    alignas(16) std::array<std::uint8_t, 16> rg_lo{}, rg_hi{}, b_lo{}, b_hi{};
    for (int j = 0; j < 16; ++j) {
      const int rg = 8 * half + 3 * (j / 2) + j % 2;
      const int b = 8 * half + 3 * (j / 2) + 2;
      rg_lo[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(rg < 16 ? rg : 0x80);
      rg_hi[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(rg >= 16 ? rg - 16 : 0x80);
      const bool blue = j % 2 == 0;
      b_lo[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(blue && b < 16 ? b : 0x80);
      b_hi[static_cast<std::size_t>(j)] =
          static_cast<std::uint8_t>(blue && b >= 16 ? b - 16 : 0x80);
    }
    s.rg_lo[half] = _mm_load_si128(reinterpret_cast<const __m128i*>(rg_lo.data()));
    s.rg_hi[half] = _mm_load_si128(reinterpret_cast<const __m128i*>(rg_hi.data()));
    s.b_lo[half] = _mm_load_si128(reinterpret_cast<const __m128i*>(b_lo.data()));
    s.b_hi[half] = _mm_load_si128(reinterpret_cast<const __m128i*>(b_hi.data()));
  }
  return s;
}

// The weights of a pixel's first, second and third byte.
struct ByteWeights {
  unsigned first, second, third;
};
constexpr ByteWeights kRgbWeights{kRedWeight, kGreenWeight, kBlueWeight};
constexpr ByteWeights kBgrWeights{kBlueWeight, kGreenWeight, kRedWeight};

// The levels WeightedSum / 1600 (0..15) of 8 pixels, as BrightnessLevel
// computes them. sum * 10486 / 2^24 equals sum / 1600 for every sum up to
// kMaxWeightedSum (checked by the tests over every colour's sum).
template <ByteWeights kWeights>
__attribute__((target("ssse3"))) inline __m128i Levels8(__m128i a, __m128i b, const Shuffles& s,
                                                        int half) {
  const __m128i rg =
      _mm_or_si128(_mm_shuffle_epi8(a, s.rg_lo[half]), _mm_shuffle_epi8(b, s.rg_hi[half]));
  const __m128i bz =
      _mm_or_si128(_mm_shuffle_epi8(a, s.b_lo[half]), _mm_shuffle_epi8(b, s.b_hi[half]));
  constexpr short kPair = static_cast<short>(kWeights.second << 8 | kWeights.first);
  constexpr short kThird = static_cast<short>(kWeights.third);
  static_assert(kMaxWeightedSum < 32768, "the sums fit the signed 16-bit lanes");
  const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(rg, _mm_set1_epi16(kPair)),
                                    _mm_maddubs_epi16(bz, _mm_set1_epi16(kThird)));
  return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(10486)), 8);
}

// Sixteen pixels at a time for a sixteen-step ramp: the level of each pixel
// indexes the ramp with one byte shuffle. Returns how many pixels it did.
template <ByteWeights kWeights>
__attribute__((target("ssse3"))) std::size_t MapRow16Ssse3(const std::uint8_t* in,
                                                           std::size_t count, const char* ramp16,
                                                           char* out) {
  static const Shuffles s = MakeShuffles();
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

}  // namespace
#endif

void CharMap::MapRow(const RgbColor* pixels, std::size_t count, char* out) const {
  static_assert(sizeof(RgbColor) == 3, "pixels are packed red, green, blue bytes");
  std::size_t done = 0;
#ifdef TESSARK_X86_SIMD
  if (ramp_.size() == 16 && HasSsse3()) {
    done = MapRow16Ssse3<kRgbWeights>(reinterpret_cast<const std::uint8_t*>(pixels), count,
                                      ramp16_.data(), out);
  }
#endif
  for (std::size_t i = done; i < count; ++i) out[i] = CharOf(pixels[i]);
}

void CharMap::MapBgrRow(const std::uint8_t* bgr, std::size_t count, char* out) const {
  std::size_t done = 0;
#ifdef TESSARK_X86_SIMD
  if (ramp_.size() == 16 && HasSsse3()) {
    done = MapRow16Ssse3<kBgrWeights>(bgr, count, ramp16_.data(), out);
  }
#endif
  for (std::size_t i = done; i < count; ++i) {
    const std::uint8_t* p = bgr + 3 * i;
    out[i] = CharOf(RgbColor{p[2], p[1], p[0]});
  }
}

}  // namespace tessark
