// How a colour becomes a character: its brightness picks one step of a ramp
// of characters, darkest first. This is the only place that maps a colour to
// a character; with the standard sixteen-character ramp the choice is exactly
// CharRamp[BrightnessLevel(c)]. Rows are mapped by a SIMD path where the
// processor has one, chosen once, and by a table otherwise; every path gives
// the same characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/brightness.h"
#include "core/raster.h"

namespace tessark {

// The standard ramp as a string, "#M@HX$%+/;:=-,. ".
inline constexpr std::string_view kStandardRamp(CharRamp.data(), CharRamp.size());

// The ways of mapping a row: by the table, or, for a ramp of sixteen steps,
// 16 pixels a step with SSSE3 or 32 with AVX2 (each with the table for the
// last few pixels). Ordered from the slowest.
enum class RowPath { kTable, kSsse3, kAvx2 };

// The paths this build and this processor can take, kTable first; the last
// one is the one MapRow and MapBgrRow take.
const std::vector<RowPath>& RowPathsHere();

// The name of a path, "table", "ssse3" or "avx2", for tests and benchmarks.
const char* RowPathName(RowPath path);

class CharMap {
 public:
  // `ramp`: two or more characters, darkest first. `invert` gives the
  // darkest pixels the last character, for light text on a dark background.
  explicit CharMap(std::string_view ramp, bool invert = false);
  // The standard ramp, not inverted.
  CharMap() : CharMap(kStandardRamp) {}

  std::size_t steps() const { return ramp_.size(); }
  const std::string& ramp() const { return ramp_; }
  bool inverted() const { return invert_; }

  // The ramp step of a colour: its Brightness() 0..255 times steps() / 256,
  // truncated (for a ramp of more than 256 steps, times (steps() - 1) / 255,
  // so that white still takes the last step); mirrored when inverted.
  std::size_t StepOf(RgbColor c) const;
  char CharOf(RgbColor c) const { return char_of_brightness_[Brightness(c)]; }
  // steps[i] = StepOf(pixels[i]) for i < count, a row in one call.
  void StepsOfRow(const RgbColor* pixels, std::size_t count, std::uint32_t* steps) const;
  // The character of brightness step `level` (0 the darkest, steps() - 1
  // the lightest), mirrored when inverted; for steps chosen elsewhere, as
  // by dithering.
  char CharOfLevel(std::size_t level) const { return ramp_[StepOfLevel(level)]; }
  // The ramp step of brightness step `level`: mirrored when inverted.
  std::size_t StepOfLevel(std::size_t level) const {
    return invert_ ? ramp_.size() - 1 - level : level;
  }

  // out[i] = CharOf(pixels[i]) for i < count.
  void MapRow(const RgbColor* pixels, std::size_t count, char* out) const;
  // The same for pixels stored as a BMP file stores them, blue, green, red
  // bytes (3 * count of them), converted straight from that order.
  void MapBgrRow(const std::uint8_t* bgr, std::size_t count, char* out) const;

  // The same on a given path, so that tests and benchmarks can compare the
  // paths; a path not in RowPathsHere() is taken as the last one that is.
  void MapRow(const RgbColor* pixels, std::size_t count, char* out, RowPath path) const;
  void MapBgrRow(const std::uint8_t* bgr, std::size_t count, char* out, RowPath path) const;

 private:
  std::string ramp_;
  bool invert_;
  std::vector<std::size_t> step_of_brightness_;  // 256 entries
  std::array<char, 256> char_of_brightness_{};   // by Brightness()
  std::array<char, 16> ramp16_{};                // by level, for a ramp of 16 steps
};

}  // namespace tessark
