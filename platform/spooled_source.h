// A stream that cannot be read at offsets (a pipe, a socket) as a byte
// source that can. The first bytes are held in memory, so that a decoder
// can check a file's signature and headers before anything more is read;
// once a read goes past them, the stream is copied, as far as it is asked
// for, into a temporary file without a name, and read back from there.
// Memory stays at two fixed-size buffers however long the stream is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/byte_source.h"

namespace tessark {

// The stream's next bytes, in order.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Reads up to `count` bytes into `out`; 0 only at the end of the stream.
  // Throws CFileException on a read failure.
  virtual std::size_t Read(void* out, std::size_t count) = 0;
};

// The file that holds the copy: appended to, read at offsets. It has no
// name (or loses it at once), so nothing is left of it however the process
// ends.
class SpoolFile {
 public:
  virtual ~SpoolFile() = default;
  // Throws CFileException, for instance when the disk is full.
  virtual void Append(const void* data, std::size_t size) = 0;
  // As ByteSource::ReadAt, within what was appended.
  virtual std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const = 0;
};

class SpooledSource final : public ByteSource {
 public:
  // The bytes kept in memory before a spool file is made.
  static constexpr std::size_t kHeadBytes = 64 * 1024;

  // `make_spool` is called once, when a read first goes past the head.
  SpooledSource(std::unique_ptr<ByteStream> stream,
                std::function<std::unique_ptr<SpoolFile>()> make_spool);

  // Reads the stream to its end: the copy then holds all of it.
  std::uint64_t size() const override;
  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override;

 private:
  // Reads on until `end` bytes have come, or the stream ends.
  void CopyUpTo(std::uint64_t end) const;

  std::unique_ptr<ByteStream> stream_;
  std::function<std::unique_ptr<SpoolFile>()> make_spool_;
  mutable std::vector<std::uint8_t> head_;    // until there is a spool file
  mutable std::vector<std::uint8_t> buffer_;  // for the copy, once there is
  mutable std::unique_ptr<SpoolFile> spool_;
  mutable std::uint64_t copied_ = 0;
  mutable bool ended_ = false;
};

}  // namespace tessark
