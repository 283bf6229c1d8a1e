// What --stats reports: how many characters of the picture fell on each
// ramp step, and how large the output would be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/scale.h"
#include "core/char_map.h"
#include "core/write_observers.h"

namespace tessark {

// Counts the ramp steps that the writer tells of, for a ramp of `steps`
// characters.
class StepCounter final : public StepObserver {
 public:
  explicit StepCounter(std::size_t steps) : counts_(steps, 0) {}
  void StepsWritten(const std::uint32_t* steps, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) ++counts_[steps[i]];
  }
  const std::vector<std::uint64_t>& counts() const { return counts_; }

 private:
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
