/*
 * Bounds a picture's size and memory, and reads a source from a moving offset.
 */
#include "input/codec_support.h"

#include <cstdint>
#include <limits>
#include <string>

#include "input/picture_error.h"

namespace tessark {

MemoryBudget::Grant TakePictureMemory(const DecodeOptions& options, std::uint64_t bytes) {
  return options.memory ? options.memory->Take(bytes) : MemoryBudget::Grant();
}

void CheckPictureSize(std::uint64_t width, std::uint64_t height, const char* format,
                      const DecodeOptions& options) {
  if (width == 0 || height == 0) RefusePicture(PictureFault::kNoPixels, format);
  constexpr std::uint64_t kMaxSide = std::numeric_limits<std::int32_t>::max();
  // The side checks come first so that the product cannot overflow: two sides below 2^31 multiply
  // to less than 2^62.
  if (width > kMaxSide || height > kMaxSide || width * height > options.max_pixels) {
    RefusePicture(PictureFault::kOverPixelBound, format,
                  std::to_string(width) + " x " + std::to_string(height));
  }
}

std::size_t SourceReader::Read(void* out, std::size_t count) {
  const std::size_t got = source_.ReadAt(offset_, out, count);
  offset_ += got;
  // Only a short read sets this; reading exactly to the last byte does not, and Seek never clears
  // it.
  if (got < count) hit_end_ = true;
  return got;
}

}  // namespace tessark
