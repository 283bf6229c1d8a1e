// What a writer tells while it writes a picture: how far it is, and which
// ramp step each pixel came out on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tessark {

// Told, on the writing thread, how many pixel rows are written so far. The
// one progress contract of every writer.
using RowsDone = std::function<void(std::int32_t rows_done)>;

// Told the ramp step (0 the ramp's first character, as CharMap::StepOf
// counts) of every pixel written, row after row, a row in one or more
// pieces: after dithering where the style dithers, and whatever the colour
// mode draws in the pixel's place (a half block, a cell's ink).
class StepObserver {
 public:
  virtual ~StepObserver() = default;
  virtual void StepsWritten(const std::uint32_t* steps, std::size_t count) = 0;
};

struct WriteObservers {
  RowsDone progress;
  StepObserver* steps = nullptr;
};

}  // namespace tessark
