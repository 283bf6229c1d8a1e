// What --stats reports: how many characters of the picture fell on each
// ramp step, and how large the output would be.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/scale.h"
#include "core/char_map.h"
#include "core/dither.h"
#include "core/picture_writer.h"

namespace tessark {

// Counts the ramp steps of every row written; with `dither`, the steps that
// dithering chooses, as the writer does (rows must then come in order).
class StepCounter final : public RowObserver {
 public:
  explicit StepCounter(const CharMap& map, bool dither = false)
      : map_(map), dither_(dither), counts_(map.steps(), 0) {}
  void RowWritten(std::int32_t y, const RgbColor* pixels, std::int32_t width) override;
  const std::vector<std::uint64_t>& counts() const { return counts_; }

 private:
  const CharMap& map_;
  bool dither_;
  std::unique_ptr<StepDither> step_dither_;  // made for the first row's width
  std::vector<std::uint32_t> levels_;
  std::vector<std::uint64_t> counts_;
};

// The report for one picture, one line of totals and one per step:
//   cat.bmp: 64 x 32 characters, 2112 bytes of output
//     step  char       count   share
//        0  "#"          120    5.9%
// Lines end with "\n".
std::string FormatStats(std::string_view name, PictureSize size, const CharMap& map,
                        const std::vector<std::uint64_t>& counts, std::uint64_t output_bytes);

}  // namespace tessark
