// One thread's reader of a picture's stored rows (stored_rows.h), a band
// of rows at a time, for the writers that read one picture on several
// threads: each thread has a reader of its own, over the one StoredRows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/raster.h"
#include "core/stored_rows.h"

namespace tessark {

// The bytes of `rows` stored rows: throws std::bad_alloc where they are
// more than memory can address (a band is at least one row, which on a
// 32-bit system may be larger than memory can hold).
std::size_t StoredBandBytes(const StoredRows& stored, std::int32_t rows);

class BandReader {
 public:
  // For bands of at most `band_rows` rows of `stored`, `width` pixels each.
  // The buffers are allocated here, so that a reader made by the calling
  // thread before the helpers start leaves a helper nothing to allocate:
  // its first allocation would set up a heap of its own (an arena of 64 MiB
  // of address space, which a fresh process pays for in system calls while
  // the other threads wait on its memory map). With `bgr`, rows stored as
  // blue-green-red are handed out as they are (bgr() is then true), for
  // the character map to read straight; else every row as colours.
  BandReader(const StoredRows& stored, std::int32_t width, std::int32_t band_rows, bool bgr);

  // Whether Bgr() hands the rows out, rather than Colors().
  bool bgr() const { return bgr_; }

  // Reads rows first .. first + count - 1, count at most band_rows, in one
  // read; throws what StoredRows::ReadRows throws.
  void Read(std::int32_t first, std::int32_t count);

  // Row `y` of the band read last: its blue-green-red triples, only where
  // bgr().
  const std::uint8_t* Bgr(std::int32_t y) const { return Stored(y); }
  // Row `y` of the band read last, as colours, valid until the next call;
  // throws what StoredRows::ConvertRow throws.
  const RgbColor* Colors(std::int32_t y) {
    Convert(y, pixels_.data());
    return pixels_.data();
  }
  // Row `y` of the band read last, as colours, into out[0] .. out[width - 1].
  void Convert(std::int32_t y, RgbColor* out) const { stored_.ConvertRow(y, Stored(y), out); }

 private:
  const std::uint8_t* Stored(std::int32_t y) const {
    return block_.first_row + static_cast<std::int64_t>(y - first_) * block_.stride;
  }

  const StoredRows& stored_;
  bool bgr_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::vector<RgbColor> pixels_;  // the row Colors() hands out
  std::int32_t first_ = 0;
  StoredRows::Block block_{nullptr, 0};
};

}  // namespace tessark
