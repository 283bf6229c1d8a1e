// A picture read a whole row at a time, top row first: what the conversion
// pipeline reads, whatever the picture comes from.
//
// A RowSource is read by one thread at a time: its reads keep state (a
// decoder's place in its stream, a buffer, the last row read). Rows that
// several threads may read at once are a contract of their own, StoredRows
// (stored_rows.h), which a source offers where it holds its rows so.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/raster.h"
#include "core/stored_rows.h"

namespace tessark {

class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual std::int32_t width() const = 0;
  virtual std::int32_t height() const = 0;

  // Writes row `y` (0 is the top) into out[0] .. out[width() - 1]. Rows may
  // be asked for in any order, but in order is what sources are fast at.
  virtual void ReadRow(std::int32_t y, RgbColor* out) = 0;
  // Writes pixels x .. x + count - 1 of row `y` into out[0] .. out[count - 1],
  // so that a long row can be read in pieces of a fixed size; x is a
  // multiple of 8. This one reads the whole row into a buffer of its own and
  // copies the part; sources that can read a part by itself override it.
  virtual void ReadRowPart(std::int32_t y, std::int32_t x, std::int32_t count, RgbColor* out) {
    if (x == 0 && count == width()) {
      ReadRow(y, out);
      return;
    }
    std::vector<RgbColor> row(static_cast<std::size_t>(width()));
    ReadRow(y, row.data());
    std::copy(row.begin() + x, row.begin() + x + count, out);
  }

  // The same rows as stored, readable from several threads at once, from a
  // source that holds them so; nullptr for the others. A source may hold
  // them only from some read on (a turned picture, once its first row has
  // loaded it), so this is asked when the rows are about to be read. What
  // it gives lives as long as the source.
  virtual const StoredRows* stored_rows() const { return nullptr; }
};

// Long rows are read in pieces of at most this many pixels, so that a row of
// any length takes a buffer of a fixed size (3 MiB); narrower rows are read
// whole.
inline constexpr std::int32_t kRowPiecePixels = 1 << 20;

// Reads the rows of a source a piece at a time into one buffer of its own,
// of `piece` pixels (a multiple of 8; kRowPiecePixels but in tests) or the
// row's width, whichever is less.
class RowPieces {
 public:
  explicit RowPieces(RowSource& rows, std::int32_t piece = kRowPiecePixels)
      : rows_(rows),
        width_(rows.width() > 0 ? rows.width() : 0),
        pixels_(static_cast<std::size_t>(std::min(width_, piece))) {}

  // The pixels in a piece: `piece`, or the width if less.
  std::int32_t size() const { return static_cast<std::int32_t>(pixels_.size()); }

  // Pixels x .. x + count - 1 of row `y`, count at most size(); valid until
  // the next read. A row that fits one piece is kept: read again, straight
  // after, it is not read from the source a second time.
  const RgbColor* Read(std::int32_t y, std::int32_t x, std::int32_t count) {
    if (x == 0 && count == width_) {
      if (y != whole_row_) {
        whole_row_ = -1;  // stays unset should the read throw
        rows_.ReadRow(y, pixels_.data());
        whole_row_ = y;
      }
    } else {
      whole_row_ = -1;
      rows_.ReadRowPart(y, x, count, pixels_.data());
    }
    return pixels_.data();
  }

  // Calls piece(x, pixels, count) for each piece of row `y`, left to right:
  // pixels[0] .. pixels[count - 1] are pixels x .. x + count - 1 of the row.
  template <typename Piece>
  void ForEach(std::int32_t y, Piece&& piece) {
    for (std::int32_t x = 0; x < width_; x += size()) {
      const std::int32_t n = std::min(size(), width_ - x);
      piece(x, Read(y, x, n), n);
    }
  }

 private:
  RowSource& rows_;
  std::int32_t width_;
  std::vector<RgbColor> pixels_;
  std::int32_t whole_row_ = -1;  // the row that pixels_ holds whole, if any
};

// Rows of any Raster, read pixel by pixel, left to right: one pixel() call
// per pixel, so a raster that reads from the system (one call a pixel) is
// asked for each pixel exactly once when its rows are read in order.
class RasterRows final : public RowSource {
 public:
  explicit RasterRows(const Raster& raster) : raster_(raster) {}
  std::int32_t width() const override { return raster_.width(); }
  std::int32_t height() const override { return raster_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) override { ReadRowPart(y, 0, raster_.width(), out); }
  void ReadRowPart(std::int32_t y, std::int32_t from, std::int32_t count, RgbColor* out) override {
    for (std::int32_t x = from; x < from + count; ++x, ++out) {
      // Stored from one register: copied as a struct, the three-byte colour
      // goes through the stack in pieces that the processor cannot forward
      // to the wider load after them, which costs more than the call.
      const RgbColor c = raster_.pixel(x, y);
      const std::uint32_t packed =
          c.red | std::uint32_t{c.green} << 8 | std::uint32_t{c.blue} << 16;
      std::memcpy(static_cast<void*>(out), &packed, sizeof(RgbColor));
    }
  }

 private:
  const Raster& raster_;
};

}  // namespace tessark
