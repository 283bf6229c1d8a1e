// A picture turned upright as its EXIF orientation says.
#pragma once

#include <memory>

#include "core/memory_budget.h"
#include "core/row_source.h"

namespace tessark {

// The rows of `stored` shown as `orientation` (1 to 8, see
// exif_orientation.h) says. Orientation 1 gives `stored` itself and 2 mirrors
// each row as it is read; the others need every row at once, so the whole
// picture is read into memory (3 bytes a pixel) on the first row asked for,
// and from then on is offered as stored rows too (RowSource::stored_rows),
// which several threads may read. A load that fails throws what `stored`
// threw, or std::bad_alloc when the memory cannot be had, and leaves nothing
// loaded. The load stays with the first row read, by the one thread that
// reads rows: the stored rows are offered only once the picture is held, so
// no thread reading them can meet a failure of the load.
// The memory of a loaded picture is granted by `memory` first, where given.
std::unique_ptr<RowSource> OrientRows(std::unique_ptr<RowSource> stored, int orientation,
                                      MemoryBudget::Account* memory = nullptr);

}  // namespace tessark
