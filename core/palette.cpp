#include "core/palette.h"

#include <limits>

namespace tessark {

namespace {

// xterm's default colours for the sixteen basic ANSI colours, the most
// common choice; terminals with themes of their own show them otherwise.
constexpr RgbColor kBasicColors[16] = {
    {0, 0, 0},     {205, 0, 0},     {0, 205, 0},     {205, 205, 0},  {0, 0, 238}, {205, 0, 205},
    {0, 205, 205}, {229, 229, 229}, {127, 127, 127}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {92, 92, 255}, {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

constexpr std::size_t kCacheSlots = std::size_t{1} << 16;

constexpr std::uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

float Distance2(const Lab& x, const Lab& y) {
  const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

}  // namespace

Palette::Palette(ColorDepth depth) {
  if (depth == ColorDepth::k16) {
    for (std::uint8_t i = 0; i < 16; ++i) entries_.push_back({kBasicColors[i], i});
  } else if (depth == ColorDepth::k256) {
    for (int i = 0; i < 216; ++i) {
      entries_.push_back({{kCubeLevels[i / 36], kCubeLevels[i / 6 % 6], kCubeLevels[i % 6]},
                          static_cast<std::uint8_t>(16 + i)});
    }
    for (int i = 0; i < 24; ++i) {
      const auto v = static_cast<std::uint8_t>(8 + 10 * i);
      entries_.push_back({{v, v, v}, static_cast<std::uint8_t>(232 + i)});
    }
  }
  for (const CellColor& e : entries_) labs_.push_back(LabOf(e.rgb));
  if (!entries_.empty()) cache_.resize(kCacheSlots);
}

CellColor Palette::Nearest(RgbColor c) const {
  if (entries_.empty()) return {c, 0};
  const std::uint32_t color =
      (std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue) + 1;
  CacheSlot& slot = cache_[(color * 2654435761u >> 16) & (kCacheSlots - 1)];
  if (slot.color != color) {
    const Lab lab = LabOf(c);
    std::size_t best = 0;
    float best_distance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < labs_.size(); ++i) {
      const float d = Distance2(lab, labs_[i]);
      if (d < best_distance) best_distance = d, best = i;
    }
    slot = {color, static_cast<std::uint32_t>(best)};
  }
  return entries_[slot.entry];
}

}  // namespace tessark
