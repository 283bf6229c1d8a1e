// The nearest of a palette's colours to any RGB colour, through a table over
// boxes of RGB values, with exactly the answer of the plain search over every
// entry: the same distances in the same float arithmetic, ties to the first.
//
// Each box keeps the entries that can be nearest somewhere in it, and a
// colour is searched for among those alone (in their order), or not at all
// where one is left. An entry is dropped where another is nearer throughout
// the box: a linear question in Lab, since the difference of two squared
// distances is linear in the colour, bounded from the box's corners (linear
// light grows with each encoded channel, every cone response grows with
// every channel, the cube root of a response lies below its tangent and above
// its chord, and Lab is linear in the roots), with a margin far wider than
// the float rounding. A box of more than one entry also keeps the answer for
// each of its 64 colours once searched for: a photograph's colours repeat,
// and the Lab of a colour costs more than the rest of the lookup.
//
// The boxes come in two sizes: coarse ones, 32 values a side, sorted out
// against every entry, and within each the fine ones, 4 values a side,
// sorted out against the coarse box's few entries. Both are sorted out when a
// colour first falls in them, so a small picture pays only for the boxes its
// colours fall in. Any number of threads may look up at once: a coarse box
// and a fine box's answers are published by one atomic pointer each, a fine
// box's entries are one atomic word, and an answer one atomic byte (threads
// that fill in the same at once make the same, and one of them is kept).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/oklab.h"
#include "core/raster.h"

namespace tessark {

class NearestTable {
 public:
  // The palette's colours in Lab, 1 to 255 of them.
  explicit NearestTable(std::vector<Lab> entries);
  ~NearestTable();
  NearestTable(const NearestTable&) = delete;
  NearestTable& operator=(const NearestTable&) = delete;

  // The index of the entry nearest `c`; fills in the table as it goes.
  std::size_t Nearest(RgbColor c);
  // The same by the plain search over every entry, what Nearest agrees with.
  std::size_t Search(RgbColor c) const;

 private:
  struct Coarse;
  struct Answers;
  Coarse& MakeCoarse(RgbColor c);
  static Answers& AnswersOf(const Coarse& coarse, std::size_t fine);
  std::uint32_t SortOutFine(const Coarse& coarse, RgbColor c) const;

  std::vector<Lab> labs_;
  std::vector<std::uint8_t> all_;  // 0 .. n-1: the plain search's list
  // The coarse boxes, null until first asked for.
  std::unique_ptr<std::atomic<Coarse*>[]> coarse_;
};

}  // namespace tessark
