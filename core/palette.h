// The colours a terminal shows, and the choice among them by how different
// colours look: distances are taken in the Oklab colour space, where equal
// distances look about equally different, not between RGB values.
#pragma once

#include <cstdint>
#include <vector>

#include "core/oklab.h"
#include "core/raster.h"

namespace tessark {

class NearestTable;

// 16: the basic ANSI colours (codes 30-37 and 90-97); 256: the 6 x 6 x 6
// cube and the 24 greys of the 256-colour set (indexes 16-255, whose colours
// every terminal agrees on); 24-bit: any colour.
enum class ColorDepth { k16, k256, k24Bit };

// A colour as the output names it: the colour, and at 16 or 256 colours
// its index in the terminal's palette.
struct CellColor {
  RgbColor rgb;
  std::uint8_t index = 0;
  friend bool operator==(const CellColor&, const CellColor&) = default;
};

class Palette {
 public:
  explicit Palette(ColorDepth depth);

  // The entries at 16 or 256 colours; empty at 24 bits.
  const std::vector<CellColor>& entries() const { return entries_; }

  // How `c` is shown: itself at 24 bits, else the entry that looks nearest
  // (the first of them, in the order of entries(), where several are as
  // near).
  CellColor Nearest(RgbColor c) const;

  // Black and white as this palette shows them.
  CellColor Black() const { return Nearest({0, 0, 0}); }
  CellColor White() const { return Nearest({255, 255, 255}); }

 private:
  std::vector<CellColor> entries_;
  // The choice among the entries: one table for each depth, made when a
  // palette of that depth is first made, shared by all of them and by every
  // thread, and filled in as colours are looked up; null at 24 bits.
  NearestTable* table_ = nullptr;
};

}  // namespace tessark
