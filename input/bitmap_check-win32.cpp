// The portable decoder's reading of a file, done before the system's loader
// sees it: the system draws black or garbage, or a placeholder, for files
// that the decoder refuses, and spends minutes on a compressed file that
// claims a huge picture.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "input/bitmap_raster.h"
#include "input/bmp_decoder.h"
#include "core/picture_writer.h"
#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/file_source.h"

namespace tessark {
namespace {

// The decoder's cause as this check has always passed it on: for a
// compressed picture past the bound, with the words that say how the tool
// lifts it. (The box the user sees names the file alone.)
std::string CauseOf(const PictureError& error) {
  std::string cause = error.what();
  if (error.fault() == PictureFault::kBmpCompressedOverPixelBound) {
    cause += " (--max-pixels N lifts the bound)";
  }
  return cause;
}

}  // namespace

void CheckBitmapFile(const std::string& path) {
  try {
    const std::unique_ptr<ByteSource> source = OpenInputFile(path);
    BmpImage image(*source, kDefaultMaxPixels);
    const std::int32_t width = image.width();
    const std::int32_t piece = std::min(width, kRowPiecePixels);
    std::vector<RgbColor> pixels(static_cast<std::size_t>(piece));
    for (std::int32_t y = 0; y < image.height(); ++y) {
      for (std::int32_t x = 0; x < width; x += piece) {
        image.ReadRowPart(y, x, std::min(piece, width - x), pixels.data());
      }
    }
  } catch (const PictureError& e) {
    throw BitmapLoadError(path, BitmapLoadStep::kDecode, 0, CauseOf(e));
  } catch (const CFileException& e) {
    // The system's loader could not read it either: the bitmap box, as
    // before.
    throw BitmapLoadError(path, BitmapLoadStep::kDecode, 0, FileErrorText(e));
  }
}

BitmapCheck& ActiveBitmapCheck() {
  static BitmapCheck check = &CheckBitmapFile;
  return check;
}

}  // namespace tessark
