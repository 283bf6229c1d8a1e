#include "core/output_buffer.h"

#include <cstring>

namespace tessark {

OutputBuffer::OutputBuffer(ByteSink& sink, std::size_t capacity)
    : sink_(sink),
      buffer_(new char[capacity > 0 ? capacity : 1]),  // not zero-filled: written before read
      capacity_(capacity > 0 ? capacity : 1) {}

char* OutputBuffer::Reserve(std::size_t size) {
  if (capacity_ - used_ < size) {
    Flush();
    if (capacity_ < size) {
      // Empty after the flush: nothing to carry over.
      buffer_.reset(new char[size]);
      capacity_ = size;
    }
  }
  return buffer_.get() + used_;
}

void OutputBuffer::Append(std::string_view text) {
  if (text.empty()) return;
  std::memcpy(Reserve(text.size()), text.data(), text.size());
  Commit(text.size());
}

void OutputBuffer::Flush() {
  if (used_ == 0) return;
  // Counted as passed on only once the sink took it, so a failed write is
  // not counted twice should the caller flush again.
  sink_.Put(buffer_.get(), used_);
  flushed_ += used_;
  used_ = 0;
}

}  // namespace tessark
