#include "core/symbol_cells.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/cell_writer.h"
#include "core/html.h"
#include "core/palette.h"
#include "core/shade_light.h"
#include "core/srgb.h"

namespace tessark {
namespace {

// The 8 pixels of a cell, numbered row by row: 0 1 / 2 3 / 4 5 / 6 7. A
// partition gives each pixel the share of it that its glyph draws in the
// foreground (its ink), and the glyph's share of the cell; a glyph and its
// complement (the colours swapped) are one partition.
struct Partition {
  std::array<float, 8> ink;
  float share;
  std::string_view glyph;
  SymbolSets set;
};

// A glyph that draws whole pixels: a bit set in `mask` for each.
constexpr Partition OfPixels(std::uint8_t mask, std::string_view glyph, SymbolSets set) {
  Partition part{{}, 0, glyph, set};
  for (std::size_t i = 0; i < 8; ++i) part.ink[i] = (mask >> i) & 1 ? 1.0f : 0.0f;
  part.share = static_cast<float>(std::popcount(mask)) / 8;
  return part;
}

constexpr Partition kBlocks[] = {
    OfPixels(0x0F, "\xE2\x96\x80", kSymbolHalves),     // upper half (lower: complement)
    OfPixels(0x55, "\xE2\x96\x8C", kSymbolHalves),     // left half (right)
    OfPixels(0x05, "\xE2\x96\x98", kSymbolQuadrants),  // upper left (three others)
    OfPixels(0x0A, "\xE2\x96\x9D", kSymbolQuadrants),  // upper right
    OfPixels(0x50, "\xE2\x96\x96", kSymbolQuadrants),  // lower left
    OfPixels(0xA0, "\xE2\x96\x97", kSymbolQuadrants),  // lower right
    OfPixels(0xA5, "\xE2\x96\x9A", kSymbolQuadrants),  // upper left and lower right
};

// The sextants U+1FB00-1FB3B split the cell 2 wide and 3 high: the patterns
// 1-62 of six bits (bit 0 upper left, 1 upper right, 2 middle left, ...,
// 5 lower right) but the left and right halves (21, 42), which are
// U+258C and U+2590. Each third of the cell is 4/3 of its 4 pixel rows:
// the upper third all of row 0 and a third of row 1, the middle two
// thirds of rows 1 and 2, the lower a third of row 2 and all of row 3; a
// pixel's ink is the share of it under the pattern's thirds. Patterns 1-31
// but 21, each with its complement, are the 30 partitions.
constexpr float kThirdOfRow[4][3] = {
    {1, 0, 0}, {1.0f / 3, 2.0f / 3, 0}, {0, 2.0f / 3, 1.0f / 3}, {0, 0, 1}};

struct SextantGlyphs {
  char bytes[60][4];  // UTF-8 of U+1FB00 + k
};
constexpr SextantGlyphs kSextantGlyphs = [] {
  SextantGlyphs g{};
  for (int k = 0; k < 60; ++k) {
    g.bytes[k][0] = '\xF0', g.bytes[k][1] = '\x9F', g.bytes[k][2] = '\xAC';
    g.bytes[k][3] = static_cast<char>(0x80 + k);
  }
  return g;
}();

constexpr std::array<Partition, 30> kSextants = [] {
  std::array<Partition, 30> made{};
  std::size_t at = 0;
  for (int pattern = 1; pattern <= 31; ++pattern) {
    if (pattern == 21) continue;
    const int code = pattern - 1 - (pattern > 21 ? 1 : 0);  // U+1FB00 + code
    Partition part{{}, 0, std::string_view(kSextantGlyphs.bytes[code], 4), kSymbolSextants};
    for (std::size_t row = 0; row < 4; ++row) {
      for (std::size_t col = 0; col < 2; ++col) {
        for (std::size_t third = 0; third < 3; ++third) {
          if ((pattern >> (2 * third + col)) & 1)
            part.ink[2 * row + col] += kThirdOfRow[row][third];
        }
      }
    }
    part.share = static_cast<float>(std::popcount(static_cast<unsigned>(pattern))) / 6;
    made[at++] = part;
  }
  return made;
}();

// The shades, light to dark. What each shows of its two colours is the
// light of the font's dot pattern (shade_light.h), worked out per pair.
constexpr std::string_view kShades[] = {"\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93"};
constexpr std::size_t kShadeCount = std::size(kShades);

constexpr std::string_view kSpace = " ";

// How much the cell's mean colour counts beside its pixels: a mean off by
// one unit costs as much as every pixel off by one.
constexpr float kMeanWeight = 8.0f;
// The share of a cell's remaining mean error diffused to its neighbours:
// at 16 colours 0.4 (half of it scored 0.004 more by bench/legibility.py on
// the photographs tuned to, with a fifth more odd cells), at 256 most of it.
constexpr float kDiffused16 = 0.4f;
constexpr float kDiffused256 = 0.85f;
// A smooth area diffuses none. There the error only ever moves a cell off
// the mix its neighbours show onto another (a grey wall drawn in greys gets
// cells of olive on magenta that mix to nearly the same grey), which reads
// as speckle, where on detail it is lost among the detail. How busy a cell
// is: the most of its pixels' mean squared distance (Oklab) to their mean
// and the squared distances of its mean to those of the cells left, right
// and above; at kSmooth and below it diffuses nothing, at kBusy and above
// its full share, in between a share in proportion. Picked before looking
// at the results: a distance of 0.014, under the 0.02 or so that the eye
// just tells apart, and ten times its square. On the photographs it took
// the smooth areas' roughness (bench/legibility.py) from 3.1 to 2.0 at 16
// colours and from 2.4 to 1.5 at 256, for 0.012 and 0.008 of the score on
// those not tuned to.
constexpr float kSmooth = 0.0002f;
constexpr float kBusy = 0.002f;
// How much a shade's dot pattern counts against it: the pixels' distance
// to the shade's two colours, each by its share of the ink, at this weight.
// The pattern is finer than the cell's pixels and blurs at a distance, but
// a mix of two far colours (white dots on black for a grey) still shows
// as a busy texture, and without this it cost no more than a near pair.
constexpr float kShadeTexture = 0.1f;
// A cell whose pixels are as near their mean as this (the sum of their
// squared distances in Oklab) has no edge for a half block or a quadrant
// to draw: at 16 and 256 colours it is drawn by the space or a shade, and
// the partitions are not tried (at 16 colours none won such a cell on the
// photographs, at 256 a few, for a tenth of the mode's time).
constexpr float kFlatSpread = 0.001f;

struct Linear {
  float r = 0, g = 0, b = 0;
};

Lab LabOf(const Linear& c) { return LabOfLinear(c.r, c.g, c.b); }

// The mean of a cell's pixels in Oklab, and the sum of their squared
// distances to it.
struct LabSpread {
  Lab mean;
  float spread = 0;
};

LabSpread SpreadOf(const std::array<Lab, 8>& lab) {
  LabSpread s;
  for (const Lab& l : lab) s.mean.l += l.l / 8, s.mean.a += l.a / 8, s.mean.b += l.b / 8;
  for (const Lab& l : lab) s.spread += Distance2(l, s.mean);
  return s;
}

Linear Mix(const Linear& p, const Linear& q, float alpha) {
  return {alpha * p.r + (1 - alpha) * q.r, alpha * p.g + (1 - alpha) * q.g,
          alpha * p.b + (1 - alpha) * q.b};
}

RgbColor EncodedColor(const Linear& c) {
  const auto channel = [](float v) {
    return EncodedOf(static_cast<std::uint16_t>(std::clamp(v, 0.0f, 1.0f) * kLinearMax + 0.5f));
  };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

Linear LinearColor(RgbColor c) {
  return {LinearShareOf(c.red), LinearShareOf(c.green), LinearShareOf(c.blue)};
}

// A colour the output can name, with its linear light and Oklab.
struct Candidate {
  CellColor color;
  Linear linear;
  Lab lab;
};

// The `count` (1 to 3) nearest of the candidates offered, nearest first; of
// two as near, the one offered first.
class NearestFew {
 public:
  explicit NearestFew(std::size_t count) : count_(count) {
    best_.fill({std::numeric_limits<float>::max(), nullptr});
  }

  void Offer(float distance, const Candidate* candidate) {
    if (distance >= best_[count_ - 1].first) return;
    std::size_t at = count_ - 1;
    while (at > 0 && distance < best_[at - 1].first) best_[at] = best_[at - 1], --at;
    best_[at] = {distance, candidate};
  }

  void AppendTo(std::vector<const Candidate*>& out) const {
    for (std::size_t i = 0; i < count_; ++i) {
      if (best_[i].second) out.push_back(best_[i].second);
    }
  }

 private:
  std::size_t count_;
  std::array<std::pair<float, const Candidate*>, 3> best_;
};

// What a shade of two colours shows: its light and that light's Oklab.
struct ShadeMix {
  Linear linear;
  Lab lab;
};

// Values worked out the first time they are wanted, by key, in one block
// that the system zeroes page by page as it is first touched (calloc): a
// picture wants a few thousand of the keys, and zeroing every slot up front
// cost more than choosing the cells of a picture 100 columns wide.
template <typename T>
class LazyTable {
 public:
  explicit LazyTable(std::size_t count)
      : slots_(static_cast<Slot*>(count ? std::calloc(count, sizeof(Slot)) : nullptr)) {
    if (count && !slots_) throw std::bad_alloc();
  }
  ~LazyTable() { std::free(slots_); }
  LazyTable(const LazyTable&) = delete;
  LazyTable& operator=(const LazyTable&) = delete;

  bool empty() const { return slots_ == nullptr; }

  template <typename Make>
  const T& Get(std::size_t key, Make make) {
    Slot& slot = slots_[key];
    if (!slot.made) slot.value = make(), slot.made = 1;
    return slot.value;
  }

 private:
  struct Slot {
    T value;
    std::uint8_t made;
  };
  Slot* slots_;
};

ShadeMix MixOfShade(std::size_t shade, const Candidate& ink, const Candidate& paper) {
  const ShadeLight light = LightOfShade(static_cast<int>(shade), ink.color.rgb, paper.color.rgb);
  const Linear linear{light.red, light.green, light.blue};
  return {linear, LabOf(linear)};
}

}  // namespace

struct SymbolChooser::Impl {
  Impl(ColorDepth d, SymbolSets s, std::int32_t w)
      : depth(d),
        sets(s),
        width(w),
        cells((w + 1) / 2),
        palette(d),
        mixes(d == ColorDepth::k256 ? kShadeCount * 256 * 256 : 0),
        part_mixes(d == ColorDepth::k256 ? 2 * 256 * 256 : 0),
        error(static_cast<std::size_t>(cells + 2)),
        next_error(static_cast<std::size_t>(cells + 2)),
        line_means(static_cast<std::size_t>(cells)),
        above_means(static_cast<std::size_t>(cells)),
        line_spreads(static_cast<std::size_t>(cells)) {
    for (const CellColor& entry : palette.entries()) {
      const Linear linear = LinearColor(entry.rgb);
      entries.push_back({entry, linear, LabOf(linear)});
    }
    for (const Candidate& e : entries) by_index[e.color.index] = &e;
    if (depth == ColorDepth::k256) {
      constexpr std::uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
      for (std::size_t i = 0; i < 6; ++i)
        level_linear[i] = LinearOf(kLevels[i]) / float{kLinearMax};
      for (std::size_t k = 0; k < grey_l.size(); ++k) grey_l[k] = by_index[232 + k]->lab.l;
    }
    // At 16 colours every pair's mixes in every shade, once: the table
    // that the shades are looked up in; and every pair's exact mixes of a
    // quarter and a half, those of the quadrants and the halves.
    if (depth == ColorDepth::k16) {
      for (std::size_t shade = 0; shade < kShadeCount; ++shade) {
        for (std::size_t p = 0; p < entries.size(); ++p) {
          for (std::size_t q = 0; q < entries.size(); ++q) {
            const ShadeMix mix = MixOfShade(shade, entries[p], entries[q]);
            shade_table.push_back({mix, static_cast<std::uint16_t>(shade_table.size()),
                                   static_cast<std::uint8_t>(shade), static_cast<std::uint8_t>(p),
                                   static_cast<std::uint8_t>(q)});
          }
        }
      }
      for (const float alpha : {0.25f, 0.5f}) {
        for (const Candidate& p : entries) {
          for (const Candidate& q : entries)
            part_table.push_back(LabOf(Mix(p.linear, q.linear, alpha)));
        }
      }
      // The mixes by lightness, so that a search looks only at those whose
      // lightness alone is near enough. The mixes of a colour with itself
      // stay in: where one is nearest, no shade is taken (a shade of two
      // far colours that happens to mix near speckles the picture).
      std::sort(shade_table.begin(), shade_table.end(),
                [](const TableMix& x, const TableMix& y) { return x.mix.lab.l < y.mix.lab.l; });
      for (const TableMix& m : shade_table) sorted_l.push_back(m.mix.lab.l);
    }
  }

