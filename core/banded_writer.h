// A picture whose lines do not depend on each other (every style but the
// dithered ones) has its text made a band of lines at a time on several
// threads, ahead of the one writer, which puts the bands out in order: the
// coloured and HTML forms, whose rows vary in size and so cannot go
// straight to their offsets as plain text does (fixed_rows_writer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/output_buffer.h"
#include "core/picture_writer.h"
#include "core/row_source.h"

namespace tessark {

struct BandedOptions {
  // The most threads that make bands, while the calling thread writes
  // them; no more than there are bands. One band, or one thread, is made
  // by the calling thread itself: a helper would only keep it waiting.
  unsigned threads = 1;
  // About how many pixels one band holds (whole lines, at least one).
  std::size_t band_pixels = std::size_t{1} << 15;
  // Told, on the calling thread, how many rows are written so far.
  std::function<void(std::int32_t rows_done)> progress;
};

// Whether WritePictureInBands can take `rows` in `style`: not dithered, rows
// that several threads may read at once (RowSource::stored_rows), and each
// no wider than a piece (kRowPiecePixels).
bool CanWriteInBands(const RowSource& rows, const PictureStyle& style);

// Writes what WritePicture writes (without observers) to `out`, the bands
// made on up to options.threads threads, at most a few bands ahead of the writer,
// so that memory stays bounded. Where the rows fail, what WritePicture
// leaves is left, whatever the threads did meanwhile: every line above the
// failing row (the colour reset after them where ANSI colour is written,
// then flushed), and the failure thrown, once every thread has stopped. A
// failure of the output stops them all too. Only where CanWriteInBands.
void WritePictureInBands(RowSource& rows, const PictureStyle& style, OutputBuffer& out,
                         const BandedOptions& options);

}  // namespace tessark
