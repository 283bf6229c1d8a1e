// Plain text of one character a pixel has the same size in every row, so
// every row's place in the output is known before it is converted. That
// lets several threads convert bands of rows at once, each into a buffer of
// its own, and write each band straight at its offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/char_map.h"
#include "core/picture_writer.h"
#include "core/row_source.h"

namespace tessark {

// Where the bands go: each at its offset of an output of FixedTextBytes()
// bytes. PutAt may be called from several threads at once, for ranges that
// never overlap; it takes all `size` bytes or throws.
class OffsetSink {
 public:
  virtual ~OffsetSink() = default;
  virtual void PutAt(const char* data, std::size_t size, std::uint64_t offset) = 0;
};

struct FixedRowsOptions {
  // The most threads to convert on, the calling thread among them; fewer
  // when the picture has fewer bands, one (reading ReadRow) when it has no
  // stored rows (RowSource::stored_rows), which several threads may read.
  unsigned threads = 1;
  // About what one band's input and text take, per thread. A band is at
  // least one row.
  std::size_t block_bytes = std::size_t{1} << 20;
  // Told, on the calling thread, how many rows are written so far; last
  // with every row.
  std::function<void(std::int32_t rows_done)> progress;
};

// height x (width + the line end) bytes.
std::uint64_t FixedTextBytes(const RowSource& rows, LineEnd line_end);

// Writes the picture of `rows` as plain text through `map`, each row
// followed by `line_end`, to `sink`; the bytes are those of WritePicture
// with a plain style, whatever the thread count. The first failure of any
// thread is thrown once every thread has stopped; what was written by then
// stays written, for the caller to discard.
void WriteFixedRows(RowSource& rows, const CharMap& map, LineEnd line_end, OffsetSink& sink,
                    const FixedRowsOptions& options);

}  // namespace tessark