  // The Oklab of `shown`, the mix of p and q with p's share `alpha`. For
  // the halves' and quadrants' shares, 1/4 and 1/2: at 16 colours from the
  // table, at 256 worked out the first time a pair wants it (a photograph
  // comes back to the same pairs); else (24 bits, the sextants' sixths)
  // worked out.
  Lab MixLab(const Candidate* p, const Candidate* q, float alpha, const Linear& shown) {
    if (alpha != 0.25f && alpha != 0.5f) return LabOf(shown);
    const std::size_t kind = alpha == 0.25f ? 0u : 1u;
    if (!part_table.empty()) {
      const std::size_t n = entries.size();
      const auto pi = static_cast<std::size_t>(p - entries.data());
      const auto qi = static_cast<std::size_t>(q - entries.data());
      return part_table[(kind * n + pi) * n + qi];
    }
    if (!part_mixes.empty()) {
      const std::size_t key = (std::size_t{p->color.index} * 256 + q->color.index) * 2 + kind;
      return part_mixes.Get(key, [&] { return LabOf(shown); });
    }
    return LabOf(shown);
  }

  // At 256 colours, the `count` (1 to 3) nearest in Oklab of the cube's
  // entries made of the two levels around each channel and of the two greys
  // around its lightness, nearest first. A search of all 240 for each part
  // of each cell took most of the time, and the colours of a cell's parts
  // seldom come again for a cache.
  void Nearest256(const Linear& c, const Lab& lab, std::size_t count,
                  std::vector<const Candidate*>& out) const {
    const auto around = [this](float v, std::size_t two[2]) {
      std::size_t upper = 1;
      while (upper < 5 && level_linear[upper] < v) ++upper;
      two[0] = upper - 1, two[1] = upper;
    };
    std::size_t r[2], g[2], b[2];
    around(c.r, r), around(c.g, g), around(c.b, b);
    NearestFew best(count);
    const auto consider = [&](std::size_t index) {
      const Candidate* e = by_index[index];
      best.Offer(Distance2(lab, e->lab), e);
    };
    for (std::size_t i : r) {
      for (std::size_t j : g) {
        for (std::size_t k : b) consider(16 + 36 * i + 6 * j + k);
      }
    }
    const auto above = static_cast<std::size_t>(
        std::upper_bound(grey_l.begin(), grey_l.end(), lab.l) - grey_l.begin());
    if (above > 0) consider(232 + above - 1);
    if (above < grey_l.size()) consider(232 + above);
    best.AppendTo(out);
  }

