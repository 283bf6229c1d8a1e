// Scaling a picture to a chosen number of characters by area averaging:
// each character cell gets the mean colour of the part of the picture under
// it, every pixel weighted by the area it shares with the cell. The mean is
// taken in linear light (the sRGB curve decoded, averaged, encoded again), so
// that fine light and dark detail keeps its true brightness: a black and
// white checkerboard averages to 188, the grey that looks as bright.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/picture_threads.h"
#include "core/row_source.h"

namespace tessark {

struct PictureSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// The largest side a scaled picture may get, and the most characters it
// may have in all (the decoder's limit on a text of one character a pixel).
inline constexpr std::int32_t kMaxScaledSide = 1'000'000;
inline constexpr std::uint64_t kMaxScaledCharacters = std::uint64_t{1} << 30;

// What was asked for: a width, a height or both, and the cell aspect
// (height of a character cell over its width) used to find a missing side.
struct ScaleRequest {
  std::optional<std::int32_t> width;
  std::optional<std::int32_t> height;
  double aspect = 2.0;
};

// The scaled size. A missing side follows the picture's proportions, divided
// (height) or multiplied (width) by the aspect, rounded to the nearest whole
// number and at least 1. A picture without rows or columns stays empty.
// Throws std::range_error when a side would exceed kMaxScaledSide or the
// text, with its line ends, kMaxScaledCharacters.
PictureSize ScaledSize(PictureSize source, const ScaleRequest& request);

// The largest size of the picture's shape that fits `box`, a cell being
// `aspect` times as high as wide: as wide as the box unless that is too
// high, then as high as the box; smaller pictures grow to fill it. Each
// side at least 1; a picture without rows or columns stays empty.
PictureSize FitSize(PictureSize source, PictureSize box, double aspect);

// The size of a text's picture in pixels: `picture` fitted to `fit_box`
// where one is given, else scaled as `request` asks (neither side: as it
// is). A line of text shows `rows_per_line` pixel rows (PixelRowsPerLine,
// picture_style.h) and a character `columns_per_cell` pixels of a row
// (PixelColumnsPerCell): the text has the plain text's lines and columns,
// each that many pixels. Throws std::range_error as ScaledSize.
PictureSize LookSize(PictureSize picture, const ScaleRequest& request,
                     std::optional<PictureSize> fit_box, int rows_per_line,
                     int columns_per_cell = 1);

// The most source pixels whose weighted linear sums fit 64 bits exactly.
inline constexpr std::uint64_t kMaxScaledSourcePixels = std::uint64_t{1} << 48;

// The rows of `source` scaled to `size` (both sides at least 1). Reads each
// source row once when its rows are read in order, and long source rows in
// pieces (row_source.h), so that a row of any length takes a buffer of a
// fixed size besides the sums and spans of one row of cells. Throws std::range_error
// for a source of more than kMaxScaledSourcePixels.
//
// Given more than one thread (set_threads), a source that offers stored
// rows (RowSource::stored_rows) no wider than a piece is scaled a bounded
// stretch of rows at a time, ahead of the reader: the stretch in bands of
// rows, each band on whichever thread takes it (work_queue.h), each thread
// reading the band's own source rows as stored. A row's cells are the same
// integers either way, so the rows are too; and a source row that fails
// fails the row that one thread would have failed at, with the same error,
// every row before it given as one thread gives it.
class AreaAverageRows final : public RowSource {
 public:
  // Source rows are read in pieces of `piece` pixels (a multiple of 8;
  // kRowPiecePixels but in tests).
  AreaAverageRows(RowSource& source, PictureSize size, std::int32_t piece = kRowPiecePixels);
  ~AreaAverageRows() override;
  AreaAverageRows(const AreaAverageRows&) = delete;
  AreaAverageRows& operator=(const AreaAverageRows&) = delete;

  // The most that the rows scaled ahead take (but at least one band).
  static constexpr std::size_t kAheadBytes = std::size_t{1} << 20;

