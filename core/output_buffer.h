// Output gathered into large pieces before it goes to a file or a stream,
// so that a picture costs a few big writes rather than one per row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tessark {

// Where the pieces go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes all `size` bytes, or throws.
  virtual void Put(const char* data, std::size_t size) = 0;
};

// A sink that keeps everything, for tests and small outputs.
class StringSink final : public ByteSink {
 public:
  void Put(const char* data, std::size_t size) override { text.append(data, size); }
  std::string text;
};

// A sink that only counts, for reporting an output's size without writing.
class CountingSink final : public ByteSink {
 public:
  void Put(const char*, std::size_t) override {}
};

class OutputBuffer {
 public:
  static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;

  // `capacity`: the buffer's size; callers that know the output is smaller
  // pass its size instead. The buffer is not filled with zeros.
  explicit OutputBuffer(ByteSink& sink, std::size_t capacity = kDefaultCapacity);

  // Room for `size` bytes at the end of the buffer, to be filled and then
  // committed; earlier bytes are passed on first when there is not enough.
  char* Reserve(std::size_t size);
  void Commit(std::size_t size) { used_ += size; }

  void Append(std::string_view text);
  void Append(char c) { *Reserve(1) = c, Commit(1); }

  // Passes everything buffered on to the sink.
  void Flush();

  // Bytes committed so far, passed on or not.
  std::uint64_t total() const { return flushed_ + used_; }

 private:
  ByteSink& sink_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::uint64_t flushed_ = 0;
};

}  // namespace tessark