  Candidate Exact(const Linear& c) const {
    const RgbColor rgb = EncodedColor(c);
    const Linear linear = LinearColor(rgb);
    return {{rgb, 0}, linear, LabOf(linear)};
  }

  // The palette's entries nearest `lab`: at 16 colours the three nearest,
  // at 256 the `count256` nearest (the nearest alone left the tuned
  // photographs 0.05 less legible: a flat cell could only be its nearest
  // entry or a shade of the few colours near its parts), at 24 bits the
  // colour itself.
  void Near(const Linear& c, const Lab& lab, std::vector<const Candidate*>& out,
            std::vector<Candidate>& exact, std::size_t count256) const {
    out.clear();
    if (depth == ColorDepth::k24Bit) {
      exact.push_back(Exact(c));
      out.push_back(&exact.back());
      return;
    }
    if (depth == ColorDepth::k256) {
      Nearest256(c, lab, count256, out);
      return;
    }
    NearestFew best(3);
    for (const Candidate& e : entries) best.Offer(Distance2(lab, e.lab), &e);
    best.AppendTo(out);
  }

  void Cell(std::array<Linear, 8>& px, SymbolCell& cell, Linear& shown_mean) {
    std::array<Lab, 8> lab;
    Linear mean;
    for (std::size_t i = 0; i < 8; ++i) {
      px[i].r = std::clamp(px[i].r, 0.0f, 1.0f);
      px[i].g = std::clamp(px[i].g, 0.0f, 1.0f);
      px[i].b = std::clamp(px[i].b, 0.0f, 1.0f);
      lab[i] = LabOf(px[i]);
      mean.r += px[i].r / 8, mean.g += px[i].g / 8, mean.b += px[i].b / 8;
    }
    const Lab mean_lab = LabOf(mean);
    const auto [lab_mean, spread] = SpreadOf(lab);

    float best = std::numeric_limits<float>::max();
    own.clear();
    own.reserve(64);
    // The space: one colour, the background.
    Near(mean, lab_mean, near_a, own, 3);
    for (const Candidate* q : near_a) {
      const float err =
          spread + 8 * Distance2(lab_mean, q->lab) + kMeanWeight * Distance2(mean_lab, q->lab);
      if (err < best) best = err, cell = {kSpace, q->color, q->color}, shown_mean = q->linear;
      seen.push_back(q);
    }
    // A cell with no edge tries no partition.
    if (depth == ColorDepth::k24Bit || spread >= kFlatSpread) {
      for (const Partition& part : kBlocks) {
        if (sets & part.set) TryPartition(part, px, lab, mean_lab, best, cell, shown_mean);
      }
      if (sets & kSymbolSextants) {
        for (const Partition& part : kSextants)
          TryPartition(part, px, lab, mean_lab, best, cell, shown_mean);
      }
    }
    if ((sets & kSymbolShades) && depth != ColorDepth::k24Bit)
      Shades(lab_mean, mean_lab, spread, best, cell, shown_mean);
    // A glyph in one colour on the same is a space.
    if (cell.fg == cell.bg) cell.glyph = kSpace;
    seen.clear();
  }

