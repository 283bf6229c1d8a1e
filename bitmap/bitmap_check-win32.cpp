// The portable decoder's reading of a file, done before the system's loader
// sees it: the system draws black or garbage, or a placeholder, for files
// that the decoder refuses, and spends minutes on a compressed file that
// claims a huge picture.
#include <memory>
#include <vector>

#include "bitmap/bitmap_raster.h"
#include "bitmap/bmp_decoder.h"
#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/file_source.h"

namespace tessark {

void CheckBitmapFile(const std::string& path) {
  try {
    const std::unique_ptr<ByteSource> source = OpenInputFile(path);
    const BmpImage image(*source, kDefaultMaxPixels);
    std::vector<RgbColor> row(static_cast<std::size_t>(image.width()));
    for (std::int32_t y = 0; y < image.height(); ++y) image.ReadRow(y, row.data());
  } catch (const BmpError& e) {
    throw BitmapLoadError(path, BitmapLoadStep::kDecode, 0, e.what());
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
