#include <utility>

#include "platform/file_source_parts.h"

namespace tessark {
namespace {

class PositionedFileSource final : public ByteSource {
 public:
  PositionedFileSource(SystemFile file, std::uint64_t size, std::string name)
      : file_(std::move(file)), size_(size), name_(std::move(name)) {}

  std::uint64_t size() const override { return size_; }

  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override {
    char* bytes = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < count) {
      const std::size_t got =
          ReadSomeAt(file_.get(), offset + done, bytes + done, count - done, name_);
      if (got == 0) break;  // the file ends here (or was cut short meanwhile)
      done += got;
    }
    return done;
  }

 private:
  SystemFile file_;
  std::uint64_t size_;
  std::string name_;
};

}  // namespace

std::unique_ptr<ByteSource> PositionedSource(SystemFile file, std::uint64_t size,
                                             std::string name) {
  return std::make_unique<PositionedFileSource>(std::move(file), size, std::move(name));
}

std::vector<std::uint8_t> ReadWhole(SystemFile::Handle file, std::string_view name) {
  std::vector<std::uint8_t> bytes;
  std::size_t used = 0;
  for (;;) {
    if (bytes.size() - used < 65536) bytes.resize(bytes.size() + (bytes.size() / 2) + 65536);
    const std::size_t got = ReadSomeNext(file, bytes.data() + used, bytes.size() - used, name);
    if (got == 0) break;
    used += got;
  }
  bytes.resize(used);
  bytes.shrink_to_fit();
  return bytes;
}

}  // namespace tessark