  // A partition's foreground is its pixels' mean weighted by their ink, its
  // background the same by the rest; its error is each pixel's distance to
  // the two weighted by the same shares, so a pixel that a sextant's third
  // covers in part counts on both sides.
  void TryPartition(const Partition& part, const std::array<Linear, 8>& px,
                    const std::array<Lab, 8>& lab, const Lab& mean_lab, float& best,
                    SymbolCell& cell, Linear& shown_mean) {
    Linear fg_linear, bg_linear;
    Lab fg_lab, bg_lab;
    float nf = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      const float on = part.ink[i], off = 1 - on;
      fg_linear.r += on * px[i].r, fg_linear.g += on * px[i].g, fg_linear.b += on * px[i].b;
      bg_linear.r += off * px[i].r, bg_linear.g += off * px[i].g, bg_linear.b += off * px[i].b;
      fg_lab.l += on * lab[i].l, fg_lab.a += on * lab[i].a, fg_lab.b += on * lab[i].b;
      bg_lab.l += off * lab[i].l, bg_lab.a += off * lab[i].a, bg_lab.b += off * lab[i].b;
      nf += on;
    }
    const float nb = 8 - nf;
    fg_linear = {fg_linear.r / nf, fg_linear.g / nf, fg_linear.b / nf};
    bg_linear = {bg_linear.r / nb, bg_linear.g / nb, bg_linear.b / nb};
    fg_lab = {fg_lab.l / nf, fg_lab.a / nf, fg_lab.b / nf};
    bg_lab = {bg_lab.l / nb, bg_lab.a / nb, bg_lab.b / nb};
    float within = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      within +=
          part.ink[i] * Distance2(lab[i], fg_lab) + (1 - part.ink[i]) * Distance2(lab[i], bg_lab);
    }
    if (within >= best) return;
    // Two for each part at 256 colours: three took 7% more of the time for
    // 0.003 more legibility.
    Near(fg_linear, fg_lab, near_a, own, 2);
    Near(bg_linear, bg_lab, near_b, own, 2);
    for (const Candidate* p : near_a) {
      for (const Candidate* q : near_b) {
        float err = within + nf * Distance2(fg_lab, p->lab) + nb * Distance2(bg_lab, q->lab);
        if (err >= best) continue;
        const Linear shown = Mix(p->linear, q->linear, part.share);
        err += kMeanWeight * Distance2(mean_lab, MixLab(p, q, part.share, shown));
        if (err < best) best = err, cell = {part.glyph, p->color, q->color}, shown_mean = shown;
      }
      seen.push_back(p);
    }
    for (const Candidate* q : near_b) seen.push_back(q);
  }

