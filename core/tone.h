// Contrast and midtones: one table from channel value to channel value,
// applied to every channel of every pixel between the row source and the
// writer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/row_source.h"

namespace tessark {

struct ToneRequest {
  // Stretch the brightness so that kNormalizeClipShare of the pixels at
  // each end clip to black and to white.
  bool normalize = false;
  // Above 1 lightens the midtones, below 1 darkens them: v' = v^(1/gamma)
  // on 0..1. Black and white stay.
  double gamma = 1.0;

  bool active() const { return normalize || gamma != 1.0; }
};

inline constexpr double kNormalizeClipShare = 0.005;

using ToneTable = std::array<std::uint8_t, 256>;

// The table for `source`; with normalize, reads each of its rows once to
// find how its brightness spreads. A picture of one brightness keeps it.
ToneTable MakeToneTable(RowSource& source, const ToneRequest& request);

// The rows of `source` through a tone table; parts of rows are read from
// the source as parts, so that a long row never has to be held whole. Where
// the source has stored rows, so has this: the source's, each converted and
// then put through the table (so never AsBgr).
class ToneRows final : public RowSource {
 public:
  ToneRows(RowSource& source, const ToneTable& table) : source_(source), table_(table) {}
  ToneRows(const ToneRows&) = delete;
  ToneRows& operator=(const ToneRows&) = delete;

  std::int32_t width() const override { return source_.width(); }
  std::int32_t height() const override { return source_.height(); }
  void ReadRow(std::int32_t y, RgbColor* out) override;
  void ReadRowPart(std::int32_t y, std::int32_t x, std::int32_t count, RgbColor* out) override;
  const StoredRows* stored_rows() const override {
    return source_.stored_rows() != nullptr ? &stored_ : nullptr;
  }

 private:
  // The source's stored rows through the table; only while it has them.
  class TonedStoredRows final : public StoredRows {
   public:
    TonedStoredRows(const RowSource& source, const ToneTable& table)
        : source_(source), table_(table) {}
    std::uint64_t RowBytes() const override { return source_.stored_rows()->RowBytes(); }
    Block ReadRows(std::int32_t first, std::int32_t count, std::uint8_t* out) const override {
      return source_.stored_rows()->ReadRows(first, count, out);
    }
    void ConvertRow(std::int32_t y, const std::uint8_t* stored, RgbColor* out) const override;

   private:
    const RowSource& source_;
    const ToneTable& table_;
  };

  RowSource& source_;
  ToneTable table_;
  TonedStoredRows stored_{source_, table_};
};

}  // namespace tessark
