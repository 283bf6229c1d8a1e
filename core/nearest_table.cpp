#include "core/nearest_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/srgb.h"

namespace tessark {

namespace {

constexpr int kCoarseShift = 5;  // 32 values a side: 8 x 8 x 8 boxes
constexpr int kFineShift = 2;    // 4 values a side: 8 x 8 x 8 in a coarse box
constexpr std::size_t kCoarseSide = 256 >> kCoarseShift;
constexpr std::size_t kFineSide = std::size_t{1} << (kCoarseShift - kFineShift);
constexpr std::size_t kCoarseBoxes = kCoarseSide * kCoarseSide * kCoarseSide;
constexpr std::size_t kFineBoxes = kFineSide * kFineSide * kFineSide;

// A fine box's word: 0 until sorted out, then the count of its entries in the
// low byte (kMany: more than kInline, and the coarse box's list serves) and
// up to kInline indexes in the bytes above.
constexpr std::uint32_t kMany = 0xFF;
constexpr std::size_t kInline = 3;

// A colour's remembered answer before it is found.
constexpr std::uint8_t kUnknown = 0xFF;
constexpr std::size_t kFineColors = std::size_t{1} << (3 * kFineShift);

// An entry is nearer than another throughout a box when its squared distance
// is less by this much in the bounds: a float Lab is off by a few millionths
// at most and its squared distances by a few parts in ten million, so the
// float search cannot find them otherwise.
constexpr double kMargin = 3e-5;

// The box of `shift` that holds `c`: its least and greatest colours.
RgbColor BoxLow(RgbColor c, int shift) {
  const auto low = [shift](std::uint8_t v) {
    return static_cast<std::uint8_t>(v >> shift << shift);
  };
  return {low(c.red), low(c.green), low(c.blue)};
}

RgbColor BoxHigh(RgbColor c, int shift) {
  const auto high = [shift](std::uint8_t v) {
    return static_cast<std::uint8_t>(v | ((1u << shift) - 1));
  };
  return {high(c.red), high(c.green), high(c.blue)};
}

// The box of `shift` that holds `c`, among `side` x `side` x `side` boxes.
std::size_t IndexOf(RgbColor c, int shift, std::size_t side) {
  const auto at = [&](std::uint8_t v) { return (std::size_t{v} >> shift) % side; };
  return (at(c.red) * side + at(c.green)) * side + at(c.blue);
}

std::size_t CoarseIndex(RgbColor c) { return IndexOf(c, kCoarseShift, kCoarseSide); }
std::size_t FineIndex(RgbColor c) { return IndexOf(c, kFineShift, kFineSide); }
std::size_t ColorIndex(RgbColor c) { return IndexOf(c, 0, std::size_t{1} << kFineShift); }

// What the bounds need of a box of colours: its linear light and cone
// responses at the least and greatest corner, their cube roots, and for
// each cone a line above its root over the box (the tangent at the middle,
// the root being concave) and one below (the chord).
struct ColorBox {
  double linear_low[3], linear_high[3];
  double root_low[3], root_high[3];
  double above_slope[3], above_base[3];
  double below_slope[3], below_base[3];
};

ColorBox BoxOf(RgbColor low, RgbColor high) {
  // The linear light as LabOf has it, in float.
  ColorBox box{{LinearShareOf(low.red), LinearShareOf(low.green), LinearShareOf(low.blue)},
               {LinearShareOf(high.red), LinearShareOf(high.green), LinearShareOf(high.blue)},
               {},
               {},
               {},
               {},
               {},
               {}};
  for (int k = 0; k < 3; ++k) {
    double least = 0, most = 0;
    for (int j = 0; j < 3; ++j) {
      least += double{kLmsOfLinear[k][j]} * box.linear_low[j];
      most += double{kLmsOfLinear[k][j]} * box.linear_high[j];
    }
    box.root_low[k] = std::cbrt(least);
    box.root_high[k] = std::cbrt(most);
    const double middle = (least + most) / 2;
    if (middle > 0) {
      const double root = std::cbrt(middle);
      box.above_slope[k] = 1 / (3 * root * root);
      box.above_base[k] = root - box.above_slope[k] * middle;
    } else {
      box.above_slope[k] = 0, box.above_base[k] = box.root_high[k];
    }
    box.below_slope[k] = most > least ? (box.root_high[k] - box.root_low[k]) / (most - least) : 0;
    box.below_base[k] = box.root_low[k] - box.below_slope[k] * least;
  }
  return box;
}

// The most that w . (the cube roots of the cone responses) comes to in `box`:
// the least of two bounds, one from the roots' ranges alone, one from the
// lines above and below each root, which follow the box's shape.
double MostOf(const ColorBox& box, const double w[3]) {
  double by_ranges = 0, by_lines = 0, per_channel[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const bool up = w[k] > 0;
    by_ranges += w[k] * (up ? box.root_high[k] : box.root_low[k]);
    const double slope = up ? box.above_slope[k] : box.below_slope[k];
    by_lines += w[k] * (up ? box.above_base[k] : box.below_base[k]);
    for (int j = 0; j < 3; ++j) per_channel[j] += w[k] * slope * kLmsOfLinear[k][j];
  }
  for (int j = 0; j < 3; ++j) {
    by_lines += per_channel[j] * (per_channel[j] > 0 ? box.linear_high[j] : box.linear_low[j]);
  }
  return std::min(by_ranges, by_lines);
}

// Whether `near` is nearer than `far` everywhere in `box`, by kMargin. For a
// colour x, |x - far|^2 - |x - near|^2 = |far|^2 - |near|^2 - 2 x . (far -
// near), and x . d = roots . (the Lab matrix's transpose times d).
bool Nearer(const ColorBox& box, const Lab& near, const Lab& far) {
  const double d[3] = {double{far.l} - near.l, double{far.a} - near.a, double{far.b} - near.b};
  double w[3];
  for (int k = 0; k < 3; ++k) {
    w[k] = kLabOfLms[0][k] * d[0] + kLabOfLms[1][k] * d[1] + kLabOfLms[2][k] * d[2];
  }
  const auto norm = [](const Lab& e) {
    return double{e.l} * e.l + double{e.a} * e.a + double{e.b} * e.b;
  };
  return norm(far) - norm(near) - 2 * MostOf(box, w) > kMargin;
}

// The plain search over the entries of `list`, in its order: the first of
// the least distance.
std::size_t SearchAmong(const Lab& lab, const std::vector<Lab>& labs, const std::uint8_t* list,
                        std::size_t count) {
  std::size_t best = list[0];
  float best_distance = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < count; ++i) {
    const float d = Distance2(lab, labs[list[i]]);
    if (d < best_distance) best_distance = d, best = list[i];
  }
  return best;
}

// The entries of `list` (in its order) that can be nearest somewhere in
// `box`. Those that the entry nearest the box's middle is nearer than
// throughout go first; of the few left, those that another of them is.
std::vector<std::uint8_t> Survivors(const ColorBox& box, const std::vector<Lab>& labs,
                                    const std::vector<std::uint8_t>& list) {
  double middle_root[3];
  for (int k = 0; k < 3; ++k) middle_root[k] = (box.root_low[k] + box.root_high[k]) / 2;
  float middle[3];
  for (int i = 0; i < 3; ++i) {
    middle[i] =
        static_cast<float>(kLabOfLms[i][0] * middle_root[0] + kLabOfLms[i][1] * middle_root[1] +
                           kLabOfLms[i][2] * middle_root[2]);
  }
  const Lab& first =
      labs[SearchAmong({middle[0], middle[1], middle[2]}, labs, list.data(), list.size())];
  std::vector<std::uint8_t> left;
  for (const std::uint8_t e : list) {
    if (&labs[e] == &first || !Nearer(box, first, labs[e])) left.push_back(e);
  }
  std::vector<std::uint8_t> kept;
  for (const std::uint8_t e : left) {
    const bool beaten = std::any_of(left.begin(), left.end(), [&](std::uint8_t other) {
      return other != e && Nearer(box, labs[other], labs[e]);
    });
    if (!beaten) kept.push_back(e);
  }
  return kept;
}

}  // namespace