  // A shade shows one flat mix of two colours: at 16 colours of any two,
  // looked up in the table; at 256 of two of the colours found near the
  // cell's parts.
  void Shades(const Lab& lab_mean, const Lab& mean_lab, float spread, float& best, SymbolCell& cell,
              Linear& shown_mean) {
    const auto consider = [&](const Candidate& p, const Candidate& q, std::size_t shade,
                              const ShadeMix& mix) {
      const float pattern =
          ink[shade] * Distance2(lab_mean, p.lab) + (1 - ink[shade]) * Distance2(lab_mean, q.lab);
      const float err = spread + 8 * Distance2(lab_mean, mix.lab) +
                        kMeanWeight * Distance2(mean_lab, mix.lab) + kShadeTexture * 8 * pattern;
      if (err < best)
        best = err, cell = {kShades[shade], p.color, q.color}, shown_mean = mix.linear;
    };
    if (depth == ColorDepth::k16) {
      // 8 |lab_mean - mix|^2 + w |mean_lab - mix|^2 is least where the mix
      // is nearest their weighted mean: one search of the table for it,
      // each mix's distance with its pattern's cost added (in the same
      // units: divided by 8 + w).
      const float total = 8 + kMeanWeight;
      const Lab target{(8 * lab_mean.l + kMeanWeight * mean_lab.l) / total,
                       (8 * lab_mean.a + kMeanWeight * mean_lab.a) / total,
                       (8 * lab_mean.b + kMeanWeight * mean_lab.b) / total};
      // Outwards from the target's lightness, until the lightness alone is
      // farther than the nearest mix found (the pattern's cost only adds).
      const std::size_t count = sorted_l.size();
      const auto start = static_cast<std::size_t>(
          std::lower_bound(sorted_l.begin(), sorted_l.end(), target.l) - sorted_l.begin());
      const TableMix* nearest = nullptr;
      float least = std::numeric_limits<float>::max();
      std::array<float, 16> far{};
      for (std::size_t k = 0; k < entries.size(); ++k) {
        far[k] = kShadeTexture * 8 / total * Distance2(lab_mean, entries[k].lab);
      }
      const auto try_mix = [&](const TableMix& m) {
        const float d =
            Distance2(target, m.mix.lab) + ink[m.shade] * far[m.p] + (1 - ink[m.shade]) * far[m.q];
        // A tie (a colour's mixes with itself, one in each shade) goes to
        // the table's first.
        if (d < least || (d == least && nearest && m.index < nearest->index))
          least = d, nearest = &m;
      };
      for (std::size_t up = start; up < count; ++up) {
        const float dl = sorted_l[up] - target.l;
        if (dl * dl >= least) break;
        try_mix(shade_table[up]);
      }
      for (std::size_t down = start; down-- > 0;) {
        const float dl = target.l - sorted_l[down];
        if (dl * dl >= least) break;
        try_mix(shade_table[down]);
      }
      if (nearest && nearest->p != nearest->q) {
        consider(entries[nearest->p], entries[nearest->q], nearest->shade, nearest->mix);
      }
      return;
    }
    // The colours near the cell's mean and its halves come first; five of
    // them make the pairs.
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < seen.size() && distinct < 5; ++i) {
      if (std::find(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(distinct), seen[i]) ==
          seen.begin() + static_cast<std::ptrdiff_t>(distinct)) {
        seen[distinct++] = seen[i];
      }
    }
    seen.resize(distinct);
    for (const Candidate* p : seen) {
      const float dp = Distance2(lab_mean, p->lab);
      for (const Candidate* q : seen) {
        if (p == q) continue;
        // The pattern's cost alone, at the least of the shades, rules out a
        // pair of two far colours before its mixes are looked up.
        const float dq = Distance2(lab_mean, q->lab);
        float pattern = std::numeric_limits<float>::max();
        for (float share : ink) pattern = std::min(pattern, share * dp + (1 - share) * dq);
        if (spread + kShadeTexture * 8 * pattern >= best) continue;
        for (std::size_t s = 0; s < kShadeCount; ++s) {
          // Each pair's mixes worked out once, the first time they are wanted
          // (a photograph comes back to the same few colours), its three
          // shades side by side.
          const std::size_t key =
              (std::size_t{p->color.index} * 256 + q->color.index) * kShadeCount + s;
          consider(*p, *q, s, mixes.Get(key, [&] { return MixOfShade(s, *p, *q); }));
        }
      }
    }
  }

  // Each cell's pixels' mean in Oklab and how far they spread about it,
  // before any error is carried in: what tells a smooth area.
  void Means(const RgbColor* pixels) {
    for (std::int32_t c = 0; c < cells; ++c) {
      const std::array<Linear, 8> px = CellPixels(pixels, c);
      std::array<Lab, 8> lab;
      for (std::size_t i = 0; i < 8; ++i) lab[i] = LabOf(px[i]);
      const auto [mean, spread] = SpreadOf(lab);
      line_means[static_cast<std::size_t>(c)] = mean;
      line_spreads[static_cast<std::size_t>(c)] = spread / 8;
    }
  }

  // The 8 pixels of cell c in a line of blocks, row by row; past the
  // picture's right edge its last column again.
  std::array<Linear, 8> CellPixels(const RgbColor* pixels, std::int32_t c) const {
    std::array<Linear, 8> px;
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 2; ++col) {
        const std::int32_t x = std::min(2 * c + col, width - 1);
        px[static_cast<std::size_t>(row * 2 + col)] =
            LinearColor(pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)]);
      }
    }
    return px;
  }

  // The share of cell c's error that it diffuses (see kSmooth).
  float DiffusedShare(std::int32_t c) const {
    const float full = depth == ColorDepth::k16 ? kDiffused16 : kDiffused256;
    const auto k = static_cast<std::size_t>(c);
    float busy = line_spreads[k];
    if (c > 0) busy = std::max(busy, Distance2(line_means[k], line_means[k - 1]));
    if (c + 1 < cells) busy = std::max(busy, Distance2(line_means[k], line_means[k + 1]));
    if (have_above) busy = std::max(busy, Distance2(line_means[k], above_means[k]));
    return full * std::clamp((busy - kSmooth) / (kBusy - kSmooth), 0.0f, 1.0f);
  }

  void Line(const RgbColor* pixels, SymbolCell* out) {
    const bool diffuse = depth != ColorDepth::k24Bit;
    std::fill(next_error.begin(), next_error.end(), Linear{});
    if (diffuse) Means(pixels);
    for (std::int32_t c = 0; c < cells; ++c) {
      std::array<Linear, 8> px = CellPixels(pixels, c);
      const Linear carried = error[static_cast<std::size_t>(c + 1)];
      Linear mean;
      for (Linear& p : px) {
        mean.r += p.r / 8, mean.g += p.g / 8, mean.b += p.b / 8;
        if (diffuse) p.r += carried.r, p.g += carried.g, p.b += carried.b;
      }
      Linear shown;
      Cell(px, out[c], shown);
      if (!diffuse) continue;
      // What the cell was meant to show (its pixels with the error carried
      // in) less what it shows, a share of it on to the neighbours.
      const float share = DiffusedShare(c);
      const Linear e{share * (mean.r + carried.r - shown.r), share * (mean.g + carried.g - shown.g),
                     share * (mean.b + carried.b - shown.b)};
      const auto add = [](Linear& to, const Linear& by, float w) {
        to.r += by.r * w, to.g += by.g * w, to.b += by.b * w;
      };
      add(error[static_cast<std::size_t>(c + 2)], e, 7.0f / 16);
      add(next_error[static_cast<std::size_t>(c)], e, 3.0f / 16);
      add(next_error[static_cast<std::size_t>(c + 1)], e, 5.0f / 16);
      add(next_error[static_cast<std::size_t>(c + 2)], e, 1.0f / 16);
    }
    std::swap(error, next_error);
    if (diffuse) std::swap(line_means, above_means), have_above = true;
  }

  ColorDepth depth;
  SymbolSets sets;
  std::int32_t width;
  std::int32_t cells;
  Palette palette;
  LazyTable<ShadeMix> mixes;  // at 256 colours, the shades' mixes of each pair
  LazyTable<Lab> part_mixes;  // at 256 colours, each pair's mixes of 1/4 and 1/2
  std::vector<Candidate> entries;
  std::array<const Candidate*, 256> by_index{};  // the entries by palette index
  std::array<float, 6> level_linear{};  // at 256 colours, the cube's levels in linear light
  std::array<float, 24> grey_l{};       // and its greys' lightness, darkest first
  std::array<float, kShadeCount> ink{InkOfShade(0), InkOfShade(1), InkOfShade(2)};
  // At 16 colours, each shade's mix of each pair (of entries[p] on
  // entries[q]), lightest first, and their lightness in that order.
  struct TableMix {
    ShadeMix mix;
    std::uint16_t index;  // in the order made: shade, p, q
    std::uint8_t shade, p, q;
  };
  std::vector<TableMix> shade_table;
  std::vector<Lab> part_table;  // at 16 colours, each pair's exact mixes of 1/4 and 1/2
  std::vector<float> sorted_l;
  std::vector<Linear> error, next_error;  // carried into this line and the next, one slot each side
  // At 16 and 256 colours, the cells' means in Oklab on this line and the
  // one above, and their pixels' spread (see Means).
  std::vector<Lab> line_means, above_means;
  std::vector<float> line_spreads;
  bool have_above = false;
  std::vector<const Candidate*> near_a, near_b, seen;
  std::vector<Candidate> own;  // exact colours of this cell
};

