/*
 * Turns rows of pixels into output steps or palette colours, passing on what each choice misses.
 * Both ditherers work alike: NextRow makes the errors collected for the row below current and
 * gives the direction, then each pixel adds its carried error, picks an output and spreads the
 * difference. That state lasts from call to call, so a ditherer serves one picture, its rows given
 * once each and in order.
 */
#include "core/dither.h"

#include <algorithm>
#include <cmath>

#include "core/brightness.h"
#include "core/srgb.h"

namespace tessark {

namespace {
constexpr float kColorErrorShare = 0.75f;
}

// The two extra pixels let Spread write past either edge without a test: x = -1 is slot 0 and x =
// width the last. At is not asked for them, so error pushed over an edge is dropped.
ErrorRows::ErrorRows(std::int32_t width, int channels)
    : channels_(channels),
      current_(static_cast<std::size_t>(width + 2) * static_cast<std::size_t>(channels), 0.0f),
      below_(current_.size(), 0.0f) {}

// The flag starts true, so the first row runs left to right. The fill matters because the
// swapped-in buffer still holds the finished row's errors.
bool ErrorRows::NextRow() {
  current_.swap(below_);
  std::fill(below_.begin(), below_.end(), 0.0f);
  backwards_ = !backwards_;
  return backwards_;
}

void ErrorRows::Spread(std::int32_t x, bool backwards, const float* error) {
  const std::int32_t ahead = backwards ? x - 1 : x + 1;
  const std::int32_t behind = backwards ? x + 1 : x - 1;
  float* next = &current_[Slot(ahead)];
  float* below_ahead = &below_[Slot(ahead)];
  float* below = &below_[Slot(x)];
  float* below_behind = &below_[Slot(behind)];
  for (int c = 0; c < channels_; ++c) {
    next[c] += error[c] * (7.0f / 16);
    below_behind[c] += error[c] * (3.0f / 16);
    below[c] += error[c] * (5.0f / 16);
    below_ahead[c] += error[c] * (1.0f / 16);
  }
}

StepDither::StepDither(std::size_t steps, std::int32_t width)
    : steps_(steps), width_(width), errors_(width, 1) {}

void StepDither::Row(const RgbColor* pixels, std::uint32_t* steps) {
  const bool backwards = errors_.NextRow();
  const auto last = static_cast<float>(steps_ - 1);
  for (std::int32_t i = 0; i < width_; ++i) {
    const std::int32_t x = backwards ? width_ - 1 - i : i;
    const unsigned brightness = Brightness(pixels[x]);
    if (brightness == 0 || brightness == 255) {
      steps[x] = brightness == 0 ? 0 : static_cast<std::uint32_t>(steps_ - 1);
      continue;
    }
    const float wanted = static_cast<float>(brightness) + *errors_.At(x);
    // With 5 steps, brightness 100 and nothing carried, 100 * 4 / 255 = 1.57 rounds to step 2,
    // which stands for 127.5; the error is -27.5. There must be at least 2 steps, since last is a
    // divisor below.
    const float step = std::clamp(std::round(wanted * last / 255.0f), 0.0f, last);
    steps[x] = static_cast<std::uint32_t>(step);
    const float error = wanted - step * 255.0f / last;
    errors_.Spread(x, backwards, &error);
  }
}

ColorDither::ColorDither(const Palette& palette, std::int32_t width)
    : palette_(palette), width_(width), errors_(width, 3) {}

void ColorDither::Row(const RgbColor* pixels, CellColor* out) {
  const bool backwards = errors_.NextRow();
  for (std::int32_t i = 0; i < width_; ++i) {
    const std::int32_t x = backwards ? width_ - 1 - i : i;
    const RgbColor c = pixels[x];
    if (c == RgbColor{0, 0, 0} || c == RgbColor{255, 255, 255}) {
      out[x] = palette_.Nearest(c);
      continue;
    }
    const float* carried = errors_.At(x);
    float wanted[3] = {LinearShareOf(c.red) + carried[0], LinearShareOf(c.green) + carried[1],
                       LinearShareOf(c.blue) + carried[2]};
    RgbColor target;
    std::uint8_t* channel[3] = {&target.red, &target.green, &target.blue};
    for (int k = 0; k < 3; ++k) {
      // Clamped before the error is taken, so carried error beyond black or full light is dropped
      // here rather than building up from pixel to pixel.
      wanted[k] = std::clamp(wanted[k], 0.0f, 1.0f);
      *channel[k] = EncodedOf(static_cast<std::uint16_t>(std::lround(wanted[k] * kLinearMax)));
    }
    out[x] = palette_.Nearest(target);
    // Measured from the wanted light, not from target, so the rounding to 8 bits is carried on
    // too.
    const float error[3] = {wanted[0] - LinearShareOf(out[x].rgb.red),
                            wanted[1] - LinearShareOf(out[x].rgb.green),
                            wanted[2] - LinearShareOf(out[x].rgb.blue)};
    // Three quarters of the error: in full it speckles the few colours of
    // a 16-colour terminal all over smooth areas (faces, skies); damped,
    // areas stay calm and keep almost all of their mean colour.
    const float damped[3] = {error[0] * kColorErrorShare, error[1] * kColorErrorShare,
                             error[2] * kColorErrorShare};
    errors_.Spread(x, backwards, damped);
  }
}

}  // namespace tessark