// The answers for the colours of a fine box, kUnknown until found.
struct NearestTable::Answers {
  Answers() {
    for (std::atomic<std::uint8_t>& a : of) a.store(kUnknown, std::memory_order_relaxed);
  }
  std::atomic<std::uint8_t> of[kFineColors];
};

// A coarse box: the entries that can be nearest in it, a word for each of
// its fine boxes, and the answers of those of more than one entry, made when
// a colour first falls in one.
struct NearestTable::Coarse {
  Coarse() = default;
  Coarse(const Coarse&) = delete;
  Coarse& operator=(const Coarse&) = delete;
  ~Coarse() {
    for (std::size_t i = 0; i < kFineBoxes; ++i) delete answers[i].load();
  }

  std::vector<std::uint8_t> entries;
  std::unique_ptr<std::atomic<std::uint32_t>[]> fine =
      std::make_unique<std::atomic<std::uint32_t>[]>(kFineBoxes);
  std::unique_ptr<std::atomic<Answers*>[]> answers =
      std::make_unique<std::atomic<Answers*>[]>(kFineBoxes);
};

NearestTable::NearestTable(std::vector<Lab> entries)
    : labs_(std::move(entries)), coarse_(new std::atomic<Coarse*>[kCoarseBoxes]()) {
  if (labs_.empty() || labs_.size() >= kMany) {
    throw std::invalid_argument("NearestTable: 1 to 254 entries");
  }
  for (std::size_t i = 0; i < labs_.size(); ++i) all_.push_back(static_cast<std::uint8_t>(i));
}