SymbolChooser::SymbolChooser(ColorDepth depth, SymbolSets sets, std::int32_t width)
    : impl_(new Impl(depth, sets, width)) {}

SymbolChooser::~SymbolChooser() { delete impl_; }

void SymbolChooser::Line(const RgbColor* pixels, SymbolCell* cells) { impl_->Line(pixels, cells); }

namespace {

// One line of cells as ANSI codes, a code only where a colour changes, or
// as HTML spans, one per run of cells in the same colours.
void WriteLine(const SymbolCell* cells, std::int32_t count, const PictureStyle& style,
               OutputBuffer& out) {
  const ColorDepth depth = style.color->depth;
  std::optional<CellColor> fg, bg;
  for (std::int32_t i = 0; i < count; ++i) {
    const SymbolCell& cell = cells[i];
    const bool space = cell.glyph == kSpace;
    if (style.html) {
      if (!bg || !(*bg == cell.bg) || (!space && !(*fg == cell.fg))) {
        if (bg) out.Append("</span>");
        out.Append("<span style=\"color:");
        out.Append(HtmlColor((space && fg ? *fg : cell.fg).rgb));
        out.Append(";background:");
        out.Append(HtmlColor(cell.bg.rgb));
        out.Append("\">");
        if (!space || !fg) fg = cell.fg;
        bg = cell.bg;
      }
    } else {
      if (!space && (!fg || !(*fg == cell.fg)))
        out.Append(AnsiColorCode(cell.fg, depth)), fg = cell.fg;
      if (!bg || !(*bg == cell.bg)) out.Append(AnsiColorCode(cell.bg, depth, true)), bg = cell.bg;
    }
    out.Append(cell.glyph);
  }
  if (style.html) {
    if (bg) out.Append("</span>");
  } else if (count > 0) {
    out.Append(kAnsiReset);
  }
}

}  // namespace