  // The most threads the rows may be scaled on, the reading one among them
  // (1, the default: that one alone), from the next read on. A band's
  // source rows take about `band_bytes`, and are read in blocks of about
  // as much; the rows scaled ahead take at most `ahead_bytes` (both as
  // here but in tests).
  void set_threads(unsigned threads, std::size_t band_bytes = kPictureBlockBytes,
                   std::size_t ahead_bytes = kAheadBytes);

  std::int32_t width() const override { return size_.width; }
  std::int32_t height() const override { return size_.height; }
  void ReadRow(std::int32_t y, RgbColor* out) override;

  // How the source pixels along one side share out over the cells, worked
  // out as needed rather than kept in a table that grows with the side:
  // measured in units where a source pixel is `cells` long and a cell is
  // `pixels` long, so that every boundary is a whole number.
  struct Axis {
    std::uint64_t pixels = 1;
    std::uint64_t cells = 1;
    // Cell i covers source pixels First(i) .. Last(i).
    std::int32_t First(std::int32_t cell) const {
      return static_cast<std::int32_t>(static_cast<std::uint64_t>(cell) * pixels / cells);
    }
    std::int32_t Last(std::int32_t cell) const {
      return static_cast<std::int32_t>(((static_cast<std::uint64_t>(cell) + 1) * pixels - 1) /
                                       cells);
    }
    // The cell that covers the start of source pixel `pixel`.
    std::int32_t CellOf(std::int32_t pixel) const {
      return static_cast<std::int32_t>(static_cast<std::uint64_t>(pixel) * cells / pixels);
    }
    // The length that cell and pixel share; a cell's weights add up to `pixels`.
    std::uint64_t Weight(std::int32_t cell, std::int32_t pixel) const {
      const std::uint64_t start = static_cast<std::uint64_t>(cell) * pixels;
      const std::uint64_t s = static_cast<std::uint64_t>(pixel) * cells;
      return std::min(start + pixels, s + cells) - std::max(start, s);
    }
  };

 private:
  class Bands;  // the stretch of rows scaled ahead, on several threads

  // Adds the weighted linear colours of source pixels x .. x + count - 1,
  // the source row weighted by `wy`, to `sums` (3 per cell) of the cells
  // over them. The pixels are red-green-blue triples, or with `bgr`
  // blue-green-red ones, as stored; either way the same sums.
  void Accumulate(const std::uint8_t* pixels, bool bgr, std::int32_t x, std::int32_t count,
                  std::uint64_t wy, std::uint64_t* sums) const;
  template <int kRed, int kBlue>
  void AccumulateAs(const std::uint8_t* pixels, std::int32_t x, std::int32_t count,
                    std::uint64_t wy, std::uint64_t* sums) const;
  // Row `y` of cells from their sums.
  void Finish(const std::uint64_t* sums, RgbColor* out) const;
  // Whether stretches of rows are scaled on several threads from now on;
  // makes them ready where they are to be.
  bool Banded();

  RowSource& source_;
  PictureSize size_;
  Axis columns_;
  Axis rows_;
  std::uint64_t total_;  // the weight of a whole cell
  RowPieces pieces_;     // keeps a source row that fits one piece, for the next cell row
  std::vector<std::uint64_t> sums_;  // 3 per cell
  // Per column of cells: the source pixels it covers and the weights of
  // the first and last, the only ones that may lie partly outside it.
  struct Span {
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::uint64_t first_weight = 0;
    std::uint64_t last_weight = 0;
  };
  std::vector<Span> spans_;
  const std::uint16_t* linear_;  // LinearTable(), read inline
  unsigned threads_ = 1;
  std::size_t band_bytes_ = kPictureBlockBytes;
  std::size_t ahead_bytes_ = kAheadBytes;
  bool banded_tried_ = false;     // whether Banded() has looked at stored rows
  std::unique_ptr<Bands> bands_;  // where scaled on several threads
};

}  // namespace tessark
