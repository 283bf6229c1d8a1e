/*
 * Gives random access to a forward-only stream by copying it no further than a request needs, in
 * blocks of up to kHeadBytes. The first kHeadBytes stay in memory; when more is wanted they move
 * to a spool file, which also takes all later bytes. Both size and ReadAt call CopyUpTo before
 * they look at copied_, the number of bytes taken so far.
 */
#include "platform/spooled_source.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace tessark {

SpooledSource::SpooledSource(std::unique_ptr<ByteStream> stream,
                             std::function<std::unique_ptr<SpoolFile>()> make_spool)
    : stream_(std::move(stream)), make_spool_(std::move(make_spool)) {}

void SpooledSource::CopyUpTo(std::uint64_t end) const {
  while (!ended_ && copied_ < end) {
    if (!spool_ && copied_ < kHeadBytes) {
      head_.resize(kHeadBytes);
      const auto at = static_cast<std::size_t>(copied_);
      const std::size_t got = stream_->Read(head_.data() + at, kHeadBytes - at);
      if (got == 0) ended_ = true;
      copied_ += got;
      continue;
    }
    if (!spool_) {
      spool_ = make_spool_();
      // The head goes in first, so offsets in the spool equal offsets in the stream.
      spool_->Append(head_.data(), static_cast<std::size_t>(copied_));
      head_.clear();
      head_.shrink_to_fit();
      buffer_.resize(kHeadBytes);
    }
    const std::size_t got = stream_->Read(buffer_.data(), buffer_.size());
    if (got == 0) {
      ended_ = true;
    } else {
      spool_->Append(buffer_.data(), got);
      copied_ += got;
    }
  }
}

std::uint64_t SpooledSource::size() const {
  // No stream reaches this end, so the copying stops only when a read returns 0.
  CopyUpTo(std::numeric_limits<std::uint64_t>::max());
  return copied_;
}

std::size_t SpooledSource::ReadAt(std::uint64_t offset, void* out, std::size_t count) const {
  // Limiting count to the room above offset keeps the sum from wrapping round to a small end.
  const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - offset;
  CopyUpTo(offset + std::min<std::uint64_t>(count, room));
  if (offset >= copied_) return 0;
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, copied_ - offset));
  if (spool_) return spool_->ReadAt(offset, out, n);
  if (n > 0) std::memcpy(out, head_.data() + static_cast<std::size_t>(offset), n);
  return n;
}

}  // namespace tessark