void WriteSymbolRows(RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                     const WriteObservers& observers) {
  const std::int32_t width = rows.width() > 0 ? rows.width() : 0;
  const std::int32_t height = rows.height() > 0 ? rows.height() : 0;
  if (width > kMaxDitherWidth) throw std::length_error(kDitherWidthRefusal);
  const std::string_view line_end = LineEndBytes(style.line_end);
  if (width == 0) {
    for (std::int32_t y = 0; y < height; y += kSymbolCellHeight) out.Append(line_end);
    return;
  }
  SymbolChooser chooser(style.color->depth, style.symbol_sets, width);
  RowPieces piece(rows, width);
  std::vector<RgbColor> block(static_cast<std::size_t>(width) * kSymbolCellHeight);
  std::vector<SymbolCell> cells(static_cast<std::size_t>((width + 1) / 2));
  std::vector<std::uint32_t> steps(static_cast<std::size_t>(width));
  for (std::int32_t y = 0; y < height; y += kSymbolCellHeight) {
    for (std::int32_t r = 0; r < kSymbolCellHeight; ++r) {
      // Past the last row, the last row again.
      const std::int32_t source = std::min(y + r, height - 1);
      const RgbColor* row = piece.Read(source, 0, width);
      std::copy(row, row + width, block.begin() + static_cast<std::ptrdiff_t>(r) * width);
      if (observers.steps && y + r < height) {
        for (std::int32_t x = 0; x < width; ++x) {
          steps[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(style.map.StepOf(row[x]));
        }
        observers.steps->StepsWritten(steps.data(), steps.size());
      }
    }
    chooser.Line(block.data(), cells.data());
    WriteLine(cells.data(), static_cast<std::int32_t>(cells.size()), style, out);
    out.Append(line_end);
    if (observers.progress) observers.progress(std::min(y + kSymbolCellHeight, height));
  }
}

}  // namespace tessark
