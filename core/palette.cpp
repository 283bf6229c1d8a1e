/*
 * Builds the entries of a colour depth and finds the one nearest to a colour. The table is made
 * from the same list in the same order as entries_, so the position it returns indexes entries_
 * directly. At 24 bits there is neither list nor table, and colours pass through unchanged.
 */
#include "core/palette.h"

#include "core/nearest_table.h"

namespace tessark {

namespace {

// xterm's default colours for the sixteen basic ANSI colours, the most
// common choice; terminals with themes of their own show them otherwise.
constexpr RgbColor kBasicColors[16] = {
    {0, 0, 0},     {205, 0, 0},     {0, 205, 0},     {205, 205, 0},  {0, 0, 238}, {205, 0, 205},
    {0, 205, 205}, {229, 229, 229}, {127, 127, 127}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {92, 92, 255}, {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

constexpr std::uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

std::vector<CellColor> EntriesOf(ColorDepth depth) {
  std::vector<CellColor> entries;
  if (depth == ColorDepth::k16) {
    for (std::uint8_t i = 0; i < 16; ++i) entries.push_back({kBasicColors[i], i});
  } else if (depth == ColorDepth::k256) {
    for (int i = 0; i < 216; ++i) {
      // Red changes slowest and blue fastest: i = 192 gives levels 5, 2, 0, so {255, 135, 0} at
      // index 208.
      entries.push_back({{kCubeLevels[i / 36], kCubeLevels[i / 6 % 6], kCubeLevels[i % 6]},
                         static_cast<std::uint8_t>(16 + i)});
    }
    for (int i = 0; i < 24; ++i) {
      // Runs from 8 to 238; i = 12 gives 128 at index 244.
      const auto v = static_cast<std::uint8_t>(8 + 10 * i);
      entries.push_back({{v, v, v}, static_cast<std::uint8_t>(232 + i)});
    }
  }
  return entries;
}

NearestTable TableOf(ColorDepth depth) {
  std::vector<Lab> labs;
  for (const CellColor& e : EntriesOf(depth)) labs.push_back(LabOf(e.rgb));
  return NearestTable(std::move(labs));
}

}  // namespace

Palette::Palette(ColorDepth depth) : entries_(EntriesOf(depth)) {
  if (depth == ColorDepth::k16) {
    // A local static is made once, even when threads race to make the first palette.
    static NearestTable basic = TableOf(ColorDepth::k16);
    table_ = &basic;
  } else if (depth == ColorDepth::k256) {
    static NearestTable cube = TableOf(ColorDepth::k256);
    table_ = &cube;
  }
}

CellColor Palette::Nearest(RgbColor c) const {
  if (table_ == nullptr) return {c, 0};
  return entries_[table_->Nearest(c)];
}

}  // namespace tessark