NearestTable::~NearestTable() {
  for (std::size_t i = 0; i < kCoarseBoxes; ++i) delete coarse_[i].load();
}

NearestTable::Coarse& NearestTable::MakeCoarse(RgbColor c) {
  std::atomic<Coarse*>& slot = coarse_[CoarseIndex(c)];
  Coarse* coarse = nullptr;
  auto made = std::make_unique<Coarse>();
  made->entries = Survivors(BoxOf(BoxLow(c, kCoarseShift), BoxHigh(c, kCoarseShift)), labs_, all_);
  // Another thread may have made the same box meanwhile: then its stays.
  if (slot.compare_exchange_strong(coarse, made.get(), std::memory_order_acq_rel)) {
    return *made.release();
  }
  return *coarse;
}

std::uint32_t NearestTable::SortOutFine(const Coarse& coarse, RgbColor c) const {
  const std::vector<std::uint8_t> kept =
      Survivors(BoxOf(BoxLow(c, kFineShift), BoxHigh(c, kFineShift)), labs_, coarse.entries);
  if (kept.size() > kInline) return kMany;
  auto word = static_cast<std::uint32_t>(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) word |= std::uint32_t{kept[i]} << (8 * (i + 1));
  return word;
}

NearestTable::Answers& NearestTable::AnswersOf(const Coarse& coarse, std::size_t fine) {
  std::atomic<Answers*>& slot = coarse.answers[fine];
  Answers* answers = slot.load(std::memory_order_acquire);
  if (answers != nullptr) return *answers;
  auto made = std::make_unique<Answers>();
  // Another thread may have made them meanwhile: then its stay.
  if (slot.compare_exchange_strong(answers, made.get(), std::memory_order_acq_rel)) {
    return *made.release();
  }
  return *answers;
}

std::size_t NearestTable::Nearest(RgbColor c) {
  const Coarse* found = coarse_[CoarseIndex(c)].load(std::memory_order_acquire);
  const Coarse& coarse = found != nullptr ? *found : MakeCoarse(c);
  const std::size_t fine = FineIndex(c);
  std::atomic<std::uint32_t>& slot = coarse.fine[fine];
  std::uint32_t word = slot.load(std::memory_order_relaxed);
  if (word == 0) {
    word = SortOutFine(coarse, c);
    slot.store(word, std::memory_order_relaxed);
  }
  const std::uint32_t count = word & 0xFF;
  if (count == 1) return word >> 8 & 0xFF;
  std::atomic<std::uint8_t>& answer = AnswersOf(coarse, fine).of[ColorIndex(c)];
  std::uint8_t known = answer.load(std::memory_order_relaxed);
  if (known != kUnknown) return known;
  const std::uint8_t list[kInline] = {static_cast<std::uint8_t>(word >> 8),
                                      static_cast<std::uint8_t>(word >> 16),
                                      static_cast<std::uint8_t>(word >> 24)};
  known = static_cast<std::uint8_t>(
      count == kMany ? SearchAmong(LabOf(c), labs_, coarse.entries.data(), coarse.entries.size())
                     : SearchAmong(LabOf(c), labs_, list, count));
  answer.store(known, std::memory_order_relaxed);
  return known;
}

std::size_t NearestTable::Search(RgbColor c) const {
  return SearchAmong(LabOf(c), labs_, all_.data(), all_.size());
}

}  // namespace tessark
