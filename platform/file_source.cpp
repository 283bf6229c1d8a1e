#include <utility>

#include "platform/file_source_parts.h"
#include "platform/spooled_source.h"
#include "platform/write_all.h"

namespace tessark {
namespace {

// Up to `count` bytes of `file` at `offset`: fewer only where it ends.
std::size_t ReadAtMost(SystemFile::Handle file, std::uint64_t offset, void* out, std::size_t count,
                       std::string_view name) {
  char* bytes = static_cast<char*>(out);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t got = ReadSomeAt(file, offset + done, bytes + done, count - done, name);
    if (got == 0) break;  // the file ends here (or was cut short meanwhile)
    done += got;
  }
  return done;
}

class PositionedFileSource final : public ByteSource {
 public:
  PositionedFileSource(SystemFile file, std::uint64_t size, std::string name, std::uint64_t start)
      : file_(std::move(file)), size_(size), start_(start), name_(std::move(name)) {}

  std::uint64_t size() const override { return size_; }

  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override {
    return ReadAtMost(file_.get(), start_ + offset, out, count, name_);
  }

 private:
  SystemFile file_;
  std::uint64_t size_;
  std::uint64_t start_;  // where the source's first byte is in the file
  std::string name_;
};

// A pipe read front to back; closed at the end when `owned` holds it.
class PipeStream final : public ByteStream {
 public:
  PipeStream(SystemFile::Handle file, SystemFile owned, std::string name)
      : file_(file), owned_(std::move(owned)), name_(std::move(name)) {}
  std::size_t Read(void* out, std::size_t count) override {
    return ReadSomeNext(file_, out, count, name_);
  }

 private:
  SystemFile::Handle file_;
  SystemFile owned_;
  std::string name_;
};

// The copy of a stream, in an unnamed temporary file. Its failures (a full
// disk, say) are reported for the stream.
class TemporarySpool final : public SpoolFile {
 public:
  explicit TemporarySpool(std::string name)
      : file_(OpenUnnamedTemporary(name)), name_(std::move(name)) {}
  void Append(const void* data, std::size_t size) override {
    WriteAll(file_.get(), data, size, name_);
  }
  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override {
    return ReadAtMost(file_.get(), offset, out, count, name_);
  }

 private:
  SystemFile file_;
  std::string name_;
};

}  // namespace

std::unique_ptr<ByteSource> PositionedSource(SystemFile file, std::uint64_t size,
                                             std::string name, std::uint64_t start) {
  return std::make_unique<PositionedFileSource>(std::move(file), size, std::move(name), start);
}

std::unique_ptr<ByteSource> StreamSource(SystemFile::Handle file, SystemFile owned,
                                         std::string name) {
  auto stream = std::make_unique<PipeStream>(file, std::move(owned), name);
  return std::make_unique<SpooledSource>(std::move(stream),
                                         [name] { return std::make_unique<TemporarySpool>(name); });
}

}  // namespace tessark
