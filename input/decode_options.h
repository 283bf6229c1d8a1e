// What a picture decoder is told besides the file's bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "input/pixel_limit.h"
#include "core/memory_budget.h"
#include "core/raster.h"
#include "core/row_source.h"

namespace tessark {

struct DecodeOptions {
  // Compressed pictures claiming more pixels than this are refused before
  // anything is allocated for them.
  std::uint64_t max_pixels = kDefaultMaxPixels;
  // What transparent pixels are composited over: white, so that
  // transparency is blank; black when the ramp is inverted.
  RgbColor background{255, 255, 255};
  // Whether the picture is turned upright as its EXIF orientation says.
  bool orient = true;
  // The file's account of the memory that whole-picture buffers of the
  // files converted at once share (core/memory_budget.h); none bounds only
  // each file.
  MemoryBudget::Account* memory = nullptr;
};

// A picture's rows in their stored order, and the EXIF orientation (1 to 8;
// 1 is upright) that says how they are meant to be shown.
struct DecodedRows {
  std::unique_ptr<RowSource> rows;
  int orientation = 1;
};

}  // namespace tessark
