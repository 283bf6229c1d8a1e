// What a picture decoder is told besides the file's bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "input/pixel_limit.h"
#include "core/memory_budget.h"
#include "core/raster.h"
#include "core/row_source.h"
#include "core/scale.h"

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
  // Where set, the size the picture is to be scaled to, told the size it is
  // shown at (its stored size, the sides swapped where orient turns it a
  // quarter): a decoder that can shrink the picture while it decodes (JPEG,
  // still WebP) then does so, as far as DecodeReduction allows, and its rows are of
  // the shrunk size. Unset, or where it gives the size it is told, every
  // picture is decoded whole.
  std::function<PictureSize(PictureSize shown)> scaled_size;
};

// A picture's rows in their stored order, and the EXIF orientation (1 to 8;
// 1 is upright) that says how they are meant to be shown.
struct DecodedRows {
  std::unique_ptr<RowSource> rows;
  int orientation = 1;
};

}  // namespace tessark
