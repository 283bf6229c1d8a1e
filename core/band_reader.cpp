/*
 * Allocates room for the largest band once; each Read passes that buffer to ReadRows and keeps the
 * returned block, in which the header's accessors find a row by its distance from first_.
 */
#include "core/band_reader.h"

#include <new>

namespace tessark {

std::size_t StoredBandBytes(const StoredRows& stored, std::int32_t rows) {
  const std::uint64_t bytes = stored.RowBytes() * static_cast<std::uint64_t>(rows > 0 ? rows : 0);
  if (bytes > SIZE_MAX) throw std::bad_alloc();
  return static_cast<std::size_t>(bytes);
}

BandReader::BandReader(const StoredRows& stored, std::int32_t width, std::int32_t band_rows,
                       bool bgr)
    : stored_(stored),
      bgr_(bgr && stored.AsBgr()),
      // Filled before it is read: no zero fill.
      buffer_(new std::uint8_t[StoredBandBytes(stored, band_rows)]),
      pixels_(bgr_ ? 0 : static_cast<std::size_t>(width > 0 ? width : 0)) {}

void BandReader::Read(std::int32_t first, std::int32_t count) {
  // Should ReadRows throw, first_ has moved but block_ has not, so no row may be asked for until a
  // later Read succeeds.
  first_ = first;
  block_ = stored_.ReadRows(first, count, buffer_.get());
}

}  // namespace tessark
