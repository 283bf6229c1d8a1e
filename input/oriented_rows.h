// A picture turned upright as its EXIF orientation says.
#pragma once

#include <memory>

#include "core/row_source.h"

namespace tessark {

// The rows of `stored` shown as `orientation` (1 to 8, see
// exif_orientation.h) says. Orientation 1 gives `stored` itself and 2 mirrors
// each row as it is read; the others need every row at once, so the whole
// picture is read into memory (3 bytes a pixel) on the first row asked for.
// Throws std::bad_alloc when that memory cannot be had.
std::unique_ptr<RowSource> OrientRows(std::unique_ptr<RowSource> stored, int orientation);

}  // namespace tessark
