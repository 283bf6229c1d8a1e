// The one way a picture becomes text: its rows, scaled and toned as the
// style asks, written by whichever writer suits the style and the output.
// Every caller (the tool, its batches, the web page) comes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "core/fixed_rows_writer.h"
#include "core/output_buffer.h"
#include "core/picture_style.h"
#include "core/picture_threads.h"
#include "core/row_source.h"
#include "core/scale.h"
#include "core/tone.h"
#include "core/write_observers.h"

namespace tessark {

// What the conversion does to the picture's rows before they are written.
struct PictureLook {
  std::optional<PictureSize> size;  // scaled to this (by area averaging); none: as it is
  ToneRequest tone;
};

// Where the text goes: a stream of bytes, and, for an output whose every
// byte has a place known in advance (a new regular file), the same output
// by offsets, with a way to set its space aside first.
struct TextOutput {
  explicit TextOutput(ByteSink& stream) : bytes(stream) {}
  TextOutput(ByteSink& stream, OffsetSink* offsets, std::function<bool(std::uint64_t)> aside)
      : bytes(stream), at_offsets(offsets), set_aside(std::move(aside)) {}

  ByteSink& bytes;
  OffsetSink* at_offsets = nullptr;  // none: the bytes in order only
  // Sets aside `size` bytes for the text; false where the output cannot.
  std::function<bool(std::uint64_t size)> set_aside;
};

// The rows of a picture with the look's steps applied: scaled, then toned
// (which, to stretch the contrast, reads every row once first). Made before
// the output is opened, so that a picture whose look cannot be had fails
// before anything is created.
class LookRows {
 public:
  // Throws std::range_error for a picture too large to scale, and what the
  // rows throw. `picture` must outlive this.
  LookRows(RowSource& picture, const PictureLook& look);
  LookRows(const LookRows&) = delete;
  LookRows& operator=(const LookRows&) = delete;

  RowSource& rows() { return *rows_; }
  // The most threads the steps may take, the reading one among them: the
  // scaler's (AreaAverageRows::set_threads). ConvertPicture sets its own.
  void set_threads(unsigned threads) {
    if (scaled_) scaled_->set_threads(threads);
  }
  bool scaled() const { return scaled_.has_value(); }
  bool toned() const { return toned_.has_value(); }

 private:
  RowSource* rows_;
  std::optional<AreaAverageRows> scaled_;
  std::optional<ToneRows> toned_;
};

struct ConvertOptions {
  // The most threads one picture may use, the calling one among them: one
  // in a batch, which already keeps the processors busy with its files.
  unsigned threads = kPictureThreads;
  // The most that one buffer of the output takes.
  std::size_t buffer_bytes = OutputBuffer::kDefaultCapacity;
  WriteObservers observers;
};

// What was written: the picture's size in pixels as it went out (each side
// at least 0), and the bytes of text.
struct Converted {
  PictureSize size;
  std::uint64_t bytes = 0;
};

// Writes the rows as `style` says to `output`, and flushes it, by the writer
// that suits them:
// - plain text of fixed-size rows, straight to its offsets on several
//   threads, where the output takes offsets (fixed_rows_writer.h);
// - coloured and HTML lines made in bands on several threads ahead of the
//   one writer, where the rows can be read so (banded_writer.h);
// - else one writer, line after line (picture_writer.h), which alone tells
//   the ramp steps of the pixels.
// Throws what the rows and the output throw, and std::length_error for a
// picture too wide to dither; what was written by then stays written. Where
// the rows fail part-way, the output has what one writer on one thread
// leaves, whatever the threads: every line above the failing row, passed
// on before the failure is thrown (and the colour reset after ANSI lines).
Converted ConvertPicture(LookRows& rows, const PictureStyle& style, TextOutput& output,
                         const ConvertOptions& options);

}  // namespace tessark
