// A picture's rows as its file stores them, for sources that hold them so
// (an uncompressed BMP file, a picture already held in memory): a band of
// rows comes in one read, and each row is then turned into colours, or,
// when the rows are blue-green-red triples, mapped straight from them.
//
// Unlike RowSource's reads, every call here is const and may be made from
// several threads at once: this is how the writers read one picture on
// several threads. The width and height are the RowSource's that offers
// these rows (RowSource::stored_rows).
#pragma once

#include <cstdint>

#include "core/raster.h"

namespace tessark {

class StoredRows {
 public:
  virtual ~StoredRows() = default;

  // What one stored row takes in a buffer, with its padding; more than 0.
  virtual std::uint64_t RowBytes() const = 0;

  // Where ReadRows put the rows: row first + i starts at first_row + i *
  // stride, a stride that may be negative (rows stored bottom-up).
  struct Block {
    const std::uint8_t* first_row;
    std::int64_t stride;
  };
  // Reads rows first .. first + count - 1 (0 is the top, count at least 1)
  // into `out`, which has room for count * RowBytes() bytes.
  virtual Block ReadRows(std::int32_t first, std::int32_t count, std::uint8_t* out) const = 0;

  // Whether each stored row begins with width blue-green-red byte triples,
  // to be mapped straight from that order (CharMap::MapBgrRow); the colours
  // ConvertRow gives are then those triples, red and blue swapped.
  virtual bool AsBgr() const { return false; }

  // Writes the colours of row `y`, whose stored bytes are `stored` (as
  // ReadRows left them), into out[0] .. out[width - 1].
  virtual void ConvertRow(std::int32_t y, const std::uint8_t* stored, RgbColor* out) const = 0;
};

}  // namespace tessark
