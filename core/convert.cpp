#include "core/convert.h"

#include <algorithm>

#include "core/banded_writer.h"
#include "core/picture_writer.h"

namespace tessark {

LookRows::LookRows(RowSource& picture, const PictureLook& look) : rows_(&picture) {
  const PictureSize whole{picture.width(), picture.height()};
  if (look.size && *look.size != whole && look.size->width > 0 && look.size->height > 0) {
    scaled_.emplace(picture, *look.size);
    rows_ = &*scaled_;
  }
  if (look.tone.active()) {
    toned_.emplace(*rows_, MakeToneTable(*rows_, look.tone));
    rows_ = &*toned_;
  }
}

namespace {

bool IsPlain(const PictureStyle& style) {
  return !style.color && !style.html && !style.dither && !style.shape;
}

// Fixed-size rows go to their offsets. Not for scaled rows, which come
// from the scaler one at a time (though it may make them on several
// threads): the plain writer is as fast, and their text too small to set
// space aside for. A band holds
// whole rows, so a row longer than a piece goes through the plain writer,
// which reads it in pieces.
bool WritesToOffsets(LookRows& rows, const PictureStyle& style, const TextOutput& output,
                     const ConvertOptions& options) {
  return IsPlain(style) && !rows.scaled() && output.at_offsets != nullptr &&
         rows.rows().width() <= kRowPiecePixels && options.observers.steps == nullptr;
}

// Lines of varying size are made in bands where more than one thread may
// be used and no one needs the steps. Not toned rows: where a row of their
// picture is refused halfway (a BMP pixel of an unfit palette entry), the
// bands would leave other lines on a stream than the one writer does.
bool WritesInBands(LookRows& rows, const PictureStyle& style, const ConvertOptions& options) {
  // Symbols carry their error from line to line: one writer, in order.
  const bool symbols = style.color && style.color->mode == ColorMode::kSymbols;
  return options.threads > 1 && !IsPlain(style) && !symbols && !style.shape &&
         options.observers.steps == nullptr &&
         !rows.toned() && CanWriteInBands(rows.rows(), style);
}

// Passes on what `out` holds. Where the output itself failed, it is asked
// once more, as the coloured lines' reset asks it; its first failure is
// the one thrown.
void FlushAfterFailure(OutputBuffer& out) noexcept {
  try {
    out.Flush();
  } catch (...) {
    // Nothing more reaches that output.
  }
}

}  // namespace

Converted ConvertPicture(LookRows& look_rows, const PictureStyle& style, TextOutput& output,
                         const ConvertOptions& options) {
  // A scaled picture is scaled on the picture's threads where its source
  // rows can be read so; its rows then come to the writer one at a time.
  look_rows.set_threads(options.threads);
  RowSource& rows = look_rows.rows();
  Converted done{{std::max(rows.width(), 0), std::max(rows.height(), 0)}, 0};
  if (WritesToOffsets(look_rows, style, output, options)) {
    // Every row's place is known: the space is set aside first, so that a
    // full disk fails before the work; text of one band goes in one write,
    // which fails as early, and costs less than setting space aside.
    done.bytes = FixedTextBytes(rows, style.line_end);
    if (done.bytes > options.buffer_bytes && output.set_aside) output.set_aside(done.bytes);
    FixedRowsOptions fixed;
    fixed.threads = options.threads;
    fixed.block_bytes = std::min(options.buffer_bytes, kPictureBlockBytes);
    fixed.progress = options.observers.progress;
    WriteFixedRows(rows, style.map, style.line_end, *output.at_offsets, fixed);
    return done;
  }
  // Plain text has a known size, and needs no larger buffer than that.
  const std::size_t buffer_bytes =
      IsPlain(style) ? static_cast<std::size_t>(std::min<std::uint64_t>(
                           options.buffer_bytes, FixedTextBytes(rows, style.line_end)))
                     : options.buffer_bytes;
  OutputBuffer out(output.bytes, buffer_bytes);
  try {
    if (WritesInBands(look_rows, style, options)) {
      BandedOptions banded;
      banded.threads = options.threads;
      banded.progress = options.observers.progress;
      WritePictureInBands(rows, style, out, banded);
    } else {
      WritePicture(rows, style, out, options.observers);
    }
  } catch (...) {
    // The lines made before the rows failed go out, so that a stream has
    // all of them whichever writer made them, not as many as its buffer
    // happened to pass on.
    FlushAfterFailure(out);
    throw;
  }
  out.Flush();
  done.bytes = out.total();
  return done;
}

}  // namespace tessark
