// What the adapters over the codec libraries share: the size check that
// comes before any allocation, compositing over the background, 16-bit
// samples made 8-bit, and carrying a C++ exception across a library's C
// callback, and a buffer for the decoders to fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "input/decode_options.h"
#include "core/raster.h"
#include "platform/byte_source.h"

namespace tessark {

// Refuses a picture of `width` x `height` with a side of zero, a side past
// what a row source can count, or more pixels than options.max_pixels.
void CheckPictureSize(std::uint64_t width, std::uint64_t height, const char* format,
                      const DecodeOptions& options);

// A grant of `bytes` from options.memory for a buffer that holds a whole
// picture (or a band of one), taken before the buffer is allocated; an
// empty grant where there is no budget. May wait for other files to give
// theirs back.
MemoryBudget::Grant TakePictureMemory(const DecodeOptions& options, std::uint64_t bytes);

// A 16-bit sample as 8 bits, rounded to the nearest.
constexpr std::uint8_t Narrow16(std::uint32_t v) {
  return static_cast<std::uint8_t>((v + 128) / 257);
}

// `c` at opacity `a` (0 to 255) over `background`, rounded to the nearest.
constexpr std::uint8_t Over8(std::uint32_t c, std::uint32_t a, std::uint32_t background) {
  return static_cast<std::uint8_t>((c * a + background * (255 - a) + 127) / 255);
}
constexpr RgbColor Over8(const std::uint8_t* rgba, RgbColor background) {
  return {Over8(rgba[0], rgba[3], background.red), Over8(rgba[1], rgba[3], background.green),
          Over8(rgba[2], rgba[3], background.blue)};
}

// The same for 16-bit samples and opacity, composited at 16 bits and then
// narrowed.
constexpr std::uint8_t Over16(std::uint32_t c, std::uint32_t a, std::uint32_t background) {
  const std::uint64_t b16 = background * 257ULL;
  return Narrow16(
      static_cast<std::uint32_t>((c * std::uint64_t{a} + b16 * (65535 - a) + 32767) / 65535));
}
constexpr RgbColor Over16(const std::uint16_t* rgba, RgbColor background) {
  return {Over16(rgba[0], rgba[3], background.red), Over16(rgba[1], rgba[3], background.green),
          Over16(rgba[2], rgba[3], background.blue)};
}

// `c` already multiplied by its opacity `a`, over `background`.
constexpr std::uint8_t OverPremultiplied(std::uint32_t c, std::uint32_t a,
                                         std::uint32_t background) {
  const std::uint32_t v = c + (background * (255 - a) + 127) / 255;
  return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// Bytes for a decoder to write, left as they are allocated (not zeroed):
// a buffer of a whole picture is allocated before the decoder has read its
// data, and pages that are never written take no memory, so a small file
// that claims a large picture and fails early costs its header's check.
class DecodeBuffer {
 public:
  DecodeBuffer() = default;
  explicit DecodeBuffer(std::size_t size) { Resize(size); }
  // Room for `size` bytes, their values unset.
  void Resize(std::size_t size) {
    if (size != size_) bytes_.reset(new std::uint8_t[size]);
    size_ = size;
  }
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

// A library's read callback cannot throw through the library's C frames:
// it keeps what the source threw here, reports a plain failure to the
// library, and the adapter throws it again once the library has returned.
class PendingException {
 public:
  // Runs `step`; on an exception keeps it and returns false.
  template <typename Step>
  bool Run(Step&& step) noexcept {
    try {
      std::forward<Step>(step)();
      return true;
    } catch (...) {
      error_ = std::current_exception();
      return false;
    }
  }
  // Throws the kept exception, if there is one.
  void RethrowIfAny() {
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  std::exception_ptr error_;
};

// Reads a source front to back for a library that pulls its input, noting
// whether it ever ran into the end, which is how a failure of the library
// is told to be a file cut short.
class SourceReader {
 public:
  explicit SourceReader(const ByteSource& source) : source_(source) {}
  // Copies up to `count` bytes from the current position; fewer only at the
  // end. Throws what the source throws.
  std::size_t Read(void* out, std::size_t count);
  void Seek(std::uint64_t offset) { offset_ = offset; }
  std::uint64_t offset() const { return offset_; }
  std::uint64_t size() const { return source_.size(); }
  bool hit_end() const { return hit_end_; }

 private:
  const ByteSource& source_;
  std::uint64_t offset_ = 0;
  bool hit_end_ = false;
};

}  // namespace tessark
