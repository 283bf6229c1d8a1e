// Random access to the bytes of an input file, so a decoder can read a
// large picture row by row without holding the whole file in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace tessark {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Total number of bytes.
  virtual std::uint64_t size() const = 0;
  // Copies up to `count` bytes from `offset` into `out`; returns how many
  // were copied, fewer than asked only where the source ends. Throws on a
  // read error.
  virtual std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const = 0;
};

// A source over bytes in memory, which the caller keeps alive.
class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t at = static_cast<std::size_t>(offset);
    const std::size_t n = count < bytes_.size() - at ? count : bytes_.size() - at;
    if (n > 0) std::memcpy(out, bytes_.data() + at, n);
    return n;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace tessark
