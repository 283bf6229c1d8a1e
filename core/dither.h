// Floyd-Steinberg error diffusion: what a pixel loses to the few steps (or
// colours) that the output has is handed on to the pixels right of it and
// below, so that areas keep their mean brightness (or colour). Rows go in
// order, top first; every other row runs right to left (serpentine), which
// avoids the diagonal streaks of always running one way.
//
// Pure black and pure white stay pure: such a pixel takes no error from its
// neighbours and hands none on, so that black text on white paper and dark
// borders come out clean.
#pragma once

#include <cstdint>
#include <vector>

#include "core/palette.h"
#include "core/raster.h"

namespace tessark {

// The error of one row and of the row below it, for `channels` values a pixel.
class ErrorRows {
 public:
  ErrorRows(std::int32_t width, int channels);
  // Starts the next row; returns whether it runs right to left.
  bool NextRow();
  float* At(std::int32_t x) { return &current_[Slot(x)]; }
  // Hands `error` of pixel x on to its neighbours ahead and below.
  void Spread(std::int32_t x, bool backwards, const float* error);

 private:
  std::size_t Slot(std::int32_t x) const {
    return static_cast<std::size_t>(x + 1) * static_cast<std::size_t>(channels_);
  }
  int channels_;
  bool backwards_ = true;
  std::vector<float> current_, below_;  // one pixel of room at each end
};

// Brightness (30 red + 59 green + 11 blue) / 100 to one of `steps` steps,
// step s standing for brightness s * 255 / (steps - 1).
class StepDither {
 public:
  StepDither(std::size_t steps, std::int32_t width);
  // The steps of the next row's `width` pixels, 0 the darkest.
  void Row(const RgbColor* pixels, std::uint32_t* steps);

 private:
  std::size_t steps_;
  std::int32_t width_;
  ErrorRows errors_;
};

// Colours to a palette's entries, the error diffused in linear light (where
// neighbouring colours mix as the eye mixes them).
class ColorDither {
 public:
  ColorDither(const Palette& palette, std::int32_t width);
  void Row(const RgbColor* pixels, CellColor* out);

 private:
  const Palette& palette_;
  std::int32_t width_;
  ErrorRows errors_;
};

}  // namespace tessark
