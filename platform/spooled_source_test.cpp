/*
 * Runs SpooledSource against an in-memory stream and an in-memory spool, so that the tests see how
 * far the stream was read and what was copied. Make wires both fakes to the fixture: the stream
 * advances taken_, the factory counts in spools_made_ and the spool appends to spooled_. At then
 * reads through the source and trims the result to the count returned. These counters belong to
 * the fixture, so two sources made in one test share them.
 */
#include "platform/spooled_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

namespace tessark {
namespace {

// A stream over bytes in memory that gives at most `step` bytes a read and
// counts how far it was read; it fails where `fail_at` says.
struct FakeStream final : ByteStream {
  FakeStream(std::string bytes, std::size_t step, std::size_t* taken, std::size_t fail_at)
      : bytes_(std::move(bytes)), step_(step), taken_(taken), fail_at_(fail_at) {}
  std::size_t Read(void* out, std::size_t count) override {
    // Checked before anything is given: with a step of 100 and fail_at 300, three reads succeed
    // and the fourth throws.
    if (*taken_ >= fail_at_) throw CFileException(CFileException::hardIO, 5, "standard input");
    // At the end of the bytes the last term is 0, which is how the stream reports its end.
    const std::size_t n = std::min({count, step_, bytes_.size() - *taken_});
    std::memcpy(out, bytes_.data() + *taken_, n);
    *taken_ += n;
    return n;
  }
  std::string bytes_;
  std::size_t step_;
  std::size_t* taken_;
  std::size_t fail_at_;
};

struct FakeSpool final : SpoolFile {
  explicit FakeSpool(std::string* held) : held_(held) {}
  void Append(const void* data, std::size_t size) override {
    held_->append(static_cast<const char*>(data), size);
  }
  std::size_t ReadAt(std::uint64_t offset, void* out, std::size_t count) const override {
    const auto at = static_cast<std::size_t>(offset);
    // The subtraction is unsigned, so `offset` must not lie past what was appended.
    const std::size_t n = std::min(count, held_->size() - at);
    std::memcpy(out, held_->data() + at, n);
    return n;
  }
  std::string* held_;
};

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // i * 7 alone repeats every 256 bytes; the second term makes byte 256 a 1 where byte 0 is 0, so
  // data from a wrong block shows up.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

class SpooledSourceTest : public testing::Test {
 protected:
  std::unique_ptr<SpooledSource> Make(const std::string& bytes, std::size_t step,
                                      std::size_t fail_at = SIZE_MAX) {
    return std::make_unique<SpooledSource>(
        std::make_unique<FakeStream>(bytes, step, &taken_, fail_at), [this] {
          ++spools_made_;
          return std::make_unique<FakeSpool>(&spooled_);
        });
  }
  std::string At(const SpooledSource& source, std::uint64_t offset, std::size_t count) {
    std::string out(count, '\0');
    out.resize(source.ReadAt(offset, out.data(), count));
    return out;
  }

  std::size_t taken_ = 0;
  int spools_made_ = 0;
  std::string spooled_;
};

TEST_F(SpooledSourceTest, TheHeadComesFromMemoryAndOnlyAsFarAsAsked) {
  const std::string bytes = Pattern(1 << 20);
  const auto source = Make(bytes, 100);
  EXPECT_EQ(At(*source, 0, 54), bytes.substr(0, 54));
  EXPECT_EQ(taken_, 100u);  // one read of the stream's step
  EXPECT_EQ(At(*source, 1000, 24), bytes.substr(1000, 24));
  // The read ends at byte 1024, and steps of 100 first pass that at 1100.
  EXPECT_EQ(taken_, 1100u);
  EXPECT_EQ(spools_made_, 0);
}

TEST_F(SpooledSourceTest, PastTheHeadTheStreamIsCopiedAndReadBackAnywhere) {
  const std::size_t size = 3 * SpooledSource::kHeadBytes + 12345;
  const std::string bytes = Pattern(size);
  const auto source = Make(bytes, 70000);
  EXPECT_EQ(At(*source, SpooledSource::kHeadBytes + 10, 20),
            bytes.substr(SpooledSource::kHeadBytes + 10, 20));
  EXPECT_EQ(spools_made_, 1);
  // Going just past the head must not drain the stream; only size() below does.
  EXPECT_LT(taken_, size);
  EXPECT_EQ(source->size(), size);
  EXPECT_EQ(taken_, size);
  EXPECT_EQ(spooled_, bytes);
  // Back to the start, across the old head's end, and past the end.
  EXPECT_EQ(At(*source, 0, 10), bytes.substr(0, 10));
  EXPECT_EQ(At(*source, SpooledSource::kHeadBytes - 5, 10),
            bytes.substr(SpooledSource::kHeadBytes - 5, 10));
  EXPECT_EQ(At(*source, size - 3, 10), bytes.substr(size - 3));
  EXPECT_EQ(At(*source, size, 10), "");
  // Offset plus count wraps round to 8 here, so a plain sum would look like a read near the start.
  EXPECT_EQ(At(*source, UINT64_MAX - 1, 10), "");
  EXPECT_EQ(spools_made_, 1);
}

TEST_F(SpooledSourceTest, AShortStreamNeedsNoSpoolAndAFailurePassesThrough) {
  const auto empty = Make("", 10);
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_EQ(At(*empty, 0, 2), "");
  const auto small = Make("BM123", 2);
  EXPECT_EQ(small->size(), 5u);
  EXPECT_EQ(At(*small, 3, 10), "23");
  EXPECT_EQ(spools_made_, 0);

  // The five bytes of `small` are still counted, and the next stream takes its position from this
  // counter.
  taken_ = 0;
  const auto failing = Make(Pattern(1000), 100, 300);
  EXPECT_EQ(At(*failing, 0, 200).size(), 200u);
  // Two steps served the read above; size() gets one more and then meets the failure at 300.
  EXPECT_THROW(failing->size(), CFileException);
}

}  // namespace
}  // namespace tessark
